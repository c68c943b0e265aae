using System.Collections;
using TovakEngine;

// Writes the save the town runs start from (game.TownTapsRun): slot 0, the town after the
// opening battle with the first-run guide done, the home scene opening on that slot.
public static class TownSaveFixture
{
    [GameTest]
    public static IEnumerator WriteTheTownSave()
    {
        GameBootstrap.EnsureStarted();
        GameData.Troops.troops[0].kind = 0;
        GameData.Home.homeFlag = false;
        GameData.Current = null;
        GameData.Home.homeText = "Rowan";
        SaveData.slot = 0;
        GameData.SaveAll();
        DeviceProfile.lastSlot = 0;
        DeviceProfile.Save();
        System.Console.WriteLine("town save: slot 0, gold " + GameData.Home.currencyB + ", guide " + GameData.Home.homeFlag);
        yield return null;
    }
}

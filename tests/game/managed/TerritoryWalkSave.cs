using System.Collections;
using TovakEngine;

// The save the territory walks start from: territory 0 the player's at level 1 with building
// slot 1 standing and the player's territory 1 beside it, every other territory the enemy's, a
// purse that pays every step, no guide, saved as slot 0 of the running game. The in-process walk
// (TerritoryWalkCase) plays on from it; the end-to-end walk takes the preferences this class's
// test writes.
public static class TerritoryWalkSave
{
    public static void Prepare()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = GameData.Troops.troops;
        foreach (TroopInfo t in troops)
        {
            t.kind = 1;
            t.cooldownActive = t.dispatchActive = t.gainActive = t.levelUpActive = false;
        }
        for (int i = 0; i < 2; ++i)
        {
            TroopInfo t = troops[i];
            t.kind = 0;
            t.level = 1;
            t.neighbours.Clear();
            t.neighbours.Add(t);
            for (int k = 0; k < t.skillStates.Length; ++k)
                t.skillStates[k] = TroopSkillState.None;
        }
        troops[0].neighbours.Add(troops[1]);
        troops[1].neighbours.Add(troops[0]);
        troops[0].skillStates[1] = TroopSkillState.Learned;
        HomeState home = GameData.Home;
        home.homeFlag = false;
        home.currencyB = 5000;
        home.currencyA = 50;
        home.energyMaximum = 120;
        home.energy = 100;
        GameData.Current = null;
        GameData.CastleBrain.announced.Clear();
        GameData.CastleBrain.pending.Clear();
        GameData.Texts.reviewDue = false;
        GameData.Texts.eventPending = false;
        DeviceProfile.largeScreen = false;
        GameData.SaveAll();
    }

    // The preferences of the end-to-end walk: the save above under a name, with the home scene
    // opening on its slot.
    [GameTest]
    public static IEnumerator WriteTheWalkSave()
    {
        GameBootstrap.EnsureStarted();
        GameData.Home.homeText = "Rowan";
        SaveData.slot = 0;
        Prepare();
        DeviceProfile.lastSlot = 0;
        DeviceProfile.Save();
        TroopInfo[] troops = GameData.Troops.troops;
        System.Console.WriteLine("walk save: slot 0, gold " + GameData.Home.currencyB + ", energy " + GameData.Home.energy +
                                 ", garrisons " + troops[0].GetStockTotal() + " and " + troops[1].GetStockTotal());
        yield return null;
    }
}

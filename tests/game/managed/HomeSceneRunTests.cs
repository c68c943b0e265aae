using System.Collections;
using TovakEngine;

// A new game saved on the home scene in one host run, shown and entered in the next over the same
// preferences: the main level in the town view, where the bootstrap prepares the opening battle
// (the ctest case reads the probe's lines).
public static class HomeSceneRunTests
{
    // The first of two host runs over one preferences file.
    [GameTest]
    public static IEnumerator SaveANewGameInTheFirstRun()
    {
        DeviceProfile.lastSlot = 0;
        HomeScene home = HomeSceneTests.Build();
        yield return null;
        home.OnNewGameButton(home.newGameButton);
        home.OnNameChoice(home.nameButtons[2]);
        home.OnConfirmNameButton(home.confirmNameButton);
        Check.Equal("Corvin", home.slots[0].name, "named from the candidates");
        home.OnEnterButton(home.enterButton);
        Check.That(home.noticePanel.active && !home.topPanel.active, "a new save shows the opening notice");
        yield return null;
        Check.That(home.noticeText.transform.localPosition.y < -310f, "scrolling from below");
        // Skipped here; the second run enters the saved slot.
        Application.LoadLevelAsyncByName(GameLiterals.TitleLevel);
    }

    [GameTest]
    public static IEnumerator EnterTheSavedGameInTheSecondRun()
    {
        new GameObject("Probe").AddComponent(typeof(GameProbe));
        DeviceProfile.lastSlot = 0;
        HomeScene home = HomeSceneTests.Build();
        yield return null;
        Check.Equal("Corvin", home.slots[0].name, "the first run's save");
        Check.That(home.slotPanel.active && home.nameText.text == "Corvin", "shown with its name");
        Check.Equal(GameLiterals.HomeLevelPrefix + "1", home.levelText.text, "and level 1");
        GameBootstrap.battleMode = 1;
        home.OnEnterButton(home.enterButton);
        int frames = 0;
        while (Application.loadedLevelName != GameLiterals.MainLevel && frames < 100)
        {
            ++frames;
            yield return null;
        }
        Check.Equal(GameLiterals.MainLevel, Application.loadedLevelName, "the main level");
        Check.Equal(0, GameBootstrap.battleMode, "in the town view");
        yield return SpriteFixtures.Frames(3);
        var holder = new GameObject("Bootstrap");
        holder.AddComponent(typeof(BattleField));
        var bootstrap = (GameBootstrap)holder.AddComponent(typeof(GameBootstrap));
        bootstrap.unitBuilder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        bootstrap.prefabPool = (PrefabPool)holder.AddComponent(typeof(PrefabPool));
        yield return null;
        Check.That(GameData.Current != null && GameData.Current.attacker == GameData.Troops.troops[0] &&
                   GameBootstrap.battleMode == 1, "the opening battle is prepared");
        // The probe reports the state after a level change: load the level once more.
        Application.LoadLevelAsyncByName(GameLiterals.MainLevel);
        yield return SpriteFixtures.Frames(5);
    }
}

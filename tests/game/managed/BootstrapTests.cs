using System.Collections;
using TovakEngine;

// The once-per-run start-up, the opening battle's preparation and the boot scene's load of the
// title level, which the runner survives.
public static class BootstrapTests
{
    [GameTest]
    public static void TheStartUpRunsOnce()
    {
        int loads = 0;
        int restores = 0;
        GameData.onStep = step => {
            if (step == "Balance.Load")
                ++loads;
            else if (step == "SaveData.Load")
                ++restores;
        };
        try
        {
            Check.That(!GameBootstrap.started, "not started in a new run");
            Application.runInBackground = false;
            GameBootstrap.EnsureStarted();
            GameBootstrap.EnsureStarted();
        }
        finally
        {
            GameData.onStep = null;
        }
        Check.Equal(1, loads, "one LoadAll");
        Check.Equal(1, restores, "one RestoreAll");
        Check.That(GameBootstrap.started && Application.runInBackground, "started, running in the background");
        Check.That(UIText.NameTooShort.Length > 0 && TipLists.firstList.Count > 0, "the language tables are read");
        Check.That(BoobyTrap.Settings[6] != null && BoobyTrap.Settings[6].sweepWidth == 100f, "the trap table is read");
        Check.Equal(3, PropSpawner.Rows.Count, "the prop table is read");
    }

    // An inactive bootstrap object, so that only the test starts the battle.
    static GameBootstrap Bootstrap()
    {
        var holder = new GameObject("Bootstrap");
        holder.active = false;
        holder.AddComponent(typeof(BattleField));
        var bootstrap = (GameBootstrap)holder.AddComponent(typeof(GameBootstrap));
        bootstrap.unitBuilder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        bootstrap.prefabPool = (PrefabPool)holder.AddComponent(typeof(PrefabPool));
        return bootstrap;
    }

    [GameTest]
    public static void TheOpeningBattleIsPreparedOnlyBeforeTheCampaign()
    {
        GameBootstrap.EnsureStarted();
        // battle mode, own troop, whether a new record is made
        object[][] cases = {
            new object[] { 0, false, true },
            new object[] { 0, true, false },
            new object[] { 1, false, false },
        };
        foreach (object[] c in cases)
        {
            string what = "mode " + c[0] + (((bool)c[1]) ? " with" : " without") + " an own troop: ";
            GameData.LoadAll();
            TroopInfo first = GameData.Troops.troops[0];
            first.stock = new[] { 3, 1, 4, 1, 5 };
            if ((bool)c[1])
                GameData.Troops.troops[7].kind = 0;
            // The battle's scenery as the test bundle holds it: the field's variant 1, section 3,
            // over the two lightmap slots the switcher fills.
            LightmapSettings.lightmaps = new LightmapData[] { new LightmapData(), new LightmapData() };
            foreach (int t in new[] { 0, 3 })
            {
                GameData.Troops.troops[t].extraValue = 1;
                GameData.Troops.troops[t].level = 3;
            }
            var stored = new DataRowA { attacker = GameData.Troops.troops[2], defender = GameData.Troops.troops[3] };
            GameData.Current = stored;
            GameData.Texts.reviewDue = false;
            GameBootstrap.battleMode = (int)c[0];
            GameBootstrap bootstrap = Bootstrap();
            bootstrap.StartBattle();
            Check.That(GameBootstrap.battleField == bootstrap.GetComponent(typeof(BattleField)), what + "the battlefield is kept");
            Check.That(GameBootstrap.battleField.unitBuilder == bootstrap.unitBuilder &&
                       GameBootstrap.battleField.prefabPool == bootstrap.prefabPool, what + "and given builder and pool");
            Check.That(!RenderSettings.fog, what + "fog off");
            if (!(bool)c[2])
            {
                Check.That(GameData.Current == stored, what + "the stored record stays");
                Check.Equal((int)c[0], GameBootstrap.battleMode, what + "the mode stays");
                continue;
            }
            DataRowA made = GameData.Current;
            Check.That(made != stored && made.attacker == first && made.defender == first, what + "a record on troop 0");
            Check.That(made.playerAttacks && !made.returnPending && !made.won, what + "the player attacks");
            Check.That(made.attackTroops != first.stock && made.defendTroops != first.stock &&
                       made.attackTroops != made.defendTroops, what + "two new arrays");
            Check.Equal("3,1,4,1,5", string.Join(",", System.Array.ConvertAll(made.attackTroops, n => n.ToString())),
                        what + "attackers from the stock");
            Check.Equal("3,1,4,1,5", string.Join(",", System.Array.ConvertAll(made.defendTroops, n => n.ToString())),
                        what + "defenders from the stock");
            Check.Equal(1, GameBootstrap.battleMode, what + "a battle");
            Check.That(GameData.Texts.reviewDue, what + "the day's event step ran (day 0 raises the review)");
        }
        GameBootstrap.battleMode = 0;
    }

    [GameTest]
    public static IEnumerator TheBootSceneLoadsTheTitleNextFrameWithoutALoadingScreen()
    {
        Check.Equal("Game Tests", Application.loadedLevelName, "the test level before");
        new GameObject("Boot").AddComponent(typeof(LevelLoader));
        // Started on the next frame, loaded at the start of the one after.
        yield return SpriteFixtures.Frames(2);
        Check.Equal(GameLiterals.TitleLevel, Application.loadedLevelName, "the title level after");
        Check.That(LoadingScreen.current == null, "no loading screen");
        Check.That(GameObject.Find(GameLiterals.UiCameraName) != null, "the level's own interface camera");
    }

    [GameTest]
    public static void TheRunnerGoesOnInTheLoadedLevel()
    {
        Check.Equal(GameLiterals.TitleLevel, Application.loadedLevelName, "the next test runs in the title level");
    }
}

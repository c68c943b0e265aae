using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The opening battle on the battle fixture (content/scenes/fixtures/battle-field.json: the
// battlefield object with its bootstrap, battlefield, builders, input, rig, touch tracker and
// both scene controllers disabled, its cameras and the overlay) over the bundle's unit prefabs,
// scenery and stage record, started as the main level starts it.
public static class BattleFixtureRunTests
{
    static int Count(BattleField field, int kind)
    {
        int n = 0;
        foreach (UnitCharactor model in field.unitBuilder.models)
            if (model != null && model.kind == kind && !model.isStructure)
                ++n;
        return n;
    }

    // The same fixture in the town view: the stage record's buildings and wanderers, the
    // campaign controller alone.
    static IEnumerator CaptureInto(System.Action<Color32[]> take)
    {
        yield return new WaitForEndOfFrame();
        var shot = new Texture2D(Screen.width, Screen.height);
        shot.ReadPixels(new Rect(0, 0, Screen.width, Screen.height), 0, 0);
        take(shot.GetPixels32());
        Object.Destroy(shot);
    }

    [GameTest]
    public static IEnumerator TheTownViewPlacesTheRecordsBuildings()
    {
        GameBootstrap.EnsureStarted();
        LightmapSettings.lightmaps = new[] { new LightmapData(), new LightmapData() };
        GameData.Troops.troops[0].kind = 0;
        GameBootstrap.battleMode = 0;
        var prefab = (GameObject)Resources.Load("Prefabs/Tests/BattleField", typeof(GameObject));
        var made = (GameObject)Object.Instantiate(prefab);
        yield return null;
        var field = (BattleField)made.GetComponent(typeof(BattleField));
        var combat = (CombatScene)made.GetComponent(typeof(CombatScene));
        var town = (CampaignScene)made.GetComponent(typeof(CampaignScene));
        Check.That(field.record != null && field.record.mode == 0, "the town's record");
        Check.That(town.enabled && !combat.enabled, "the campaign controller alone");
        Check.Equal(field.record.placementCount, field.placedUnits.Length, "one entry per placement");
        int built = 0;
        foreach (BattleUnit unit in field.placedUnits)
            if (unit != null)
                ++built;
        Check.That(built > 0 && field.heroModel != null, "the buildings, wanderers and the hero: " + built);
        Check.That(town.orderBuilding != null && town.quizBuilding != null, "the order and quiz buildings");
        yield return null;
        town.StopAllCoroutines();
        field.StopAllCoroutines();
        foreach (UnitCharactor model in field.unitBuilder.models)
            if (model != null)
                Object.Destroy(model.gameObject);
        if (field.scenery != null)
            Object.Destroy(field.scenery);
        Object.Destroy(made);
        GameData.Troops.troops[0].kind = 1;
        GameData.Calendar.paused = false;
        yield return null;
    }

    // Last: it leaves the test level.
    [GameTest]
    public static IEnumerator TheOpeningBattleRunsOutOfTimeAndTheTownViewLoads()
    {
        // The probe prints the level load for the ctest case; the test reads it through its hook.
        var sounds = new List<int>();
        var loads = new List<string>();
        yield return GameRunFixtures.Probe(sounds, loads);
        GameBootstrap.EnsureStarted();
        int savedTier = DeviceProfile.qualityTier;
        DeviceProfile.qualityTier = 2;
        LightmapSettings.lightmaps = new[] { new LightmapData(), new LightmapData() };
        foreach (TroopInfo troop in GameData.Troops.troops)
            troop.kind = 1;
        TroopInfo first = GameData.Troops.troops[0];
        int[] stock = { 20, 0, 10, 0, 0 };
        for (int s = 0; s < 5; ++s)
            first.stock[s] = stock[s];
        // The bundle's bare field scenery: variant 1, the fortress part of section 3.
        first.extraValue = 1;
        first.level = 3;
        GameData.Balance.missionValue = 20;
        GameBootstrap.battleMode = 0;
        var prefab = (GameObject)Resources.Load("Prefabs/Tests/BattleField", typeof(GameObject));
        Check.That(prefab != null, "the battle fixture");
        var made = (GameObject)Object.Instantiate(prefab);
        yield return null;
        DeviceProfile.qualityTier = savedTier;
        var field = (BattleField)made.GetComponent(typeof(BattleField));
        var combat = (CombatScene)made.GetComponent(typeof(CombatScene));
        var town = (CampaignScene)made.GetComponent(typeof(CampaignScene));
        Check.Equal(1, GameBootstrap.battleMode, "the opening battle");
        Check.That(combat.enabled && !town.enabled, "the combat controller alone");
        Check.That(Count(field, 3) == 30 && Count(field, 1) == 30, "30 against 30: " + Count(field, 3) + ", " + Count(field, 1));
        Check.That(field.fortress != null, "and the fortress");
        DataRowA record = GameData.Current;
        float start = Time.time;
        // Mid-battle, the battle camera's frame with the units and without them (their renderers
        // off for one frame): the armies show.
        yield return new WaitForSeconds(8f);
        Color32[] battle = null;
        yield return CaptureInto(frame => battle = frame);
        var hidden = new List<Renderer>();
        foreach (UnitCharactor model in field.unitBuilder.models)
            if (model != null)
                foreach (Renderer r in model.GetComponentsInChildren<Renderer>())
                    if (r.enabled)
                    {
                        r.enabled = false;
                        hidden.Add(r);
                    }
        Color32[] empty = null;
        yield return CaptureInto(frame => empty = frame);
        foreach (Renderer r in hidden)
            r.enabled = true;
        int differing = 0;
        for (int i = 0; i < battle.Length; ++i)
            if (Mathf.Abs(battle[i].r - empty[i].r) + Mathf.Abs(battle[i].g - empty[i].g) + Mathf.Abs(battle[i].b - empty[i].b) > 30)
                ++differing;
        Check.That(hidden.Count > 0 && differing > battle.Length / 200,
                   "a mid-battle frame differs from the empty scenery's: " + differing + " of " + battle.Length);
        while (!record.returnPending && Time.time - start < 25f)
            yield return null;
        float decided = Time.time - start;
        Check.That(record.returnPending && !record.won, "time ran out: a defeat");
        Check.That(decided >= 19f && decided < 21.5f, "about 20 s in: " + decided);
        Check.Equal(0, first.kind, "territory 0 is the player's");
        for (int s = 0; s < 5; ++s)
            Check.Equal(field.record.alive[0, s], first.stock[s], "with the side-0 survivors in slot " + s);
        DeployBoard board = DeployBoard.Live();
        yield return new WaitForSeconds(1f);
        Check.That(board != null && board.messageBanner.active && board.messageText.text == UIText.ResultReason1,
                   "the result banner with the time-out's text");
        Check.That(Mathf.Abs(board.messageBanner.transform.localPosition.y + 371f) < 0.01f, "slid in");
        yield return new WaitForSeconds(3f);
        Check.Equal(0, GameBootstrap.battleMode, "back to the town view");
        Check.That(loads.Count == 1 && loads[0] == GameLiterals.MainLevel + " kind 1 mode 0",
                   "the main level behind loading screen kind 1: " + string.Join("; ", loads.ToArray()));
        Check.Equal(GameLiterals.MainLevel, Application.loadedLevelName, "the main level loaded");
        // The probe's level line comes in its next update.
        yield return SpriteFixtures.Frames(2);
    }
}

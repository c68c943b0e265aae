using TovakEngine;

// The world demo written with --with-tests and --probe: its level holds the runner and the probe
// beside the demo's own objects.
public static class WorldBundleTests
{
    [GameTest]
    public static void TheLevelHoldsTheDemoTheRunnerAndTheProbe()
    {
        GameObject probe = GameObject.Find("Game Probe");
        Check.That(probe != null && probe.GetComponent(typeof(GameProbe)) != null, "the probe's object");
        Check.That(GameObject.Find("Test Runner") != null, "the runner's object");
        Check.That(GameObject.Find("World Demo") != null, "the demo's object");
        Check.That(Shader.Find(GameLiterals.SpriteShaderName) != null, "the sprite shader is mapped");
    }

    [GameTest]
    public static void PrefabsLoadByMode()
    {
        var builder = (UnitBuilder)new GameObject("Test Builder").AddComponent(typeof(UnitBuilder));
        builder.LoadPrefabs(0);
        Check.That(builder.basePrefab != null && builder.shadowPrefab != null, "base and shadow");
        Check.That(builder.kindTwoPrefabs[0] != null && builder.kindTwoPrefabs[1] != null, "the home mode's kind 2");
        Check.That(builder.kindFourPrefabs[0] == null && builder.unitPrefabs[0] == null, "no battle kinds at home");

        var battle = (UnitBuilder)new GameObject("Battle Builder").AddComponent(typeof(UnitBuilder));
        var record = new DataRowA();
        record.playerAttacks = true;
        record.defender = new TroopInfo();
        record.attacker = new TroopInfo();
        DataRowA saved = GameData.Current;
        GameData.Current = record;
        try
        {
            battle.LoadPrefabs(1);
        }
        finally
        {
            GameData.Current = saved;
        }
        Check.That(battle.basePrefab != null, "the base in battle");
        Check.That(battle.kindTwoPrefabs[0] == null, "no kind 2 in battle");
    }
}

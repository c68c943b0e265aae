using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// Traps on a builder's object over an 80 x 80 layer-9 ground (the arena), with the test bundle's
// bare trap prefabs, settings from fixture tables and a battle log of what strikes land.
public static class BoobyTrapTests
{
    class Recorder : BattleLog
    {
        public readonly List<string> hits = new List<string>();
        public readonly List<float> times = new List<float>();
        public override void Hit(int attacker, int struck, float dealt, float life)
        {
            hits.Add(attacker + ">" + struck + ":" + dealt);
            times.Add(Time.timeSinceLevelLoad);
        }
        public int On(BattleUnit unit)
        {
            int n = 0;
            foreach (string hit in hits)
                if (hit.Contains(">" + unit.serial + ":"))
                    ++n;
            return n;
        }
    }

    // place radius, armed time, scatter, duration, interval, sweep width, damage radius, knock-back,
    // factor, base, slow percent, slow duration
    static string F(float v)
    {
        return v.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    static string Row(int type, float radius, float armed, float duration, float interval, int knockBack)
    {
        return type + "\t" + F(radius) + "\t" + F(armed) + "\t1\t12\t1.0\t" + F(duration) + "\t" + F(interval) +
               "\t100\t2.0\t" + knockBack + "\t0.5\t5\t50\t2\n";
    }

    static string Table()
    {
        return Row(0, 1.5f, 8f, 1.0f, 0.25f, 1) + Row(1, 6f, 0.9f, 1.0f, 0f, 2) + Row(2, 0f, 8f, 0.3f, 0.4f, 0) +
               Row(3, 0f, 8f, 1.0f, 0f, 0) + Row(4, 0f, 8f, 1.0f, 0f, 0) + Row(5, 0f, 8f, 1.0f, 0f, 0) +
               Row(6, 0f, 8f, 0f, 0f, 0);
    }

    static void LoadTable(string text)
    {
        GameTable.testSource = new Dictionary<string, string>();
        GameTable.testSource[GameLiterals.TrapTable] = text;
        try
        {
            BoobyTrap.LoadSettings();
        }
        finally
        {
            GameTable.testSource = null;
        }
    }

    static Recorder s_Log;

    static UnitStats Record(float life)
    {
        var record = new UnitStats();
        record.baseLife = life;
        record.baseAttack = 10f;
        record.moveSpeed = 0.3f;
        return record;
    }

    class Field
    {
        public UnitBuilder builder;
        public BoobyTrap traps;
        public BoxCollider arena;
        public Transform target;
    }

    static Field Make()
    {
        LoadTable(Table());
        GameData.Parts.Load();
        GameData.Profile = Record(100f);
        GameData.UnitsA = new DictionaryTable();
        GameData.UnitsA.records.Add(Record(1000f));
        GameData.UnitsB = new DictionaryTable();
        GameData.UnitsB.records.Add(Record(1000f));
        GameData.Current = null;
        s_Log = new Recorder();
        BattleUnit.Log = s_Log;
        var field = new Field();
        field.arena = BattleFixtures.Ground();
        var holder = new GameObject("Traps");
        field.builder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        field.builder.basePrefab = BattleFixtures.UnitPrefab("Hero", "Blade_");
        field.builder.unitPrefabs[0] = BattleFixtures.UnitPrefab("Troop");
        field.builder.kindThreePrefabs[0] = BattleFixtures.UnitPrefab("Raider");
        field.traps = (BoobyTrap)holder.AddComponent(typeof(BoobyTrap));
        field.target = new GameObject("Trap Target").transform;
        field.target.position = new Vector3(20f, 0f, 20f);
        return field;
    }

    [GameTest]
    public static void SettingsFillTheSevenTypesAndAnEighthRaises()
    {
        LoadTable(Table());
        Check.That(BoobyTrap.Settings[0].knockBack && !BoobyTrap.Settings[1].knockBack, "1 knocks back, 2 does not");
        Check.That(BoobyTrap.Settings[0].burstInterval == 0.25f && BoobyTrap.Settings[6].sweepWidth == 100f &&
                       BoobyTrap.Settings[1].armedTime == 0.9f && BoobyTrap.Settings[2].slowPercent == 50f,
                   "the columns in order");
        bool raised = false;
        try
        {
            LoadTable(Table() + Row(7, 1f, 1f, 1f, 0f, 0));
        }
        catch (System.IndexOutOfRangeException)
        {
            raised = true;
        }
        Check.That(raised, "an eighth row raises");
    }

    // Through the resources, whose trap and prop tables do not decipher: both loaders keep what
    // they held.
    public static bool DamagedTablesKeepTheSettingsAndTheRows()
    {
        LoadTable(Table());
        GameTable.testSource = new Dictionary<string, string> { { GameLiterals.PropTable, "7\t1.0\t0.5\t10\n" } };
        try
        {
            PropSpawner.LoadTable();
        }
        finally
        {
            GameTable.testSource = null;
        }
        TrapSetting[] before = (TrapSetting[])BoobyTrap.Settings.Clone();
        PropSpawnEntry row = PropSpawner.Rows[0];
        BoobyTrap.LoadSettings();
        PropSpawner.LoadTable();
        for (int t = 0; t < BoobyTrap.TypeCount; ++t)
            if (!ReferenceEquals(before[t], BoobyTrap.Settings[t]))
                return false;
        return PropSpawner.Rows.Count == 1 && ReferenceEquals(row, PropSpawner.Rows[0]);
    }

    [GameTest]
    public static void PoolsHoldABurstEachAndAreMadeOnce()
    {
        Field field = Make();
        // type -> pool size
        var rows = new[] { new { type = 0, n = 4 }, new { type = 1, n = 1 }, new { type = 2, n = 1 }, new { type = 6, n = 10 } };
        foreach (var row in rows)
        {
            field.traps.Prepare(row.type);
            GameObject[] pool = field.traps.effectPools[row.type];
            Check.Equal(row.n, pool.Length, "type " + row.type + ": pool");
            foreach (GameObject effect in pool)
                Check.Near(new Vector3(-200f, 0f, 0f), effect.transform.position, "type " + row.type + ": parked");
            Check.Near(new Vector3(-200f, 0f, 0f), field.traps.trapObjects[row.type].transform.position, "armed object parked");
        }
        GameObject armed = field.traps.trapObjects[0];
        GameObject[] made = field.traps.effectPools[0];
        field.traps.Prepare(0);
        Check.That(field.traps.trapObjects[0] == armed && field.traps.effectPools[0] == made, "a second Prepare makes nothing");

        BoobyTrap.Settings[3] = null;
        field.traps.Prepare(3);
        Check.That(field.traps.trapObjects[3] == null, "a type without its setting is left out");
        field.traps.Place(3, field.target, field.arena);
        Check.That(field.traps.armedObject == null, "and placing it does nothing");
    }

    [GameTest]
    public static void PlacementStaysNearTheTargetAndInsideTheArena()
    {
        Field field = Make();
        field.traps.Prepare(0);
        field.traps.Prepare(1);
        // type (radius) -> distance range
        var rows = new[] { new { type = 0, low = 0f, high = 1.5f }, new { type = 1, low = 2f, high = 6f } };
        foreach (var row in rows)
            for (int draw = 0; draw < 40; ++draw)
            {
                field.traps.Place(row.type, field.target, field.arena);
                Vector3 at = field.traps.trapPosition;
                float d = Vector3.Distance(at, field.target.position);
                Check.That(at.y == 0f && d >= row.low - 1e-4f && d <= row.high + 1e-4f,
                           "type " + row.type + ": placed " + d + " away");
            }
        field.traps.Place(0, field.target, field.arena);
        GameObject first = field.traps.armedObject;
        field.target.position = new Vector3(39f, 0f, -39.5f);
        field.traps.Place(1, field.target, field.arena);
        Check.That(!first.active, "the previous trap is hidden");
        Check.That(field.traps.trapPosition.x == 30f && field.traps.trapPosition.z == -30f,
                   "at most the arena's edge less 10: " + field.traps.trapPosition);
    }

    [GameTest]
    public static IEnumerator TheWatchTriggersOnceOrExpires()
    {
        Field field = Make();
        field.traps.Prepare(1);
        // Far from a target that never comes: armed 0.9 s, gone after the fifth check at 1.0 s.
        field.traps.Place(1, field.target, field.arena);
        field.target.position = new Vector3(-20f, 0f, -20f);
        yield return new WaitForSeconds(0.85f);
        Check.That(field.traps.armedObject.active, "armed at 0.85 s");
        yield return new WaitForSeconds(0.3f);
        Check.That(!field.traps.armedObject.active, "gone at 1.15 s");

        // A second placement while the first watches: one watcher, counting from the second.
        field.target.position = new Vector3(20f, 0f, 20f);
        field.traps.Place(1, field.target, field.arena);
        field.target.position = new Vector3(-20f, 0f, -20f);
        yield return new WaitForSeconds(0.5f);
        field.target.position = new Vector3(20f, 0f, 20f);
        field.traps.Place(1, field.target, field.arena);
        field.target.position = new Vector3(-20f, 0f, -20f);
        yield return new WaitForSeconds(0.65f);
        Check.That(field.traps.armedObject.active, "the second trap keeps its own armed time");
        yield return new WaitForSeconds(0.5f);
        Check.That(!field.traps.armedObject.active, "and then expires");

        // A target beside the trap: the first check triggers it.
        field.traps.Prepare(3);
        field.target.position = new Vector3(0f, 0f, 0f);
        field.traps.Place(3, field.target, field.arena);
        Check.That(!field.traps.armedObject.active && field.traps.activeEffects == field.traps.effectPools[3],
                   "triggered at once");
        yield return null;
    }

    // Type 0: four bursts 0.25 s apart around the trap, each gone after 1 s, staying there when
    // another trap is placed meanwhile; every kind-1 unit within reach of a burst point is hit
    // 0.3 s after it for 10 x 0.5 + 5, the hero and a kind-3 unit beside it never.
    [GameTest]
    public static IEnumerator BurstsHurtOnlyKindOneUnitsInReach()
    {
        Field field = Make();
        BoobyTrap.Settings[0].placeRadius = 0f;
        BoobyTrap.Settings[0].scatter = 0.3f;
        BoobyTrap.Settings[0].damageRadius = 3f;
        field.traps.Prepare(0);
        field.traps.Prepare(3);
        // As the battlefield leaves them: nothing shown before a trap goes off.
        field.traps.HideAll();
        BattleUnit troop = field.builder.BuildAt(new Vector3(0f, 0f, 2f), 1, 0).owner;
        BattleUnit raider = field.builder.BuildAt(new Vector3(2.2f, 0f, -0.5f), 3, 0).owner;
        BattleUnit hero = field.builder.BuildAt(new Vector3(-2.2f, 0f, -0.5f), 0, 0).owner;
        hero.isPlayerSide = true;
        BattleUnit far = field.builder.BuildAt(new Vector3(15f, 0f, 0f), 1, 0).owner;
        foreach (BattleUnit unit in new[] { troop, raider, hero, far })
            unit.defence = 0f;
        yield return null;
        field.target.position = new Vector3(0f, 0f, 0.5f);
        field.traps.Place(0, field.target, field.arena);
        float start = Time.timeSinceLevelLoad;
        Vector3 trap = field.traps.trapPosition;
        GameObject[] pool = field.traps.effectPools[0];
        yield return new WaitForSeconds(0.1f);
        for (int k = 1; k <= 4; ++k)
        {
            int active = 0;
            foreach (GameObject effect in pool)
                if (effect.active)
                {
                    ++active;
                    Vector3 at = effect.transform.position;
                    Check.That(Mathf.Abs(at.x - trap.x) <= 0.3f && Mathf.Abs(at.z - trap.z) <= 0.3f,
                               "burst " + k + " within the scatter of where the trap went off: " + at);
                }
            Check.Equal(k, active, "bursts shown");
            if (k == 2)
            {
                // Another trap elsewhere goes off at once with its own pool.
                var elsewhere = new GameObject("Elsewhere").transform;
                elsewhere.position = new Vector3(25f, 0f, 25f);
                BoobyTrap.Settings[3].placeRadius = 0f;
                field.traps.Place(3, elsewhere, field.arena);
            }
            yield return new WaitForSeconds(0.25f);
        }
        yield return new WaitForSeconds(0.25f);
        Check.That(!pool[0].active && !pool[1].active, "the first bursts hide after their lifetime");
        Check.That(s_Log.On(troop) >= 1 && s_Log.On(raider) == 0 && s_Log.On(hero) == 0 && s_Log.On(far) == 0,
                   "only the kind-1 unit in reach: " + string.Join(" ", s_Log.hits.ToArray()));
        Check.Equal("-1>" + troop.serial + ":10", s_Log.hits[0], "no attacker, 10 x 0.5 + 5");
        Check.That(Mathf.Abs(s_Log.times[0] - start - 0.3f) < 0.05f, "after the type's delay: " + (s_Log.times[0] - start));
    }

    // Type 1 hurts four times 0.5 s apart from one burst; type 2 slows before it hits.
    [GameTest]
    public static IEnumerator RepeatedAndSlowingDamage()
    {
        Field field = Make();
        field.traps.Prepare(1);
        field.traps.Prepare(2);
        BattleUnit troop = field.builder.BuildAt(new Vector3(0f, 0f, 0f), 1, 0).owner;
        yield return null;
        BoobyTrap.Settings[1].placeRadius = 0f;
        field.target.position = new Vector3(0f, 0f, 0.2f);
        field.traps.Place(1, field.target, field.arena);
        yield return new WaitForSeconds(2.1f);
        Check.Equal(4, s_Log.On(troop), "type 1: four hits");
        for (int i = 1; i < 4; ++i)
            Check.That(Mathf.Abs(s_Log.times[i] - s_Log.times[i - 1] - 0.5f) < 0.05f, "0.5 s apart");

        troop.model.walkSpeed = 2f;
        field.traps.Place(2, field.target, field.arena);
        yield return new WaitForSeconds(0.5f);
        Check.That(troop.slowedSpeed == 1f && s_Log.On(troop) == 5, "type 2: slowed by 50 % and hit");
    }

    [GameTest]
    public static IEnumerator TheSweepCrossesTheFieldAndHides()
    {
        Field field = Make();
        field.traps.Prepare(6);
        BattleUnit troop = field.builder.BuildAt(new Vector3(3f, 0f, 0f), 1, 0).owner;
        yield return null;
        field.traps.currentType = 6;
        field.traps.Trigger();
        GameObject[] pool = field.traps.effectPools[6];
        float[] startZ = new float[pool.Length];
        for (int k = 0; k < pool.Length; ++k)
        {
            Vector3 at = pool[k].transform.position;
            startZ[k] = at.z;
            Check.That(Mathf.Abs(at.x - (-57f + 10f * (k + 1))) < 1e-3f && at.z >= 50f && at.z < 70f && pool[k].active,
                       "object " + k + " starts at " + at);
        }
        yield return new WaitForSeconds(1f);
        float fallen = startZ[0] - pool[0].transform.position.z;
        Check.That(Mathf.Abs(fallen - 15f) < 1f, "15 a second: " + fallen);
        yield return new WaitForSeconds(7.5f);
        bool any = false;
        foreach (GameObject effect in pool)
            any |= effect.active;
        Check.That(!any, "all hidden once the last passed -50");
        Check.That(s_Log.On(troop) >= 1, "a unit on the path was hit");
    }
}

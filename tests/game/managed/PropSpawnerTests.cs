using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The hazard prop on a battlefield's object with the test bundle's bare prop prefab, rows from
// fixture tables, side-0 units built around the prop at the origin and a battle log of its hits.
public static class PropSpawnerTests
{
    class Recorder : BattleLog
    {
        public readonly List<int> struck = new List<int>();
        public readonly List<float> dealt = new List<float>();
        public override void Hit(int attacker, int unit, float lost, float life)
        {
            struck.Add(unit);
            dealt.Add(lost);
        }
    }

    static void LoadRows(string text)
    {
        GameTable.testSource = new Dictionary<string, string>();
        GameTable.testSource[GameLiterals.PropTable] = text;
        try
        {
            PropSpawner.LoadTable();
        }
        finally
        {
            GameTable.testSource = null;
        }
    }

    static UnitStats Record(float attack)
    {
        var record = new UnitStats();
        record.baseLife = 1000f;
        record.baseAttack = attack;
        record.moveSpeed = 0.3f;
        return record;
    }

    class Field
    {
        public UnitBuilder builder;
        public BattleField battleField;
        public PropSpawner spawner;
    }

    static Recorder s_Log;

    static Field Make(int sideOneCount)
    {
        LoadRows("5\t1.0\t0.5\t10\n10\t1.0\t0.5\t10\n99\t1.0\t0.5\t10\n");
        GameData.Profile = Record(10f);
        GameData.Current = null;
        GameData.UnitsA = new DictionaryTable();
        GameData.UnitsA.records.Add(Record(6f));
        s_Log = new Recorder();
        BattleUnit.Log = s_Log;
        BattleFixtures.Ground();
        var field = new Field();
        var holder = new GameObject("Battlefield");
        field.builder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        field.builder.kindThreePrefabs[0] = BattleFixtures.UnitPrefab("Raider");
        field.battleField = (BattleField)holder.AddComponent(typeof(BattleField));
        field.battleField.unitBuilder = field.builder;
        field.battleField.record.alive[1, 0] = sideOneCount;
        field.spawner = (PropSpawner)holder.AddComponent(typeof(PropSpawner));
        return field;
    }

    static BattleUnit Attacker(Field field, Vector3 at)
    {
        BattleUnit unit = field.builder.BuildAt(at, 3, 0).owner;
        unit.side = 0;
        unit.defence = 0f;
        return unit;
    }

    [GameTest]
    public static void TheRowFollowsThePlayersLevel()
    {
        LoadRows("10\t1\t0\t0\n20\t2\t0\t0\n30\t3\t0\t0\n");
        Check.Equal(3, PropSpawner.Rows.Count, "three rows");
        // level -> interval of the chosen row
        var rows = new[] { new { level = 5, interval = 1f }, new { level = 10, interval = 2f },
                           new { level = 25, interval = 3f }, new { level = 40, interval = 3f } };
        foreach (var row in rows)
        {
            GameData.Profile = Record(10f);
            GameData.Profile.level = row.level;
            var spawner = (PropSpawner)new GameObject("Prop Holder").AddComponent(typeof(PropSpawner));
            var battleField = (BattleField)spawner.gameObject.AddComponent(typeof(BattleField));
            spawner.Setup(Vector3.zero, null, battleField);
            Check.Equal(row.interval, spawner.row.interval, "level " + row.level);
            Check.That(spawner.prop != null && !spawner.prop.active, "the prop is placed hidden");
            spawner.StopAllCoroutines();
        }
        bool raised = false;
        try
        {
            LoadRows("1\t2\t3\n");
        }
        catch (System.IndexOutOfRangeException)
        {
            raised = true;
        }
        Check.That(raised, "a row of three columns raises");

        PropSpawner.Rows.Clear();
        var empty = (PropSpawner)new GameObject("Empty Prop Holder").AddComponent(typeof(PropSpawner));
        empty.Setup(Vector3.zero, null, null);
        Check.That(empty.prop == null, "without rows there is no prop");
    }

    // Level 1: the first row (every 1 s, 10 x 0.5 + 10). At the check at 1 s one attacker stands
    // exactly 5.5 away, another inside, a third beyond: one strike hits the two in reach; one that
    // walks out during the 0.1-s wait is spared.
    [GameTest]
    public static IEnumerator OneStrikeHitsEveryAttackerInReach()
    {
        Field field = Make(7);
        BattleUnit edge = Attacker(field, new Vector3(5.5f, 0f, 0f));
        BattleUnit inside = Attacker(field, new Vector3(-3f, 0f, 2f));
        BattleUnit beyond = Attacker(field, new Vector3(0f, 0f, 8f));
        BattleUnit leaving = Attacker(field, new Vector3(0f, 0f, -4f));
        GameData.Profile.level = 1;
        yield return null;
        field.battleField.SetupProps(Vector3.zero);
        Check.That(field.spawner.prop == null, "no prop without a battle the player attacks");
        DataRowA saved = GameData.Current;
        GameData.Current = new DataRowA();
        GameData.Current.playerAttacks = true;
        try
        {
            field.battleField.SetupProps(Vector3.zero);
        }
        finally
        {
            GameData.Current = saved;
        }
        Check.That(field.spawner.prop != null && field.spawner.row == PropSpawner.Rows[0], "set up with the first row");
        yield return new WaitForSeconds(1.02f);
        Check.That(field.spawner.prop.active, "shown at the first check");
        leaving.transform.position = new Vector3(0f, 0f, -12f);
        yield return new WaitForSeconds(0.2f);
        Check.That(s_Log.struck.Contains(edge.serial) && s_Log.struck.Contains(inside.serial), "both in reach are hit");
        Check.That(!s_Log.struck.Contains(beyond.serial) && !s_Log.struck.Contains(leaving.serial),
                   "not the one beyond, nor the one that left");
        Check.Equal(2, s_Log.struck.Count, "one strike");
        Check.Equal(15f, s_Log.dealt[0], "10 x 0.5 + 10");
        yield return new WaitForSeconds(0.5f);
        Check.That(!field.spawner.prop.active, "hidden 0.5 s after the strike");
    }

    [GameTest]
    public static IEnumerator AnEmptySideOneEndsTheWatch()
    {
        Field field = Make(0);
        Attacker(field, new Vector3(1f, 0f, 0f));
        GameData.Profile.level = 1;
        yield return null;
        field.spawner.Setup(Vector3.zero, field.builder, field.battleField);
        yield return new WaitForSeconds(1.5f);
        Check.That(!field.spawner.prop.active && s_Log.struck.Count == 0, "never shown");
    }
}

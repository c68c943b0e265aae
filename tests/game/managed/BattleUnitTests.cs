using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// Battle units built by the unit builder from small prefabs on a ground on layer 9, walls on
// layer 0: set-up, the pending-state machine, equipment, movement with wall stops and the chase.
// Every frame is 1/30 s of game time in the host, so moves are deterministic.
public static class BattleUnitTests
{
    const float kFrame = 1f / 30f;

    static UnitStats Record(float life, float moveSpeed)
    {
        var record = new UnitStats();
        record.baseLife = life;
        record.baseAttack = 6f;
        record.baseDefence = 2f;
        record.moveSpeed = moveSpeed;
        return record;
    }

    // The ground, a builder with a hero, two kind-1 slots, a worker, a kind-3, a kind-4 and a
    // tower prefab, and one record in each unit dictionary.
    static UnitBuilder Field()
    {
        GameData.Parts.Load();
        GameData.Profile = Record(100f, 1f);
        GameData.UnitsA = new DictionaryTable();
        GameData.UnitsA.records.Add(Record(30f, 0.4f));
        GameData.UnitsB = new DictionaryTable();
        GameData.UnitsB.records.Add(Record(40f, 0.3f));
        GameData.UnitsB.records.Add(Record(50f, 0.3f));
        BattleFixtures.Ground();
        var builder = (UnitBuilder)new GameObject("Builder").AddComponent(typeof(UnitBuilder));
        builder.basePrefab = BattleFixtures.UnitPrefab("Hero", "Blade_", "Spear_", "Bow_");
        builder.unitPrefabs[0] = BattleFixtures.UnitPrefab("Troop A");
        builder.unitPrefabs[1] = BattleFixtures.UnitPrefab("Troop B");
        builder.kindTwoPrefabs[0] = BattleFixtures.UnitPrefab("Worker");
        builder.kindThreePrefabs[0] = BattleFixtures.UnitPrefab("Raider");
        builder.kindFourPrefabs[0] = BattleFixtures.UnitPrefab("Leader");
        builder.variantOnePrefabs[0] = BattleFixtures.UnitPrefab("Tower");
        return builder;
    }

    static BattleUnit Unit(UnitBuilder builder, int kind, Vector3 at)
    {
        return builder.BuildAt(at, kind, 0).owner;
    }

    // A wall of 0.4 x 2.5 x 4 whose near face lies at x = face, across the path along x at z.
    static void Wall(float face, float z)
    {
        var wall = new GameObject("Wall");
        var box = (BoxCollider)wall.AddComponent(typeof(BoxCollider));
        box.size = new Vector3(0.4f, 2.5f, 4f);
        wall.transform.position = new Vector3(face + 0.2f, 0.75f, z);
        wall.layer = 0;
    }

    static bool IsNaN(Vector3 v)
    {
        return float.IsNaN(v.x) || float.IsNaN(v.y) || float.IsNaN(v.z);
    }

    // First in the class, so the first set-up of this host's run.
    [GameTest]
    public static void SerialsCountSetUpsFromOne()
    {
        UnitBuilder builder = Field();
        BattleUnit first = Unit(builder, 2, Vector3.zero);
        Check.Equal(1, first.serial, "the run's first unit");
        BattleUnit second = Unit(builder, 2, new Vector3(5f, 0f, 0f));
        Check.Equal(2, second.serial, "the next unit");
        first.Setup(null);
        Check.Equal(3, first.serial, "a second set-up takes a new serial");
        Check.Equal(-1, first.targetSerial, "no target after set-up");
        first.ClearTarget();
        Check.Equal(-1, first.targetSerial, "clearing an idle unit's target");
        Check.That(first.cachedTransform == first.transform && first.active && !first.dead, "set up");
        Check.Equal(80f, new BattleUnit().attack, "the attack value before set-up");
    }

    [GameTest]
    public static void StatsFollowTheKind()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, Vector3.zero);
        Check.That(hero.stats == GameData.Profile, "the hero works on the profile record itself");
        Check.Equal(100f, hero.stats.life, "life from the getter");
        UnitStats given = Record(70f, 2f);
        hero.Setup(given);
        Check.That(hero.stats == given, "the hero takes given stats");
        Check.Equal(10f, hero.model.walkSpeed, "walk speed 5 x move speed");

        BattleUnit troop = Unit(builder, 1, new Vector3(4f, 0f, 0f));
        BattleUnit raider = Unit(builder, 3, new Vector3(8f, 0f, 0f));
        Check.That(troop.stats != GameData.UnitsB.records[0] && troop.stats.baseLife == 40f, "kind 1 clones its record");
        Check.That(raider.stats != GameData.UnitsA.records[0] && raider.stats.baseLife == 30f, "kind 3 clones its record");
        Check.Equal(40f, troop.stats.life, "the clone's life");
        Check.Equal(0f, GameData.UnitsB.records[0].life, "the dictionary's record is untouched");
        Check.Equal(1.5f, troop.model.walkSpeed, "kind 1 walk speed");
        Check.Equal(6f, troop.attack, "attack from the getter");
        Check.Equal(2f, troop.defence, "defence from the getter");

        BattleUnit leader = Unit(builder, 4, new Vector3(12f, 0f, 0f));
        Check.That(leader.stats != null && leader.stats.baseLife == 0f, "kind 4 without stats: a default record");
        leader.Setup(given);
        Check.That(leader.stats == given, "kind 4 takes the given stats");

        UnitCharactor towerModel = builder.BuildVariant(new Vector3(16f, 0f, 0f), 1, 0);
        BattleUnit tower = towerModel.owner;
        UnitStats towerStats = tower.stats;
        tower.Setup(given);
        Check.That(tower.stats != given && tower.stats != towerStats, "a structure gets a new default record");
        Check.Equal(0f, tower.stats.life, "and no life from the getters");

        BattleUnit worker = Unit(builder, 2, new Vector3(20f, 0f, 0f));
        UnitStats kept = worker.stats;
        worker.Setup(given);
        Check.That(worker.stats == kept, "kind 2 keeps its record");
    }

    [GameTest]
    public static void AFailedLookupLeavesTheUnitAsItWas()
    {
        UnitBuilder builder = Field();
        BattleUnit troop = Unit(builder, 1, Vector3.zero);
        BattleUnit target = Unit(builder, 2, new Vector3(9f, 0f, 0f));
        troop.SetTarget(target.model, null);
        int serial = troop.serial;
        UnitStats stats = troop.stats;
        troop.lastHitTime = 5f;
        foreach (int kind in new[] { 1, 3 })
        {
            troop.model.kind = kind;
            troop.model.id = 7;
            bool raised = false;
            try
            {
                troop.Setup(null);
            }
            catch (System.IndexOutOfRangeException)
            {
                raised = true;
            }
            Check.That(raised, "kind " + kind + ": an id outside the dictionary raises");
            Check.Equal(serial, troop.serial, "kind " + kind + ": the serial is kept");
            Check.That(troop.stats == stats && troop.target == target && troop.engaged && troop.lastHitTime == 5f,
                       "kind " + kind + ": the unit is unchanged");
        }
        troop.model.kind = 1;
        troop.model.id = 1;
        troop.Setup(null);
        Check.Equal(target.serial + 1, troop.serial, "the failed set-ups used no serial");
        Check.Equal(50f, troop.stats.baseLife, "the second record");

        bool reached = false;
        try
        {
            builder.BuildAt(new Vector3(0f, 0f, 9f), 1, 1);
            GameData.UnitsB.records.RemoveAt(1);
            builder.BuildAt(new Vector3(0f, 0f, 12f), 1, 1);
        }
        catch (System.IndexOutOfRangeException)
        {
            reached = true;
        }
        Check.That(reached, "the builder's caller sees the exception");
    }

    [GameTest]
    public static IEnumerator PendingStatesWaitForTheClip()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, Vector3.zero);
        hero.MoveTo(new Vector3(0f, 0f, 30f));
        Check.That(hero.state == BattleUnit.Moving && hero.moving, "a move ordered while idle starts at once");
        Check.That(hero.statePending && hero.nextState == BattleUnit.Idle, "idle on arrival: no fight for 10 s");
        Check.Equal(5, hero.model.animState, "walking");
        hero.Stop();

        hero.nextAttackType = 0;
        hero.nextAttackVariant = 2;
        hero.Attack();
        Check.Equal(BattleUnit.Attacking, hero.state, "attacking");
        Check.Equal(2, hero.model.attackVariant, "the next variant reaches the model");
        Check.Equal(2, hero.nextAttackVariant, "a basic attack keeps the next values");
        Check.That(hero.statePending && hero.nextState == BattleUnit.Ready, "ready after the attack");
        Check.That(hero.lastHitTime == Time.timeSinceLevelLoad, "an attack counts as fighting");

        Vector3 start = hero.transform.position;
        hero.MoveTo(new Vector3(0f, 0f, -30f));
        Check.That(hero.state == BattleUnit.Attacking && !hero.moving && hero.nextState == BattleUnit.Moving,
                   "a move ordered during the attack clip is stored");
        yield return new WaitForSeconds(1.9f);
        Check.That(hero.state == BattleUnit.Attacking && hero.transform.position == start, "still in the clip");
        yield return new WaitForSeconds(0.2f);
        Check.That(hero.state == BattleUnit.Moving && hero.moving, "the clip timer starts the move");
        Check.Equal(1, hero.nextState, "arriving ready: an attack was less than 10 s ago");

        hero.Stop();
        hero.nextAttackType = 1;
        hero.nextAttackVariant = 1;
        hero.StartAttack(null);
        Check.Equal(1, hero.model.attackType, "a special attack");
        Check.That(hero.nextAttackType == 0 && hero.nextAttackVariant == 0, "a special attack resets the next values");

        hero.dead = true;
        hero.statePending = true;
        hero.nextState = BattleUnit.Idle;
        hero.ApplyPendingState();
        Check.That(hero.state == BattleUnit.Attacking && hero.statePending, "nothing applies after death");
    }

    [GameTest]
    public static void EquipmentReachesTheModelWhenItMayChange()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, Vector3.zero);
        Check.That(hero.weaponKind == 1 && hero.partId == 100 && hero.model.weaponKind == 1, "the builder's weapon");
        Check.Equal(0, hero.stats.weaponSlot, "slot of weapon kind 1");
        hero.attack = 999f;
        hero.nextWeaponKind = 9;
        hero.SetAction(1, 100);
        Check.That(hero.nextWeaponKind == 1 && hero.attack == 999f, "the same pair only sets the next values");
        hero.SetAction(2, 100);
        Check.That(hero.stats.weaponSlot == 1 && hero.weaponKind == 2 && hero.model.weaponKind == 2,
                   "idle: the model takes it now");
        Check.Equal((float)hero.stats.GetAttack(), hero.attack, "attack recomputed");

        hero.Attack();
        hero.SetAction(3, 100);
        Check.Equal(2, hero.stats.weaponSlot, "slot of weapon kind 3");
        Check.That(hero.model.weaponKind == 2 && hero.weaponKind == 2 && hero.nextWeaponKind == 3,
                   "attacking: the model keeps its weapon");
        hero.OnClipFinished();
        Check.That(hero.model.weaponKind == 3 && hero.weaponKind == 3 && hero.state == BattleUnit.Ready,
                   "handed over at the next applied state");
        hero.SetAction(4, 0);
        Check.Equal(2, hero.stats.weaponSlot, "weapon kind 4 leaves the slot");
    }

    // Each row a unit of its own, 6 apart in z: destination, asked speed, slowed speed, expected
    // seconds and end x.
    [GameTest]
    public static IEnumerator MovesEndOnTimeAndStopAtWalls()
    {
        UnitBuilder builder = Field();
        var rows = new[] {
            new { what = "3 at speed 2", to = new Vector3(3f, 0f, 0f), speed = 2f, slowed = 0f, seconds = 1.5f, x = 3f },
            new { what = "an overshooting last frame", to = new Vector3(3.05f, 0f, 0f), speed = 2f, slowed = 0f, seconds = 1.525f, x = 3.05f },
            new { what = "slowed", to = new Vector3(2f, 0f, 0f), speed = 8f, slowed = 1f, seconds = 2f, x = 2f },
            new { what = "zero length", to = new Vector3(0f, 0f, 0f), speed = 2f, slowed = 0f, seconds = 0f, x = 0f },
            new { what = "straight up", to = new Vector3(0f, 2f, 0f), speed = 2f, slowed = 0f, seconds = 1f, x = 0f },
            new { what = "into a wall", to = new Vector3(6f, 0f, 0f), speed = 4f, slowed = 0f, seconds = 1.5f, x = 2.79f },
        };
        Wall(2.8f, 6f * (rows.Length - 1));
        var units = new BattleUnit[rows.Length];
        var ended = new float[rows.Length];
        for (int r = 0; r < rows.Length; ++r)
        {
            float z = 6f * r;
            units[r] = Unit(builder, 2, new Vector3(0f, 0f, z));
            units[r].slowedSpeed = rows[r].slowed;
            units[r].StartMove(rows[r].to + new Vector3(0f, 0f, z), true, rows[r].speed);
            units[r].ChooseRestState();
            ended[r] = -1f;
        }
        float started = Time.timeSinceLevelLoad;
        for (int frame = 0; frame < 90; ++frame)
        {
            yield return null;
            for (int r = 0; r < rows.Length; ++r)
            {
                Check.That(!IsNaN(units[r].transform.position), rows[r].what + ": no NaN");
                if (ended[r] < 0f && !units[r].moving)
                    ended[r] = Time.timeSinceLevelLoad - started;
            }
        }
        for (int r = 0; r < rows.Length; ++r)
        {
            string what = rows[r].what;
            BattleUnit unit = units[r];
            Check.That(ended[r] >= 0f && Mathf.Abs(ended[r] - rows[r].seconds) <= kFrame + 1e-4f,
                       what + ": ends after " + rows[r].seconds + " s, not " + ended[r]);
            Check.Near(new Vector3(rows[r].x, 0f, 6f * r), unit.transform.localPosition, what + ": end point");
            Check.That(!unit.statePending && unit.state == BattleUnit.Idle, what + ": the rest state applied");
            Check.Equal(rows[r].slowed > 0f ? rows[r].slowed : rows[r].speed, unit.moveSpeedNow, what + ": speed");
        }
        // Toward the same point again, from in front of the wall: it stays there.
        BattleUnit walled = units[rows.Length - 1];
        walled.StartMove(rows[rows.Length - 1].to + new Vector3(0f, 0f, walled.transform.position.z), true, 4f);
        for (int frame = 0; frame < 60; ++frame)
            yield return null;
        float x = walled.transform.position.x;
        Check.That(!walled.moving && x <= 2.8f && x > 2.7f, "twice into the wall: still in front of it at " + x);
    }

    // The chaser walks at 0.5 a second toward a target 5 away and stops at the first check in
    // reach (0.2 s, 0.1 apart): within 0.1 inside the range.
    [GameTest]
    public static IEnumerator TheChaseStopsAtTheRange()
    {
        UnitBuilder builder = Field();
        var rows = new[] {
            new { what = "an enemy", kind = 1, side = 1, range = 4.14f },
            new { what = "a friend", kind = 1, side = 0, range = 4.44f },
            new { what = "a worker", kind = 2, side = 1, range = 4.64f },
        };
        var chasers = new BattleUnit[rows.Length];
        var targets = new BattleUnit[rows.Length];
        var reached = new List<UnitCharactor>[rows.Length];
        for (int r = 0; r < rows.Length; ++r)
        {
            float z = 8f * r;
            chasers[r] = Unit(builder, 3, new Vector3(0f, 0f, z));
            chasers[r].autoAttack = false;
            chasers[r].model.walkSpeed = 0.5f;
            targets[r] = builder.BuildAt(new Vector3(5f, 0f, z), rows[r].kind, 0).owner;
            targets[r].side = rows[r].side;
            var calls = new List<UnitCharactor>();
            reached[r] = calls;
            chasers[r].SetTarget(targets[r].model, model => calls.Add(model));
        }
        yield return new WaitForSeconds(4f);
        for (int r = 0; r < rows.Length; ++r)
        {
            BattleUnit chaser = chasers[r];
            float d = Vector3.Distance(chaser.transform.position, targets[r].transform.position);
            Check.That(!chaser.moving && d <= rows[r].range && d > rows[r].range - 0.11f,
                       rows[r].what + ": stopped " + d + " from it, range " + rows[r].range);
            Check.That(reached[r].Count > 0 && reached[r][0] == targets[r].model,
                       rows[r].what + ": the callback has the target's model");
            Check.Equal(BattleUnit.Idle, chaser.state, rows[r].what + ": resting");
        }
        Check.That(!chasers[2].engaged && reached[2].Count == 1, "a worker in reach ends the chase");
        Check.That(chasers[0].engaged && reached[0].Count >= 3, "an enemy in reach is checked every 0.5 s");
    }

    [GameTest]
    public static IEnumerator AnEnemyInReachIsAttackedOncePerPassOutsideAnAttack()
    {
        UnitBuilder builder = Field();
        var rows = new[] {
            new { what = "enemy", side = 1, autoAttack = true, attacks = 2 },
            new { what = "enemy without auto attack", side = 1, autoAttack = false, attacks = 0 },
            new { what = "friend", side = 0, autoAttack = true, attacks = 0 },
        };
        var chasers = new BattleUnit[rows.Length];
        var attacks = new int[rows.Length];
        var last = new float[rows.Length];
        for (int r = 0; r < rows.Length; ++r)
        {
            float z = 8f * r;
            chasers[r] = Unit(builder, 3, new Vector3(0f, 0f, z));
            chasers[r].autoAttack = rows[r].autoAttack;
            BattleUnit target = builder.BuildAt(new Vector3(3f, 0f, z), 1, 0).owner;
            target.side = rows[r].side;
            // It neither fights back nor is struck: only the chaser's attacks move its time.
            target.model.canAct = false;
            target.model.canBeHit = false;
            last[r] = chasers[r].lastHitTime;
            chasers[r].SetTarget(target.model, null);
        }
        // Passes at 0, 0.5, ... 3.0 s; the attack clip holds state 3 for 2 s.
        for (int frame = 0; frame < 100; ++frame)
        {
            for (int r = 0; r < rows.Length; ++r)
                if (chasers[r].lastHitTime != last[r])
                {
                    ++attacks[r];
                    last[r] = chasers[r].lastHitTime;
                    Check.Equal(BattleUnit.Attacking, chasers[r].state, rows[r].what + ": attacking");
                }
            yield return null;
        }
        for (int r = 0; r < rows.Length; ++r)
            Check.Equal(rows[r].attacks, attacks[r], rows[r].what + ": attacks in 3.3 s");
    }

    [GameTest]
    public static IEnumerator ATargetThatIsGoneEndsTheChase()
    {
        UnitBuilder builder = Field();
        string[] ways = { "set up again", "dead", "inactive", "destroyed" };
        var chasers = new BattleUnit[ways.Length];
        var targets = new BattleUnit[ways.Length];
        for (int w = 0; w < ways.Length; ++w)
        {
            float z = 8f * w;
            chasers[w] = Unit(builder, 3, new Vector3(0f, 0f, z));
            chasers[w].model.walkSpeed = 0.5f;
            targets[w] = builder.BuildAt(new Vector3(10f, 0f, z), 1, 0).owner;
            chasers[w].SetTarget(targets[w].model, null);
        }
        yield return new WaitForSeconds(0.3f);
        targets[0].Setup(null);
        targets[1].dead = true;
        targets[2].active = false;
        Object.Destroy(targets[3].gameObject);
        yield return new WaitForSeconds(0.3f);
        for (int w = 0; w < ways.Length; ++w)
            Check.That(chasers[w].target == null && chasers[w].targetSerial == -1 && !chasers[w].engaged,
                       ways[w] + ": the chase ends");
    }

    [GameTest]
    public static void OrdersOnAModelThatForbidsThemAreIgnored()
    {
        UnitBuilder builder = Field();
        BattleUnit unit = Unit(builder, 3, Vector3.zero);
        BattleUnit other = Unit(builder, 1, new Vector3(6f, 0f, 0f));
        unit.model.canMove = false;
        unit.MoveTo(new Vector3(0f, 0f, 5f));
        unit.RunTo(new Vector3(0f, 0f, 5f), true);
        unit.StartMove(new Vector3(0f, 0f, 5f), true, 2f);
        Check.That(!unit.moving && !unit.statePending && unit.state == BattleUnit.Idle, "no move");
        unit.model.canAct = false;
        unit.SetTarget(other.model, null);
        unit.Attack();
        Check.That(unit.target == null && !unit.engaged && unit.state == BattleUnit.Idle, "no target, no attack");
        unit.model.canAct = true;
        unit.SetTarget(other.model, null);
        unit.model.canAct = false;
        unit.ClearTarget();
        Check.That(unit.target == other && unit.targetSerial == other.serial, "nor a cleared target");
    }

    [GameTest]
    public static void FacingHaltAndStop()
    {
        UnitBuilder builder = Field();
        BattleUnit hero = Unit(builder, 0, Vector3.zero);
        BattleUnit unit = Unit(builder, 3, new Vector3(0f, 0f, 6f));
        unit.SetFacing(90f);
        Check.Near(new Vector3(0f, 90f, 0f), unit.transform.localRotation.eulerAngles, "facing");
        unit.LookAtPoint(unit.transform.position);
        Check.Near(new Vector3(0f, 90f, 0f), unit.transform.localRotation.eulerAngles, "no turn toward its own spot");
        unit.LookAtPoint(unit.transform.position + new Vector3(0f, 0f, -3f));
        Check.Near(new Vector3(0f, 180f, 0f), unit.transform.localRotation.eulerAngles, "turned toward a point");

        foreach (BattleUnit halted in new[] { hero, unit })
        {
            halted.SetTarget(builder.BuildAt(new Vector3(9f, 0f, halted.transform.position.z), 1, 0), null);
            halted.RunTo(new Vector3(-9f, 0f, 0f), false);
            halted.HaltWithAction7();
        }
        Check.That(hero.engaged && hero.moving, "the hero is never halted");
        Check.That(unit.target == null && !unit.engaged && !unit.moving && unit.state == BattleUnit.Moving,
                   "halted, the state kept");
        BattleUnit enemy = builder.BuildAt(new Vector3(-9f, 0f, 6f), 1, 0).owner;
        unit.SetTarget(enemy.model, null);
        unit.active = false;
        unit.Stop();
        unit.HaltWithAction7();
        Check.That(unit.target == enemy && unit.engaged, "an inactive unit is neither stopped nor halted");
        unit.active = true;
        unit.Stop();
        Check.That(unit.target == null && !unit.engaged && unit.model.action == 0, "stopped");
    }

    // A one-shot clip's end reaches the unit once: a pending state waits for it, and the next
    // pending state waits for the next clip; a clip restarted before its end counts from the restart.
    [GameTest]
    public static IEnumerator AClipEndAppliesThePendingStateOnce()
    {
        UnitBuilder builder = Field();
        BattleUnit unit = Unit(builder, 3, Vector3.zero);
        yield return null;
        unit.model.SetAction(4);
        yield return new WaitForSeconds(1f);
        // Restarted: its 2-s wait runs from here.
        unit.model.SetAction(4);
        unit.nextState = BattleUnit.Ready;
        unit.statePending = true;
        yield return new WaitForSeconds(1.5f);
        Check.That(unit.statePending, "pending until the restarted clip ends");
        yield return new WaitForSeconds(0.6f);
        Check.That(!unit.statePending && unit.state == BattleUnit.Ready, "applied at the clip's end");
        unit.nextState = BattleUnit.Idle;
        unit.statePending = true;
        yield return new WaitForSeconds(4f);
        Check.That(unit.statePending && unit.state == BattleUnit.Ready, "a looping state brings no second clip end");
    }
}

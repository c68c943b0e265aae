using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The battle AI over bare units (a model and a battle unit on an object, no body, no clips, no
// walk speed, so nothing moves between ticks) in a builder's registry, and a battlefield whose
// side counts the tests set. The key unit stands at x = -10: the zone limit is 40.
public static class BattleAITests
{
    class Field
    {
        public UnitBuilder builder;
        public BattleField battleField;
        public BattleUnit key;
        public BattleAI ai;
    }

    static Field Make(int side, int enemies, int own)
    {
        var field = new Field();
        var holder = new GameObject("Battlefield");
        field.builder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        field.battleField = (BattleField)holder.AddComponent(typeof(BattleField));
        field.battleField.unitBuilder = field.builder;
        field.battleField.record.alive[1 - side, 0] = enemies;
        field.battleField.record.alive[side, 0] = own;
        field.key = Unit(field, -10f, 0f, 1);
        field.key.model.isStructure = true;
        field.ai = new BattleAI();
        field.ai.Setup(field.builder, field.key, side, field.battleField);
        return field;
    }

    static BattleUnit Unit(Field field, float x, float z, int side)
    {
        var made = new GameObject("Unit");
        made.transform.position = new Vector3(x, 0f, z);
        var model = (UnitCharactor)made.AddComponent(typeof(UnitCharactor));
        var unit = (BattleUnit)made.AddComponent(typeof(BattleUnit));
        model.owner = unit;
        model.kind = 4;
        unit.model = model;
        unit.Setup(new UnitStats());
        unit.side = side;
        field.builder.models.Add(model);
        field.builder.colliders.Add(null);
        return unit;
    }

    static void Aim(BattleUnit unit, BattleUnit target)
    {
        unit.target = target;
        unit.targetSerial = target.serial;
    }

    static bool Moved(BattleUnit unit, Vector3 to)
    {
        return unit.state == BattleUnit.Moving && unit.destination == to;
    }

    [GameTest]
    public static void NoUnitsNoOrdersAndAGoneKeyUnitStopsTheTicks()
    {
        foreach (int side in new[] { 0, 1 })
        {
            Field field = Make(side, 20, 20);
            field.builder.models.Clear();
            field.ai.Tick();
            Check.Equal(0, field.ai.lastOrders, "side " + side + ": an empty model list gives no orders");
            field.builder.models.Add(field.key.model);
            BattleUnit other = Unit(field, 0f, 0f, side);
            Object.DestroyImmediate(field.key.gameObject);
            field.ai.Tick();
            Check.That(field.ai.lastOrders == 0 && other.target == null, "side " + side + ": a destroyed key unit, no tick");
        }
    }

    [GameTest]
    public static void TheAdvanceTickTakesEnemiesInReachOrMarches()
    {
        // (own unit x, y, state, enemy offset from it) -> what it is ordered to do
        var rows = new[] {
            new { what = "enemy at squared distance 20", x = 0f, y = 0f, moving = false, ex = 4f, ez = 2f, order = "enemy" },
            new { what = "enemy at squared distance 25", x = 0f, y = 0f, moving = false, ex = 5f, ez = 0f, order = "key" },
            new { what = "at x = L", x = 40f, y = 0f, moving = false, ex = 0f, ez = 30f, order = "key" },
            new { what = "at L + 1", x = 41f, y = 0.5f, moving = false, ex = 0f, ez = 30f, order = "run" },
            new { what = "at L + 1, moving", x = 41f, y = 0.5f, moving = true, ex = 0f, ez = 30f, order = "none" },
        };
        foreach (var row in rows)
        {
            Field field = Make(0, 20, 20);
            BattleUnit unit = Unit(field, row.x, 3f, 0);
            unit.transform.position = new Vector3(row.x, row.y, 3f);
            if (row.moving)
                unit.state = BattleUnit.Moving;
            BattleUnit enemy = Unit(field, row.x + row.ex, 3f + row.ez, 1);
            field.ai.Tick();
            if (row.order == "enemy")
                Check.That(unit.target == enemy, row.what + ": targets the enemy");
            else if (row.order == "key")
                Check.That(unit.target == field.key, row.what + ": targets the key unit");
            else if (row.order == "run")
                Check.That(unit.target == null && Moved(unit, new Vector3(30f, 0.5f, 3f)),
                           row.what + ": runs to (L - 10, its y, its z): " + unit.destination);
            else
                Check.That(unit.target == null && field.ai.lastOrders == 0, row.what + ": no new order");
        }
    }

    [GameTest]
    public static void TheAdvanceTickSpreadsItsAttackers()
    {
        Field field = Make(0, 20, 20);
        BattleUnit near = Unit(field, 0f, 0f, 1);
        BattleUnit second = Unit(field, 0f, 4f, 1);
        var three = new List<BattleUnit>();
        for (int k = 0; k < 3; ++k)
        {
            BattleUnit busy = Unit(field, 20f + 5f * k, 20f, 0);
            Aim(busy, near);
            three.Add(busy);
        }
        BattleUnit fourth = Unit(field, 1f, 1f, 0);
        BattleUnit fifth = Unit(field, 1f, 2f, 0);
        BattleUnit player = Unit(field, 0f, 1f, 0);
        player.isPlayerSide = true;
        field.ai.Tick();
        Check.That(fourth.target == second, "a fourth attacker on an enemy three already target gets another one");
        Check.That(fifth.target == field.key, "each enemy gets one new attacker a tick: the next marches on the key unit");
        Check.That(player.target == null, "the hero is never steered");
        foreach (BattleUnit busy in three)
            Check.That(busy.target == near, "units with a target keep it");
        Check.Equal(2, field.ai.lastOrders, "two orders");
        // The key unit is a structure: who targets it is ordered again every tick, here to the
        // enemy that is now in reach for it.
        field.ai.Tick();
        Check.Equal(1, field.ai.lastOrders, "the unit on the structure is re-ordered");
        Check.That(fifth.target == second, "to the enemy in reach");
    }

    // (enemy count, own count) -> whether the zone opens to x 1000 with 15 a head.
    [GameTest]
    public static void FewEnemiesOpenTheHoldZone()
    {
        var rows = new[] { new { a = 10, d = 40, open = false }, new { a = 10, d = 44, open = true },
                           new { a = 9, d = 0, open = true } };
        foreach (var row in rows)
        {
            Field field = Make(1, row.a, row.d);
            BattleUnit far = Unit(field, 500f, 0f, 0);
            BattleUnit edge = Unit(field, 40.9f, 10f, 0);
            BattleUnit beyond = Unit(field, 41f, -10f, 0);
            BattleUnit[] defenders = { Unit(field, 0f, 10f, 1), Unit(field, 0f, -10f, 1), Unit(field, 1f, 0f, 1) };
            field.ai.Tick();
            int onFar = 0;
            int onEdge = 0;
            int onBeyond = 0;
            foreach (BattleUnit d in defenders)
            {
                onFar += d.target == far ? 1 : 0;
                onEdge += d.target == edge ? 1 : 0;
                onBeyond += d.target == beyond ? 1 : 0;
            }
            string what = "a " + row.a + ", d " + row.d;
            Check.That(onEdge >= 1, what + ": an intruder at truncated x = L is inside");
            Check.Equal(row.open, onFar >= 1, what + ": an intruder at 500");
            Check.Equal(row.open, onBeyond >= 1, what + ": an intruder at 41");
        }
    }

    [GameTest]
    public static void TheLeashPullsStrayDefendersBack()
    {
        Field field = Make(1, 20, 20);
        BattleUnit atEdge = Unit(field, 35.5f, 1f, 1);
        BattleUnit beyond = Unit(field, 36.5f, 2f, 1);
        beyond.transform.position = new Vector3(36.5f, 0.5f, 2f);
        beyond.flagD = true;
        BattleUnit walking = Unit(field, 38f, 3f, 1);
        walking.state = BattleUnit.Moving;
        field.ai.Tick();
        Check.That(atEdge.state == BattleUnit.Idle && atEdge.target == null, "at L - 5 (truncated): not leashed");
        Check.That(Moved(beyond, new Vector3(31.5f, 0f, 2f)) && !beyond.flagD,
                   "at L - 4: 5 back from its own position at y 0, its mark cleared: " + beyond.destination);
        Check.That(walking.destination == Vector3.zero, "a defender on the move is not leashed");
    }

    [GameTest]
    public static void InterceptionTakesTheNearestFreeDefenders()
    {
        // Two intruders, A nearer every defender; after one each, the rest gang up on A, the sixth
        // beyond the cap of 5 turning to B.
        Field field = Make(1, 20, 9);
        BattleUnit a = Unit(field, 10f, 0f, 0);
        BattleUnit b = Unit(field, 30f, 0f, 0);
        var defenders = new List<BattleUnit>();
        for (int x = 11; x <= 19; ++x)
            defenders.Add(Unit(field, x, 0f, 1));
        field.ai.Tick();
        Check.That(defenders[0].target == a && !defenders[0].flagD, "the nearest defender takes A, unmarked");
        Check.That(defenders[8].target == b && !defenders[8].flagD, "the nearest of the rest takes B");
        for (int k = 1; k <= 6; ++k)
            Check.That(defenders[k].target == a && defenders[k].flagD, "defender " + k + " joins A, marked");
        Check.That(defenders[7].target == b && defenders[7].flagD, "past the cap the next one joins B");

        // Equally near candidates: the first in list order wins the first pass.
        Field tie = Make(1, 20, 2);
        BattleUnit intruder = Unit(tie, 20f, 0f, 0);
        BattleUnit first = Unit(tie, 10f, 5f, 1);
        BattleUnit then = Unit(tie, 10f, -5f, 1);
        tie.ai.Tick();
        Check.That(first.target == intruder && !first.flagD && then.target == intruder && then.flagD,
                   "the first of two equally near defenders is the interceptor, the other joins marked");
    }

    [GameTest]
    public static void CoveredIntrudersAndKeptOrders()
    {
        Field field = Make(1, 20, 3);
        BattleUnit intruder = Unit(field, 20f, 0f, 0);
        BattleUnit guard = Unit(field, 30f, 0f, 1);
        Aim(guard, intruder);
        BattleUnit loose = Unit(field, 10f, 0f, 1);
        field.ai.Tick();
        Check.That(guard.target == intruder && !guard.flagD, "a self-engaged defender keeps its target");
        Check.That(loose.target == intruder && loose.flagD, "a covered intruder gets no interceptor, only marked helpers");

        Field kept = Make(1, 20, 1);
        BattleUnit other = Unit(kept, 20f, 0f, 0);
        BattleUnit onIt = Unit(kept, 15f, 0f, 1);
        Aim(onIt, other);
        onIt.flagD = true;
        kept.ai.Tick();
        Check.That(kept.ai.lastOrders == 0 && onIt.flagD, "a defender already on its intruder is not ordered again");
    }

    [GameTest]
    public static void OnlyTheLastHeroIsAnIntruderAndNoHeroIsSteered()
    {
        Field field = Make(1, 20, 2);
        BattleUnit earlier = Unit(field, 11f, 0f, 0);
        earlier.isPlayerSide = true;
        BattleUnit later = Unit(field, 30f, 0f, 0);
        later.isPlayerSide = true;
        BattleUnit defender = Unit(field, 10f, 0f, 1);
        BattleUnit ownHero = Unit(field, 12f, 0f, 1);
        ownHero.isPlayerSide = true;
        BattleUnit lastHero = Unit(field, 31f, 0f, 0);
        lastHero.isPlayerSide = true;
        lastHero.dead = true;
        field.ai.Tick();
        Check.That(defender.target == null, "the last hero is dead: no intruder at all");
        lastHero.dead = false;
        field.ai.Tick();
        Check.That(defender.target == lastHero, "only the last hero in list order is an intruder");
        foreach (BattleUnit hero in new[] { earlier, later, ownHero, lastHero })
            Check.That(hero.target == null && hero.state == BattleUnit.Idle, "heroes are never steered");
    }

    [GameTest]
    public static IEnumerator TheBattleLoopTicksTheAttackersFirst()
    {
        DataRowA saved = GameData.Current;
        try
        {
            foreach (bool attacks in new[] { true, false })
            {
                GameData.Current = new DataRowA();
                GameData.Current.playerAttacks = attacks;
                Field field = Make(0, 20, 20);
                BattleUnit attacker = Unit(field, 0f, 0f, 0);
                field.battleField.SetupAIs(field.key);
                Check.Equal(attacks ? 0 : 1, field.battleField.playerSideAi.side, "playerAttacks " + attacks + ": first AI");
                Check.Equal(attacks ? 1 : 0, field.battleField.enemySideAi.side, "playerAttacks " + attacks + ": second AI");
                field.battleField.StartCoroutine("BattleLoopRoutine");
                // A second's start, then a tick every 0.5 s.
                yield return new WaitForSeconds(1.4f);
                Check.That(attacker.target == null, "no tick before 1.5 s");
                yield return new WaitForSeconds(0.2f);
                Check.That(attacker.target == field.key, "the first tick ordered the side-0 unit");
                field.battleField.StopAllCoroutines();
            }
        }
        finally
        {
            GameData.Current = saved;
        }
    }

    [GameTest]
    public static void SideCountsAndLosses()
    {
        Field field = Make(0, 0, 0);
        BattleField battleField = field.battleField;
        battleField.record.alive[1, 2] = 1;
        battleField.record.alive[1, 4] = 3;
        Check.Equal(4, battleField.CountAlive(1), "the sum of the side's slots");
        BattleUnit lost = Unit(field, 0f, 0f, 1);
        lost.troopSlot = 2;
        battleField.OnTroopLost(lost.model, 1);
        battleField.OnTroopLost(lost.model, 1);
        Check.Equal(0, battleField.record.alive[1, 2], "a slot never goes below 0");
        Check.Equal(3, battleField.CountAlive(1), "the other slots keep theirs");
        bool raised = false;
        try
        {
            battleField.CountAlive(2);
        }
        catch (System.IndexOutOfRangeException)
        {
            raised = true;
        }
        Check.That(raised, "a side outside the table raises");
    }
}

using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The castle AI over small maps of troops made here (each its own neighbour, as the table's
// are), unit dictionaries of known attacks, and the random-value queue for its draws.
public static class CastleAITests
{
    static UnitStats Attacking(int id, float attack)
    {
        var record = new UnitStats();
        record.unitId = id;
        record.baseAttack = attack;
        record.attackGrowth = 0;
        return record;
    }

    // Side 0: attack 3 in slot 0, 1 elsewhere; side 1: id 196 attack 2, id 197 attack 4; the
    // profile's attack 10 at the given level; capacity 1000 a level.
    static void Data(int level)
    {
        GameData.UnitsA = new DictionaryTable();
        GameData.UnitsA.records.Add(Attacking(1, 3f));
        for (int i = 1; i < 5; ++i)
            GameData.UnitsA.records.Add(Attacking(1 + i, 1f));
        GameData.UnitsB = new DictionaryTable();
        GameData.UnitsB.records.Add(Attacking(196, 2f));
        GameData.UnitsB.records.Add(Attacking(197, 4f));
        // Half the level adds to a record's attack: the profile's stays 10.
        GameData.Profile = Attacking(0, 10f - level / 2f);
        GameData.Profile.level = level;
        for (int k = 0; k < TroopInfo.levelRows.Length; ++k)
        {
            TroopInfo.levelRows[k] = new TroopStat();
            TroopInfo.levelRows[k].statValue4 = 1000;
        }
    }

    static TroopInfo Troop(int index, int kind, params int[] stock)
    {
        var troop = new TroopInfo();
        troop.tableIndex = index;
        troop.kind = kind;
        troop.unitIds = new[] { 196, 197, 196, 196, 196 };
        for (int i = 0; i < stock.Length; ++i)
            troop.stock[i] = stock[i];
        troop.neighbours.Add(troop);
        return troop;
    }

    static void Link(TroopInfo a, TroopInfo b)
    {
        a.neighbours.Add(b);
        b.neighbours.Add(a);
    }

    static CastleAI Map(params TroopInfo[] troops)
    {
        GameData.Troops = new TroopTable();
        GameData.Troops.troops = troops;
        Host.QueueInt(0);
        var ai = new CastleAI();
        ai.Build();
        ai.Refresh();
        return ai;
    }

    [GameTest]
    public static void RefreshListsFoesOnlyForItsOwnPlaces()
    {
        Data(5);
        TroopInfo home = Troop(0, 0), held = Troop(1, 1), inner = Troop(2, 1);
        Link(home, held);
        Link(held, inner);
        CastleAI ai = Map(home, held, inner);
        Check.That(ai.reinforceCountdown == 1 && ai.castles.Count == 3, "a node per troop, countdown 1 + queued 0");
        Check.That(ai.castles[1].foes.Count == 1 && ai.castles[1].foes[0] == ai.castles[0] && ai.castles[1].frontier,
                   "a kind-1 place beside the player's is a frontier");
        Check.That(ai.castles[1].friends.Count == 2 && !ai.castles[2].frontier, "its own and its neighbour are friends");
        Check.That(ai.castles[0].foes.Count == 0 && ai.castles[0].friends.Count == 0 && !ai.castles[0].frontier,
                   "the player's place has no lists");
    }

    [GameTest]
    public static void StrengthAndTheDecisionInterval()
    {
        Data(1);
        CastleAI ai = Map(Troop(0, 0));
        Check.Equal(80, ai.Strength(Troop(0, 0, 10)), "10 x 3 + 5 x 10");
        Check.Equal(2 * 2 + 1 * 4, ai.Strength(Troop(1, 1, 2, 1)), "by the side-1 ids");
        // player level -> days between decisions over rows (5, 9), (10, 6), (20, 4)
        var rows = new[] { new { level = 12, days = 4 }, new { level = 25, days = 4 }, new { level = 10, days = 6 },
                           new { level = 5, days = 100 } };
        GameData.PairRows = new List<DataRowF> { new DataRowF { A = 5, B = 9 }, new DataRowF { A = 10, B = 6 },
                                                 new DataRowF { A = 20, B = 4 } };
        foreach (var row in rows)
        {
            GameData.Profile.level = row.level;
            Check.Equal(row.days, CastleAI.Interval(), "level " + row.level);
        }
        GameData.PairRows = new List<DataRowF>();
        Check.Equal(100, CastleAI.Interval(), "no rows");
    }

    [GameTest]
    public static void ReinforcementsFillThreatenedPlaces()
    {
        // An empty frontier place of level 2 (capacity 6) beside a player's place holding 2; the
        // last troop of the table, holding 100 with one of slot 4, beside a player's place of 200.
        Data(4);
        TroopInfo.levelRows[1].statValue4 = 6;
        var troops = new TroopInfo[45];
        for (int i = 0; i < 45; ++i)
            troops[i] = Troop(i, 1, 50, 0, 0, 0, 0);
        troops[0] = Troop(0, 0, 2);
        troops[1] = Troop(1, 1);
        troops[1].level = 2;
        Link(troops[0], troops[1]);
        troops[43] = Troop(43, 0, 100, 100, 0, 0, 0);
        troops[44] = Troop(44, 1, 99, 0, 0, 0, 1);
        Link(troops[43], troops[44]);
        CastleAI ai = Map(troops);
        ai.reinforceCountdown = 1;
        GameData.PairRows = new List<DataRowF>();
        // Each frontier place draws once: 50 reinforces (above 49); then the new countdown.
        Host.QueueInt(50);
        Host.QueueInt(50);
        Host.QueueInt(3);
        ai.Turn();
        Check.Equal("2,1,0,0,0", Text(troops[1].stock), "10 by the shares, limited to the capacity of 6");
        Check.Equal("107,6,3,2,1", Text(troops[44].stock), "20 by the shares, the last troop keeping one of slot 4");
        Check.Equal(4, ai.reinforceCountdown, "a new countdown of 1 + 3");
        ai.PlanAttack();
        Check.That(!ai.announced.active, "no attack below level 5");
    }

    // Three equal weakest foes around the only candidate: each later one replaces the choice on
    // a drawn 1.
    [GameTest]
    public static void AnAttackTakesTheWeakestFoeAsDrawn()
    {
        Data(5);
        TroopInfo source = Troop(0, 1, 100);
        TroopInfo other = Troop(4, 1, 1);
        TroopInfo[] foes = { Troop(1, 0, 1), Troop(2, 0, 1), Troop(3, 0, 1) };
        foreach (TroopInfo foe in foes)
            Link(source, foe);
        // draws for the second and third foe -> the chosen one
        var rows = new[] { new { second = 0, third = 0, chosen = 0 }, new { second = 1, third = 0, chosen = 1 },
                           new { second = 0, third = 1, chosen = 2 } };
        foreach (var row in rows)
        {
            CastleAI ai = Map(source, foes[0], foes[1], foes[2], other);
            Host.QueueInt(row.second);
            Host.QueueInt(row.third);
            ai.PlanAttack();
            Check.That(ai.announced.active && ai.announced.from == source && ai.announced.to == foes[row.chosen],
                       "draws " + row.second + ", " + row.third + ": foe " + row.chosen);
        }
        CastleAI single = Map(source, foes[0], foes[1], foes[2]);
        single.PlanAttack();
        Check.That(!single.announced.active, "one kind-1 troop never attacks");
    }

    static CastleAI Pending(TroopInfo from, TroopInfo to, params TroopInfo[] all)
    {
        CastleAI ai = Map(all);
        ai.pending.from = from;
        ai.pending.to = to;
        ai.pending.active = true;
        return ai;
    }

    static string Text(int[] values)
    {
        return string.Join(",", System.Array.ConvertAll(values, x => x.ToString()));
    }

    [GameTest]
    public static void LaunchingSizesBothArmies()
    {
        Data(5);
        DataRowA saved = GameData.Current;
        try
        {
            // F {100, 50} (a = 400) beside D (80): send 400 - 2 x 80 = 240, no boost (draw 30).
            TroopInfo f = Troop(0, 1, 100, 50);
            TroopInfo d = Troop(1, 0, 10);
            Link(f, d);
            CastleAI ai = Pending(f, d, f, d);
            Host.QueueInt(30);
            Check.That(ai.LaunchAttack(), "launched");
            DataRowA battle = GameData.Current;
            Check.Equal("60,30,0,0,0", Text(battle.attackTroops), "attack");
            Check.Equal("40,20,0,0,0", Text(f.stock), "F keeps the rest");
            Check.Equal("10,0,0,0,0", Text(battle.defendTroops), "the defenders");
            Check.That(d.GetStockTotal() == 0 && !battle.playerAttacks && !ai.pending.active && ai.pending.from == null,
                       "D emptied, the computer attacks, pending cleared");

            // No kind-0 neighbour: all of F goes, cut to 300 from slot 0; D scaled to 300 by the floor.
            TroopInfo big = Troop(0, 1, 200, 150);
            TroopInfo wall = Troop(1, 0, 200, 150);
            ai = Pending(big, wall, big, wall);
            Host.QueueInt(30);
            ai.LaunchAttack();
            Check.Equal("150,150,0,0,0", Text(GameData.Current.attackTroops), "cut to 300");
            Check.Equal("171,128,0,0,0", Text(GameData.Current.defendTroops), "scaled to 299");

            var troops = new TroopInfo[45];
            for (int i = 0; i < 45; ++i)
                troops[i] = Troop(i, 1);
            troops[44] = Troop(44, 1, 10, 0, 0, 0, 5);
            troops[0] = Troop(0, 0, 1);
            ai = Pending(troops[44], troops[0], troops);
            Host.QueueInt(30);
            ai.LaunchAttack();
            Check.Equal(0, GameData.Current.attackTroops[4], "the last troop sends no slot 4");

            TroopInfo empty = Troop(0, 1);
            ai = Pending(empty, d, empty, d);
            Host.QueueInt(30);
            ai.LaunchAttack();
            Check.Equal("0,0,0,0,0", Text(GameData.Current.attackTroops), "a = 0 sends nobody");

            // Orders that no longer make sense: no record.
            GameData.Current = null;
            ai = Pending(f, d, f, d);
            ai.pending.active = false;
            Check.That(!ai.LaunchAttack() && GameData.Current == null, "an inactive order");
            ai = Pending(f, d, f, d);
            f.kind = 0;
            Check.That(!ai.LaunchAttack() && GameData.Current == null && !ai.pending.active, "a troop that changed hands");
        }
        finally
        {
            GameData.Current = saved;
        }
    }

    [GameTest]
    public static void SaveAndRestoreKeepTheOrders()
    {
        Data(5);
        SaveData.Reset();
        TroopInfo a = Troop(0, 1, 5), b = Troop(1, 0, 5), c = Troop(2, 0, 5);
        CastleAI ai = Map(a, b, c);
        ai.reinforceCountdown = 6;
        ai.planCounter = 2;
        ai.announced.from = a;
        ai.announced.to = c;
        ai.announced.active = true;
        ai.pending.from = a;
        ai.pending.to = b;
        ai.pending.active = true;
        ai.attackCountdown = 7;
        ai.Save();
        CastleAI back = Map(a, b, c);
        back.Restore();
        Check.That(back.reinforceCountdown == 6 && back.planCounter == 2 && back.attackCountdown == 7, "the counters");
        Check.That(back.announced.active && back.announced.from == a && back.announced.to == c, "the announced attack");
        Check.That(back.pending.active && back.pending.from == a && back.pending.to == b, "the pending attack");

        SaveData.Reset();
        CastleAI fresh = Map(a, b, c);
        fresh.Restore();
        Check.That(fresh.reinforceCountdown == 1 && !fresh.announced.active && !fresh.pending.active,
                   "without the first group, as built");

        // A pending attack saved without its target, and an announced one at index 45.
        SaveData.Reset();
        ai.pending.to = null;
        ai.announced.to = Troop(45, 0);
        ai.Save();
        CastleAI damaged = Map(a, b, c);
        damaged.Restore();
        Check.That(!damaged.announced.active && damaged.announced.from == null, "an order to index 45 is dropped");
        Check.That(!damaged.pending.active && damaged.pending.from == null && damaged.attackCountdown == 7,
                   "an order without its target is dropped, the rest restored");
        SaveData.Reset();
    }
}

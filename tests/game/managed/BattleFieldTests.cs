using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The battlefield's stage records, deployment, reinforcement, decision and outcome over the
// battle fixtures' box units (kind 3 slots 0-4, kind-1 types 196-200, the variant towers) on a
// layer-9 ground, with battle records and troops made here.
public static class BattleFieldTests
{
    static BattleRecord Parse(string text)
    {
        return BattleField.ParseStageRecord(text);
    }

    [GameTest]
    public static void StageRecordLinesAsATable()
    {
        BattleRecord empty = Parse("");
        Check.That(empty.placementCount == 0 && empty.heroPosition == Vector3.zero && empty.cornerB[1] == Vector3.zero,
                   "no lines: nothing set");

        BattleRecord r = Parse(" mode \t 1 \n\n   \t  \nhero\t-10\t2\nhero\t3\t4\nfortress\t1,234.5\t0\nwhatever\t5\n" +
                               "scenery\ttwo\nscenery\t3\nlabel\tField battle\nplacement\t4\t0\t1\t2\t90\t1\n");
        Check.Equal(1, r.mode, "fields are trimmed");
        Check.Near(new Vector3(3f, 0f, 4f), r.heroPosition, "each line sets its field again");
        Check.Equal(1234.5f, r.fortressPosition.x, "thousands separators");
        Check.Equal(3, r.sceneryId, "a non-numeric field skips only its line");
        Check.Equal("Field battle", r.label, "the label");
        Check.That(r.placementCount == 1 && r.placements[0].kind == 4 && r.placements[0].wanders &&
                       r.placements[0].position == new Vector3(1f, 0f, 2f) && r.placements[0].yaw == 90f,
                   "a placement of any kind is read");

        var lines = new System.Text.StringBuilder();
        for (int k = 0; k < 6; ++k)
            lines.Append("side1Entry\t").Append(k).Append("\t0\nside0Entry\t0\t").Append(k).Append('\n');
        for (int k = 0; k < 21; ++k)
            lines.Append("placement\t1\t").Append(k).Append("\t0\t0\t0\t0\n");
        r = Parse(lines.ToString());
        Check.That(r.entryPoints[1, 4] == new Vector3(4f, 0f, 0f) && r.entryPoints[0, 4] == new Vector3(0f, 0f, 4f),
                   "the fifth entry line of each side");
        Check.Equal(5, r.entryPoints.GetLength(1), "a sixth entry line is ignored");
        Check.That(r.placementCount == 20 && r.placements[19].typeId == 19, "placements past 20 are ignored");
    }

    [GameTest]
    public static void RankRowsAndTheirChoice()
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.RankTable, "100\t100\t1\n\n5\t6\n500\t80\t2\nx\t1\t1\n2000\t60\t3\n" } };
        List<RankRow> rows;
        try
        {
            rows = BattleField.LoadRankTable();
        }
        finally
        {
            GameTable.testSource = null;
        }
        Check.Equal(3, rows.Count, "short and non-numeric lines are skipped");
        // score, rank, percent
        int[][] cases = { new[] { 100, 1, 100 }, new[] { 101, 2, 80 }, new[] { 2000, 3, 60 }, new[] { 9999, 3, 60 } };
        foreach (int[] c in cases)
        {
            int rank, percent;
            BattleField.Rank(rows, c[0], out rank, out percent);
            Check.That(rank == c[1] && percent == c[2], "score " + c[0]);
        }
        int none, all;
        BattleField.Rank(new List<RankRow>(), 50, out none, out all);
        Check.That(none == 0 && all == 100, "no rows: rank 0 at 100 %");
        BattleField.Rank(null, 50, out none, out all);
        Check.That(none == 0 && all == 100, "no table: rank 0 at 100 %");
    }

    static UnitStats Record(float life)
    {
        var record = new UnitStats();
        record.baseLife = life;
        record.baseAttack = 5f;
        record.moveSpeed = 0.3f;
        return record;
    }

    static TroopInfo Troop(int index, int kind, params int[] stock)
    {
        var troop = new TroopInfo();
        troop.tableIndex = index;
        troop.kind = kind;
        troop.level = 1;
        troop.unitIds = new[] { 196, 197, 198, 199, 200 };
        for (int s = 0; s < stock.Length; ++s)
            troop.stock[s] = stock[s];
        return troop;
    }

    static void Battle(TroopInfo attacker, TroopInfo defender, bool playerAttacks)
    {
        var battle = new DataRowA();
        battle.attacker = attacker;
        battle.defender = defender;
        battle.playerAttacks = playerAttacks;
        battle.attackTroops = (int[])attacker.stock.Clone();
        battle.defendTroops = (int[])defender.stock.Clone();
        GameData.Current = battle;
    }

    static BattleField Field()
    {
        GameData.Parts.Load();
        GameData.LoadLevelRows();
        TroopInfo.levelRows[0] = new TroopStat { statValue6 = 120 };
        GameData.Profile = Record(100f);
        GameData.UnitsA = new DictionaryTable();
        GameData.UnitsB = new DictionaryTable();
        for (int k = 0; k < 5; ++k)
        {
            GameData.UnitsA.records.Add(Record(50f));
            GameData.UnitsB.records.Add(Record(50f));
        }
        BattleUnit.Log = null;
        var holder = new GameObject("Battlefield");
        var builder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        GameObject troop = BattleFixtures.UnitPrefab("Troop");
        GameObject raider = BattleFixtures.UnitPrefab("Raider");
        for (int k = 0; k < 5; ++k)
        {
            builder.unitPrefabs[k] = troop;
            builder.kindThreePrefabs[k] = raider;
        }
        builder.variantOnePrefabs[0] = BattleFixtures.UnitPrefab("Tower");
        builder.variantThreePrefabs[0] = BattleFixtures.UnitPrefab("Gate");
        var field = (BattleField)holder.AddComponent(typeof(BattleField));
        field.unitBuilder = builder;
        field.groundCollider = BattleFixtures.Ground();
        BattleRecord record = field.record;
        record.cornerA[0] = new Vector3(-30f, 0f, -9f);
        record.cornerB[0] = new Vector3(-20f, 0f, 9f);
        record.cornerA[1] = new Vector3(20f, 0f, -9f);
        record.cornerB[1] = new Vector3(30f, 0f, 9f);
        record.fortressPosition = new Vector3(35f, 0f, 0f);
        for (int e = 0; e < 5; ++e)
        {
            record.entryPoints[0, e] = new Vector3(-35f, 0f, 2f * e);
            record.entryPoints[1, e] = new Vector3(35f, 0f, 2f * e);
        }
        return field;
    }

    static List<UnitCharactor> Troops(BattleField field, int side)
    {
        var found = new List<UnitCharactor>();
        foreach (UnitCharactor model in field.unitBuilder.models)
            if (!model.isStructure && model.owner.side == side)
                found.Add(model);
        return found;
    }

    static int Cell(int side, int k, int total, bool lowTier)
    {
        if (lowTier || total >= 20)
            return k;
        return k < 15 ? 2 * k : 2 * (k - 15) + 1;
    }

    [GameTest]
    public static void TheOpeningBattleDeploysEverySpotInItsCell()
    {
        int savedTier = DeviceProfile.qualityTier;
        try
        {
            // tier, side-0 stock, built per side
            object[][] cases = {
                new object[] { 2, new[] { 20, 0, 10, 0, 0 }, 30 },
                new object[] { 0, new[] { 20, 0, 10, 0, 0 }, 20 },
                new object[] { 2, new[] { 19, 0, 0, 0, 0 }, 19 },
                new object[] { 2, new[] { 0, 0, 0, 0, 20 }, 20 },
            };
            foreach (object[] c in cases)
            {
                DeviceProfile.qualityTier = (int)c[0];
                var stock = (int[])c[1];
                int built = (int)c[2];
                int total = 0;
                foreach (int n in stock)
                    total += n;
                string what = "tier " + c[0] + " total " + total + ": ";
                BattleField field = Field();
                TroopInfo territory = Troop(0, 1, stock);
                territory.level = 1;
                Battle(territory, territory, true);
                field.DeployArmies();
                for (int side = 0; side < 2; ++side)
                {
                    List<UnitCharactor> troops = Troops(field, side);
                    Check.Equal(built, troops.Count, what + "side " + side + " spots filled");
                    int reserves = 0;
                    for (int s = 0; s < 5; ++s)
                        reserves += field.record.reserves[side, s];
                    Check.Equal(total - built, reserves, what + "the rest stays in reserve");
                    for (int k = 0; k < troops.Count; ++k)
                    {
                        Vector3 cell = field.Cell(side, Cell(side, k, total, (int)c[0] == 0));
                        Vector3 at = troops[k].transform.position;
                        Check.That(Mathf.Abs(at.x - cell.x) <= 0.25f && Mathf.Abs(at.z - cell.z) <= 0.5f,
                                   what + "side " + side + " spot " + k + " at " + at + " near " + cell);
                        Check.Equal(side == 0 ? 3 : 1, troops[k].kind, what + "opening kinds");
                        float yaw = troops[k].transform.eulerAngles.y;
                        Check.That(Mathf.Abs(Mathf.DeltaAngle(yaw, side == 0 ? -90f : 90f)) < 0.01f, what + "facing " + yaw);
                    }
                    Check.Equal(stock[0] > 0 ? 0 : 4, troops[0].owner.troopSlot, what + "the first spot's slot");
                }
                Check.That(field.fortress != null && field.fortress.side == 1 && field.fortress.model.isStructure,
                           what + "the fortress");
                Check.That(field.fortress.stats.life == (float)territory.GetLevelValue() &&
                               field.fortress.stats.baseLife == (float)territory.GetLevelValue(),
                           what + "the fortress gauge is the level value");
                Object.DestroyImmediate(field.gameObject);
                foreach (UnitCharactor model in field.unitBuilder.models)
                    if (model != null)
                        Object.DestroyImmediate(model.gameObject);
            }
        }
        finally
        {
            DeviceProfile.qualityTier = savedTier;
            GameData.Current = null;
        }
    }

    [GameTest]
    public static void AnOrdinaryBattleBuildsByArmyKind()
    {
        BattleField field = Field();
        Battle(Troop(3, 0, 2, 0, 0, 0, 0), Troop(4, 1, 0, 3, 0, 0, 0), true);
        field.DeployArmies();
        List<UnitCharactor> own = Troops(field, 0);
        List<UnitCharactor> enemy = Troops(field, 1);
        Check.That(own.Count == 2 && own[0].kind == 3 && own[0].id == 0, "the player's army: kind 3 of the slot");
        Check.That(enemy.Count == 3 && enemy[0].kind == 1 && enemy[0].id == 1 && enemy[0].owner.troopSlot == 1,
                   "an enemy army: kind 1 by the slot's type id");
        Check.That(field.fortress.model.isStructure && field.fortress.model.kind == 1, "an enemy-held fortress is kind 1");
        GameData.Current = null;
    }

    [GameTest]
    public static void TheSlotSearchAndReinforcements()
    {
        BattleField field = Field();
        // reserves in slots, preferred slot, found
        object[][] cases = {
            new object[] { new[] { 0, 0, 0, 0, 1 }, 1, 4 },
            new object[] { new[] { 1, 0, 0, 0, 0 }, 3, 0 },
            new object[] { new[] { 0, 1, 0, 1, 0 }, 2, 3 },
            new object[] { new[] { 0, 0, 0, 0, 0 }, 2, -1 },
        };
        foreach (object[] c in cases)
        {
            var reserves = (int[])c[0];
            for (int s = 0; s < 5; ++s)
                field.record.reserves[0, s] = reserves[s];
            Check.Equal((int)c[2], field.FindSlot(0, (int)c[1]), "preferred " + c[1]);
        }

        Battle(Troop(3, 0, 1, 0, 0, 0, 0), Troop(4, 1, 0, 0, 0, 0, 0), true);
        BattleUnit fallen = field.SpawnTroop(Vector3.zero, 0, GameData.Current.attacker, 2);
        fallen.dead = true;
        fallen.active = false;
        int before = field.unitBuilder.models.Count;
        field.record.hasReserves[0] = true;
        // Own slot 2 has a reserve: the unit itself returns near entry point 3.
        field.record.reserves[0, 2] = 1;
        Host.QueueInt(3);
        Host.QueueInt(15);
        field.Reinforce(3, fallen, 0);
        Check.That(!fallen.dead && fallen.active && field.InPlay(fallen.model), "the fallen unit returns");
        Check.Near(new Vector3(-35f, 0f, 6.5f), fallen.transform.position, "at the entry point, z + (15 - 10) / 10");
        Check.Equal(before, field.unitBuilder.models.Count, "no new unit");
        Check.Equal(0, field.record.reserves[0, 2], "its reserve is used");

        // Only slot 0 has one: a new unit of slot 0, the fallen one retired.
        fallen.dead = true;
        fallen.active = false;
        field.record.reserves[0, 0] = 1;
        Host.QueueInt(0);
        field.Reinforce(3, fallen, 0);
        Check.That(field.Retired(fallen.model) && !field.InPlay(fallen.model), "retired");
        Check.Equal(before + 1, field.unitBuilder.models.Count, "a new unit");
        UnitCharactor made = field.unitBuilder.models[before];
        Check.That(made.kind == 3 && made.id == 0 && made.owner.troopSlot == 0 && made.owner.side == 0, "of slot 0");

        field.Reinforce(3, made.owner, 0);
        Check.That(!field.record.hasReserves[0], "no reserves left: the side has none");
        Check.Equal(before + 1, field.unitBuilder.models.Count, "and nothing enters");
        GameData.Current = null;
    }

    static BattleUnit Bare(BattleField field, int kind)
    {
        var made = new GameObject("Unit");
        var model = (UnitCharactor)made.AddComponent(typeof(UnitCharactor));
        var unit = (BattleUnit)made.AddComponent(typeof(BattleUnit));
        model.owner = unit;
        model.kind = kind;
        unit.model = model;
        return unit;
    }

    [GameTest]
    public static void TheBattleIsDecidedInOrder()
    {
        BattleField field = Field();
        field.fortress = Bare(field, 1);
        field.heroModel = Bare(field, 0).model;
        GameData.Balance.missionValue = 20;
        // attacking, fortress dead, hero dead, side-0 count, elapsed, result, reason
        object[][] cases = {
            new object[] { true, true, true, 5, 0f, 1, 0 },
            new object[] { false, true, true, 5, 0f, -1, 0 },
            new object[] { true, false, true, 5, 0f, -1, 3 },
            new object[] { true, false, false, 5, 20f, -1, 1 },
            new object[] { false, false, false, 5, 20f, 1, 1 },
            new object[] { false, false, false, 0, 3f, 1, 2 },
            new object[] { true, false, false, 0, 3f, 0, 0 },
            new object[] { false, false, false, 5, 19f, 0, 0 },
        };
        foreach (object[] c in cases)
        {
            var battle = new DataRowA();
            battle.playerAttacks = (bool)c[0];
            GameData.Current = battle;
            field.fortress.dead = (bool)c[1];
            field.heroModel.owner.dead = (bool)c[2];
            field.record.alive[0, 0] = (int)c[3];
            field.elapsed = (float)c[4];
            int reason;
            int result = field.Decide(out reason);
            string what = (battle.playerAttacks ? "attack" : "defence") + " fortress " + c[1] + " hero " + c[2] + " count " +
                          c[3] + " elapsed " + c[4];
            Check.That(result == (int)c[5] && (result == 0 || reason == (int)c[6]), what + ": " + result + " reason " + reason);
        }
        GameData.Current = null;
    }

    static void Rewards()
    {
        GameData.FixedRowA = new DataRowB { A = 10, B = 2, F0 = 3f, F1 = 5f, F2 = 7f, F3 = 2f, F4 = 4f, F5 = 6f };
        GameData.FixedRowB = new DataRowB { A = -30, F1 = 5f, F2 = 7f };
    }

    static BattleField.Outcome Finish(BattleField field, int result, string ranks)
    {
        GameTable.testSource = new Dictionary<string, string> { { GameLiterals.RankTable, ranks } };
        try
        {
            return field.ApplyOutcome(result);
        }
        finally
        {
            GameTable.testSource = null;
        }
    }

    [GameTest]
    public static void AVictoryPaysByRankAndTakesTheTerritory()
    {
        BattleField field = Field();
        Rewards();
        GameData.Home = new HomeState();
        GameData.Rivals = new RivalList();
        TroopInfo own = Troop(3, 0, 4, 0, 0, 0, 0);
        TroopInfo target = Troop(4, 1, 6, 0, 0, 0, 0);
        target.gainActive = true;
        target.gainHours = 5f;
        target.pendingGain[1] = 3;
        target.skillStates[0] = TroopSkillState.Learned;
        target.skillStates[1] = TroopSkillState.Learning;
        var rival = new Rival();
        rival.troop = 4;
        target.assignedRival = rival;
        GameData.Rivals.rivals.Add(rival);
        Battle(own, target, true);
        field.record.initial[1, 0] = 6;
        field.record.alive[1, 0] = 1;
        field.record.alive[0, 0] = 3;
        field.elapsed = 10f;
        GameData.Profile.level = 2;
        int gold = GameData.Home.currencyB;
        // kills 5: xp = 15 + 10 + 7 = 32, money = 10 + 8 + 6 = 24; score 20 takes the 75 % row.
        BattleField.Outcome outcome = Finish(field, 1, "10\t100\t1\n20\t75\t2\n500\t50\t3\n");
        Check.That(outcome.rank == 2 && outcome.percent == 75, "the row whose threshold reaches the score");
        Check.Equal(24f, outcome.xp, "experience truncated: (int)(32 x 0.75)");
        Check.Equal(18, outcome.money, "money truncated: (int)(24 x 0.75)");
        Check.That(outcome.rating == 10 && outcome.gems == 2 && GameData.Home.currencyB == gold + 18,
                   "rating, gems and money paid");
        Check.Equal(0, target.kind, "the attacked territory is the player's");
        Check.That(!target.gainActive && target.gainHours == 0f && target.pendingGain[1] == 0, "its gain ends");
        Check.That(target.skillStates[0] == TroopSkillState.Learned && target.skillStates[1] == TroopSkillState.None,
                   "learnt skills stay, learning ones end");
        Check.That(target.assignedRival == null && GameData.Rivals.rivals.Count == 0, "its rival leaves");
        Check.Equal(6 + 3, target.stock[0], "the survivors join its stock");

        // Without a rank table the victory still pays at 100 %.
        BattleField other = Field();
        Battle(Troop(5, 0, 1, 0, 0, 0, 0), Troop(6, 1, 1, 0, 0, 0, 0), true);
        outcome = Finish(other, 1, "");
        Check.That(outcome.rank == 0 && outcome.percent == 100, "no rows: rank 0 at 100 %");

        // A save edited to near the maximum: the victory's gems and gold stop at the limit.
        BattleField edited = Field();
        GameData.Home.currencyA = int.MaxValue - 1;
        GameData.Home.currencyB = int.MaxValue - 5;
        Battle(Troop(7, 0, 1, 0, 0, 0, 0), Troop(8, 1, 1, 0, 0, 0, 0), true);
        outcome = Finish(edited, 1, "");
        Check.That(outcome.gems == 2 && outcome.money > 5, "gems and gold past the limit: " + outcome.money);
        Check.That(GameData.Home.currencyA == int.MaxValue && GameData.Home.currencyB == int.MaxValue,
                   "held at the limit: " + GameData.Home.currencyA + ", " + GameData.Home.currencyB);
        GameData.Current = null;
    }

    [GameTest]
    public static void DefeatsAndTheOpeningBattle()
    {
        Rewards();
        GameData.Messages = new MessageLog();
        GameData.Rivals = new RivalList();
        // The opening battle: the territory is the player's with the side-0 survivors, whatever the result.
        BattleField field = Field();
        TroopInfo first = Troop(0, 1, 20, 0, 10, 0, 0);
        Battle(first, first, true);
        field.record.alive[0, 0] = 7;
        field.record.alive[0, 2] = 1;
        Finish(field, -1, "");
        Check.That(first.kind == 0 && first.stock[0] == 7 && first.stock[2] == 1 && first.stock[1] == 0,
                   "the stock is replaced by the survivors");

        // A lost defence without a rival posts nothing; with one it posts and removes it.
        foreach (bool withRival in new[] { false, true })
        {
            field = Field();
            GameData.Profile.baseValue1 = 20;
            GameData.Profile.experience = 3f;
            TroopInfo defended = Troop(7, 0, 0, 0, 0, 0, 0);
            if (withRival)
            {
                var rival = new Rival();
                rival.troop = 7;
                defended.assignedRival = rival;
                GameData.Rivals.rivals.Add(rival);
            }
            Battle(Troop(8, 1, 5, 0, 0, 0, 0), defended, false);
            field.record.alive[0, 0] = 4;
            int news = GameData.Messages.lines.Count;
            Finish(field, -1, "");
            string what = withRival ? "with a rival: " : "without a rival: ";
            Check.Equal(withRival ? news + 1 : news, GameData.Messages.lines.Count, what + "news");
            Check.That(defended.kind == 1 && defended.assignedRival == null && GameData.Rivals.rivals.Count == 0,
                       what + "the territory is lost, its rival gone");
            Check.Equal(4, defended.stock[0], what + "the winners hold it");
            Check.That(GameData.Profile.baseValue1 == 0 && GameData.Profile.experience == 0f,
                       what + "rating and experience stop at 0");
        }

        // A lost attack: the survivors go home.
        field = Field();
        TroopInfo from = Troop(9, 0, 0, 0, 0, 0, 0);
        Battle(from, Troop(10, 1, 5, 0, 0, 0, 0), true);
        field.record.alive[0, 1] = 2;
        Finish(field, -1, "");
        Check.That(from.stock[1] == 2 && GameData.Current.defender.kind == 1, "back to the attacker");
        GameData.Current = null;
    }

    // The scenery the test bundle holds: the town's variant 0 (with its ground) and the field's
    // variant 1 with the fortress parts of section 3; the scenery switcher needs two lightmap slots.
    static void SceneryFixture(TroopInfo defender)
    {
        LightmapSettings.lightmaps = new LightmapData[] { new LightmapData(), new LightmapData() };
        if (defender == null)
            return;
        defender.extraValue = 1;
        defender.level = 3;
    }

    static void Records(string town, string battle)
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.StageRecordTable(0), town }, { GameLiterals.StageRecordTable(1), battle } };
    }

    const string kTown = "mode\t0\nscenery\t0\nvariant\t0\nhero\t0\t-6\n" +
                         "placement\t2\t4\t-4\t6\t180\t0\nplacement\t2\t8\t4\t6\t90\t0\nplacement\t1\t0\t-3\t0\t0\t1\n" +
                         "placement\t4\t0\t0\t0\t0\t1\nplacement\t3\t0\t3\t2\t90\t1\n";

    [GameTest]
    public static IEnumerator TheTownViewPlacesItsUnitsAndWanders()
    {
        BattleField field = Field();
        GameObject worker = BattleFixtures.UnitPrefab("Worker");
        field.unitBuilder.basePrefab = BattleFixtures.UnitPrefab("Hero", "Blade_");
        field.unitBuilder.kindTwoPrefabs[4] = worker;
        field.unitBuilder.kindTwoPrefabs[8] = worker;
        var town = (CampaignScene)field.gameObject.AddComponent(typeof(CampaignScene));
        town.enabled = false;
        SceneryFixture(null);
        GameData.Current = null;
        Records(kTown, "");
        try
        {
            field.SetupBattle(0);
        }
        finally
        {
            GameTable.testSource = null;
        }
        // The set-up's own first pass drew unqueued values: start again from rest.
        field.StopCoroutine("WanderRoutine");
        foreach (BattleUnit placed in field.placedUnits)
            if (placed != null)
                placed.moveTarget = Vector3.zero;
        Check.That(field.scenery != null && field.groundCollider != null, "the town's scenery and its ground");
        Check.That(field.heroModel != null && field.heroModel.owner.isPlayerSide &&
                       field.heroModel.transform.position == new Vector3(0f, 0f, -6f), "the hero at its place");
        Check.Equal(5, field.placedUnits.Length, "one entry per placement");
        Check.That(field.placedUnits[3] == null, "a kind-4 placement builds nothing and is skipped");
        Check.That(town.orderBuilding == field.placedUnits[0].gameObject && town.quizBuilding == field.placedUnits[1].gameObject,
                   "the order and quiz buildings go to the campaign scene");
        Check.That(Mathf.Abs(Mathf.DeltaAngle(field.placedUnits[1].transform.eulerAngles.y, 90f)) < 0.01f, "kind 2 takes its yaw");
        Check.That(field.placedUnits[2].groundCollider == field.groundCollider, "the ground for every placed unit");

        // Wanderers 2 and 4: the first draws below 5 and walks (3, -2) off its own place, the other stays.
        // (queued as offsets from the range's start)
        Host.QueueInt(2);
        Host.QueueInt(3 + 6);
        Host.QueueInt(-2 + 6);
        Host.QueueInt(7);
        field.StartCoroutine("WanderRoutine");
        yield return null;
        Check.Near(new Vector3(0f, 0f, -2f), field.placedUnits[2].moveTarget, "the wanderer walks about its placement");
        Check.Equal((RigidbodyConstraints)116, field.placedUnits[2].rigidbody.constraints, "its body is held upright");
        Check.That(field.placedUnits[4].moveTarget == Vector3.zero, "the other one stays");
    }

    static GameBootstrap Bootstrap(out CampaignScene town, out CombatScene combat)
    {
        var holder = new GameObject("Battlefield");
        holder.active = false;
        holder.AddComponent(typeof(BattleField));
        var bootstrap = (GameBootstrap)holder.AddComponent(typeof(GameBootstrap));
        bootstrap.unitBuilder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        bootstrap.prefabPool = (PrefabPool)holder.AddComponent(typeof(PrefabPool));
        town = (CampaignScene)holder.AddComponent(typeof(CampaignScene));
        combat = (CombatScene)holder.AddComponent(typeof(CombatScene));
        town.enabled = false;
        combat.enabled = false;
        return bootstrap;
    }

    [GameTest]
    public static void TheBootstrapStartsOneSceneController()
    {
        GameBootstrap.EnsureStarted();
        GameData.Current = null;
        GameData.Troops.troops[7].kind = 0;
        SceneryFixture(null);
        // record text, town enabled, combat enabled
        object[][] cases = { new object[] { kTown, true, false }, new object[] { "mode\t2\n", false, false } };
        foreach (object[] c in cases)
        {
            CampaignScene town;
            CombatScene combat;
            GameBootstrap bootstrap = Bootstrap(out town, out combat);
            GameBootstrap.battleMode = 0;
            Records((string)c[0], "");
            try
            {
                bootstrap.StartBattle();
            }
            finally
            {
                GameTable.testSource = null;
            }
            Check.That(town.enabled == (bool)c[1] && combat.enabled == (bool)c[2], "record " + ((string)c[0]).Substring(0, 6));
            Object.DestroyImmediate(bootstrap.gameObject);
        }
    }

    // A victory's level-up plays the hero's level-up effect (from its object when the unit has
    // none), clip 34 and the overlay's level banner; without a level-up none of them.
    [GameTest]
    public static IEnumerator ALevelUpPlaysTheEffectTheClipAndTheBanner()
    {
        foreach (bool levelUp in new[] { true, false })
        {
            string what = levelUp ? "level-up: " : "no level-up: ";
            BattleField field = Field();
            Rewards();
            GameData.Home = new HomeState();
            field.unitBuilder.basePrefab = BattleFixtures.UnitPrefab("Hero", "Blade_");
            field.heroModel = field.unitBuilder.BuildAt(Vector3.zero, 0, 0);
            var effects = (EffectAnimator)field.heroModel.GetComponent(typeof(EffectAnimator));
            if (effects == null)
                effects = (EffectAnimator)field.heroModel.gameObject.AddComponent(typeof(EffectAnimator));
            effects.Attach(field.heroModel.transform);
            field.heroModel.owner.effects = null;
            DeployBoard board = DeployBoardTests.Board();
            board.bannerSprite = DeployBoardTests.Sprite("Level Banner");
            board.bannerSprite.SetState(false);
            // The overlay takes its place as the instance when it starts.
            yield return null;
            Battle(Troop(3, 0, 4, 0, 0, 0, 0), Troop(4, 1, 6, 0, 0, 0, 0), true);
            GameData.Profile.level = 1;
            GameData.Profile.experience = levelUp ? GameData.ExperienceToNext(GameData.Profile) - 1f : 0f;
            var sounds = new List<int>();
            SoundPlayer.probeHook = sounds.Add;
            BattleField.Outcome outcome;
            try
            {
                outcome = Finish(field, 1, "");
            }
            finally
            {
                SoundPlayer.probeHook = null;
            }
            yield return null;
            Check.Equal(levelUp, outcome.levelled, what + "the outcome");
            Check.Equal(levelUp, effects.effectsB[1].active, what + "the level-up effect");
            Check.Equal(levelUp, sounds.Contains(34), what + "clip 34");
            Check.Equal(levelUp, board.bannerSprite.IsShown(), what + "the level banner");
            Check.That(sounds.Contains(9), what + "clip 9 in every victory");
            Object.DestroyImmediate(board.gameObject);
        }
        GameData.Current = null;
    }

    // The leader's numbers from its rival: seven ints and three floats, the special only with a
    // second float above 0.
    [GameTest]
    public static void ALeaderTakesItsRivalsNumbersAndSpecial()
    {
        var rival = new Rival { statB = 1, statBExtra = 2, profileValue1 = 3, statC = 4, profileValue2 = 5, statD = 6,
                                profileValue3 = 7, factorE = 0.5f, factorF = 2.5f, factorG = 1.5f };
        UnitStats stats = BattleField.LeaderStats(rival);
        float[] values = { stats.baseAttack, stats.baseDefence, stats.basePower, stats.baseSkill, stats.baseGuard,
                           stats.baseCritical, stats.moveSpeed, stats.baseLife };
        float[] expected = { 1f, 2f, 3f, 4f, 5f, 7f, 0.5f, 6f };
        for (int v = 0; v < values.Length; ++v)
            Check.Equal(expected[v], values[v], "combat value " + (v + 1));
        Check.That(stats.specialFlag && stats.specialValue == 2.5f && stats.specialExtra == 1.5f, "the special");
        Check.That(stats.Clone().specialFlag && stats.Clone().specialExtra == 1.5f, "a copy keeps it");
        rival.factorF = 0f;
        stats = BattleField.LeaderStats(rival);
        Check.That(!stats.specialFlag && stats.specialValue == 0f && stats.specialExtra == 0f, "none at 0");
    }

    // Last of the class, since it leaves the test level: the opening battle on the bundle's field
    // at tier 2: 30 against 30 deploy with the fortress,
    // time runs out after 20 s (a defeat by reason 1), the territory is the player's with the
    // side-0 survivors, the result banner slides in and 3.5 s later the town view loads.
    [GameTest]
    public static IEnumerator TheOpeningBattleRunsOutOfTimeAndReturnsToTheTown()
    {
        int savedTier = DeviceProfile.qualityTier;
        DeviceProfile.qualityTier = 2;
        BattleField field = Field();
        field.unitBuilder.basePrefab = BattleFixtures.UnitPrefab("Hero", "Blade_");
        field.unitBuilder.variantOnePrefabs[2] = BattleFixtures.UnitPrefab("Keep");
        DeployBoard board = DeployBoardTests.Board();
        TroopInfo first = Troop(0, 1, 20, 0, 10, 0, 0);
        SceneryFixture(first);
        Battle(first, first, true);
        GameData.Balance.missionValue = 20;
        GameData.Profile.level = 0;
        string battle = "mode\t1\nscenery\t1\nhero\t-10\t0\nattackHero\t-14\t0\nside0CornerA\t-30\t-9\nside0CornerB\t-20\t9\n" +
                        "side1CornerA\t20\t-9\nside1CornerB\t30\t9\nfortress\t35\t0\n";
        Records("", battle);
        try
        {
            field.SetupBattle(1);
        }
        finally
        {
            GameTable.testSource = null;
            DeviceProfile.qualityTier = savedTier;
        }
        int own = 0, enemy = 0;
        foreach (UnitCharactor model in field.unitBuilder.models)
        {
            if (model.kind == 3)
                ++own;
            else if (model.kind == 1 && !model.isStructure)
                ++enemy;
        }
        Check.That(own == 30 && enemy == 30, "30 against 30 deployed: " + own + ", " + enemy);
        Check.That(field.fortress != null && field.fortress.model.id == 2, "the fortress of level 3");
        Check.Near(new Vector3(-14f, 0f, 0f), field.heroModel.transform.position, "the attacking hero's place");
        DataRowA record = GameData.Current;
        float start = Time.time;
        while (!record.returnPending && Time.time - start < 25f)
            yield return null;
        float decided = Time.time - start;
        Check.That(record.returnPending && !record.won, "time ran out: a defeat");
        Check.That(decided >= 20f && decided < 21.5f, "decided about 20 s in: " + decided);
        Check.Equal(20f, field.elapsed, "the clock stopped at the battle's time");
        Check.That(!field.InPlay(field.heroModel), "the hero is out of play");
        Check.Equal(0, first.kind, "the territory is the player's");
        for (int s = 0; s < 5; ++s)
            Check.Equal(field.record.alive[0, s], first.stock[s], "slot " + s + " holds the side-0 survivors");
        yield return new WaitForSeconds(1f);
        Check.That(board.messageBanner.active && Mathf.Abs(board.messageBanner.transform.localPosition.y + 371f) < 0.01f,
                   "the result banner slid in");
        Check.Equal(UIText.ResultReason1, board.messageText.text, "with the time-out's text");
        yield return new WaitForSeconds(3f);
        Check.Equal(0, GameBootstrap.battleMode, "back to the town view");
        Check.Equal(GameLiterals.MainLevel, Application.loadedLevelName, "the main level loaded");
    }
}

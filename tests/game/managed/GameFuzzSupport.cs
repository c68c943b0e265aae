using System.Collections.Generic;

// What the game's fuzz targets run on a loaded tree: every getter on every node, walked without
// recursion; the count of nodes read.
public static class GameFuzzSupport
{
    public static int ReadSaveTree()
    {
        int nodes = 0;
        var pending = new Stack<SaveEntry>();
        pending.Push(SaveData.root);
        while (pending.Count > 0)
        {
            SaveEntry parent = pending.Pop();
            foreach (SaveEntry child in parent.children)
            {
                ++nodes;
                string text = null;
                int number = 0;
                float real = 0;
                bool flag = false;
                SaveEntry entry = null;
                SaveData.GetString(parent, child.key, ref text, ref entry);
                SaveData.GetInt(parent, child.key, ref number, ref entry);
                SaveData.GetFloat(parent, child.key, ref real, ref entry);
                SaveData.GetBool(parent, child.key, ref flag, ref entry);
                SaveData.GetIntList(parent, child.key, new int[4], ref entry);
                SaveData.GetFloatList(parent, child.key, new float[4], ref entry);
                SaveData.GetBoolList(parent, child.key, new bool[4], ref entry);
                pending.Push(child);
            }
        }
        return nodes;
    }

    // Every column of every row as each kind; only the format's own exceptions (a bad or too large
    // number) may leave a column reader. Raises when a row is lost or read twice, counting lines
    // the plain way.
    public static int ReadEveryKind(string plain)
    {
        int rows = 0;
        GameTable.ReadText(plain, columns => {
            ++rows;
            for (int i = 0; i < columns.Length; ++i)
            {
                GameTable.Text(columns, i);
                try { GameTable.Int(columns, i); } catch (System.FormatException) { } catch (System.OverflowException) { }
                try { GameTable.Real(columns, i); } catch (System.FormatException) { } catch (System.OverflowException) { }
            }
        });
        int expected = 0;
        int start = 0;
        for (int i = 0; i <= plain.Length; ++i)
        {
            bool end = i == plain.Length;
            if (!end && plain[i] != '\n' && plain[i] != '\r')
                continue;
            if (end && start == plain.Length)
                break;
            string line = plain.Substring(start, i - start);
            if (line.Trim().Length > 0 && line.IndexOf('\t') >= 0)
                ++expected;
            if (!end && plain[i] == '\r' && i + 1 < plain.Length && plain[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        if (rows != expected)
            throw new System.InvalidOperationException("rows read " + rows + ", rows in the text " + expected);
        return rows;
    }

    // The loaded tree through every restore step of the game data, over owners loaded from small
    // fixture tables (once).
    public static int RestoreAll()
    {
        LoadOwners();
        GameData.RestoreAll();
        return ReadSaveTree();
    }

    const string TroopLevels = "1\t0\t0\t5\t100\t10\t1\t0\t0\t20\t0\n2\t1\t1\t8\t200\t20\t2\t0\t0\t30\t0\n" +
                               "3\t2\t2\t12\t300\t30\t3\t0\t0\t40\t0\n";
    const string TroopSkills = "0\tA\t1\t\t5\t2\t3\t100\t1\t0\n";
    const string TroopDefaults = "level\t1\nstock\t10\t10\n";
    const string Units = "player\t1\tA\t0\t0\t0\t2\t3\t100\t10.5\t4\t1\t-1\t0\t30\t6.5\t0\t0\n" +
                         "enemy\t196\tB\t0\t1\t20\t2\t2\t80\t8\t3\t1\t5\t0\t25\t5.5\t120\t3\n";
    const string Grid = "0\t1\t2\t3\t4\t5\n";
    const string Parts = "gear\tA\ta1\t100\t1\t2\t3\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n" +
                         "item\tB\tc1\t400\t1\t2\t3\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
    const string OwnedItems = "gear\t100\nitem\t400\t2\n";

    static string Troops()
    {
        var text = new System.Text.StringBuilder();
        for (int i = 0; i < TroopTable.TroopCount; ++i)
            text.Append(i).Append("\tT\tenemy\t1\t").Append(100 * i).Append("\t0\t196\t196\t196\t196\t196\t1\t1\t1\t1\t1\t0\n");
        return text.ToString();
    }

    static Dictionary<string, string> Fixtures()
    {
        return new Dictionary<string, string> {
            { GameLiterals.TroopLevelTable, TroopLevels }, { GameLiterals.TroopSkillTable, TroopSkills },
            { GameLiterals.TroopDefaultsTable, TroopDefaults }, { GameLiterals.TroopTable, Troops() },
            { GameLiterals.UnitTable, Units }, { GameLiterals.UnitGridTable, Grid }, { GameLiterals.PartTable, Parts },
            { GameLiterals.OwnedItemTable, OwnedItems }, { GameLiterals.SkillTable, "" },
            { GameLiterals.HomeStartTable, "" }, { GameLiterals.StartBonusTable, "" },
            { GameLiterals.BalanceTable, "" }, { GameLiterals.BalanceIndexTable, "" },
            { GameLiterals.EventPlanTable, "a\t50\t2\t5\t99\t50\t99\t50\t99\t50\n" },
            { GameLiterals.RandomEventTable, "good\tA\t10\tone\t1\t2\t3\t4\t5\nbad\tB\t10\tall\t0\t0\t0\t0\t0\n" },
        };
    }

    static bool ownersLoaded;

    static void LoadOwners()
    {
        if (ownersLoaded)
            return;
        GameTable.testSource = Fixtures();
        try
        {
            TroopInfo.LoadStatic();
            GameData.Troops = new TroopTable();
            GameData.Troops.Load();
            GameData.UnitsA = new DictionaryTable();
            GameData.UnitsA.Load(0);
            GameData.UnitsB = new DictionaryTable();
            GameData.UnitsB.Load(1);
            GameData.Parts = new PartCatalog();
            GameData.Parts.Load();
            GameData.Equipment = new ItemTable();
            GameData.Equipment.Load();
        }
        finally
        {
            GameTable.testSource = null;
        }
        ownersLoaded = true;
    }

    // One table's loader over the text, the other tables from the fixtures; only the format's own
    // exceptions may leave it (and, for a territory table short of its 45 rows, the empty slots'
    // null reference the game accepts: the content tool refuses such a table).
    static int ReadTable(string table, string plain, System.Action load)
    {
        LoadOwners();
        Dictionary<string, string> source = Fixtures();
        source[table] = plain;
        GameTable.testSource = source;
        try
        {
            load();
        }
        catch (System.IndexOutOfRangeException) { }
        catch (System.FormatException) { }
        catch (System.OverflowException) { }
        catch (System.NullReferenceException) when (table == GameLiterals.TroopTable || table == GameLiterals.OwnedItemTable) { }
        finally
        {
            GameTable.testSource = null;
        }
        return 0;
    }

    public static int ReadTroopLevels(string plain) { return ReadTable(GameLiterals.TroopLevelTable, plain, TroopInfo.LoadStatic); }
    public static int ReadTroopSkills(string plain) { return ReadTable(GameLiterals.TroopSkillTable, plain, TroopInfo.LoadStatic); }
    public static int ReadTroopDefaults(string plain)
    {
        return ReadTable(GameLiterals.TroopDefaultsTable, plain, TroopInfo.LoadStatic);
    }
    public static int ReadTroops(string plain)
    {
        return ReadTable(GameLiterals.TroopTable, plain, () => {
            TroopInfo.LoadStatic();
            new TroopTable().Load();
        });
    }
    public static int ReadUnits(string plain) { return ReadTable(GameLiterals.UnitTable, plain, () => new DictionaryTable().Load(1)); }
    public static int ReadGrid(string plain) { return ReadTable(GameLiterals.UnitGridTable, plain, () => new DictionaryTable().LoadGrid()); }
    public static int ReadBalance(string plain) { return ReadTable(GameLiterals.BalanceTable, plain, () => new BalanceConstants().Load()); }
    public static int ReadBalanceIndex(string plain)
    {
        return ReadTable(GameLiterals.BalanceIndexTable, plain, () => new BalanceConstants().Load());
    }
    // The start table over the fixtures' catalogue: a counted row without its count or naming a
    // part the catalogue lacks fails the load, as the game accepts (the content tool refuses it).
    public static int ReadStartItems(string plain)
    {
        return ReadTable(GameLiterals.OwnedItemTable, plain, () => new ItemTable().Load());
    }
    public static int ReadSkills(string plain) { return ReadTable(GameLiterals.SkillTable, plain, SkillTable.Load); }
    // A failed load leaves the catalogue's earlier arrays.
    public static int ReadParts(string plain)
    {
        var catalog = new PartCatalog();
        ReadTable(GameLiterals.PartTable, "item\tA\tc1\t400\t1\t2\t3\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n", catalog.Load);
        PartRecord[] before = catalog.all;
        bool loaded = false;
        ReadTable(GameLiterals.PartTable, plain, () => {
            catalog.Load();
            loaded = true;
        });
        if (!loaded && !ReferenceEquals(before, catalog.all))
            throw new System.InvalidOperationException("a failed part load replaced the catalogue");
        return catalog.all.Length;
    }

    // The home start table over the fixtures' owned items (a main part of class A 1): a part class
    // outside its slots or a skill outside 0-14 is the index error the game accepts.
    public static int ReadHomeStart(string plain)
    {
        return ReadTable(GameLiterals.HomeStartTable, plain, () => new HomeState().Load());
    }

    // The start bonus with the feature switch on; a failed read leaves nothing to add.
    public static int ReadStartBonus(string plain)
    {
        bool was = FeatureSwitch.enabled;
        FeatureSwitch.enabled = true;
        try
        {
            int energy = 0, a = 0, b = 0;
            bool read = false;
            ReadTable(GameLiterals.StartBonusTable, plain, () => read = new HomeState().ReadStartBonus(out energy, out a, out b));
            if (!read && (energy != 0 || a != 0 || b != 0))
                throw new System.InvalidOperationException("a failed start bonus read gave values");
            return energy;
        }
        finally
        {
            FeatureSwitch.enabled = was;
        }
    }

    // An answer body through the upload, the download and the time readers: each succeeds or
    // fails, a page's eight columns hold exactly its row count, and the ranking panel reads the
    // page into at most ten rows. The count of readers that succeeded.
    public static int ReadWebAnswer(string body)
    {
        int succeeded = WebRequester.ReadUploadAnswer(body) ? 0 : 1;
        int count;
        object[] columns;
        if (WebRequester.ReadDownloadAnswer(body, out count, out columns))
        {
            if (columns == null || columns.Length != WebRequester.RankingColumns)
                throw new System.InvalidOperationException("a page without its eight columns");
            foreach (object column in columns)
                if (((System.Array)column).Length != count)
                    throw new System.InvalidOperationException("a column's length is not the page's count " + count);
            // What the ranking panel makes of the page: at most one page of rows.
            int own;
            RankingRow[] page;
            if (RankingPanel.ReadPage(count, (int[])columns[0], (int[])columns[1], (string[])columns[3], (string[])columns[4],
                                      (int[])columns[5], out own, out page) &&
                page != null && (page.Length > RankingPanel.PageRows || System.Array.IndexOf(page, null) >= 0))
                throw new System.InvalidOperationException("the panel made " + page.Length + " rows");
            ++succeeded;
        }
        else if (count != 0 || columns != null)
            throw new System.InvalidOperationException("a failed page gave rows");
        System.DateTime time;
        if (TimeChecker.ReadTime(body, out time))
            ++succeeded;
        return succeeded;
    }

    // A promotion answer as the service's text (deciphered under the test key) and as plain
    // text: the list reader keeps only records with an id whose values hold no separator, and the
    // report reader compares. The count of records read.
    public static int ReadAdAnswer(string body)
    {
        int records = 0;
        foreach (string text in new[] { AdTextCodec.Decrypt(PromoFixtures.Key, body), body })
        {
            foreach (AdList ad in BrightAd.ReadList(text))
            {
                if (ad == null || string.IsNullOrEmpty(ad.AdId))
                    throw new System.InvalidOperationException("a record without its id");
                foreach (string value in new[] { ad.Field1, ad.AdId, ad.ImageUrl, ad.RewardKind, ad.Field5,
                                                 ad.RewardAmount, ad.Description, ad.LinkUrl, ad.Field9 })
                    if (value == null || value.IndexOfAny(new[] { '\t', '\r', '\n' }) >= 0)
                        throw new System.InvalidOperationException("a value holds a separator");
                ++records;
            }
            BrightAd.IsSuccess(text);
        }
        return records;
    }

    // The profile's tables, each over the game data's own rows: only the format's exceptions and a
    // row past the level or support-offer slots' end leave them.
    public static int ReadProfileRow(string plain) { return ReadTable(GameLiterals.ProfileTable, plain, GameData.LoadProfileRow); }
    public static int ReadFixedRows(string plain) { return ReadTable(GameLiterals.FixedRowTable, plain, GameData.LoadFixedRows); }
    public static int ReadLevelRows(string plain) { return ReadTable(GameLiterals.LevelTable, plain, GameData.LoadLevelRows); }
    public static int ReadSmallRows(string plain) { return ReadTable(GameLiterals.SmallRowTable, plain, GameData.LoadSmallRows); }
    public static int ReadGrowthRows(string plain) { return ReadTable(GameLiterals.GrowthRowTable, plain, GameData.LoadGrowthRows); }
    public static int ReadPairRows(string plain) { return ReadTable(GameLiterals.PairRowTable, plain, GameData.LoadPairRows); }

    // The rival templates and the calendar's day length from the balance table.
    public static int ReadRivalTemplates(string plain)
    {
        return ReadTable(GameLiterals.RivalTemplateTable, plain, () => new RivalList().LoadTemplates());
    }
    public static int ReadCalendar(string plain) { return ReadTable(GameLiterals.BalanceTable, plain, () => new GameCalendar().Load()); }

    // The stage, event plan, random event and hint tables.
    public static int ReadStages(string plain) { return ReadTable(GameLiterals.StageInfoTable, plain, () => new StageProgress().LoadStageInfoTable()); }
    public static int ReadEventPlans(string plain) { return ReadTable(GameLiterals.EventPlanTable, plain, EventScheduler.LoadStatic); }
    public static int ReadRandomEvents(string plain) { return ReadTable(GameLiterals.RandomEventTable, plain, EventScheduler.LoadStatic); }
    public static int ReadHints(string plain) { return ReadTable(GameLiterals.HintTable, plain, HintTable.Load); }

    // The home scene's name candidates: never more than the name texts hold.
    public static int ReadNameChoices(string plain)
    {
        string[] names = HomeScene.ReadNameChoices(plain, GameLiterals.NameChoiceCount);
        if (names.Length > GameLiterals.NameChoiceCount)
            throw new System.InvalidOperationException("more name candidates than name texts");
        return names.Length;
    }

    // The battle's trap settings and prop rows.
    public static int ReadTraps(string plain) { return ReadTable(GameLiterals.TrapTable, plain, BoobyTrap.LoadSettings); }
    public static int ReadProps(string plain) { return ReadTable(GameLiterals.PropTable, plain, PropSpawner.LoadTable); }

    // The battlefield's stage records and rank table: any text makes a record within its limits,
    // or rows, and nothing raises.
    public static int ReadStageRecord(string plain)
    {
        BattleRecord record = BattleField.ParseStageRecord(plain);
        if (record.placementCount > record.placements.Length || record.entryPoints.GetLength(1) != 5)
            throw new System.InvalidOperationException("a stage record past its limits");
        return record.placementCount;
    }
    // The quiz and boost readers: any text gives whole rows.
    public static int ReadQuizQuestions(string plain)
    {
        foreach (QuizQuestion q in QuizBoard.ReadQuestions(plain))
            if (q == null || q.question == null || q.answers == null || q.answers.Length != 2 || q.answers[0] == null ||
                q.answers[1] == null)
                throw new System.InvalidOperationException("a question without its two answers");
        return 0;
    }
    public static int ReadQuizLevels(string plain) { return QuizBoard.ReadLevels(plain).Length; }
    public static int ReadTerritoryTiers(string plain) { return ReadBoostTable(GameLiterals.TerritoryBoostTable, plain); }
    public static int ReadLeaderTiers(string plain) { return ReadBoostTable(GameLiterals.LeaderBoostTable, plain); }
    // Each kind's entries of the shop list: as many ids as counts, every count 1 or more.
    public static int ReadShopList(string plain)
    {
        int entries = 0;
        for (int kind = 0; kind < 3; ++kind)
        {
            var ids = new List<int>();
            var counts = new List<int>();
            PartShopPanel.ReadShopList(plain, kind, ids, counts);
            if (ids.Count != counts.Count)
                throw new System.InvalidOperationException("the shop list read " + ids.Count + " ids and " + counts.Count + " counts");
            foreach (int count in counts)
                if (count < 1)
                    throw new System.InvalidOperationException("the shop list read a count of " + count);
            entries += ids.Count;
        }
        return entries;
    }
    // Any text gives usable prices or none: never a negative or non-finite one.
    public static int ReadEnergyPrices(string plain)
    {
        float refill, expand;
        int ceiling;
        bool read = StorePanel.ReadPrices(plain, out refill, out expand, out ceiling);
        if (!Usable(refill) || !Usable(expand) || ceiling < 0)
            throw new System.InvalidOperationException("an unusable price");
        return read ? 1 : 0;
    }
    public static int ReadCurrencyPacks(string plain)
    {
        var amounts = new int[4];
        var limits = new int[4];
        var prices = new float[4];
        int read = CurrencyStorePanel.ReadPacks(plain, amounts, limits, prices);
        for (int k = 0; k < 4; ++k)
            if (amounts[k] < 0 || limits[k] < 0 || !Usable(prices[k]))
                throw new System.InvalidOperationException("an unusable pack");
        return read;
    }
    static bool Usable(float price)
    {
        return price >= 0f && !float.IsInfinity(price);
    }
    static int ReadBoostTable(string table, string plain)
    {
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.TerritoryBoostTable, "" }, { GameLiterals.LeaderBoostTable, "" },
        };
        GameTable.testSource[table] = plain;
        try
        {
            BulkBoostPanel.LoadTables();
            return BulkBoostPanel.territoryTiers.Length + BulkBoostPanel.leaderTiers.Length;
        }
        finally
        {
            GameTable.testSource = null;
        }
    }
    public static int ReadRanks(string plain)
    {
        GameTable.testSource = new Dictionary<string, string> { { GameLiterals.RankTable, plain } };
        try
        {
            return BattleField.LoadRankTable().Count;
        }
        finally
        {
            GameTable.testSource = null;
        }
    }
}

using System.Collections.Generic;
using TovakEngine;

// The game's long-lived data objects: created once, re-created and filled from the tables by
// LoadAll, written to and read from the saved game by SaveAll and RestoreAll. Whoever still holds
// an object that re-creation replaced keeps the stale one.
public static class GameData
{
    public static GameCalendar Calendar = new GameCalendar();
    public static BalanceConstants Balance = new BalanceConstants();
    public static PartCatalog Parts = new PartCatalog();
    public static ItemTable Equipment = new ItemTable();
    public static TroopTable Troops = new TroopTable();
    public static HomeState Home = new HomeState();
    public static DictionaryTable UnitsA = new DictionaryTable();
    public static DictionaryTable UnitsB = new DictionaryTable();
    public static UnitStats Profile = new UnitStats();
    public static RivalList Rivals = new RivalList();
    public static ArmyRoster Roster = new ArmyRoster();
    public static StageProgress Progress = new StageProgress();
    public static MessageLog Messages = new MessageLog();
    // Made by the castle AI, the start-up code and the troop panel when a battle is set up.
    public static DataRowA Current;
    public static DataRowB FixedRowA = new DataRowB();
    public static DataRowB FixedRowB = new DataRowB();
    public const int LevelRowCount = 99;
    public static DataRowC[] LevelRows = new DataRowC[LevelRowCount];
    public const int SmallRowCount = 3;
    public static DataRowD[] SmallRows = new DataRowD[SmallRowCount];
    public static EventScheduler Texts = new EventScheduler();
    public static CastleAI CastleBrain = new CastleAI();
    public static List<DataRowE> GrowthRows = new List<DataRowE>();
    public static List<DataRowF> PairRows = new List<DataRowF>();
    public static SoundPlayer Sounds = new SoundPlayer();

    // Told each step's name as it starts (tests record the order through it).
    public static System.Action<string> onStep;

    static void Do(string name, System.Action step)
    {
        if (onStep != null)
            onStep(name);
        step();
    }

    public static void LoadAll()
    {
        Do("new Calendar", () => Calendar = new GameCalendar());
        Do("new Balance", () => Balance = new BalanceConstants());
        Do("new Parts", () => Parts = new PartCatalog());
        Do("new Equipment", () => Equipment = new ItemTable());
        Do("new Troops", () => Troops = new TroopTable());
        Do("new Home", () => Home = new HomeState());
        Do("new UnitsA", () => UnitsA = new DictionaryTable());
        Do("new UnitsB", () => UnitsB = new DictionaryTable());
        Do("new Profile", () => Profile = new UnitStats());
        Do("new Rivals", () => Rivals = new RivalList());
        Do("new Roster", () => Roster = new ArmyRoster());
        Do("new Progress", () => Progress = new StageProgress());
        Do("new Messages", () => Messages = new MessageLog());
        Do("new Texts", () => Texts = new EventScheduler());
        Do("new CastleBrain", () => CastleBrain = new CastleAI());

        Do("Balance.Load", Balance.Load);
        Do("Calendar.Load", Calendar.Load);
        Do("HintTable.Load", HintTable.Load);
        Do("UnitsA.Load", () => UnitsA.Load(0));
        Do("UnitsB.Load", () => UnitsB.Load(1));
        Do("Parts.Load", Parts.Load);
        Do("Progress.LoadStageInfoTable", Progress.LoadStageInfoTable);
        Do("Progress.Init", Progress.Init);
        Do("TroopInfo.LoadStatic", TroopInfo.LoadStatic);
        Do("Troops.Load", Troops.Load);
        Do("Equipment.Load", Equipment.Load);
        Do("Home.Load", Home.Load);
        Do("Rivals.LoadTemplates", Rivals.LoadTemplates);
        Do("LoadProfileRow", LoadProfileRow);
        Do("LoadFixedRows", LoadFixedRows);
        Do("LoadLevelRows", LoadLevelRows);
        Do("LoadSmallRows", LoadSmallRows);
        Do("LoadGrowthRows", LoadGrowthRows);
        Do("LoadPairRows", LoadPairRows);
        // The roster has no table: loading it starts it afresh.
        Do("Roster.Reset", Roster.Reset);
        Do("Profile.equipment", () => Profile.equipment = Home);
        Do("EventScheduler.LoadStatic", EventScheduler.LoadStatic);
        Do("CastleBrain.Build", CastleBrain.Build);
        Do("QuizBoard.LoadTable", QuizBoard.LoadTable);
        Do("BulkBoostPanel.LoadTables", BulkBoostPanel.LoadTables);
        Do("UpdateLevelUpDays", () => {
            foreach (TroopInfo troop in Troops.troops)
                troop.UpdateLevelUpDays();
        });
        Do("Sounds.LoadClips", Sounds.LoadClips);
    }

    // A new game: the running game's objects afresh from their tables; balance, catalogue,
    // equipment, home state, profile and stage progress stay. Nothing is scaled.
    public static void ResetAll()
    {
        Do("new Calendar", () => Calendar = new GameCalendar());
        Do("new Troops", () => Troops = new TroopTable());
        Do("new UnitsA", () => UnitsA = new DictionaryTable());
        Do("new UnitsB", () => UnitsB = new DictionaryTable());
        Do("new Rivals", () => Rivals = new RivalList());
        Do("new Roster", () => Roster = new ArmyRoster());
        Do("new Messages", () => Messages = new MessageLog());
        Do("new Texts", () => Texts = new EventScheduler());
        Do("new CastleBrain", () => CastleBrain = new CastleAI());

        Do("Calendar.Load", Calendar.Load);
        Do("UnitsA.Load", () => UnitsA.Load(0));
        Do("UnitsB.Load", () => UnitsB.Load(1));
        Do("TroopInfo.LoadStatic", TroopInfo.LoadStatic);
        Do("Troops.Load", Troops.Load);
        Do("Rivals.LoadTemplates", Rivals.LoadTemplates);
        Do("Roster.Reset", Roster.Reset);
        Do("EventScheduler.LoadStatic", EventScheduler.LoadStatic);
        // The castle AI data load, as a new game builds it.
        Do("CastleBrain.Build", CastleBrain.Build);

        Do("Home.board", () => {
            Home.boardFlag = false;
            Home.boardProgress = 0;
            Home.boardTimer = 0.0f;
        });
        Do("UpdateLevelUpDays", () => {
            foreach (TroopInfo troop in Troops.troops)
                troop.UpdateLevelUpDays();
        });
    }

    // Every group writes into the saved tree in memory; the store is written last, so a group that
    // fails leaves the previous save whole.
    public static void SaveAll()
    {
        Do("Calendar.Save", Calendar.Save);
        Do("Equipment.Save", Equipment.Save);
        Do("Troops.Save", Troops.Save);
        Do("Home.Save", Home.Save);
        Do("Rivals.Save", Rivals.Save);
        Do("UnitsA.Save", UnitsA.Save);
        Do("UnitsB.Save", UnitsB.Save);
        Do("SaveProfile", SaveProfile);
        Do("Messages.Save", Messages.Save);
        Do("CastleBrain.Save", CastleBrain.Save);
        Do("Roster.Save", Roster.Save);
        Do("Progress.Save", Progress.Save);
        Do("Texts.Save", Texts.Save);
        Do("SaveData.Save", SaveData.Save);
    }

    public static void RestoreAll()
    {
        Do("SaveData.Load", SaveData.Load);
        Do("Calendar.Restore", Calendar.Restore);
        Do("Equipment.Restore", Equipment.Restore);
        Do("Troops.Restore", Troops.Restore);
        Do("Home.Restore", Home.Restore);
        Do("Rivals.Restore", Rivals.Restore);
        Do("UnitsA.Restore", UnitsA.Restore);
        Do("UnitsB.Restore", UnitsB.Restore);
        Do("RestoreProfile", RestoreProfile);
        Do("Messages.Restore", Messages.Restore);
        Do("CastleBrain.Restore", CastleBrain.Restore);
        Do("Roster.Load", Roster.Load);
        Do("Progress.Restore", Progress.Restore);
        Do("Texts.Restore", Texts.Restore);
    }

    // The profile row: the last row wins.
    public static void LoadProfileRow()
    {
        GameTable.Read(GameLiterals.ProfileTable, columns => {
            Profile.level = GameTable.Int(columns, 0);
            Profile.baseValue1 = GameTable.Int(columns, 1);
            Profile.basePower = GameTable.Int(columns, 2);
            Profile.baseSkill = GameTable.Int(columns, 3);
            Profile.baseGuard = GameTable.Int(columns, 4);
            Profile.baseLife = GameTable.Int(columns, 5);
            Profile.baseEnergy = GameTable.Int(columns, 6);
            Profile.baseCritical = GameTable.Int(columns, 7);
            Profile.moveSpeed = GameTable.Int(columns, 8);
        });
    }

    // Written field by field into the two rows that stay from load to load.
    public static void LoadFixedRows()
    {
        GameTable.Read(GameLiterals.FixedRowTable, columns => {
            DataRowB row = columns[0] == GameLiterals.FixedRowWonCode ? FixedRowA
                           : columns[0] == GameLiterals.FixedRowLostCode ? FixedRowB : null;
            if (row == null)
                return;
            row.A = GameTable.Int(columns, 1);
            row.B = GameTable.Int(columns, 2);
            row.F0 = GameTable.Real(columns, 3);
            row.F1 = GameTable.Real(columns, 4);
            row.F2 = GameTable.Real(columns, 5);
            row.F3 = GameTable.Real(columns, 6);
            row.F4 = GameTable.Real(columns, 7);
            row.F5 = GameTable.Real(columns, 8);
        });
    }

    // New rows from slot 0; a row past the last slot raises.
    public static void LoadLevelRows()
    {
        int slot = 0;
        GameTable.Read(GameLiterals.LevelTable, columns => {
            var row = new DataRowC {
                levelNumber = GameTable.Int(columns, 0),
                experienceToNext = GameTable.Int(columns, 1),
                pointsBonus = GameTable.Int(columns, 2),
            };
            LevelRows[slot++] = row;
        });
    }

    public static void LoadSmallRows()
    {
        int slot = 0;
        GameTable.Read(GameLiterals.SmallRowTable, columns => {
            var row = new DataRowD { A = GameTable.Int(columns, 0), B = GameTable.Int(columns, 1) };
            SmallRows[slot++] = row;
        });
    }

    // Column 0 is a label nothing reads.
    public static void LoadGrowthRows()
    {
        GrowthRows.Clear();
        GameTable.Read(GameLiterals.GrowthRowTable, columns => GrowthRows.Add(new DataRowE { value = GameTable.Int(columns, 1) }));
    }

    public static void LoadPairRows()
    {
        PairRows.Clear();
        GameTable.Read(GameLiterals.PairRowTable,
                       columns => PairRows.Add(new DataRowF { A = GameTable.Int(columns, 0), B = GameTable.Int(columns, 1) }));
    }

    public static float ExperienceToNext(UnitStats record)
    {
        int level = record.level < 1 ? 1 : record.level >= 99 ? 98 : record.level;
        return LevelRows[level].experienceToNext;
    }

    // One level-up step; level 99 is the last.
    public static bool TryLevelUp(UnitStats record)
    {
        if (record.level == 99)
            return false;
        float need = ExperienceToNext(record);
        if (!(record.experience >= need))
            return false;
        record.level += 1;
        record.experience = (float)(record.experience - need);
        int slot = record.level - 1;
        slot = slot < 0 ? 0 : slot > 98 ? 98 : slot;
        record.points += LevelRows[slot].pointsBonus;
        return true;
    }

    // An amount that is no finite number changes nothing: a NaN would stop every later level-up.
    public static void AddExperience(UnitStats record, float amount, out bool levelled)
    {
        levelled = false;
        if (float.IsNaN(amount) || float.IsInfinity(amount))
        {
            Debug.LogWarningObject(GameLiterals.ExperienceRefusedLine +
                                   amount.ToString(System.Globalization.CultureInfo.InvariantCulture));
            return;
        }
        record.experience = (float)(record.experience + amount);
        record.experienceTotal = (int)(float)(record.experienceTotal + amount);
        while (TryLevelUp(record))
            levelled = true;
    }

    public static void SaveProfile()
    {
        SaveEntry group = SaveData.SetString(null, GameLiterals.ProfileSaveKey, "");
        SaveData.SetInt(group, GameLiterals.ProfileLevelKey, Profile.level);
        SaveData.SetInt(group, GameLiterals.ProfilePointsKey, Profile.points);
        SaveData.SetFloat(group, GameLiterals.ProfilePowerKey, Profile.basePower);
        SaveData.SetFloat(group, GameLiterals.ProfileExperienceKey, Profile.experience);
        SaveData.SetInt(group, GameLiterals.ProfileExperienceTotalKey, Profile.experienceTotal);
        SaveData.SetInt(group, GameLiterals.ProfileValue1Key, Profile.baseValue1);
        SaveData.SetFloat(group, GameLiterals.ProfileSkillKey, Profile.baseSkill);
        SaveData.SetFloat(group, GameLiterals.ProfileGuardKey, Profile.baseGuard);
    }

    // A missing or unparsable value keeps its field.
    public static void RestoreProfile()
    {
        string text = null;
        SaveEntry group = null;
        if (!SaveData.GetString(null, GameLiterals.ProfileSaveKey, ref text, ref group))
            return;
        SaveEntry found = null;
        SaveData.GetInt(group, GameLiterals.ProfileLevelKey, ref Profile.level, ref found);
        SaveData.GetInt(group, GameLiterals.ProfilePointsKey, ref Profile.points, ref found);
        SaveData.GetFloat(group, GameLiterals.ProfilePowerKey, ref Profile.basePower, ref found);
        SaveData.GetFloat(group, GameLiterals.ProfileExperienceKey, ref Profile.experience, ref found);
        SaveData.GetInt(group, GameLiterals.ProfileExperienceTotalKey, ref Profile.experienceTotal, ref found);
        SaveData.GetInt(group, GameLiterals.ProfileValue1Key, ref Profile.baseValue1, ref found);
        SaveData.GetFloat(group, GameLiterals.ProfileSkillKey, ref Profile.baseSkill, ref found);
        SaveData.GetFloat(group, GameLiterals.ProfileGuardKey, ref Profile.baseGuard, ref found);
    }
}

using System.Collections.Generic;
using TovakEngine;

// What a stage's condition looks at; the stage table names a kind by its member name.
public enum StageConditionKind
{
    TroopRival = 0,
    TroopLevel = 1,
    TroopCommand = 2,
    ProfileStat = 3,
    OwnsPart = 4,
    UnitLevel = 5,
    HoldsTroop = 6,
    SkillCounter = 7,
    RivalCount = 8,
    PlayerLevel = 9,
    BoardProgress = 10,
}

// The profile stat of a ProfileStat condition.
public enum StageStatKind
{
    Power = 0,
    Skill = 1,
    Guard = 2,
}

// One stage of the stage table.
public class StageInfoRow
{
    public StageConditionKind kind;
    public int requiredLevel = 1;
    public int target;
    public int amount;
    public int days;
    public int experienceReward;
    public int currencyAReward;
    public int currencyBReward;
}

// The player's walk through the stage table: the next stage whose condition is not yet met is
// offered, begun, counted down by days, completed or failed, and its rewards claimed. The cursor
// only moves forward.
public class StageProgress
{
    public const int Idle = 0;
    public const int Offered = 1;
    public const int Running = 2;
    public const int Completed = 3;

    public StageInfoRow currentStage;
    public int cursor = -1;
    public int currentIndex = -1;
    public int daysLeft;
    public int state;

    public static StageInfoRow[] StageInfoTable = new StageInfoRow[0];

    public void LoadStageInfoTable()
    {
        var rows = new List<StageInfoRow>();
        string[] names = System.Enum.GetNames(typeof(StageConditionKind));
        GameTable.Read(GameLiterals.StageInfoTable, columns => {
            var row = new StageInfoRow();
            // The first equal name from kind 0 on; none leaves kind 0.
            for (int k = 0; k < names.Length; ++k)
                if (columns[0] == ((StageConditionKind)k).ToString())
                {
                    row.kind = (StageConditionKind)k;
                    break;
                }
            row.requiredLevel = GameTable.Int(columns, 1);
            row.target = GameTable.Int(columns, 2);
            row.amount = GameTable.Int(columns, 3);
            row.days = GameTable.Int(columns, 4);
            row.experienceReward = GameTable.Int(columns, 5);
            row.currencyAReward = GameTable.Int(columns, 6);
            row.currencyBReward = GameTable.Int(columns, 7);
            rows.Add(row);
        });
        StageInfoTable = rows.ToArray();
    }

    public void Init()
    {
        cursor = -1;
        currentIndex = -1;
        currentStage = null;
        daysLeft = 0;
        state = Idle;
    }

    // Every comparison is at least.
    public bool IsConditionMet(StageInfoRow row)
    {
        if (row == null)
            return false;
        TroopInfo troop = GameData.Troops.At(row.target);
        bool held = troop != null && troop.kind == 0;
        UnitStats profile = GameData.Profile;
        switch (row.kind)
        {
        case StageConditionKind.TroopRival: return held && troop.assignedRival != null;
        case StageConditionKind.TroopLevel: return held && troop.level >= row.amount;
        case StageConditionKind.TroopCommand: return held && troop.GetCommand() >= row.amount;
        case StageConditionKind.ProfileStat:
            switch (row.target)
            {
            case (int)StageStatKind.Power: return profile.GetPower() >= row.amount;
            case (int)StageStatKind.Skill: return profile.GetSkill() >= row.amount;
            case (int)StageStatKind.Guard: return profile.GetGuard() >= row.amount;
            default: return false;
            }
        case StageConditionKind.OwnsPart: return GameData.Equipment.FindById(row.target) != null;
        case StageConditionKind.UnitLevel:
        {
            UnitStats unit = GameData.UnitsA.FindById(row.target);
            return unit != null && unit.level >= row.amount;
        }
        case StageConditionKind.HoldsTroop: return held;
        case StageConditionKind.SkillCounter:
        {
            int[] counters = GameData.Home.skills.counters;
            return row.target >= 0 && row.target < counters.Length && counters[row.target] >= row.amount;
        }
        case StageConditionKind.RivalCount: return GameData.Rivals.rivals.Count >= row.target;
        case StageConditionKind.PlayerLevel: return profile.level >= row.target;
        case StageConditionKind.BoardProgress: return GameData.Home.boardProgress >= row.target;
        default: return false;
        }
    }

    // Cursor and days left stay.
    void ResetStep()
    {
        currentStage = null;
        currentIndex = -1;
        state = Idle;
    }

    // A row whose level the player lacks is tried again later; a row already met is passed over.
    public void SelectNext()
    {
        while (true)
        {
            int i = cursor + 1;
            if (i >= StageInfoTable.Length)
                return;
            StageInfoRow row = StageInfoTable[i];
            if (GameData.Profile.level < row.requiredLevel)
                return;
            bool met = IsConditionMet(row);
            cursor = i;
            if (met)
                continue;
            currentIndex = i;
            currentStage = row;
            daysLeft = row.days;
            state = Offered;
            return;
        }
    }

    public void Tick(bool countDay)
    {
        if (state == Idle)
        {
            SelectNext();
            return;
        }
        bool met = currentStage != null && IsConditionMet(currentStage);
        if (state == Offered)
        {
            if (met)
                SelectNext();
            return;
        }
        if (state != Running)
            return;
        if (countDay && daysLeft > 0)
            --daysLeft;
        if (met)
        {
            state = Completed;
            GameData.Messages.Add(0, 1, UIText.StageCompletedNews);
        }
        else if (daysLeft <= 0)
        {
            ResetStep();
            GameData.Messages.Add(0, 1, UIText.StageFailedNews);
        }
    }

    public bool Begin()
    {
        if (currentStage == null || state != Offered || currentIndex < 0)
            return false;
        daysLeft = currentStage.days;
        state = Running;
        return true;
    }

    public void Cancel()
    {
        ResetStep();
    }

    public bool Claim(out bool levelled)
    {
        levelled = false;
        if (currentStage == null || state != Completed)
            return false;
        GameData.AddExperience(GameData.Profile, (float)currentStage.experienceReward, out levelled);
        GameData.Home.currencyA = HomeState.AddCurrency(GameData.Home.currencyA, currentStage.currencyAReward);
        GameData.Home.currencyB = HomeState.AddCurrency(GameData.Home.currencyB, currentStage.currencyBReward);
        ResetStep();
        return true;
    }

    public void Save()
    {
        SaveEntry group = SaveData.SetString(null, GameLiterals.ProgressSaveKey, "");
        SaveData.SetInt(group, GameLiterals.ProgressCursorKey, cursor);
        SaveData.SetInt(group, GameLiterals.ProgressIndexKey, currentIndex);
        SaveData.SetInt(group, GameLiterals.ProgressStateKey, state);
        SaveData.SetInt(group, GameLiterals.ProgressDaysKey, daysLeft);
    }

    // A stage index outside the table, a state outside the four, or a stage state without a stage
    // would leave the walk stuck (or the start-up failing): such a save restores idle, with one
    // log line.
    public void Restore()
    {
        string text = null;
        SaveEntry group = null;
        if (!SaveData.GetString(null, GameLiterals.ProgressSaveKey, ref text, ref group))
            return;
        SaveEntry found = null;
        SaveData.GetInt(group, GameLiterals.ProgressCursorKey, ref cursor, ref found);
        SaveData.GetInt(group, GameLiterals.ProgressIndexKey, ref currentIndex, ref found);
        SaveData.GetInt(group, GameLiterals.ProgressStateKey, ref state, ref found);
        SaveData.GetInt(group, GameLiterals.ProgressDaysKey, ref daysLeft, ref found);
        if (cursor < -1)
        {
            Debug.LogWarningObject(GameLiterals.ProgressRefusedLine + "cursor " + cursor);
            cursor = -1;
        }
        if (currentIndex >= StageInfoTable.Length)
        {
            Debug.LogWarningObject(GameLiterals.ProgressRefusedLine + "stage index " + currentIndex);
            ResetStep();
            return;
        }
        currentStage = currentIndex >= 0 ? StageInfoTable[currentIndex] : null;
        if (state < Idle || state > Completed || (state != Idle && currentStage == null))
        {
            Debug.LogWarningObject(GameLiterals.ProgressRefusedLine + "state " + state);
            ResetStep();
        }
    }
}

using System.Globalization;

// The balance constants: the troop activities' durations, the income period, the condition rules,
// the rival values, and ten indexed integers the panels read. Built-in defaults, overwritten at load
// from the balance table (key and value rows) and the index table; read-only afterwards.
public class BalanceConstants
{
    public int tableValue0 = 1; // attack energy cost
    public int tableValue1 = 1; // move energy cost
    public int tableValue2 = 1; // boost energy cost
    public int tableValue3 = 1; // recruit energy cost
    public int tableValue4 = 1; // build energy cost
    public int tableValue5 = 1; // hire energy cost
    public int tableValue6 = 1; // scout energy cost
    public int tableValue7 = 1; // scout gold cost
    public int tableValue8 = 1; // train energy cost
    public int tableValue9 = 1; // upgrade energy cost
    public float cooldownDays = 3.0f;
    public int capacityValue = 300;
    public float dispatchDays = 10.0f;
    public float gainDays = 10.0f;
    public float incomePeriodDays = 30.0f;
    public float textPeriodDays = 30.0f;
    public int dailyValue = 10;
    public int equipValueA = 1000;
    public int equipValueB = 3;
    public int missionValue = 300;
    public int skillPanelValue = 2;
    public int rivalEndurance = 60;
    public int rivalLeaveThreshold = 40;
    public int rivalStepInterval = 30;
    public int rivalWear = 5;
    public int conditionDrop = 2;
    public int conditionPeriodDays = 5;
    public int conditionWarning = 20;

    public void Load()
    {
        // A bad value raises out of the load; the rows before it stay applied.
        if (!GameTable.Read(GameLiterals.BalanceTable,
                            columns => Set(columns[0].ToLower(CultureInfo.InvariantCulture).Trim(), columns)))
            return;
        GameTable.Read(GameLiterals.BalanceIndexTable, columns => {
            // Both are read before i is tested.
            int i = GameTable.Int(columns, 0);
            int v = GameTable.Int(columns, 2);
            SetIndexed(i, v);
        });
    }

    void SetIndexed(int i, int v)
    {
        switch (i)
        {
        case 0: tableValue0 = v; break;
        case 1: tableValue1 = v; break;
        case 2: tableValue2 = v; break;
        case 3: tableValue3 = v; break;
        case 4: tableValue4 = v; break;
        case 5: tableValue5 = v; break;
        case 6: tableValue6 = v; break;
        case 7: tableValue7 = v; break;
        case 8: tableValue8 = v; break;
        case 9: tableValue9 = v; break;
        }
    }

    // The keys in the order they are tested; the first equal one sets its field.
    void Set(string key, string[] columns)
    {
        const int value = 1;
        string[] keys = GameLiterals.BalanceKeys;
        if (key == keys[0]) cooldownDays = GameTable.Real(columns, value);
        else if (key == keys[1]) capacityValue = GameTable.Int(columns, value);
        else if (key == keys[2]) dispatchDays = GameTable.Int(columns, value);
        else if (key == keys[3]) gainDays = GameTable.Int(columns, value);
        else if (key == keys[4]) incomePeriodDays = GameTable.Int(columns, value);
        else if (key == keys[5]) textPeriodDays = GameTable.Int(columns, value);
        else if (key == keys[6]) dailyValue = GameTable.Int(columns, value);
        else if (key == keys[7]) equipValueA = GameTable.Int(columns, value);
        else if (key == keys[8]) equipValueB = GameTable.Int(columns, value);
        else if (key == keys[9]) missionValue = GameTable.Int(columns, value);
        else if (key == keys[10]) skillPanelValue = GameTable.Int(columns, value);
        else if (key == keys[11]) rivalEndurance = GameTable.Int(columns, value);
        else if (key == keys[12]) rivalLeaveThreshold = GameTable.Int(columns, value);
        else if (key == keys[13]) rivalStepInterval = GameTable.Int(columns, value);
        else if (key == keys[14]) rivalWear = GameTable.Int(columns, value);
        else if (key == keys[15]) conditionDrop = GameTable.Int(columns, value);
        else if (key == keys[16]) conditionPeriodDays = GameTable.Int(columns, value);
        else if (key == keys[17]) conditionWarning = GameTable.Int(columns, value);
    }
}

using System.Collections.Generic;
using System.Globalization;

// One cell of a dictionary's upgrade grid.
public class DictionaryEntry
{
    public int value;

    public DictionaryEntry(int value)
    {
        this.value = value;
    }
}

// A unit dictionary of one side: the unit records of that side from the unit table, and the
// upgrade grid (5 slots by 50 levels) from the grid table.
public class DictionaryTable
{
    public const int GridColumns = 5;
    public const int GridRows = 50;
    // Side-1 records grow by the day up to this level.
    public const int GrowthLevelLimit = 50;

    public List<UnitStats> records = new List<UnitStats>();
    public DictionaryEntry[,] grid = new DictionaryEntry[GridColumns, GridRows];

    public void Load(int side)
    {
        GameTable.Read(GameLiterals.UnitTable, columns => {
            // Rows of the other side are skipped before anything else is read.
            int rowSide = GameTable.Text(columns, 0) == GameLiterals.UnitSidePlayer ? 0 : 1;
            if (rowSide != side)
                return;
            var record = new UnitStats();
            record.side = rowSide;
            record.unitId = GameTable.Int(columns, 1);
            record.unitName = GameTable.Text(columns, 2);
            record.levelOffset = GameTable.Int(columns, 3);
            record.tableValue4 = GameTable.Int(columns, 4);
            record.tableValue5 = GameTable.Int(columns, 5);
            record.attackGrowth = GameTable.Int(columns, 6);
            record.lifeGrowth = GameTable.Int(columns, 7);
            record.baseLife = GameTable.Real(columns, 8);
            record.baseAttack = GameTable.Real(columns, 9);
            record.baseDefence = GameTable.Real(columns, 10);
            record.moveSpeed = GameTable.Real(columns, 11);
            record.linkId = GameTable.Int(columns, 12);
            record.ranged = GameTable.Int(columns, 13) == 1;
            record.attackAngle = GameTable.Int(columns, 14);
            record.attackRange = GameTable.Real(columns, 15);
            record.tableValue16 = GameTable.Int(columns, 16);
            record.tableValue17 = GameTable.Int(columns, 17);
            record.life = record.GetMaxLife();
            records.Add(record);
        });
        LoadGrid();
    }

    public void LoadGrid()
    {
        grid = new DictionaryEntry[GridColumns, GridRows];
        int row = 0;
        GameTable.Read(GameLiterals.UnitGridTable, columns => {
            if (row >= GridRows)
                return;
            for (int c = 0; c < GridColumns; ++c)
                grid[c, row] = new DictionaryEntry(GameTable.Int(columns, c + 1));
            ++row;
        });
    }

    // A row of 50 or more, or a cell the grid table left empty, gives 0; a column outside the grid
    // or a negative row raises.
    public void GetCell(int column, int row, out int value)
    {
        value = 0;
        if (row >= GridRows)
        {
            if (column < 0 || column >= GridColumns)
                throw new System.IndexOutOfRangeException();
            return;
        }
        DictionaryEntry cell = grid[column, row];
        if (cell != null)
            value = cell.value;
    }

    public UnitStats GetEntry(int index)
    {
        if (index < 0 || index >= records.Count)
            throw new System.IndexOutOfRangeException();
        return records[index];
    }

    public UnitStats FindById(int id)
    {
        foreach (UnitStats record in records)
            if (record.unitId == id)
                return record;
        return null;
    }

    // 0 also when no record has the id.
    public int IndexOfId(int id)
    {
        for (int i = 0; i < records.Count; ++i)
            if (records[i].unitId == id)
                return i;
        return 0;
    }

    // One day of level growth of the side-1 records.
    public void DailyGrowth()
    {
        int day = GameData.Calendar.day;
        if (day <= 0)
            return;
        int k = GameData.Troops.CountByKind(0);
        if (k > GameData.GrowthRows.Count - 1)
            k = GameData.GrowthRows.Count - 1;
        foreach (UnitStats record in records)
        {
            if (record.side != 1 || record.level >= GrowthLevelLimit || record.tableValue5 <= 0)
                continue;
            float step = record.tableValue5 * GameData.GrowthRows[k].value / 100f;
            if (step < 1f)
                step = 1f;
            int n = (int)step;
            if (day % n == 0)
                record.level += 1;
        }
    }

    string GroupKey()
    {
        return GameLiterals.UnitsSaveKeyPrefix + records[0].side.ToString(CultureInfo.InvariantCulture);
    }

    public void Save()
    {
        if (records.Count == 0)
            return;
        SaveEntry group = SaveData.SetInt(null, GroupKey(), records.Count);
        for (int i = 0; i < records.Count; ++i)
        {
            SaveEntry entry = SaveData.SetString(group, i.ToString(CultureInfo.InvariantCulture), "");
            SaveData.SetInt(entry, GameLiterals.UnitLevelKey, records[i].level);
            SaveData.SetInt(entry, GameLiterals.UnitValue1Key, records[i].baseValue1);
            SaveData.SetInt(entry, GameLiterals.UnitValue2Key, records[i].spareValue2);
        }
    }

    public void Restore()
    {
        if (records.Count == 0)
            return;
        int count = 0;
        SaveEntry group = null;
        if (!SaveData.GetInt(null, GroupKey(), ref count, ref group))
            return;
        for (int i = 0; i < count && i < records.Count; ++i)
        {
            string text = null;
            SaveEntry entry = null;
            if (!SaveData.GetString(group, i.ToString(CultureInfo.InvariantCulture), ref text, ref entry))
                continue;
            SaveEntry found = null;
            SaveData.GetInt(entry, GameLiterals.UnitLevelKey, ref records[i].level, ref found);
            SaveData.GetInt(entry, GameLiterals.UnitValue1Key, ref records[i].baseValue1, ref found);
            SaveData.GetInt(entry, GameLiterals.UnitValue2Key, ref records[i].spareValue2, ref found);
        }
    }
}

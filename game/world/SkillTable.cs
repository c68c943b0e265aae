using TovakEngine;

// One row of the skill table, each field named after its column.
public class SkillEntry
{
    public string Col1 = "";
    public int Col2 = 1;
    public int Col3 = 1;
    public int Col4;
    public int Col5;
    public int Col6;
    public float Col7;
    public bool Col8;
    public float Col9;
    public bool Col10;
    public bool Col11;
    public bool Col12;
    public int Col13;
    public float Col14;
    public float Col15;
    public int Col16;
    public int Col17;
}

// The skill grid of 15 groups by 5 steps (entry (g, s) at g x 5 + s), three fixed id lists, and a
// counter per group that the home state keeps.
public class SkillTable
{
    // Group = id / 5.
    public static readonly int[][] CategoryIds = {
        new[] { 0, 1, 2, 3, 4 }, new[] { 5, 6, 7, 8, 9 }, new[] { 10, 11, 12, 13, 14 },
    };
    public const int Groups = 15;
    public const int Steps = 5;
    public static SkillEntry[] Entries = new SkillEntry[Groups * Steps];

    public int[] counters = new int[Groups];

    // Rows in order from index 0; a reload overwrites from 0 and leaves later slots. A short row,
    // a bad number or a 76th row raises, the rows before it stored.
    public static void Load()
    {
        int next = 0;
        GameTable.Read(GameLiterals.SkillTable, columns => {
            var entry = new SkillEntry();
            entry.Col1 = columns[1];
            entry.Col2 = GameTable.Int(columns, 2);
            entry.Col3 = GameTable.Int(columns, 3);
            entry.Col4 = GameTable.Int(columns, 4);
            entry.Col5 = GameTable.Int(columns, 5);
            entry.Col6 = GameTable.Int(columns, 6);
            entry.Col7 = GameTable.Real(columns, 7);
            entry.Col8 = columns[8] == GameLiterals.SkillTrueWord;
            entry.Col9 = GameTable.Real(columns, 9);
            entry.Col10 = columns[10] == GameLiterals.SkillTrueWord;
            entry.Col11 = columns[11] == GameLiterals.SkillTrueWord;
            entry.Col12 = columns[12] == GameLiterals.SkillTrueWord;
            entry.Col13 = GameTable.Int(columns, 13);
            entry.Col14 = GameTable.Real(columns, 14);
            entry.Col15 = GameTable.Real(columns, 15);
            entry.Col16 = columns[16] == GameLiterals.SkillZeroWord ? 0 : 1;
            entry.Col17 = GameTable.Int(columns, 17);
            Entries[next] = entry;
            ++next;
        });
    }

    public static SkillEntry Get(int group, int step)
    {
        return Entries[group * Steps + step];
    }
}

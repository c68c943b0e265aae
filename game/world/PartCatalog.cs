using System.Collections.Generic;

// Two ints and ten reals of a part's values.
public class StatBlock
{
    public int IntA;
    public int IntB;
    public float Value0;
    public float Value1;
    public float Value2;
    public float Value3;
    public float Value4;
    public float Value5;
    public float Value6;
    public float Value7;
    public float Value8;
    public float Value9;

    public StatBlock Clone()
    {
        return (StatBlock)MemberwiseClone();
    }

    // The i-th float value (0 to 9); any other index raises.
    public float Value(int i)
    {
        switch (i)
        {
        case 0: return Value0;
        case 1: return Value1;
        case 2: return Value2;
        case 3: return Value3;
        case 4: return Value4;
        case 5: return Value5;
        case 6: return Value6;
        case 7: return Value7;
        case 8: return Value8;
        case 9: return Value9;
        default: throw new System.IndexOutOfRangeException("stat value " + i);
        }
    }
}

// A part the player can own: its kind, name, values, classes, id, the four values (required
// level, gold, gem and sell prices) and how many of it one entry stands for.
public class PartRecord
{
    public int kind;
    public string name;
    public StatBlock stats;
    public int classA;
    public int classB;
    public int classC;
    public int id;
    public int value1;
    public int value2;
    public int value3;
    public int value4;
    public int count = 1;

    // A copy standing for one part; value 4 is the original's value 4 (the sell price).
    public PartRecord Clone()
    {
        var copy = new PartRecord();
        copy.kind = kind;
        copy.name = name;
        copy.stats = stats != null ? stats.Clone() : null;
        copy.classA = classA;
        copy.classB = classB;
        copy.classC = classC;
        copy.id = id;
        copy.value1 = value1;
        copy.value2 = value2;
        copy.value3 = value3;
        copy.value4 = value4;
        return copy;
    }
}

// The parts the player can own, by kind, found by id. Null arrays until loaded.
public class PartCatalog
{
    public PartRecord[] all;
    public PartRecord[] kind0;
    public PartRecord[] kind1;
    public PartRecord[] kind2;

    // Nothing is published before the whole table has been read.
    public void Load()
    {
        var rows = new List<PartRecord>();
        var kinds = new[] { new List<PartRecord>(), new List<PartRecord>(), new List<PartRecord>() };
        if (!GameTable.Read(GameLiterals.PartTable, columns => {
                var part = new PartRecord();
                part.kind = KindOf(columns[0]);
                part.name = columns[1];
                SetClass(part, columns[2]);
                part.id = GameTable.Int(columns, 3);
                part.value1 = GameTable.Int(columns, 4);
                part.value2 = GameTable.Int(columns, 5);
                part.value3 = GameTable.Int(columns, 6);
                part.value4 = GameTable.Int(columns, 7);
                var stats = new StatBlock();
                part.stats = stats;
                stats.Value0 = GameTable.Real(columns, 8);
                stats.Value1 = GameTable.Real(columns, 9);
                stats.Value2 = GameTable.Real(columns, 10);
                stats.Value3 = GameTable.Real(columns, 11);
                stats.Value4 = GameTable.Real(columns, 12);
                stats.Value5 = GameTable.Real(columns, 13);
                stats.Value6 = GameTable.Real(columns, 14);
                stats.Value7 = GameTable.Real(columns, 15);
                stats.Value8 = GameTable.Real(columns, 16);
                stats.Value9 = GameTable.Real(columns, 17);
                rows.Add(part);
                kinds[part.kind].Add(part);
            }))
            return;
        all = rows.ToArray();
        kind0 = kinds[0].ToArray();
        kind1 = kinds[1].ToArray();
        kind2 = kinds[2].ToArray();
    }

    // Any text that is none of the three codes is kind 0.
    public static int KindOf(string code)
    {
        for (int kind = 0; kind < GameLiterals.PartKindCodes.Length; ++kind)
            if (code == GameLiterals.PartKindCodes[kind])
                return kind;
        return 0;
    }

    // Each code test on its own: codes 1-3 set class A, 4-6 class B, 7-8 class C.
    static void SetClass(PartRecord part, string code)
    {
        string[] codes = GameLiterals.PartClassCodes;
        for (int i = 0; i < 3; ++i)
            if (code == codes[i])
                part.classA = i + 1;
        for (int i = 3; i < 6; ++i)
            if (code == codes[i])
                part.classB = i - 3;
        for (int i = 6; i < 8; ++i)
            if (code == codes[i])
                part.classC = i - 6;
    }

    // A kind outside 0-2, or a catalogue not loaded, has no array: a caller error.
    PartRecord[] OfKind(int kind)
    {
        PartRecord[] rows = kind == 0 ? kind0 : kind == 1 ? kind1 : kind == 2 ? kind2 : null;
        if (rows == null)
            throw new System.NullReferenceException("no part array of kind " + kind);
        return rows;
    }

    public PartRecord Find(int kind, int id)
    {
        foreach (PartRecord part in OfKind(kind))
            if (part.id == id)
                return part;
        return null;
    }

    public PartRecord FindAny(int id)
    {
        if (all == null)
            throw new System.NullReferenceException("the part catalogue is not loaded");
        foreach (PartRecord part in all)
            if (part.id == id)
                return part;
        return null;
    }

    // 0 both for a missing id and for the first row; callers that must tell them apart Find first.
    public int IndexOf(int kind, int id)
    {
        PartRecord[] rows = OfKind(kind);
        for (int i = 0; i < rows.Length; ++i)
            if (rows[i].id == id)
                return i;
        return 0;
    }
}

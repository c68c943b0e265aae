using System.Collections.Generic;

// One hint: the player level from which it applies and the number of its text.
public class HintRow
{
    public int requiredLevel;
    public int hintNumber;
}

// The game's hints in the order they are shown; the home state keeps the position of the next.
public static class HintTable
{
    // Null until the first load; a failed load keeps the previous array.
    public static HintRow[] Hints;

    public static void Load()
    {
        var rows = new List<HintRow>();
        if (GameTable.Read(GameLiterals.HintTable, columns => rows.Add(new HintRow {
                requiredLevel = GameTable.Int(columns, 1),
                hintNumber = GameTable.Int(columns, 2),
            })))
            Hints = rows.ToArray();
    }
}

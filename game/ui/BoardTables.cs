using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The town boards' small tables (quiz levels, boost tiers): read as every game table is, except
// that a missing asset only logs the table-error line, and a line with too few fields or a field
// that is no decimal int is skipped; the table logs the table-error line once for such lines.
public static class BoardTables
{
    // The plain text of the table; false, after the table-error line, when it is missing or does
    // not decipher (the caller then keeps what it held).
    public static bool ReadPlain(string assetName, out string plain)
    {
        if (GameTable.testSource != null && GameTable.testSource.TryGetValue(assetName, out plain))
            return true;
        return GameTable.Decipher(GameTable.Load(assetName), out plain);
    }

    // Rows of `count` ints from column `first` on, in file order.
    public static List<int[]> ReadInts(string plain, int first, int count)
    {
        var rows = new List<int[]>();
        bool skipped = false;
        GameTable.ReadText(plain, columns => {
            int[] values;
            if (TryInts(columns, first, count, out values))
                rows.Add(values);
            else
                skipped = true;
        });
        if (skipped)
            LogSkipped();
        return rows;
    }

    public static bool TryInts(string[] columns, int first, int count, out int[] values)
    {
        values = null;
        if (columns.Length < first + count)
            return false;
        var read = new int[count];
        for (int i = 0; i < count; ++i)
            if (!int.TryParse(columns[first + i], NumberStyles.Integer, CultureInfo.InvariantCulture, out read[i]))
                return false;
        values = read;
        return true;
    }

    public static void LogSkipped()
    {
        Debug.Internal_LogFront(GameLiterals.TableErrorLine);
    }
}

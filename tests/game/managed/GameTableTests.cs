using System;
using System.Collections.Generic;
using System.Globalization;
using System.Threading;

// The game table text format as every loader reads it.
public static class GameTableTests
{
    static List<string[]> Rows(string plain)
    {
        var rows = new List<string[]>();
        GameTable.ReadText(plain, columns => rows.Add(columns));
        return rows;
    }

    static string Joined(List<string[]> rows)
    {
        var parts = new List<string>();
        foreach (string[] row in rows)
            parts.Add(string.Join("|", row));
        return string.Join(" / ", parts);
    }

    [GameTest]
    public static void LinesColumnsAndSkipsFollowTheFormat()
    {
        var cases = new[] {
            new[] { "only blank lines", "\n  \n\t \r\n", "" },
            new[] { "lines without a tab", "title line\nanother", "" },
            new[] { "an empty second column", "x\t", "x|" },
            new[] { "CR, LF and CRLF in one text, last line unended", "a\t1\rb\t2\nc\t3\r\nd\t4", "a|1 / b|2 / c|3 / d|4" },
            new[] { "two tabs give an empty column", "a\t\tc", "a||c" },
            new[] { "quotes mean nothing, spaces stay", "\"a\tb\"\t  A ", "\"a|b\"|  A " },
            new[] { "a title line between rows", "# rows\na\t1\nsection two\nb\t2", "a|1 / b|2" },
        };
        foreach (string[] c in cases)
            Check.Equal(c[2], Joined(Rows(c[1])), c[0]);
    }

    [GameTest]
    public static void ColumnReadersTakeTheirFormsAndRefuseOthers()
    {
        string[] row = "  7 \t  A\tx\t1.5\t1,5\t-2e1".Split('\t');
        Check.Equal(7, GameTable.Int(row, 0), "white space around an integer");
        Check.Equal("  A", GameTable.Text(row, 1), "text as it stands");
        Check.That(GameTable.Text(row, 1) != "A", "and it fails an exact code comparison");
        Check.Equal(-20f, GameTable.Real(row, 5), "an exponent");
        // The comma is a group separator in the invariant form; the content tool keeps it out of tables.
        Check.Equal(15f, GameTable.Real(row, 4), "'1,5' reads as 15");
        bool raised = false;
        try { GameTable.Int("x\t".Split('\t'), 1); } catch (FormatException) { raised = true; }
        Check.That(raised, "an empty column read as an integer is a FormatException");
        raised = false;
        try { GameTable.Int(row, 9); } catch (IndexOutOfRangeException) { raised = true; }
        Check.That(raised, "a column past the row is an IndexOutOfRangeException");
        CultureInfo saved = Thread.CurrentThread.CurrentCulture;
        try
        {
            Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
            Check.Equal(1.5f, GameTable.Real(row, 3), "'1.5' under a decimal-comma culture");
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = saved;
        }
    }

    [GameTest]
    public static void ATableThatDoesNotDecipherLogsAndKeepsItsRows()
    {
        // The runner lists a damaged table under this name.
        var rows = new List<string[]>();
        rows.Add(new[] { "kept", "row" });
        Check.That(!GameTable.Read("UiTextFrench", columns => rows.Add(columns)), "no success");
        Check.Equal(1, rows.Count, "nothing added");
        Check.That(GameTable.Read(GameLiterals.RankTable, columns => rows.Add(columns)), "a real table reads");
        Check.Equal(5, rows.Count, "its four rows");
        bool raised = false;
        try { GameTable.Read("NoSuchTable", columns => rows.Add(columns)); } catch (NullReferenceException) { raised = true; }
        Check.That(raised, "a missing table is a NullReferenceException");
        GameTable.testSource = new Dictionary<string, string> { { "NoSuchTable", "a\t1\nb\t2" } };
        try
        {
            Check.That(GameTable.Read("NoSuchTable", columns => rows.Add(columns)), "a test source");
            Check.Equal(7, rows.Count, "stands in for the asset");
        }
        finally
        {
            GameTable.testSource = null;
        }
    }
}

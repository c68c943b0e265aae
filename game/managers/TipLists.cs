using System.Collections.Generic;
using System.Globalization;
using System.IO;
using TovakEngine;

// The loading screen's tips of the current language, in two lists: kind 0 and every other kind.
public static class TipLists
{
    public static List<string> firstList = new List<string>();
    public static List<string> secondList = new List<string>();

    public static void Load(TextLanguage language)
    {
        string plain;
        if (!TextTables.Read(GameLiterals.TipTable((int)language), out plain))
            return;
        ReadTable(plain);
    }

    // Lines of kind TAB tip up to the first blank line; a line whose kind is not a whole number is
    // skipped rather than ending the load.
    public static void ReadTable(string plain)
    {
        firstList.Clear();
        secondList.Clear();
        var reader = new StringReader(plain ?? "");
        string line;
        while ((line = reader.ReadLine()) != null)
        {
            if (line.Trim().Length == 0)
                break;
            string[] fields = line.Split('\t');
            if (fields.Length < 2)
                continue;
            int kind;
            if (!int.TryParse(fields[0].Trim(), NumberStyles.Integer, CultureInfo.InvariantCulture, out kind))
                continue;
            string tip = fields[1].Trim().Replace(GameLiterals.TextEscape, GameLiterals.WrapBreak);
            (kind == 0 ? firstList : secondList).Add(tip);
        }
    }

    public static string RandomFirstTip() { return RandomOf(firstList); }
    public static string RandomSecondTip() { return RandomOf(secondList); }

    // An empty list gives the empty text.
    static string RandomOf(List<string> list)
    {
        if (list.Count == 0)
            return "";
        return list[Random.RandomRangeIntFront(0, list.Count)];
    }
}

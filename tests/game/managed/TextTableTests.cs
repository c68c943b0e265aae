using TovakEngine;

// The interface and item text tables as their readers see the deciphered text.
public static class TextTableTests
{
    [GameTest]
    public static void EveryRegistryKeyNamesOneString()
    {
        var keys = new System.Collections.Generic.HashSet<string>(UIText.Keys());
        int expected = GameLiterals.UiTextKeys.Length;
        foreach (int length in GameLiterals.UiTextListLengths)
            expected += length;
        Check.Equal(343, expected, "keys in the registry");
        Check.Equal(expected, keys.Count, "strings and list elements of UIText");
        foreach (string key in GameLiterals.UiTextKeys)
            Check.That(keys.Contains(key), key + " is a string of UIText");
        for (int list = 0; list < GameLiterals.UiTextListNames.Length; ++list)
            for (int i = 0; i < GameLiterals.UiTextListLengths[list]; ++i)
                Check.That(keys.Contains(GameLiterals.UiTextListKey(list, i)), GameLiterals.UiTextListKey(list, i));
        for (int language = 0; language < GameLiterals.LanguageNames.Length; ++language)
            Check.Equal(GameLiterals.LanguageNames[language], ((TextLanguage)language).ToString(), "language member name");
    }

    [GameTest]
    public static void UiLinesSetTheirStringsByTrimmedKey()
    {
        UIText.ReadTable("NoOrder\tfirst\textra field\n" +
                         "  SupportDone  \t  padded text  \r\n" +
                         "RecoverFailed\tone\rRecoverFailed\ttwo\r" +
                         "NoSuchKey\tignored\n" +
                         "no tab here\n\n   \n" +
                         "MonthNames.11\tLast month\n" +
                         "OpeningNotice\tline one\\nline two");
        Check.Equal("first", UIText.NoOrder, "three fields set the second");
        Check.Equal("padded text", UIText.SupportDone, "key and text are trimmed");
        Check.Equal("two", UIText.RecoverFailed, "the last line of a key wins, \\r ends lines");
        Check.Equal("Last month", UIText.MonthNames[11], "a list element");
        Check.Equal("line one\nline two", UIText.OpeningNotice, "the escape is a line break");
        Check.Equal("[A]", UIText.Placeholder, "the placeholder is built in");
    }

    [GameTest]
    public static void ItemLinesCountOnlyAcceptedLines()
    {
        string defaultKind = ItemText.KindNames[2];
        string defaultLabel = ItemText.Label5;
        ItemText.ReadTable("a\tLabel zero\n\nno tab\nb\tLabel one\nc\tLabel two\nd\tLabel three\ne\tLabel four\n");
        Check.Equal("Label zero", ItemText.Label0, "line 0");
        Check.Equal("Label one", ItemText.Label1, "a blank line and a line without a tab are not counted");
        Check.Equal("Label four", ItemText.Label4, "line 4");
        Check.Equal(defaultLabel, ItemText.Label5, "fewer lines keep the defaults");
        Check.Equal(defaultKind, ItemText.KindNames[2], "and the kind names");
        var full = new System.Text.StringBuilder();
        for (int i = 0; i < 23; ++i)
            full.Append("k\tText ").Append(i).Append('\n');
        ItemText.ReadTable(full.ToString());
        Check.Equal("Text 17", ItemText.Label17, "line 17 is the last label");
        Check.Equal("Text 20", ItemText.KindNames[2], "lines 18 to 20 are the kind names");
    }
}

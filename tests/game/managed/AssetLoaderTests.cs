using TovakEngine;

// Resources by folder and name, and the text tables loaded through them.
public static class AssetLoaderTests
{
    [GameTest]
    public static void WithoutABundleTheResourcePathIsFolderSeparatorName()
    {
        Check.That(AssetLoader.bundle == null, "nothing sets the bundle");
        var table = AssetLoader.Load(GameLiterals.TableFolder, GameLiterals.RankTable, typeof(TextAsset)) as TextAsset;
        Check.That(table != null, "the rank table is found");
        Check.Equal(GameLiterals.RankTable, table.name, "by its name");
        Check.That(AssetLoader.Load(GameLiterals.TableFolder, "NoSuchTable", typeof(TextAsset)) == null, "a missing name");
    }

    [GameTest]
    public static void TheDemoTablesLoadIntoTheTextTables()
    {
        UIText.NoOrder = "";
        UIText.Load(TextLanguage.English);
        Check.Equal("No order taken", UIText.NoOrder, "a string of the table");
        Check.Equal("Longnight", UIText.MonthNames[11], "a list element of the table");
        ItemText.Load();
        Check.Equal("Critical", ItemText.Label9, "an item label");
        Check.Equal("Items", ItemText.KindNames[2], "an item kind name");
    }

    [GameTest]
    public static void ATableThatIsMissingOrDoesNotDecipherChangesNothing()
    {
        UIText.NoOrder = "kept";
        UIText.Load(TextLanguage.Spanish);
        Check.Equal(TextLanguage.Spanish, UIText.language, "the language is set");
        Check.Equal("kept", UIText.NoOrder, "a missing table");
        UIText.Load(TextLanguage.French);
        Check.Equal("kept", UIText.NoOrder, "a table that does not decipher");
        UIText.language = TextLanguage.English;
    }
}

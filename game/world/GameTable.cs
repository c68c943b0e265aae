using System.Collections.Generic;
using System.Globalization;
using System.IO;
using TovakEngine;

// The game table text format, which every table loader of the game reads through: the asset of the
// table folder, deciphered with the table key, read line by line; blank lines and lines of fewer
// than two tab-separated columns are skipped; every other line is a row handed to the loader's
// row builder. Nothing is caught: a missing asset, a short row or a bad number raises out of the
// loader as the game expects.
public static class GameTable
{
    public delegate void RowBuilder(string[] columns);

    // Plain texts by asset name that tests hand the reader in place of loading and deciphering.
    public static Dictionary<string, string> testSource;

    // False, after the table-error line, when the table does not decipher: the table keeps what it held.
    public static bool Read(string assetName, RowBuilder build)
    {
        string plain;
        if (testSource == null || !testSource.TryGetValue(assetName, out plain))
        {
            TextAsset asset = Load(assetName);
            if (asset == null)
                throw new System.NullReferenceException("The game table " + assetName + " is missing");
            if (!Decipher(asset, out plain))
                return false;
        }
        ReadText(plain, build);
        return true;
    }

    // The table's asset; anything that is not a text asset counts as missing.
    public static TextAsset Load(string assetName)
    {
        return AssetLoader.Load(GameLiterals.TableFolder, assetName, typeof(TextAsset)) as TextAsset;
    }

    // The plain text of a table asset; false, after the table-error line, when there is no asset or
    // its text does not decipher.
    public static bool Decipher(TextAsset asset, out string plain)
    {
        bool deciphered = false;
        plain = asset != null ? TextAssetCipher.Decode(asset.text, GameLiterals.TableKey, out deciphered) : "";
        if (!deciphered)
            Debug.Internal_LogFront(GameLiterals.TableErrorLine);
        return deciphered;
    }

    // The rows of plain table text.
    public static void ReadText(string plain, RowBuilder build)
    {
        var reader = new StringReader(plain);
        string line;
        while ((line = reader.ReadLine()) != null)
        {
            if (line.Trim().Length == 0)
                continue;
            // Only tabs separate; quotes mean nothing and spaces stay in their column.
            string[] columns = line.Split('\t');
            if (columns.Length < 2)
                continue;
            build(columns);
        }
    }

    // A decimal integer: a sign and white space around the digits, nothing else.
    public static int Int(string[] columns, int index)
    {
        return int.Parse(columns[index], NumberStyles.Integer, CultureInfo.InvariantCulture);
    }

    // A real in the invariant form, whatever the device's language ("1,5" reads as 15, the comma
    // being a group separator there; the content tool refuses commas in real columns).
    public static float Real(string[] columns, int index)
    {
        return float.Parse(columns[index], NumberStyles.Float | NumberStyles.AllowThousands, CultureInfo.InvariantCulture);
    }

    public static string Text(string[] columns, int index)
    {
        return columns[index];
    }
}

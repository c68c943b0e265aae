using System;
using System.Collections.Generic;
using System.IO;
using System.Text;

// The game's one table writer: reads the plain sources (one "<asset name>.txt" per table of the
// registry, tab-separated UTF-8), checks each against its table's rules and writes the
// enciphered text the game reads, "<asset name>.txt" holding the Base64 ciphertext,
// "resources-prefix" with the folder and separator the game loads every table under, and
// "scenery-uses" with the scenery kinds and variants the stage records and territories use, and
// "part-icons" with the icon material name and the name of every catalogue part, and "ui-texts"
// with the English interface texts by key (the captions and labels the data builder bakes).
//   GameContentTool.exe --in DIR --out DIR --game DLL [--key TEXT]
//   GameContentTool.exe --encode FILE OUT [--key TEXT]   (one file, unchecked: test fixtures)
//   GameContentTool.exe --store-demo FILE   (what the world demo's payment service answers)
public static class ContentTool
{
    const string Tool = "GameContentTool";
    const string Extension = ".txt";
    const string PrefixFileName = "resources-prefix";
    const string SceneryUsesFileName = "scenery-uses";
    const string PartIconsFileName = "part-icons";
    const string UiTextsFileName = "ui-texts";

    public static int Main(string[] args)
    {
        return Run(args, Console.Out, Console.Error);
    }

    public static int Run(string[] args, TextWriter output, TextWriter error)
    {
        string input = null, outputFolder = null, encodeIn = null, encodeOut = null, storeDemo = null, game = null;
        string key = GameLiterals.TableKey;
        for (int i = 0; i < args.Length; ++i)
        {
            string argument = args[i];
            if (argument == "--help")
            {
                output.WriteLine("usage: " + Tool + " --in DIR --out DIR --game DLL [--key TEXT] | --encode FILE OUT [--key TEXT]");
                output.WriteLine("  --in DIR        the plain table sources, one <asset name>.txt per table");
                output.WriteLine("  --out DIR       where the enciphered tables are written");
                output.WriteLine("  --game DLL      the game assembly whose code the tables must agree with");
                output.WriteLine("  --encode F O    encipher one file as it stands (no table rules)");
                output.WriteLine("  --key TEXT      the key text (default: the game's table key)");
                output.WriteLine("  --store-demo F  write the world demo's store script from the product registry");
                return 0;
            }
            if (argument == "--in" && i + 1 < args.Length)
                input = args[++i];
            else if (argument == "--out" && i + 1 < args.Length)
                outputFolder = args[++i];
            else if (argument == "--game" && i + 1 < args.Length)
                game = args[++i];
            else if (argument == "--key" && i + 1 < args.Length)
                key = args[++i];
            else if (argument == "--store-demo" && i + 1 < args.Length)
                storeDemo = args[++i];
            else if (argument == "--encode" && i + 2 < args.Length)
            {
                encodeIn = args[++i];
                encodeOut = args[++i];
            }
            else
            {
                error.WriteLine(Tool + ": unknown option '" + argument + "'");
                return 2;
            }
        }
        if (key.Length < 8)
        {
            error.WriteLine(Tool + ": the key text needs at least 8 characters");
            return 2;
        }
        if (storeDemo != null)
        {
            string failure = Write(storeDemo, StoreDemoScript());
            if (failure == null)
                return 0;
            error.WriteLine(Tool + ": " + failure);
            return 1;
        }
        if (encodeIn != null)
        {
            string failure = EncodeFile(encodeIn, encodeOut, key);
            if (failure == null)
                return 0;
            error.WriteLine(Tool + ": " + failure);
            return 1;
        }
        if (input == null || outputFolder == null || game == null)
        {
            error.WriteLine(Tool + ": usage: " + Tool + " --in DIR --out DIR --game DLL [--key TEXT]");
            return 2;
        }
        string loadFailure;
        CodeFacts facts = CodeFacts.Load(game, out loadFailure);
        if (facts == null)
        {
            error.WriteLine(Tool + ": " + loadFailure);
            return 1;
        }
        int written;
        string problem = Build(input, outputFolder, key, facts, out written);
        if (problem != null)
        {
            error.WriteLine(Tool + ": " + problem);
            return 1;
        }
        output.WriteLine(Tool + ": " + written + " tables written to " + outputFolder);
        return 0;
    }

    static string ReadSource(string path, out string text)
    {
        text = null;
        try
        {
            text = File.ReadAllText(path, new UTF8Encoding(false, true));
            return null;
        }
        catch (DecoderFallbackException)
        {
            return path + ": line 1: the source is not UTF-8";
        }
        catch (Exception e)
        {
            return path + ": line 0: cannot read: " + e.Message;
        }
    }

    static string Write(string path, string text)
    {
        try
        {
            File.WriteAllText(path, text, new UTF8Encoding(false));
            return null;
        }
        catch (Exception e)
        {
            return "cannot write " + path + ": " + e.Message;
        }
    }

    // The five purchasable items of the primary table, each known to the store, with the outcomes
    // the world demo shows: item 0 bought, 1 failed, 2 cancelled, 3 and 4 bought.
    public static string StoreDemoScript()
    {
        string[] outcomes = { "purchasing purchased", "purchasing failed", "cancel", "purchasing purchased",
                              "purchasing purchased" };
        string prefix = GameLiterals.PrimaryProductPrefixes[GameLiterals.PurchaseGroup];
        var text = new StringBuilder("# The world demo's payment service (written by the content tool).\n");
        for (int item = 0; item < GameLiterals.ProductCodes.Length; ++item)
            text.Append("product ").Append(GameLiterals.ProductIdentifier(prefix, GameLiterals.ProductCodes[item])).Append('\n');
        for (int item = 0; item < GameLiterals.ProductCodes.Length; ++item)
            text.Append("outcome ").Append(GameLiterals.ProductIdentifier(prefix, GameLiterals.ProductCodes[item]))
                .Append(' ').Append(outcomes[item]).Append('\n');
        return text.ToString();
    }

    static string EncodeFile(string input, string output, string key)
    {
        string text;
        string failure = ReadSource(input, out text);
        return failure ?? Write(output, TextAssetCipher.Encode(text, key));
    }

    // Null when every table of the registry was checked and written; else the one line to report.
    public static string Build(string input, string output, string key, CodeFacts facts, out int written)
    {
        written = 0;
        if (!Directory.Exists(input))
            return input + ": line 0: there is no table source folder";
        var registry = new List<string>(GameLiterals.TableNames());
        var sources = new Dictionary<string, string>();
        var names = new List<string>(Directory.GetFiles(input, "*" + Extension));
        names.Sort(StringComparer.Ordinal);
        foreach (string path in names)
        {
            string name = Path.GetFileNameWithoutExtension(path);
            if (!registry.Contains(name))
                return path + ": line 0: " + name + " is not a table of the registry (game/managers/GameLiterals.cs)";
            sources[name] = path;
        }
        var plain = new Dictionary<string, string>();
        foreach (string name in registry)
        {
            string path;
            if (!sources.TryGetValue(name, out path))
                return Path.Combine(input, name + Extension) + ": line 0: the registry's table " + name + " has no source file";
            string text;
            string failure = ReadSource(path, out text);
            if (failure != null)
                return failure;
            failure = TableRules.Check(name, text, facts);
            if (failure != null)
                return path + ": " + failure;
            plain[name] = text;
        }
        string across = TableRules.CheckAcross(plain, facts);
        if (across != null)
            return Path.Combine(input, across.Substring(0, across.IndexOf(':')) + Extension) + across.Substring(across.IndexOf(':'));
        try
        {
            Directory.CreateDirectory(output);
            // A table the registry no longer names must not linger for the data builder to pick up.
            foreach (string stale in Directory.GetFiles(output, "*" + Extension))
                if (!registry.Contains(Path.GetFileNameWithoutExtension(stale)))
                    File.Delete(stale);
        }
        catch (Exception e)
        {
            return "cannot prepare " + output + ": " + e.Message;
        }
        // The battle scenery the records and territories use, for the data builder to make.
        string sceneryFailure = Write(Path.Combine(output, SceneryUsesFileName), TableRules.SceneryUses(plain));
        if (sceneryFailure != null)
            return sceneryFailure;
        // The catalogue's icons, for the data builder to make.
        string iconFailure = Write(Path.Combine(output, PartIconsFileName), TableRules.PartIcons(plain));
        if (iconFailure != null)
            return iconFailure;
        // The interface texts the scenes' captions and labels name by key, for the data builder.
        string textFailure = Write(Path.Combine(output, UiTextsFileName), TableRules.UiTexts(plain));
        if (textFailure != null)
            return textFailure;
        // The data builder lists every table under this path prefix, as the game loads it.
        string prefixFailure = Write(Path.Combine(output, PrefixFileName), GameLiterals.TableFolder + GameLiterals.Separator);
        if (prefixFailure != null)
            return prefixFailure;
        foreach (string name in registry)
        {
            string failure = Write(Path.Combine(output, name + Extension), TextAssetCipher.Encode(plain[name], key));
            if (failure != null)
                return failure;
            ++written;
        }
        return null;
    }
}

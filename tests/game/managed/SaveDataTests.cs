using System;
using System.Globalization;
using System.Threading;
using TovakEngine;

// The saved tree, its text form and its slots. The preference store is the runner's own; each
// test starts from slot 0 with an empty tree.
public static class SaveDataTests
{
    static void Fresh()
    {
        SaveData.slot = 0;
        SaveData.root = new SaveEntry();
        PlayerPrefs.DeleteAll();
    }

    [GameTest]
    public static void ASectionNodeIsFoundAgainWithItsChildren()
    {
        Fresh();
        SaveEntry section = SaveData.SetString(null, "army", "");
        Check.That(section != null && SaveData.root.children.Count == 1, "a new section under the root");
        SaveData.SetInt(section, "count", 3);
        SaveEntry again = SaveData.SetString(null, "army", "");
        Check.That(ReferenceEquals(section, again), "the same key gives the same node");
        Check.Equal(1, again.children.Count, "its children stay");
    }

    [GameTest]
    public static void TypedValuesReadBackAndMisreadsChangeNothing()
    {
        Fresh();
        SaveEntry section = SaveData.SetString(null, "s", "");
        SaveData.SetInt(section, "i", -5);
        SaveData.SetString(section, "word", "abc");
        SaveData.SetBool(section, "b", true);
        SaveEntry entry = null;
        int i = 0;
        Check.That(SaveData.GetInt(section, "i", ref i, ref entry) && i == -5, "-5 reads back");
        Check.Equal("i", entry.key, "the entry is the value's node");
        int untouched = 42;
        entry = null;
        Check.That(!SaveData.GetInt(section, "word", ref untouched, ref entry), "a word is no integer");
        Check.That(untouched == 42 && entry == null, "a failed get writes nothing");
        Check.That(!SaveData.GetInt(section, "missing", ref untouched, ref entry) && untouched == 42, "a missing key");
        bool b = false;
        Check.That(SaveData.GetBool(section, "b", ref b, ref entry) && b, "true reads back");
        Check.That(SaveData.GetBool(section, "word", ref b, ref entry) && !b, "any other text reads as false");
    }

    [GameTest]
    public static void ListsReadIntoTheCallersArray()
    {
        Fresh();
        SaveEntry section = SaveData.SetString(null, "s", "");
        SaveData.SetIntList(section, "none", new int[0]);
        SaveEntry entry = null;
        string text = null;
        Check.That(SaveData.GetString(section, "none", ref text, ref entry) && text == "", "the empty list is the empty text");
        var values = new[] { 7, 8 };
        Check.That(SaveData.GetIntList(section, "none", values, ref entry), "an empty list is a hit");
        Check.That(values[0] == 7 && values[1] == 8, "and changes no element");
        SaveData.SetIntList(section, "three", new[] { 1, -2, 3 });
        // A stored list longer than the array (only damaged data) fills what fits.
        var two = new int[2];
        Check.That(SaveData.GetIntList(section, "three", two, ref entry) && two[0] == 1 && two[1] == -2, "the first two");
        SaveData.SetString(section, "mixed", "4,x,6");
        var three = new[] { 0, 9, 0 };
        SaveData.GetIntList(section, "mixed", three, ref entry);
        Check.That(three[0] == 4 && three[1] == 9 && three[2] == 6, "an element that does not parse stays");
        SaveData.SetBoolList(section, "flags", new[] { true, false, true });
        var flags = new bool[3];
        Check.That(SaveData.GetBoolList(section, "flags", flags, ref entry) && flags[0] && !flags[1] && flags[2], "booleans");
        SaveData.SetFloatList(section, "reals", new[] { 0.5f, -1.25f });
        var reals = new float[2];
        Check.That(SaveData.GetFloatList(section, "reals", reals, ref entry) && reals[0] == 0.5f && reals[1] == -1.25f, "reals");
    }

    [GameTest]
    public static void ATreeOfOneSectionWithTwoValuesIsFourLines()
    {
        Fresh();
        SaveEntry section = SaveData.SetString(null, "sec", "");
        SaveData.SetInt(section, "a", 1);
        SaveData.SetString(section, "b", "two");
        Check.Equal("/1/\nsec/2/\na/0/1\nb/0/two\n", SaveData.WriteEntry(SaveData.root), "the plain text");
    }

    [GameTest]
    public static void ASavedSlotSelectedAgainGivesTheSameTree()
    {
        Fresh();
        SaveData.SelectSlot(2);
        SaveEntry first = SaveData.SetString(null, "first", "");
        SaveData.SetInt(first, "z", 26);
        SaveData.SetInt(first, "a", 1);
        SaveData.SetString(null, "second", "");
        string before = SaveData.WriteEntry(SaveData.root);
        SaveData.Save();
        Check.That(PlayerPrefs.GetString(SaveData.SlotKey(2), "").IndexOf('\n') < 0, "Base64 without line breaks");
        SaveData.SelectSlot(2);
        Check.Equal(before, SaveData.WriteEntry(SaveData.root), "the tree, children in order");
        SaveData.SelectSlot(3);
        Check.Equal(0, SaveData.root.children.Count, "a slot never saved is empty");
    }

    [GameTest]
    public static void DeletingTheCurrentSlotEmptiesTheTreeAndAnotherLeavesIt()
    {
        Fresh();
        SaveData.SelectSlot(1);
        SaveData.SetString(null, "kept", "");
        SaveData.Save();
        SaveData.DeleteSlot(4);
        Check.Equal(1, SaveData.root.children.Count, "another slot leaves the tree");
        Check.That(PlayerPrefs.HasKey(SaveData.SlotKey(1)), "and the current save");
        SaveData.DeleteSlot(1);
        Check.Equal(0, SaveData.root.children.Count, "the current slot empties it at once");
        Check.That(!PlayerPrefs.HasKey(SaveData.SlotKey(1)), "and removes the save");
    }

    [GameTest]
    public static void TextThatDoesNotDecipherLoadsAsAnEmptyTree()
    {
        Fresh();
        SaveData.SetString(null, "old", "");
        // Another device's key: the same tree enciphered under other bytes.
        PlayerPrefs.SetString(SaveData.SlotKey(0), TextAssetCipher.Encode("/1/\nsec/0/\n", "other-device-id-77777777"));
        SaveData.Load();
        Check.Equal(0, SaveData.root.children.Count, "another device's save");
        SaveData.SetString(null, "old", "");
        PlayerPrefs.SetString(SaveData.SlotKey(0), "not Base64!");
        SaveData.Load();
        Check.Equal(0, SaveData.root.children.Count, "text that is not Base64");
        SaveData.SetString(null, "old", "");
        PlayerPrefs.DeleteKey(SaveData.SlotKey(0));
        SaveData.Load();
        Check.Equal(1, SaveData.root.children.Count, "an absent save leaves the tree");
    }

    [GameTest]
    public static void DamagedTreesKeepWhatWasRead()
    {
        var root = new SaveEntry();
        // A count that is not decimal reads as no children; a count past the text ends with it.
        SaveData.ReadEntry("/2/\na/x/1\nb/5/2\nc/0/3\n", root);
        Check.Equal("/2/\na/0/1\nb/1/2\nc/0/3\n", SaveData.WriteEntry(root), "what was read");
        root = new SaveEntry();
        SaveData.ReadEntry("/1/\nshort\nnext/0/1\n", root);
        Check.Equal(1, root.children.Count, "a line of fewer than three parts ends its node");
        Check.Equal("", root.children[0].key, "and sets nothing");
        // Nesting deeper than any stack would take, from a small damaged text.
        var deep = new System.Text.StringBuilder();
        for (int i = 0; i < 100000; ++i)
            deep.Append("k/1/v\n");
        root = new SaveEntry();
        SaveData.ReadEntry(deep.ToString(), root);
        Check.Equal("k", root.key, "the deep text reads without overflowing");
    }

    // The line reader the tree had before it cut lines itself, kept as the reference.
    static void ReferenceReadEntry(string text, SaveEntry node)
    {
        var reader = new System.IO.StringReader(text);
        var open = new System.Collections.Generic.Stack<System.Collections.Generic.KeyValuePair<SaveEntry, int>>();
        SaveEntry parent = null;
        while (true)
        {
            string line = reader.ReadLine();
            if (line == null)
                return;
            SaveEntry current = node;
            if (parent != null)
            {
                current = new SaveEntry();
                parent.children.Add(current);
            }
            string[] parts = line.Split('/');
            int count = 0;
            if (parts.Length >= 3)
            {
                current.key = parts[0];
                current.value = parts[2];
                if (!int.TryParse(parts[1], NumberStyles.None, CultureInfo.InvariantCulture, out count))
                    count = 0;
            }
            if (count > 0)
                open.Push(new System.Collections.Generic.KeyValuePair<SaveEntry, int>(current, count));
            while (open.Count > 0 && open.Peek().Value == 0)
                open.Pop();
            if (open.Count == 0)
                return;
            var waiting = open.Pop();
            open.Push(new System.Collections.Generic.KeyValuePair<SaveEntry, int>(waiting.Key, waiting.Value - 1));
            parent = waiting.Key;
        }
    }

    [GameTest]
    public static void TheTreeReadsAsTheLineReaderReadIt()
    {
        string[] texts = {
            "", "\n", "/0/", "/1/\na/0/1", "/1/\r\na/0/1\r\n", "/2/\ra/0/1\rb/0/2\r", "/2/\r\r\na/0/1\n",
            "/2/\n\na/0/1\n", "/1/\na/0/x/y/z\n", "/1/\na//v\n", "/1/\n//\n", "/1/\na/b\n", "/3/\na/00/1\nb/+1/2\nc/ 1/3\n",
            "/1/\na/2147483647/1\nb/0/2\n", "/1/\na/2147483648/1\nb/0/2\n", "/1/\na/99999999999999999999/1\n",
            "/1/\na/1\0/v\nb/0/w\n", "/1/\na/\0/v\n", "/1/\na/1\0x/v\n", "/2/\nk\u00e9y/1/v\u00e4l\n in/0/\u4e2d\n",
            "/1/\nsec/2/\na/0/1\nb/0/two\nextra/0/3\n", "/5/\na/0/1\n",
        };
        foreach (string text in texts)
        {
            var read = new SaveEntry();
            var reference = new SaveEntry();
            SaveData.ReadEntry(text, read);
            ReferenceReadEntry(text, reference);
            Check.Equal(SaveData.WriteEntry(reference), SaveData.WriteEntry(read), "the tree of \"" + text.Replace("\r", "\\r").Replace("\n", "\\n") + "\"");
        }
    }

    [GameTest]
    public static void RealsRoundTripUnderAnyCulture()
    {
        CultureInfo saved = Thread.CurrentThread.CurrentCulture;
        try
        {
            foreach (string culture in new[] { "de-DE", "en-US" })
            {
                Thread.CurrentThread.CurrentCulture = new CultureInfo(culture);
                Fresh();
                float third = 1.1f / 3f;
                SaveEntry section = SaveData.SetString(null, "s", "");
                SaveData.SetFloat(section, "f", third);
                SaveData.SetFloatList(section, "l", new[] { third, 1e-7f });
                SaveData.Save();
                SaveData.SelectSlot(0);
                section = SaveData.root.children[0];
                float back = 0;
                SaveEntry entry = null;
                Check.That(SaveData.GetFloat(section, "f", ref back, ref entry) && back == third, culture + ": the float");
                var list = new float[2];
                SaveData.GetFloatList(section, "l", list, ref entry);
                Check.That(list[0] == third && list[1] == 1e-7f, culture + ": the list");
            }
        }
        finally
        {
            Thread.CurrentThread.CurrentCulture = saved;
        }
    }

    [GameTest]
    public static void ALargeSaveLoadsBackAgainAndAgain()
    {
        Fresh();
        SaveEntry log = SaveData.SetString(null, "messages", "");
        for (int i = 0; i < 20000; ++i)
            SaveData.SetString(log, "line" + i, "The garrison of territory " + i + " grew by 12 units");
        string before = SaveData.WriteEntry(SaveData.root);
        SaveData.Save();
        SaveData.SelectSlot(0);
        Check.Equal(before, SaveData.WriteEntry(SaveData.root), "the tree");
        // Stored texts this large read back again and again: the collector runs while the
        // preference store hands them over.
        PlayerPrefs.SetString("large", new string('s', 4 << 20));
        int total = 0;
        for (int i = 0; i < 40; ++i)
            total += PlayerPrefs.GetString("large", "").Length;
        Check.Equal(40 * (4 << 20), total, "every read whole");
    }

    // The class library's DES-CBC under the key (key and vector alike); null where it throws.
    static byte[] LibraryDes(byte[] key, byte[] input, bool encrypt)
    {
        try
        {
            return SaveData.LibraryCipher(key, input, encrypt);
        }
        catch (Exception)
        {
            return null;
        }
    }

    static string Hex(byte[] bytes) { return bytes == null ? "refused" : BitConverter.ToString(bytes); }

    [GameTest]
    public static void TheTableCipherMatchesTheClassLibrarysTransform()
    {
        var random = new System.Random(11);
        var keys = new System.Collections.Generic.List<byte[]> { SaveData.cipherKey, System.Text.Encoding.ASCII.GetBytes("00000000") };
        for (int k = 0; k < 6; ++k)
        {
            var key = new byte[8];
            random.NextBytes(key);
            keys.Add(key);
        }
        foreach (byte[] key in keys)
        {
            var cipher = new SaveCipher(key);
            for (int length = 0; length <= 40; ++length)
            {
                string what = "key " + Hex(key) + ", " + length + " bytes: ";
                var plain = new byte[length];
                random.NextBytes(plain);
                byte[] enciphered = LibraryDes(key, plain, true);
                Check.Equal(Hex(enciphered), Hex(cipher.Encrypt(plain)), what + "enciphered");
                Check.Equal(Hex(plain), Hex(cipher.Decrypt(enciphered)), what + "deciphered");
                // Damaged text: a flipped bit in the last two blocks (the padding's), a cut block,
                // random bytes; refused where the library throws, else the same bytes.
                var flipped = (byte[])enciphered.Clone();
                flipped[flipped.Length - 1 - random.Next(Math.Min(flipped.Length, 16))] ^= (byte)(1 << random.Next(8));
                var cut = new byte[Math.Max(0, enciphered.Length - 1 - random.Next(8))];
                Array.Copy(enciphered, cut, cut.Length);
                var noise = new byte[length];
                random.NextBytes(noise);
                foreach (byte[] damaged in new[] { flipped, cut, noise })
                    Check.Equal(Hex(LibraryDes(key, damaged, false)), Hex(cipher.Decrypt(damaged)), what + "damaged " + damaged.Length);
            }
        }
    }
}

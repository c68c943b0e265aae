using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Security.Cryptography;
using System.Text;
using TovakEngine;

// One node of the saved tree: a key, a value, and the nodes below it in the order first set.
public class SaveEntry
{
    public string key = "";
    public string value = "";
    public List<SaveEntry> children = new List<SaveEntry>();
}

// The saved progress: one tree of named text values, stored enciphered under the current slot's
// preference key. Reals are written in their round-trip form with the invariant culture, so a
// value reads back equal whatever the device's language.
public static class SaveData
{
    public static SaveEntry root = new SaveEntry();
    public static int slot;
    public static readonly byte[] cipherKey = MakeCipherKey();
    static readonly bool cipherKeyIsWeak = DES.IsWeakKey(cipherKey) || DES.IsSemiWeakKey(cipherKey);
    static readonly SaveCipher tableCipher = new SaveCipher(cipherKey);

    const int KeyLength = 8;
    static readonly char[] Separators = GameLiterals.SaveListSeparator.ToCharArray();

    // The last 8 characters of the device's id; a shorter id is padded so saves still work.
    static byte[] MakeCipherKey()
    {
        string id = SystemInfo.deviceUniqueIdentifier ?? "";
        if (id.Length < KeyLength)
            id = id.PadLeft(KeyLength, '0');
        return Encoding.ASCII.GetBytes(id.Substring(id.Length - KeyLength, KeyLength));
    }

    public static string SlotKey(int number)
    {
        return GameLiterals.SaveKeyPrefix + number.ToString(CultureInfo.InvariantCulture);
    }

    static SaveEntry Find(SaveEntry node, string key)
    {
        foreach (SaveEntry child in (node ?? root).children)
            if (string.Equals(child.key, key, StringComparison.Ordinal))
                return child;
        return null;
    }

    public static SaveEntry SetString(SaveEntry node, string key, string value)
    {
        SaveEntry entry = Find(node, key);
        if (entry == null)
        {
            entry = new SaveEntry { key = key };
            (node ?? root).children.Add(entry);
        }
        entry.value = value;
        return entry;
    }

    static string FloatText(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }

    static bool ParseInt(string text, out int value)
    {
        return int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value);
    }

    static bool ParseFloat(string text, out float value)
    {
        return float.TryParse(text, NumberStyles.Float | NumberStyles.AllowThousands, CultureInfo.InvariantCulture, out value);
    }

    static string Join<T>(T[] values, Func<T, string> text)
    {
        var builder = new StringBuilder();
        for (int i = 0; i < values.Length; ++i)
        {
            if (i > 0)
                builder.Append(GameLiterals.SaveListSeparator);
            builder.Append(text(values[i]));
        }
        return builder.ToString();
    }

    public static SaveEntry SetInt(SaveEntry node, string key, int value)
    {
        return SetString(node, key, value.ToString(CultureInfo.InvariantCulture));
    }

    public static SaveEntry SetFloat(SaveEntry node, string key, float value)
    {
        return SetString(node, key, FloatText(value));
    }

    public static SaveEntry SetBool(SaveEntry node, string key, bool value)
    {
        return SetString(node, key, value ? GameLiterals.SaveTrue : GameLiterals.SaveFalse);
    }

    public static SaveEntry SetIntList(SaveEntry node, string key, int[] values)
    {
        return SetString(node, key, Join(values, v => v.ToString(CultureInfo.InvariantCulture)));
    }

    public static SaveEntry SetFloatList(SaveEntry node, string key, float[] values)
    {
        return SetString(node, key, Join(values, FloatText));
    }

    public static SaveEntry SetBoolList(SaveEntry node, string key, bool[] values)
    {
        return SetString(node, key, Join(values, v => v ? GameLiterals.SaveTrue : GameLiterals.SaveFalse));
    }

    // Getters write their out-values only on success, so callers keep their defaults otherwise.
    public static bool GetString(SaveEntry node, string key, ref string text, ref SaveEntry entry)
    {
        SaveEntry found = Find(node, key);
        if (found == null)
            return false;
        text = found.value;
        entry = found;
        return true;
    }

    delegate bool Parser<T>(string text, out T value);

    static bool GetParsed<T>(SaveEntry node, string key, Parser<T> parse, ref T value, ref SaveEntry entry)
    {
        string text = null;
        SaveEntry found = null;
        T parsed;
        if (!GetString(node, key, ref text, ref found) || !parse(text, out parsed))
            return false;
        value = parsed;
        entry = found;
        return true;
    }

    public static bool GetInt(SaveEntry node, string key, ref int value, ref SaveEntry entry)
    {
        return GetParsed(node, key, ParseInt, ref value, ref entry);
    }

    public static bool GetFloat(SaveEntry node, string key, ref float value, ref SaveEntry entry)
    {
        return GetParsed(node, key, ParseFloat, ref value, ref entry);
    }

    public static bool GetBool(SaveEntry node, string key, ref bool value, ref SaveEntry entry)
    {
        string text = null;
        if (!GetString(node, key, ref text, ref entry))
            return false;
        value = text == GameLiterals.SaveTrue;
        return true;
    }

    // The stored elements; the empty text is the empty list. Elements past the caller's array
    // (only damaged data holds them) are ignored.
    static string[] Elements(SaveEntry node, string key, ref SaveEntry entry, out bool hit)
    {
        string text = null;
        hit = GetString(node, key, ref text, ref entry);
        if (!hit || text.Length == 0)
            return new string[0];
        return text.Split(Separators);
    }

    static bool GetParsedList<T>(SaveEntry node, string key, Parser<T> parse, T[] values, ref SaveEntry entry)
    {
        bool hit;
        string[] elements = Elements(node, key, ref entry, out hit);
        for (int i = 0; i < elements.Length && i < values.Length; ++i)
        {
            T parsed;
            if (parse(elements[i], out parsed))
                values[i] = parsed;
        }
        return hit;
    }

    public static bool GetIntList(SaveEntry node, string key, int[] values, ref SaveEntry entry)
    {
        return GetParsedList(node, key, ParseInt, values, ref entry);
    }

    public static bool GetFloatList(SaveEntry node, string key, float[] values, ref SaveEntry entry)
    {
        return GetParsedList(node, key, ParseFloat, values, ref entry);
    }

    public static bool GetBoolList(SaveEntry node, string key, bool[] values, ref SaveEntry entry)
    {
        bool hit;
        string[] elements = Elements(node, key, ref entry, out hit);
        for (int i = 0; i < elements.Length && i < values.Length; ++i)
            values[i] = elements[i] == GameLiterals.SaveTrue;
        return hit;
    }

    public static void Reset()
    {
        root = new SaveEntry();
        // The managed collector: a native full collection aborts this runtime.
        GC.Collect();
    }

    public static void SelectSlot(int number)
    {
        slot = number;
        Reset();
        Load();
    }

    public static void DeleteSlot(int number)
    {
        PlayerPrefs.DeleteKey(SlotKey(number));
        // Written at once, so a deleted save does not come back after a crash.
        PlayerPrefs.Save();
        if (number == slot)
            Reset();
    }

    public static void Save()
    {
        string stored = EncryptText(WriteEntry(root));
        try
        {
            PlayerPrefs.SetString(SlotKey(slot), stored);
            PlayerPrefs.Save();
        }
        catch (PlayerPrefsWriteException)
        {
            Debug.Internal_LogFront(GameLiterals.SaveRefusedLine);
        }
    }

    public static void Load()
    {
        string stored = PlayerPrefs.GetString(SlotKey(slot), "");
        if (string.IsNullOrEmpty(stored))
            return;
        string plain;
        root = new SaveEntry();
        if (!TryDecryptText(stored, out plain))
        {
            KeepUndecipheredText(stored);
            return;
        }
        if (plain.Length == 0)
            return;
        ReadEntry(plain, root);
    }

    // The slot shows as free, so a new game may overwrite it: its text is kept under a second key
    // first (once for each text), and one line names the slot.
    static void KeepUndecipheredText(string stored)
    {
        string key = SlotKey(slot) + GameLiterals.DamagedSaveSuffix;
        if (PlayerPrefs.GetString(key, "") == stored)
            return;
        try
        {
            PlayerPrefs.SetString(key, stored);
            PlayerPrefs.Save();
        }
        catch (PlayerPrefsWriteException)
        {
            Debug.Internal_LogFront(GameLiterals.SaveRefusedLine);
            return;
        }
        Debug.LogWarningObject(GameLiterals.SaveKeptDamagedLine(slot, key));
    }

    // Pre-order lines "key/childCount/value\n"; the root's line is "/count/".
    public static string WriteEntry(SaveEntry node)
    {
        var builder = new StringBuilder();
        var pending = new Stack<SaveEntry>();
        pending.Push(node);
        while (pending.Count > 0)
        {
            SaveEntry entry = pending.Pop();
            builder.Append(entry.key).Append('/')
                   .Append(entry.children.Count.ToString(CultureInfo.InvariantCulture)).Append('/')
                   .Append(entry.value).Append('\n');
            for (int i = entry.children.Count - 1; i >= 0; --i)
                pending.Push(entry.children[i]);
        }
        return builder.ToString();
    }

    // Reads the lines into the node. A count that is not decimal reads as 0 and the end of the text
    // ends every open node, so damaged text keeps what was read; nesting is followed without
    // recursion, however deep the text claims it goes. Lines end at LF, CR or CR LF; a line's
    // parts are cut at '/' and the text after a third '/' is ignored.
    public static void ReadEntry(string text, SaveEntry node)
    {
        // Nodes still waiting for children, with how many they wait for.
        var open = new List<SaveEntry>();
        var waitingFor = new List<int>();
        SaveEntry parent = null;
        int at = 0;
        while (at < text.Length)
        {
            int end = at;
            while (end < text.Length && text[end] != '\n' && text[end] != '\r')
                ++end;
            SaveEntry current = node;
            if (parent != null)
            {
                current = new SaveEntry();
                parent.children.Add(current);
            }
            int firstSlash = text.IndexOf('/', at, end - at);
            int secondSlash = firstSlash < 0 ? -1 : text.IndexOf('/', firstSlash + 1, end - firstSlash - 1);
            int count = 0;
            if (secondSlash >= 0)
            {
                int valueEnd = text.IndexOf('/', secondSlash + 1, end - secondSlash - 1);
                if (valueEnd < 0)
                    valueEnd = end;
                current.key = text.Substring(at, firstSlash - at);
                current.value = text.Substring(secondSlash + 1, valueEnd - secondSlash - 1);
                count = DecimalCount(text, firstSlash + 1, secondSlash);
            }
            at = end < text.Length && text[end] == '\r' && end + 1 < text.Length && text[end + 1] == '\n' ? end + 2 : end + 1;
            if (count > 0)
            {
                open.Add(current);
                waitingFor.Add(count);
            }
            // The next line belongs to the innermost node still waiting for children.
            while (open.Count > 0 && waitingFor[open.Count - 1] == 0)
            {
                open.RemoveAt(open.Count - 1);
                waitingFor.RemoveAt(waitingFor.Count - 1);
            }
            if (open.Count == 0)
                return;
            --waitingFor[waitingFor.Count - 1];
            parent = open[open.Count - 1];
        }
    }

    // The decimal digits from begin to end as a count, as int.TryParse reads them with no sign or
    // white space allowed (NULs after the digits are ignored); 0 when that would fail.
    static int DecimalCount(string text, int begin, int end)
    {
        long count = 0;
        int i = begin;
        for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
        {
            count = count * 10 + (text[i] - '0');
            if (count > int.MaxValue)
                return 0;
        }
        if (i == begin)
            return 0;
        for (; i < end; ++i)
            if (text[i] != '\0')
                return 0;
        return (int)count;
    }

    static byte[] Cipher(byte[] input, bool encrypt)
    {
        // A weak key goes to the class library's transform, whatever it makes of one.
        if (cipherKeyIsWeak)
            return LibraryCipher(cipherKey, input, encrypt);
        if (encrypt)
            return tableCipher.Encrypt(input);
        byte[] plain = tableCipher.Decrypt(input);
        if (plain == null)
            throw new CryptographicException();
        return plain;
    }

    // The same cipher through the class library's transform, under any key; throws where the
    // table cipher refuses.
    public static byte[] LibraryCipher(byte[] key, byte[] input, bool encrypt)
    {
        using (var des = new DESCryptoServiceProvider())
        using (ICryptoTransform transform = encrypt ? des.CreateEncryptor(key, key) : des.CreateDecryptor(key, key))
        using (var output = new MemoryStream())
        {
            using (var stream = new CryptoStream(output, transform, CryptoStreamMode.Write))
            {
                stream.Write(input, 0, input.Length);
                stream.FlushFinalBlock();
            }
            return output.ToArray();
        }
    }

    public static string EncryptText(string plain)
    {
        return Convert.ToBase64String(Cipher(new UTF8Encoding(false).GetBytes(plain), true));
    }

    // The empty text when the stored text is not Base64 or was written under another key.
    public static string DecryptText(string stored)
    {
        string plain;
        return TryDecryptText(stored, out plain) ? plain : "";
    }

    public static bool TryDecryptText(string stored, out string plain)
    {
        try
        {
            plain = Encoding.UTF8.GetString(Cipher(Convert.FromBase64String(stored), false));
            return true;
        }
        catch (Exception)
        {
            plain = "";
            return false;
        }
    }

    // The entries under the node named by the decimal texts of 0 to count - 1, in index order (the
    // first of a repeated name): a damaged count costs no more than the entries there are.
    public static List<SaveEntry> IndexedEntries(SaveEntry node, int count)
    {
        var found = new SortedDictionary<int, SaveEntry>();
        foreach (SaveEntry child in (node ?? root).children)
        {
            int i;
            if (int.TryParse(child.key, NumberStyles.None, CultureInfo.InvariantCulture, out i) && i < count &&
                child.key == i.ToString(CultureInfo.InvariantCulture) && !found.ContainsKey(i))
                found[i] = child;
        }
        return new List<SaveEntry>(found.Values);
    }
}

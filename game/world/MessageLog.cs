using System.Collections.Generic;
using System.Globalization;

// One line of the message log.
public class MessageLine
{
    public string text = "";
    public string title = "";
    public int category;
    public int level;
    public int day;
    public int hour;
    public bool shown;
}

// The campaign's message log: the 99 newest lines, oldest first, and the count of new lines,
// saved with the game.
public class MessageLog
{
    public const int MaxLines = 99;

    public List<MessageLine> lines = new List<MessageLine>();
    public int newLineCount;

    public void Add(int category, int level, string title, string text)
    {
        var line = new MessageLine();
        line.category = category;
        line.level = level;
        line.title = title;
        line.text = text;
        line.day = GameData.Calendar.day;
        line.hour = GameData.Calendar.hour;
        lines.Add(line);
        if (newLineCount < MaxLines)
            ++newLineCount;
        if (lines.Count > MaxLines)
            lines.RemoveAt(0);
    }

    public void Add(int category, int level, string text)
    {
        Add(category, level, text, text);
    }

    public MessageLine Last()
    {
        return lines.Count > 0 ? lines[lines.Count - 1] : null;
    }

    // The new-line count stays.
    public void Clear()
    {
        lines.Clear();
    }

    public MessageLine[] UnshownLines()
    {
        int count = 0;
        foreach (MessageLine line in lines)
            if (!line.shown)
                ++count;
        var unshown = new MessageLine[count];
        int n = 0;
        foreach (MessageLine line in lines)
            if (!line.shown)
                unshown[n++] = line;
        return unshown;
    }

    static string Index(int i)
    {
        return i.ToString(CultureInfo.InvariantCulture);
    }

    public void Save()
    {
        SaveEntry group = SaveData.SetInt(null, GameLiterals.MessagesSaveKey, lines.Count);
        SaveData.SetInt(group, GameLiterals.MessagesNewKey, newLineCount);
        string[] keys = GameLiterals.MessageLineKeys;
        for (int i = 0; i < lines.Count; ++i)
        {
            MessageLine line = lines[i];
            SaveEntry e = SaveData.SetString(group, Index(i), "");
            SaveData.SetInt(e, keys[0], line.category);
            SaveData.SetInt(e, keys[1], line.level);
            SaveData.SetInt(e, keys[2], line.day);
            SaveData.SetInt(e, keys[3], line.hour);
            SaveData.SetString(e, keys[4], line.text);
            SaveData.SetString(e, keys[5], line.title);
            SaveData.SetBool(e, keys[6], line.shown);
        }
    }

    // At most 99 lines, whatever a damaged save's count says (a huge count would loop at start-up),
    // and a new-line count within 0 to 99.
    public void Restore()
    {
        lines.Clear();
        newLineCount = 0;
        int count = 0;
        SaveEntry group = null;
        if (!SaveData.GetInt(null, GameLiterals.MessagesSaveKey, ref count, ref group))
            return;
        SaveEntry found = null;
        SaveData.GetInt(group, GameLiterals.MessagesNewKey, ref newLineCount, ref found);
        newLineCount = newLineCount < 0 ? 0 : newLineCount > MaxLines ? MaxLines : newLineCount;
        string[] keys = GameLiterals.MessageLineKeys;
        foreach (SaveEntry e in SaveData.IndexedEntries(group, count < MaxLines ? count : MaxLines))
        {
            var line = new MessageLine();
            SaveData.GetInt(e, keys[0], ref line.category, ref found);
            SaveData.GetInt(e, keys[1], ref line.level, ref found);
            SaveData.GetInt(e, keys[2], ref line.day, ref found);
            SaveData.GetInt(e, keys[3], ref line.hour, ref found);
            SaveData.GetString(e, keys[5], ref line.title, ref found);
            SaveData.GetString(e, keys[4], ref line.text, ref found);
            SaveData.GetBool(e, keys[6], ref line.shown, ref found);
            lines.Add(line);
        }
    }
}

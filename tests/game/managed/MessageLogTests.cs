using TovakEngine;

// The message log's limits, its unshown lines and its saved lines, also from damaged saves.
public static class MessageLogTests
{
    static void Fresh()
    {
        SaveData.slot = 0;
        SaveData.root = new SaveEntry();
        PlayerPrefs.DeleteAll();
        GameData.Calendar = new GameCalendar();
        GameData.Messages = new MessageLog();
    }

    [GameTest]
    public static void TheLogKeepsTheNewest99Lines()
    {
        Fresh();
        MessageLog log = GameData.Messages;
        Check.That(log.Last() == null, "an empty log has no last line");
        for (int i = 1; i <= 100; ++i)
            log.Add(i, 0, "line " + i);
        Check.Equal(99, log.lines.Count, "lines");
        Check.Equal("line 2", log.lines[0].text, "the first line was dropped");
        Check.Equal("line 100", log.Last().title, "one text is title and text");
        Check.Equal(99, log.newLineCount, "new lines");
        for (int i = 0; i < 50; ++i)
            log.Add(1, 0, "title", "more");
        Check.Equal(99, log.newLineCount, "the count stops at 99");
        Check.Equal("title", log.Last().title, "title");
        Check.Equal("more", log.Last().text, "text");
        log.Clear();
        Check.That(log.lines.Count == 0 && log.newLineCount == 99, "clear keeps the count");

        GameData.Calendar.day = 4;
        GameData.Calendar.hour = 17;
        log.Add(3, 2, "a");
        log.Add(3, 2, "b");
        log.Add(3, 2, "c");
        Check.That(log.lines[0].day == 4 && log.lines[0].hour == 17 && !log.lines[0].shown, "day and hour at the add");
        log.lines[0].shown = true;
        log.lines[2].shown = true;
        MessageLine[] unshown = log.UnshownLines();
        Check.That(unshown.Length == 1 && unshown[0].text == "b", "the unshown lines");
    }

    [GameTest]
    public static void SavedLinesComeBackAndDamagedSavesStayBounded()
    {
        Fresh();
        MessageLog log = GameData.Messages;
        GameData.Calendar.day = 2;
        log.Add(5, 2, "Title", "Text one");
        GameData.Calendar.hour = 9;
        log.Add(9, 1, "Two");
        log.lines[1].shown = true;
        log.Save();
        SaveData.Save();
        SaveData.root = new SaveEntry();
        SaveData.Load();
        GameData.Messages = new MessageLog();
        GameData.Messages.Restore();
        MessageLog back = GameData.Messages;
        Check.Equal(2, back.lines.Count, "lines");
        Check.Equal(2, back.newLineCount, "new lines");
        MessageLine a = back.lines[0], b = back.lines[1];
        Check.That(a.category == 5 && a.level == 2 && a.day == 2 && a.hour == 0 && a.title == "Title" &&
                   a.text == "Text one" && !a.shown, "the first line");
        Check.That(b.category == 9 && b.level == 1 && b.hour == 9 && b.text == "Two" && b.shown, "the second line");

        var cases = new[] {
            // saved count, entries present, saved new-line count, then lines and count restored
            new { count = 0, entries = 0, unread = 7, lines = 0, restored = 7 },
            new { count = 5000, entries = 3, unread = 5, lines = 3, restored = 5 },
            new { count = 5000, entries = 120, unread = 500, lines = 99, restored = 99 },
            new { count = -3, entries = 2, unread = -4, lines = 0, restored = 0 },
        };
        foreach (var c in cases)
        {
            string what = "count " + c.count + ", " + c.entries + " entries, new " + c.unread;
            SaveData.root = new SaveEntry();
            SaveEntry group = SaveData.SetInt(null, GameLiterals.MessagesSaveKey, c.count);
            SaveData.SetInt(group, GameLiterals.MessagesNewKey, c.unread);
            for (int i = 0; i < c.entries; ++i)
                SaveData.SetInt(SaveData.SetString(group, i.ToString(), ""), GameLiterals.MessageLineKeys[0], i);
            GameData.Messages.Restore();
            Check.Equal(c.lines, GameData.Messages.lines.Count, what + ": lines");
            Check.Equal(c.restored, GameData.Messages.newLineCount, what + ": new lines");
        }
        // A missing count key restores an empty log.
        SaveData.root = new SaveEntry();
        GameData.Messages.Add(1, 1, "x");
        GameData.Messages.Restore();
        Check.That(GameData.Messages.lines.Count == 0 && GameData.Messages.newLineCount == 0, "no saved log");
    }
}

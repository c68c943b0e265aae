using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The news list of the campaign fixture: rows made on the first opening, newest first, the knob's
// scroll, an entry posted while open.
public static class NewsListTests
{
    static List<MessageLine> s_Saved;

    static IEnumerator Open(int entries)
    {
        GameBootstrap.EnsureStarted();
        GameData.Home.homeFlag = false;
        DeviceProfile.largeScreen = false;
        s_Saved = new List<MessageLine>(GameData.Messages.lines);
        GameData.Messages.Clear();
        for (int i = 0; i < entries; ++i)
        {
            GameData.Messages.Add(i % 4, 0, "e" + i);
            GameData.Messages.lines[i].day = i;
            GameData.Messages.lines[i].hour = 2;
        }
        CampaignFixtures.UsePrefabs();
        CampaignScene scene = CampaignFixtures.Scene(true);
        yield return null;
        yield return null;
        scene.worldMap.OpenNews(null);
        yield return null;
    }

    static IEnumerator Close(NewsListPopup news)
    {
        news.OnCloseButton(news.closeButton);
        Check.That(!news.gameObject.active && !AuiButton.panelLock, "closing clears the panel lock");
        GameData.Messages.lines.Clear();
        GameData.Messages.lines.AddRange(s_Saved);
        yield return CampaignFixtures.TearDown(Scene());
    }

    static CampaignScene Scene()
    {
        return (CampaignScene)Object.FindObjectOfType(typeof(CampaignScene));
    }

    static string Shown(NewsListPopup news)
    {
        var texts = new List<string>();
        foreach (UiRefsC row in news.rows)
            texts.Add(row.gameObject.active ? row.messageText.text : "-");
        return string.Join(" ", texts.ToArray());
    }

    static IEnumerator DragKnob(NewsListPopup news, float fromY, float toY)
    {
        float x = news.knob.transform.localPosition.x;
        SpriteFixtures.Touch(0, 0, x, fromY);
        yield return null;
        SpriteFixtures.Touch(0, 1, x, toY);
        yield return null;
        yield return null;
        SpriteFixtures.Touch(0, 3, x, toY);
        yield return null;
        yield return null;
    }

    [GameTest]
    public static IEnumerator SevenEntriesScrollNewestFirstWithTheKnob()
    {
        yield return Open(7);
        NewsListPopup news = Scene().newsList;
        Check.That(news.gameObject.active && AuiButton.panelLock && news.rows.Length == 5, "open with five rows, panel lock held");
        Check.That(news.rows[0] == news.rowPrototype, "row 0 is the prototype");
        for (int i = 1; i < 5; ++i)
            Check.Near(news.rowPrototype.transform.localPosition - new Vector3(0f, 100f * i, 0f), news.rows[i].transform.localPosition,
                       "row " + i + " 100 units further down");
        Check.That(news.closeButton.passPanelLock && news.knob.transform.localPosition.y == 168f, "knob at the top");
        Check.Equal("e6 e5 e4 e3 e2", Shown(news), "the knob's top shows 6 to 2");
        Check.Equal(0, GameData.Messages.newLineCount, "opening reads the news");
        Check.Equal(GameData.Calendar.FormatDate(6, 2), news.rows[0].timeText.text, "the time of the newest entry");
        // category 6 % 4 = 2 -> state 2; 4 % 4 = 0; the icon has three states
        Check.Equal(2, news.rows[0].icon.state, "the icon shows the entry's category");
        yield return DragKnob(news, 168f, -300f);
        Check.That(news.knob.transform.localPosition.y == -270f && news.firstRow == 2, "the knob's bottom: first row 2");
        Check.Equal("e4 e3 e2 e1 e0", Shown(news), "the oldest entry is reached");
        yield return DragKnob(news, -270f, -300f);
        Check.That(news.knob.transform.localPosition.y == -270f, "the knob stays on its track");
        yield return DragKnob(news, -270f, 168f);
        Check.That(news.knob.transform.localPosition.y == 168f && news.firstRow == 0, "back at the top");

        // An entry posted while open shows within 0.1 s, and the list keeps it read.
        GameData.Messages.Add(3, 0, "e7");
        yield return new WaitForSeconds(0.15f);
        Check.Equal("e7", news.rows[0].messageText.text, "the new entry at the top");
        Check.Equal(0, GameData.Messages.newLineCount, "read at once");
        Check.Equal(0, news.rows[0].icon.state, "an icon kind past the icon's states shows state 0");
        yield return Close(news);
    }

    // At the log's cap a new line replaces the oldest: the count stays, the list still shows it.
    [GameTest]
    public static IEnumerator AnEntryPostedAtTheLogsCapIsShown()
    {
        yield return Open(MessageLog.MaxLines);
        NewsListPopup news = Scene().newsList;
        Check.Equal("e98", news.rows[0].messageText.text, "the newest of 99");
        GameData.Messages.Add(0, 0, "e99");
        yield return new WaitForSeconds(0.15f);
        Check.That(GameData.Messages.lines.Count == MessageLog.MaxLines && news.rows[0].messageText.text == "e99",
                   "the 100th entry shows though the count stayed");
        yield return Close(news);
    }

    [GameTest]
    public static IEnumerator ThreeEntriesHideTheLastRowsAndHoldTheKnob()
    {
        yield return Open(3);
        NewsListPopup news = Scene().newsList;
        Check.Equal("e2 e1 e0 - -", Shown(news), "rows 3 and 4 hidden");
        yield return DragKnob(news, 168f, 0f);
        Check.That(news.knob.transform.localPosition.y == 168f && news.firstRow == 0, "the knob does not move");
        yield return Close(news);
    }
}

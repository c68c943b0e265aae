using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using TovakEngine;
using TovakGameTests;

// The ranking panel against the host's loopback server: the request it sends, the rows of an
// answer, paging, failures, answers it must not trust and a late answer of an older page.
public static class RankingPanelTests
{
    static RankingPanel Panel()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Ranking Panel Fixture"));
        var panel = (RankingPanel)root.AddComponent(typeof(RankingPanel));
        panel.closeButton = CampaignFixtures.Button(root, "closeButton", 400f, 280f);
        panel.prevButton = CampaignFixtures.Button(root, "prevButton", -300f, -280f);
        panel.nextButton = CampaignFixtures.Button(root, "nextButton", -150f, -280f);
        panel.topButton = CampaignFixtures.Button(root, "topButton", 0f, -280f);
        panel.myRankButton = CampaignFixtures.Button(root, "myRankButton", 150f, -280f);
        panel.keySpriteA = CampaignFixtures.Sprite(root, "keySpriteA", 1);
        panel.keySpriteB = CampaignFixtures.Sprite(root, "keySpriteB", 1);
        panel.statusText = CampaignFixtures.Text(root, "statusText", 0f, 0f);
        panel.normalMaterial = new Material(Shader.Find(GameLiterals.SpriteShaderName)) { name = "Normal" };
        panel.highlightMaterial = new Material(Shader.Find(GameLiterals.SpriteShaderName)) { name = "Highlight" };
        var rows = new GameObject("rows");
        rows.transform.parent = root.transform;
        rows.transform.localPosition = new Vector3(0f, 200f, 0f);
        panel.rowTemplate = new GameObject("row");
        panel.rowTemplate.transform.parent = rows.transform;
        panel.rowTemplate.transform.localPosition = new Vector3(-10f, 0f, 0f);
        foreach (string name in GameLiterals.RankingColumnNames)
            CampaignFixtures.Text(panel.rowTemplate, name, 0f, 0f);
        root.SetActiveRecursively(false);
        return panel;
    }

    static string Service()
    {
        string service = Host.StartServer();
        WebRequester.rankingAddress = service + "/ranking";
        return service;
    }

    static IEnumerator Done()
    {
        Host.StopServer();
        WebRequester.rankingAddress = GameLiterals.RankingAddress;
        AuiButton.panelLock = false;
        yield return CampaignFixtures.TearDown(null);
    }

    // rank, score, name, extra, experience per row; row 0 is the player's own.
    static string Page(params object[][] rows)
    {
        var lines = new List<string> { "#castle-answer", "result\t0" };
        foreach (object[] r in rows)
            lines.Add(r[0] + "\t" + r[1] + "\tc\t" + r[2] + "\t" + r[3] + "\t" + r[4] + "\tg\t1.5");
        return WebRequester.EncodeText(string.Join("\n", lines.ToArray()));
    }

    static object[][] Rows(int own, int count)
    {
        var rows = new object[count][];
        rows[0] = new object[] { own, 0, "me", "", 0 };
        for (int i = 1; i < count; ++i)
            rows[i] = new object[] { i, 1000 - i, "P" + i, "x" + i, 10 * i };
        return rows;
    }

    static IEnumerator Requests(int count)
    {
        var clock = Stopwatch.StartNew();
        while (Host.Requests().Length < count)
        {
            if (clock.ElapsedMilliseconds > 120000)
                throw new CheckFailed("no request " + count);
            yield return null;
        }
    }

    // Until the buttons are enabled again (an answer has arrived), bounded in real time.
    static IEnumerator Answered(RankingPanel panel)
    {
        var clock = Stopwatch.StartNew();
        yield return null;
        while (!panel.nextButton.enabled)
        {
            if (clock.ElapsedMilliseconds > 120000)
                throw new CheckFailed("no answer");
            yield return null;
        }
    }

    static string RequestText(int index)
    {
        string request = Host.Requests()[index];
        string body = request.Substring(request.IndexOf("\n\n") + 2);
        return WebRequester.DecodeText(WWW.UnescapeFromUrl(body.Substring(GameLiterals.WebFieldName.Length + 1)));
    }

    static string Third(int index)
    {
        foreach (string line in RequestText(index).Split('\n'))
            if (line.StartsWith(GameLiterals.WebThirdKey + "\t"))
                return line.Substring(GameLiterals.WebThirdKey.Length + 1);
        return null;
    }

    static int ShownRows(RankingPanel panel)
    {
        int shown = 0;
        foreach (RankingEntry entry in panel.rowViews)
            if (entry.rowObject.active)
                ++shown;
        return shown;
    }

    [GameTest]
    public static IEnumerator APageOfRowsAndItsRequest()
    {
        GameBootstrap.EnsureStarted();
        Service();
        RankingPanel panel = Panel();
        Host.QueueAnswer("/ranking", 200, Page(Rows(3, 11)), -1, false);
        panel.Open("Ann");
        Check.That(AuiButton.panelLock && panel.gameObject.active, "open under the panel lock");
        Check.That(!panel.nextButton.enabled && panel.statusText.text == UIText.RankingLoading, "loading");
        Check.Equal(10, panel.rowViews.Length, "ten rows on screen");
        for (int i = 1; i < 10; ++i)
        {
            Transform row = panel.rowViews[i].rowObject.transform;
            Check.That(row.parent == panel.rowTemplate.transform.parent && row != panel.rowTemplate.transform, "row " + i + " a copy");
            Check.Near(new Vector3(-10f, -39f * i, 0f), row.localPosition, "row " + i + " lower");
            Check.That(panel.rowViews[i].column4Text != null, "row " + i + " has its columns");
        }
        yield return Answered(panel);
        Check.That(panel.closeButton.passPanelLock && panel.myRankButton.passPanelLock, "the buttons pass the panel lock");
        Check.Equal("device\t" + SystemInfo.deviceUniqueIdentifier + "\nsecond\tAnn\nfirst\t" + GameLiterals.WebGameWord +
                    "\nthird\t0\nfourth\t10\n", RequestText(0), "the request lines");
        Check.Equal(3, panel.ownRank, "row 0 is the player's rank");
        Check.Equal(10, ShownRows(panel), "count 11: ten rows");
        Check.Equal("", panel.statusText.text, "no status");
        RankingEntry second = panel.rowViews[1];
        Check.That(second.column1Text.text == "998" && second.column3Text.text == "20" && second.column4Text.text == "x2",
                   "score, experience and extra");
        string label = GameLiterals.HeroLevelPrefix + RankingPanel.LevelFromExperience(20) + GameLiterals.RankingSeparator + "P2";
        Check.Equal(label, second.column2Text.text, "level and name");

        // Own rank 3 with a tie: four columns highlighted in both rows.
        panel.OnRankingResult(false, 5, new[] { 3, 2, 3, 3, 4 }, new[] { 0, 1, 2, 3, 4 }, null, new[] { "", "a", "b", "c", "d" },
                              new[] { "", "", "", "", "" }, new[] { 0, 0, 0, 0, 0 }, null, null);
        for (int i = 0; i < 4; ++i)
        {
            Material expected = i == 1 || i == 2 ? panel.highlightMaterial : panel.normalMaterial;
            RankingEntry entry = panel.rowViews[i];
            foreach (TextMesh text in new[] { entry.column1Text, entry.column2Text, entry.column3Text, entry.column4Text })
                Check.That(text.renderer.sharedMaterial == expected, "row " + i + ": " + expected.name);
        }

        Host.QueueAnswer("/ranking", 200, Page(Rows(3, 4)), -1, false);
        panel.OnNextButton(panel.nextButton);
        yield return Answered(panel);
        Check.Equal("10", Third(1), "next page from 10");
        Check.Equal(3, ShownRows(panel), "count 4: three rows");
        for (int i = 3; i < 10; ++i)
            Check.That(!panel.rowViews[i].rowObject.active, "row " + i + " off");

        Host.QueueAnswer("/ranking", 200, Page(Rows(3, 1)), -1, false);
        panel.OnTopButton(panel.topButton);
        yield return Answered(panel);
        Check.Equal("0", Third(2), "top from 0");
        Check.Equal(0, ShownRows(panel), "count 1: no rows");
        panel.OnPrevButton(panel.prevButton);
        yield return null;
        yield return null;
        Check.Equal(3, Host.Requests().Length, "no previous page at the top");

        panel.OnCloseButton(panel.closeButton);
        Check.That(!AuiButton.panelLock && !panel.gameObject.active, "closed");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator MyRankPagingAndAnEmptyPageSteppingBack()
    {
        GameBootstrap.EnsureStarted();
        Service();
        RankingPanel panel = Panel();
        int[][] pages = { new[] { 37, 30 }, new[] { 40, 30 }, new[] { 41, 40 }, new[] { 0, 0 }, new[] { -5, 0 } };
        foreach (int[] p in pages)
            Check.Equal(p[1], RankingPanel.MyRankPage(p[0]), "my rank " + p[0]);
        Host.QueueAnswer("/ranking", 200, Page(Rows(37, 3)), -1, false);
        panel.Open("Ann");
        yield return Answered(panel);
        int asked = 1;
        foreach (int[] p in new[] { new[] { 37, 30 }, new[] { 40, 30 }, new[] { 41, 40 } })
        {
            Host.QueueAnswer("/ranking", 200, Page(Rows(p[0], 3)), -1, false);
            panel.ownRank = p[0];
            panel.OnMyRankButton(panel.myRankButton);
            yield return Answered(panel);
            Check.Equal(p[1].ToString(), Third(asked++), "my rank " + p[0] + " asks from");
        }
        // The page at 20 comes back empty: the panel asks again from 10 and shows that page.
        Host.QueueAnswer("/ranking", 200, Page(Rows(37, 1)), -1, false);
        Host.QueueAnswer("/ranking", 200, Page(Rows(37, 4)), -1, false);
        panel.firstRank = 10;
        panel.OnNextButton(panel.nextButton);
        yield return Requests(asked + 2);
        yield return Answered(panel);
        Check.Equal("20", Third(asked), "asked from 20");
        Check.Equal("10", Third(asked + 1), "then from 10");
        Check.That(panel.firstRank == 10 && ShownRows(panel) == 3, "the page at 10");

        // Without a key: top, my rank and both key sprites hidden.
        panel.Close();
        panel.Open("");
        Check.That(!panel.topButton.gameObject.active && !panel.myRankButton.gameObject.active &&
                   !panel.keySpriteA.gameObject.active && !panel.keySpriteB.gameObject.active, "no key");
        Check.That(panel.prevButton.gameObject.active && panel.nextButton.gameObject.active, "paging stays");
        Check.Equal(10, panel.firstRank, "the first rank survives closing");
        yield return Answered(panel);
        panel.Close();
        panel.Open("Bob");
        Check.That(panel.topButton.gameObject.active && panel.keySpriteA.gameObject.active, "a key shows them again");
        yield return Answered(panel);
        yield return Done();
    }

    [GameTest]
    public static IEnumerator FailuresAndAnswersNotToTrust()
    {
        GameBootstrap.EnsureStarted();
        Service();
        RankingPanel panel = Panel();
        Host.QueueAnswer("/ranking", 200, WebRequester.EncodeText("#castle-answer\nresult\t1"), -1, false);
        panel.Open("Ann");
        yield return Answered(panel);
        Check.That(panel.statusText.text == UIText.RankingFailed && ShownRows(panel) == 0, "a failure status");
        Check.That(panel.prevButton.enabled && panel.topButton.enabled && panel.myRankButton.enabled, "buttons back");
        Host.QueueAnswer("/ranking", 404, "missing", -1, false);
        panel.OnTopButton(panel.topButton);
        yield return Answered(panel);
        Check.Equal(UIText.RankingFailed, panel.statusText.text, "a 404");

        // Counts the columns do not hold fail whole.
        int[] four = { 1, 2, 3, 4 };
        string[] texts = { "a", "b", "c", "d" };
        panel.statusText.text = "";
        panel.OnRankingResult(false, 5, four, four, texts, texts, texts, four, texts, new float[4]);
        Check.That(panel.statusText.text == UIText.RankingFailed && ShownRows(panel) == 0, "count 5 over four rows");
        panel.statusText.text = "";
        panel.OnRankingResult(false, -1, four, four, texts, texts, texts, four, texts, new float[4]);
        Check.Equal(UIText.RankingFailed, panel.statusText.text, "a negative count");
        panel.statusText.text = "";
        panel.OnRankingResult(false, 2, four, four, texts, null, texts, four, texts, new float[4]);
        Check.Equal(UIText.RankingFailed, panel.statusText.text, "a missing column");
        // A longer page than asked for shows one page.
        var many = new int[30];
        var names = new string[30];
        for (int i = 0; i < 30; ++i)
            names[i] = "n";
        panel.OnRankingResult(false, 30, many, many, null, names, names, many, null, null);
        Check.That(panel.rows.Length == 10 && ShownRows(panel) == 10, "at most ten rows");
        yield return Done();
    }

    // The server answers one request at a time: the first page's answer goes out once released,
    // and only then is the second page's request read. The first page's answer then reaches a
    // panel that has moved on (given a fifth of a second to arrive), and must not show.
    [GameTest]
    public static IEnumerator AnOlderPageAnsweringLateIsNotShown()
    {
        GameBootstrap.EnsureStarted();
        Service();
        RankingPanel panel = Panel();
        Host.QueueAnswer("/ranking", 200, Page(Rows(1, 6)), -1, true);
        Host.QueueAnswer("/ranking", 200, Page(Rows(1, 3)), -1, true);
        panel.Open("Ann");
        yield return Requests(1);
        panel.OnNextButton(panel.nextButton);
        yield return SpriteFixtures.Frames(3);
        Host.ReleaseAnswer("/ranking");
        yield return Requests(2);
        var clock = Stopwatch.StartNew();
        while (clock.ElapsedMilliseconds < 200)
        {
            Check.Equal(0, ShownRows(panel), "the first page's answer is dropped");
            yield return null;
        }
        Check.That(!panel.nextButton.enabled, "still waiting for the second page");
        Host.ReleaseAnswer("/ranking");
        yield return Answered(panel);
        Check.Equal(2, ShownRows(panel), "the second page");
        Check.Equal(10, panel.firstRank, "on the second page");
        yield return Done();
    }

    [GameTest]
    public static void TheLevelComesFromTheLevelTable()
    {
        GameBootstrap.EnsureStarted();
        int need = GameData.LevelRows[1].experienceToNext;
        Check.That(need > 0, "level 1 needs experience");
        Check.Equal(1, RankingPanel.LevelFromExperience(0), "none: level 1");
        Check.Equal(1, RankingPanel.LevelFromExperience(need - 1), "short of level 1's need");
        Check.Equal(2, RankingPanel.LevelFromExperience(need), "exactly level 1's need");
        Check.Equal(2, RankingPanel.LevelFromExperience(need + GameData.LevelRows[2].experienceToNext - 1), "short of level 2's");
        Check.Equal(99, RankingPanel.LevelFromExperience(int.MaxValue), "at most 99");
        Check.Equal(1, RankingPanel.LevelFromExperience(-5), "negative: level 1");
        DataRowC[] rows = GameData.LevelRows;
        try
        {
            GameData.LevelRows = new DataRowC[99];
            for (int i = 0; i < 4; ++i)
                GameData.LevelRows[i] = new DataRowC { levelNumber = i + 1, experienceToNext = 10 };
            Check.Equal(4, RankingPanel.LevelFromExperience(1000), "a shorter table stops at its last row");
        }
        finally
        {
            GameData.LevelRows = rows;
        }
    }
}

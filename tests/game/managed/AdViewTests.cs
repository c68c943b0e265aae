using System.Collections;
using TovakEngine;
using TovakGameTests;

// The promotion views on the interface camera: the banner's timeline and taps, the popup's
// rewards and the grid's cells, with the click reports against the host's loopback server.
public static class AdViewTests
{
    static AdList Ad(string id, string kind, string amount, string link)
    {
        var ad = new AdList();
        ad.AdId = id;
        ad.RewardKind = kind;
        ad.RewardAmount = amount;
        ad.LinkUrl = link;
        ad.Description = "first\\nsecond";
        return ad;
    }

    static int closedCount;

    static void Closed()
    {
        ++closedCount;
    }

    [GameTest]
    public static IEnumerator TheBannerSlidesInStaysFiveSecondsAndSlidesOut()
    {
        BrightAd requester = PromoFixtures.Requester();
        AdBannerView banner = PromoFixtures.Banner();
        closedCount = 0;
        banner.Open(SpriteFixtures.UiCamera(), requester, Ad("a", "gem", "5", "http://127.0.0.1/"), Closed);
        Check.That(AuiButton.messageLock && banner.gameObject.active, "open under the overlay lock");
        Check.Equal(AdBannerView.HiddenY, banner.transform.position.y, "starts at the top");
        Check.Equal("first\nsecond", banner.descriptionText.text, "the escape is a line break");
        Check.Equal("5", banner.rewardText.text, "the reward text");
        Check.That(!banner.picture.active && banner.descriptionText.gameObject.active, "no picture yet");
        yield return null;
        yield return new WaitForSeconds(0.3f);
        float y = banner.transform.position.y;
        Check.That(y < AdBannerView.HiddenY - 40f && y > AdBannerView.HiddenY - 80f, "lowered at 200 a second: " + y);
        yield return new WaitForSeconds(0.5f);
        Check.Equal(AdBannerView.ShownY, banner.transform.position.y, "shown");
        yield return new WaitForSeconds(4.5f);
        Check.That(!banner.closed && banner.transform.position.y == AdBannerView.ShownY, "still shown before 5 s");
        yield return new WaitForSeconds(1f);
        Check.That(banner.closed && !AuiButton.messageLock, "closing after 5 s");
        yield return new WaitForSeconds(1f);
        Check.That(!banner.gameObject.active && banner.transform.position.y == AdBannerView.HiddenY, "slid out");
        Check.Equal(1, closedCount, "closed once");
        Check.Equal(0, Host.Requests().Length, "no report");
        PromoFixtures.Done();
    }

    [GameTest]
    public static IEnumerator TheBannerShowsTheAdItsDrawPicks()
    {
        PromoFixtures.Configure();
        AdListPanel panel = PromoFixtures.Views();
        PromoFixtures.QueueList(PromoFixtures.Record("a", "", "gem", "1", "first", "http://127.0.0.1/a"),
                                PromoFixtures.Record("b", "", "gem", "2", "second", "http://127.0.0.1/b"),
                                PromoFixtures.Record("c", "", "gem", "3", "third", "http://127.0.0.1/c"));
        panel.ShowBanner(Closed);
        // The request's form has drawn its values: the next draw is the banner's.
        Host.QueueInt(2);
        AdBannerView banner = panel.bannerView;
        yield return PromoFixtures.Answered(() => banner.gameObject.active, "the banner");
        Check.Equal("c", banner.ad.AdId, "the third ad of three");
        Check.Equal("3", banner.rewardText.text, "its reward");
        PromoFixtures.Done();
    }

    static IEnumerator ShownBanner(AdBannerView banner, BrightAd requester, AdList ad)
    {
        banner.Open(SpriteFixtures.UiCamera(), requester, ad, Closed);
        yield return new WaitForSeconds(1f);
    }

    [GameTest]
    public static IEnumerator BannerTapsReportInsideCloseBelowAndIgnoreAbove()
    {
        BrightAd requester = PromoFixtures.Requester();
        AdBannerView banner = PromoFixtures.Banner();
        closedCount = 0;
        yield return ShownBanner(banner, requester, Ad("a", "gold", "30", "http://127.0.0.1/a"));
        yield return PromoFixtures.Tap(0f, 316f);
        Check.That(!banner.closed && banner.transform.position.y == AdBannerView.ShownY, "a tap above does nothing");
        yield return PromoFixtures.Tap(0f, 200f);
        Check.That(banner.closed, "a tap below closes");
        yield return new WaitForSeconds(1f);
        Check.That(!banner.gameObject.active && closedCount == 1, "closed");
        Check.Equal(0, Host.Requests().Length, "no report");

        PromoFixtures.QueueReport("OK");
        yield return ShownBanner(banner, requester, Ad("b", "gold", "30", "http://127.0.0.1/b"));
        yield return PromoFixtures.Tap(-300f, 311f);
        Check.That(banner.closed && !banner.closeButton.enabled, "an edge tap clicks");
        yield return PromoFixtures.Until(() => closedCount == 2, "closed after the report");
        Check.Equal(1, Host.Requests().Length, "one report");
        Check.That(PromoFixtures.Posted(Host.Requests()[0]).Contains("id\tb\r"), "the ad's id");
        Check.Equal(30, GameData.Home.currencyB, "currency B credited");
        Check.Equal("http://127.0.0.1/b", Host.LastOpenedURL(), "the link opened");

        // A failed report: no credit, the first message after closing.
        MessageView box = PromoFixtures.MessageBox();
        PromoFixtures.QueueReport("NO");
        yield return ShownBanner(banner, requester, Ad("c", "gold", "30", "http://127.0.0.1/c"));
        yield return PromoFixtures.Tap(0f, 261f);
        yield return PromoFixtures.Until(() => closedCount == 3, "closed after the failed report");
        Check.Equal(30, GameData.Home.currencyB, "nothing more credited");
        Check.Equal("http://127.0.0.1/b", Host.LastOpenedURL(), "nothing more opened");
        Check.Equal(PromoFixtures.Message0, PromoFixtures.Shown(box), "the first message");
        PromoFixtures.Done();
    }

    // Each case confirmed by the server: which counter rises and what is opened.
    [GameTest]
    public static IEnumerator ConfirmedPopupsCreditByKeywordAndOpenOnlyWebLinks()
    {
        BrightAd requester = PromoFixtures.Requester();
        AdPopupView popup = PromoFixtures.Popup();
        PromoFixtures.QueueReport("OK");
        var cases = new[] {
            new { kind = "gem", amount = "50", link = "http://127.0.0.1/1", a = 50, b = 0, e = 0, icon = 0, opened = true },
            new { kind = "gold", amount = "7", link = "HTTPS://127.0.0.1/2", a = 0, b = 7, e = 0, icon = 1, opened = true },
            new { kind = "energy", amount = "100000", link = "https://127.0.0.1/3", a = 0, b = 0, e = 100000, icon = 2,
                  opened = true },
            new { kind = "stars", amount = "9", link = "http://127.0.0.1/4", a = 0, b = 0, e = 0, icon = -1, opened = true },
            new { kind = "gem", amount = "12x", link = "http://127.0.0.1/5", a = 0, b = 0, e = 0, icon = 0, opened = true },
            new { kind = "gem", amount = "-5", link = "http://127.0.0.1/6", a = 0, b = 0, e = 0, icon = 0, opened = true },
            new { kind = "gem", amount = "99999999999", link = "http://127.0.0.1/7", a = 0, b = 0, e = 0, icon = 0,
                  opened = true },
            new { kind = "gem", amount = "100001", link = "http://127.0.0.1/8", a = 0, b = 0, e = 0, icon = 0, opened = true },
            new { kind = "gem", amount = "1", link = "file:///x", a = 1, b = 0, e = 0, icon = 0, opened = false },
            new { kind = "gem", amount = "1", link = "javascript:x", a = 1, b = 0, e = 0, icon = 0, opened = false },
            new { kind = "gem", amount = "1", link = "/store/relative", a = 1, b = 0, e = 0, icon = 0, opened = false },
        };
        for (int i = 0; i < cases.Length; ++i)
        {
            var c = cases[i];
            GameData.Home = new HomeState();
            Host.ClearOpenedURL();
            closedCount = 0;
            popup.rewardIcon.Refresh(0);
            popup.Open(SpriteFixtures.UiCamera(), requester, Ad("p" + i, c.kind, c.amount, c.link), Closed);
            Check.Equal(c.icon < 0 ? 0 : c.icon, popup.rewardIcon.state, "the reward icon " + i);
            popup.OnAccept(popup.acceptButton);
            Check.That(!popup.acceptButton.enabled && !popup.cancelButton.enabled, "both buttons off " + i);
            yield return PromoFixtures.Until(() => closedCount == 1, "case " + i);
            string what = c.kind + " " + c.amount + " " + c.link;
            Check.Equal(c.a, GameData.Home.currencyA, "currency A: " + what);
            Check.Equal(c.b, GameData.Home.currencyB, "currency B: " + what);
            Check.Equal(c.e, GameData.Home.energy, "energy: " + what);
            Check.Equal(c.opened ? c.link : "", Host.LastOpenedURL(), "opened: " + what);
            Check.That(!popup.gameObject.active && !AuiButton.messageLock, "closed and unlocked: " + what);
        }

        // The sum stops at the largest int.
        GameData.Home.currencyA = int.MaxValue - 10;
        closedCount = 0;
        popup.Open(SpriteFixtures.UiCamera(), requester, Ad("s", "gem", "50", "http://127.0.0.1/s"), Closed);
        popup.OnAccept(popup.acceptButton);
        yield return PromoFixtures.Until(() => closedCount == 1, "saturating");
        Check.Equal(int.MaxValue, GameData.Home.currencyA, "saturated");
        PromoFixtures.Done();
    }

    [GameTest]
    public static IEnumerator AFailedPopupReportShowsTheFirstMessageAndANoNetworkAcceptShowsNone()
    {
        BrightAd requester = PromoFixtures.Requester();
        AdPopupView popup = PromoFixtures.Popup();
        MessageView box = PromoFixtures.MessageBox();
        PromoFixtures.QueueReport("NO");
        closedCount = 0;
        popup.Open(SpriteFixtures.UiCamera(), requester, Ad("f", "gem", "5", "http://127.0.0.1/f"), Closed);
        popup.OnAccept(popup.acceptButton);
        yield return PromoFixtures.Until(() => closedCount == 1, "failed report");
        Check.That(popup.failed && PromoFixtures.Shown(box) == PromoFixtures.Message0, "the first message");
        Check.That(GameData.Home.currencyA == 0 && Host.LastOpenedURL() == "", "no credit, nothing opened");
        box.Close();

        Host.SetReachability(0);
        popup.Open(SpriteFixtures.UiCamera(), requester, Ad("g", "gem", "5", "http://127.0.0.1/g"), Closed);
        Check.That(!popup.failed, "open clears failed");
        popup.OnAccept(popup.acceptButton);
        Check.That(closedCount == 2 && !popup.gameObject.active && !box.isOpen, "closed at once without a message");
        popup.Open(SpriteFixtures.UiCamera(), requester, Ad("h", "gem", "5", "http://127.0.0.1/h"), Closed);
        popup.OnCancel(popup.cancelButton);
        Check.That(closedCount == 3 && !AuiButton.messageLock, "cancel closes");
        PromoFixtures.Done();
    }

    static int Cells(AdGridView grid)
    {
        return grid.GetComponentsInChildren(typeof(AdGridItem), true).Length;
    }

    [GameTest]
    public static IEnumerator TheGridShowsUpToFourCellsReusesThemAndTapsOnlyShownOnes()
    {
        BrightAd requester = PromoFixtures.Requester();
        AdGridView grid = PromoFixtures.Grid();
        UIText.AdGridTitle = "grid title";
        var six = new AdList[6];
        for (int i = 0; i < six.Length; ++i)
            six[i] = Ad("g" + i, "energy", (i + 1).ToString(), "http://127.0.0.1/g" + i);
        closedCount = 0;
        grid.Open(SpriteFixtures.UiCamera(), requester, six, Closed);
        Check.Equal("grid title", grid.titleText.text, "the title");
        Check.Equal(4, Cells(grid), "four cells");
        AdGridItem[] made = (AdGridItem[])grid.cells.Clone();
        for (int i = 0; i < 4; ++i)
        {
            Check.That(grid.cells[i].gameObject.active, "cell " + i + " shown");
            Check.Equal((i + 1).ToString(), grid.cells[i].rewardText.text, "cell " + i + " shows ad " + i);
            Check.Near(new Vector3(0f, 150f - 120f * i, 0f), grid.cells[i].transform.position, "cell " + i + " place");
            Check.Near(new Vector3(0f, 150f - 120f * i, 0f), grid.cells[i].tapBounds.center, "cell " + i + " tap area");
            Check.Near(new Vector3(200f, 100f, 0f), grid.cells[i].tapBounds.size, "cell " + i + " tap size");
        }
        Check.That(grid.cells[2].picture.renderer.sharedMaterial == grid.cells[0].picture.renderer.material,
                   "the template's material");
        grid.OnButton(grid.closeButton);
        Check.That(closedCount == 1 && !grid.gameObject.active && !AuiButton.messageLock, "closed by its button");

        UIText.AdGridTitle = "";
        grid.Open(SpriteFixtures.UiCamera(), requester, new[] { six[0], six[1] }, Closed);
        Check.Equal(4, Cells(grid), "a second open makes no cells");
        for (int i = 0; i < 4; ++i)
            Check.That(grid.cells[i] == made[i], "cell " + i + " reused");
        Check.That(grid.cells[1].gameObject.active && !grid.cells[2].gameObject.active && !grid.cells[3].gameObject.active,
                   "cells 2 and 3 hidden");
        yield return null;
        yield return PromoFixtures.Tap(0f, 150f - 240f);
        yield return PromoFixtures.Tap(0f, 150f - 360f);
        Check.That(!grid.closed && Host.Requests().Length == 0, "taps on hidden cells do nothing");
        PromoFixtures.QueueReport("OK");
        yield return PromoFixtures.Tap(-100f, 80f);
        Check.That(grid.closed && grid.selected == 1, "cell 1's edge is tapped");
        yield return PromoFixtures.Until(() => closedCount == 2, "the report");
        Check.Equal(2, GameData.Home.energy, "ad 1's energy");
        Check.Equal("http://127.0.0.1/g1", Host.LastOpenedURL(), "ad 1's link");
        UIText.AdGridTitle = "";
        PromoFixtures.Done();
    }

    [GameTest]
    public static IEnumerator PicturesReplaceTheDescriptionOnlyForImages()
    {
        BrightAd requester = PromoFixtures.Requester();
        AdPopupView popup = PromoFixtures.Popup();
        Host.QueueAnswer("/text", 200, "this is no picture", -1, false);
        Host.QueueAnswerBytes("/picture", 200, PromoFixtures.Png(Color.green), false);
        var cases = new[] {
            new { url = PromoFixtures.service + "/text", shown = false },
            new { url = "file:///etc/hostname", shown = false },
            new { url = PromoFixtures.service + "/picture", shown = true },
        };
        foreach (var c in cases)
        {
            AdList ad = Ad("p", "gem", "1", "http://127.0.0.1/");
            ad.ImageUrl = c.url;
            int before = Host.Requests().Length;
            popup.Open(SpriteFixtures.UiCamera(), requester, ad, Closed);
            if (c.url.StartsWith("http"))
                yield return PromoFixtures.Until(() => Host.Requests().Length == before + 1, "download " + c.url);
            yield return SpriteFixtures.Frames(10);
            Check.Equal(c.shown, popup.picture.active, "picture " + c.url);
            Check.Equal(!c.shown, popup.descriptionText.gameObject.active, "description " + c.url);
            popup.Close();
        }
        Check.That(Host.Requests()[0].StartsWith("GET /text\n"), "a download: " + Host.Requests()[0]);
        PromoFixtures.Done();
    }
}

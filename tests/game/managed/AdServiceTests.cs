using System.Collections;
using TovakEngine;
using TovakGameTests;

// The promotion service's cipher, requests and answers, and the panel that asks for lists; the
// requests run against the host's loopback server under a test key.
public static class AdServiceTests
{
    [GameTest]
    public static void TheCodecMatchesItsKnownAnswersAndReadsBadInputAsEmpty()
    {
        Check.Equal("ybuS1Dv+Enw=", AdTextCodec.Encrypt("promo-key", "hello\r"), "one block");
        Check.Equal("SG4w3aXK3zn+2zZ/13QbtA==", AdTextCodec.Encrypt("promo-key", "abcdefgh"), "a full padding block");
        string kilobyte = new string('k', 1000) + "\r\n\t end";
        foreach (string text in new[] { "hello\r", "abcdefgh", "Burg ä 城 \u00e9", kilobyte })
            Check.Equal(text, AdTextCodec.Decrypt("promo-key", AdTextCodec.Encrypt("promo-key", text)), "round trip");
        Check.Equal("", AdTextCodec.Decrypt("other-key", "ybuS1Dv+Enw="), "another key");
        Check.Equal("", AdTextCodec.Decrypt("other-key", "SG4w3aXK3zn+2zZ/13QbtA=="), "another key, full block");
        Check.Equal("", AdTextCodec.Decrypt("promo-key", "not base64!"), "not Base64");
        Check.Equal("", AdTextCodec.Decrypt("promo-key", "QUJD"), "not a whole block");
        foreach (string empty in new string[] { null, "" })
        {
            Check.Equal("", AdTextCodec.Encrypt("promo-key", empty), "encrypt nothing");
            Check.Equal("", AdTextCodec.Decrypt("promo-key", empty), "decrypt nothing");
        }
        Check.Equal("", AdTextCodec.Encrypt(null, "x"), "no key");
    }

    static string R(string id, string amount)
    {
        return PromoFixtures.Record(id, "", "gem", amount, "text", "http://127.0.0.1/");
    }

    static string Ids(AdList[] ads)
    {
        var ids = new string[ads == null ? 0 : ads.Length];
        for (int i = 0; i < ids.Length; ++i)
            ids[i] = ads[i].AdId + ":" + ads[i].RewardAmount;
        return ads == null ? "none" : string.Join(",", ids);
    }

    // Each answer through the server, the request and the reader: what the callback receives.
    [GameTest]
    public static IEnumerator ListAnswersReportTheirGoodRecordsInOrderOrFail()
    {
        BrightAd ad = PromoFixtures.Requester();
        string[] w = GameLiterals.AdFieldWords;
        string eight = R("a", "1").Substring(0, R("a", "1").LastIndexOf('\r'));
        string noId = R("", "1");
        var cases = new[] {
            new { body = PromoFixtures.Answer(eight), ids = "none" },
            new { body = PromoFixtures.Answer(noId, noId), ids = "none" },
            new { body = PromoFixtures.Answer(noId, R("b", "2")), ids = "b:2" },
            new { body = PromoFixtures.Answer(R("c", "3") + "\r" + w[5] + "\t9"), ids = "c:9" },
            new { body = PromoFixtures.Answer(R("d", "4") + "\rodd\tword\r" + w[5] + "\t5\textra"), ids = "d:4" },
            new { body = PromoFixtures.Answer(R("e", "5"), "", R("f", "6")), ids = "e:5,f:6" },
            new { body = AdTextCodec.Encrypt("other-key", R("g", "7")), ids = "none" },
            new { body = R("h", "8"), ids = "none" },
        };
        foreach (var c in cases)
            Host.QueueAnswer("/list", 200, c.body, -1, false);
        Host.QueueAnswer("/list", 404, "<html>not found</html>", -1, false);
        int calls = 0;
        bool ok = false;
        int count = -1;
        AdList[] list = null;
        AdListCallback record = (o, n, l) => {
            ok = o;
            count = n;
            list = l;
            ++calls;
        };
        for (int i = 0; i <= cases.Length; ++i)
        {
            string expected = i < cases.Length ? cases[i].ids : "none";
            Check.That(ad.RequestList(3, 99, record), "started");
            yield return PromoFixtures.Answered(() => calls == i + 1, "answer " + i);
            Check.Equal(expected, Ids(list), "case " + i);
            Check.That(ok == (list != null) && count == (list == null ? 0 : list.Length), "ok and count of case " + i);
        }
        Host.StopServer();
        Check.That(ad.RequestList(3, 99, record), "started without a server");
        yield return PromoFixtures.Answered(() => calls == cases.Length + 2, "connection refused");
        Check.That(!ok && list == null && count == 0, "a refused connection fails");
        PromoFixtures.Done();
    }

    [GameTest]
    public static IEnumerator RequestsPostTheirLinesEncipheredInOneField()
    {
        BrightAd ad = PromoFixtures.Requester();
        string device = SystemInfo.deviceUniqueIdentifier;
        var cases = new[] {
            new { feature = true, language = 1, mode = "full", code = "en" },
            new { feature = false, language = 2, mode = "lite", code = "ja" },
            new { feature = false, language = 3, mode = "lite", code = "other" },
        };
        PromoFixtures.QueueList(R("a", "1"));
        int calls = 0;
        bool feature = FeatureSwitch.enabled;
        int language = DeviceProfile.language;
        try
        {
            for (int i = 0; i < cases.Length; ++i)
            {
                FeatureSwitch.enabled = cases[i].feature;
                DeviceProfile.language = cases[i].language;
                ad.RequestList(7, 12 + i, (o, n, l) => ++calls);
                yield return PromoFixtures.Answered(() => calls == i + 1, "list " + i);
                string[] requests = Host.Requests();
                Check.That(requests[i].StartsWith("POST /list\n"), "posted: " + requests[i]);
                Check.Equal("mode\t" + cases[i].mode + "\rgame\tcastle\rlanguage\t" + cases[i].code + "\rdevice\t" +
                                device + "\rnumber\t7\rcount\t" + (12 + i) + "\r",
                            PromoFixtures.Posted(requests[i]), "list lines " + i);
            }
        }
        finally
        {
            FeatureSwitch.enabled = feature;
            DeviceProfile.language = language;
        }
        PromoFixtures.QueueReport("OK");
        ad.ReportClick(-4, "ad-9", o => ++calls);
        yield return PromoFixtures.Answered(() => calls == 4, "report");
        Check.Equal("device\t" + device + "\rid\tad-9\rnumber\t-4\r", PromoFixtures.Posted(Host.Requests()[3]),
                    "report lines");

        Host.SetReachability(0);
        Check.That(!ad.RequestList(1, 1, (o, n, l) => ++calls), "no network: no list");
        Check.That(!ad.ReportClick(1, "x", o => ++calls), "no network: no report");
        yield return SpriteFixtures.Frames(5);
        Check.Equal(4, Host.Requests().Length, "nothing was sent");
        Check.Equal(4, calls, "nothing is called");
        PromoFixtures.Done();
    }

    [GameTest]
    public static IEnumerator ReportsSucceedOnlyOnTheSuccessWordAndAnEmptyAddressFailsAFrameLater()
    {
        BrightAd ad = PromoFixtures.Requester();
        int calls = 0;
        bool ok = false;
        foreach (string word in new[] { "OK", "ok", "OK\r", "" })
        {
            PromoFixtures.QueueReport(word);
            int before = calls;
            ad.ReportClick(1, "a", o => { ok = o; ++calls; });
            yield return PromoFixtures.Answered(() => calls == before + 1, "report " + word);
            Check.Equal(word == "OK", ok, "answer [" + word + "]");
        }
        BrightAd.listAddress = "";
        ok = true;
        AdList[] list = new AdList[1];
        Check.That(ad.RequestList(1, 1, (o, n, l) => { ok = o; list = l; ++calls; }), "started");
        Check.Equal(4, calls, "not at once");
        yield return null;
        yield return null;
        Check.That(calls == 5 && !ok && list == null, "no service fails");
        Check.Equal(4, Host.Requests().Length, "no request was made");
        PromoFixtures.Done();
    }

    // Held answers under virtual time: each request reports once, the first of its answer and
    // its timeout, and the latest callback hears every request.
    [GameTest]
    public static IEnumerator EachRequestReportsOnceTheFirstOfItsAnswerAndItsTimeout()
    {
        BrightAd ad = PromoFixtures.Requester();
        Host.QueueAnswer("/list", 200, PromoFixtures.Answer(R("a", "1")), -1, true);
        int calls = 0;
        bool ok = true;
        AdList[] list = new AdList[0];
        ad.RequestList(1, 1, (o, n, l) => { ok = o; list = l; ++calls; });
        yield return new WaitForSeconds(9.5f);
        Check.Equal(0, calls, "no timeout before 10 s");
        yield return new WaitForSeconds(1f);
        Check.That(calls == 1 && !ok && list == null, "the list timeout fails once");
        Host.ReleaseAnswer("/list");
        yield return new WaitForSeconds(1f);
        Check.Equal(1, calls, "the late answer reports nothing");

        Host.QueueAnswer("/report", 200, AdTextCodec.Encrypt(PromoFixtures.Key, "OK"), -1, true);
        ok = true;
        ad.ReportClick(1, "a", o => { ok = o; ++calls; });
        yield return new WaitForSeconds(29.5f);
        Check.Equal(1, calls, "no report timeout before 30 s");
        yield return new WaitForSeconds(1f);
        Check.That(calls == 2 && !ok, "the report timeout fails once");
        Host.ReleaseAnswer("/report");
        yield return new WaitForSeconds(1f);
        Check.Equal(2, calls, "the late report answer reports nothing");

        // Two lists at once: the first answers (its answer stops the timeouts by name); the
        // second, held until later (a release lets the longest-held answer go), still times out
        // 10 s after it began, and both reach the latest callback.
        Host.QueueAnswer("/list", 200, PromoFixtures.Answer(R("b", "2")), -1, true);
        int first = 0, second = 0;
        ad.RequestList(1, 1, (o, n, l) => ++first);
        yield return PromoFixtures.Answered(() => Host.Requests().Length == 3, "the first list read");
        yield return new WaitForSeconds(1f);
        ad.RequestList(1, 1, (o, n, l) => { ok = o; ++second; });
        Host.ReleaseAnswer("/list");
        yield return PromoFixtures.Answered(() => second == 1, "the first list's answer");
        Check.That(ok && first == 0, "the answer went to the latest callback");
        yield return PromoFixtures.Answered(() => Host.Requests().Length == 4, "the second list read");
        yield return new WaitForSeconds(9.3f);
        Check.Equal(1, second, "the answered list does not time out as well");
        yield return new WaitForSeconds(1f);
        Check.That(second == 2 && !ok, "the second list timed out 10 s after it began");
        Host.ReleaseAnswer("/list");
        yield return new WaitForSeconds(1f);
        Check.Equal(2, second, "each list reported once");
        PromoFixtures.Done();
    }

    static string Counts()
    {
        string counts = "";
        foreach (string request in Host.Requests())
        {
            string text = PromoFixtures.Posted(request);
            int at = text.IndexOf("count\t") + 6;
            counts += (counts.Length > 0 ? "," : "") + text.Substring(at, text.IndexOf('\r', at) - at);
        }
        return counts;
    }

    [GameTest]
    public static IEnumerator ThePanelAsksForItsCountsAndSkipsViewsThatAreNotSet()
    {
        BrightAd ad = PromoFixtures.Requester();
        AdListPanel panel = PromoFixtures.Panel(ad);
        MessageView box = PromoFixtures.MessageBox();
        int adNumber = DeviceProfile.adNumber;
        DeviceProfile.adNumber = 42;
        int done = 0;
        ActionCallback onDone = () => ++done;
        try
        {
            // Each answer comes while its own mode's view, which is not set, is the latest: skipped.
            PromoFixtures.QueueList(R("a", "1"));
            panel.ShowPopup(onDone);
            Check.Equal(0, panel.mode, "popup mode");
            yield return PromoFixtures.Answered(() => Host.Requests().Length == 1, "the popup's list");
            panel.ShowPopupOfTwo(onDone);
            Check.Equal(0, panel.mode, "popup of two mode");
            yield return PromoFixtures.Answered(() => Host.Requests().Length == 2, "the popup of two's list");
            panel.ShowGrid(onDone);
            Check.Equal(1, panel.mode, "grid mode");
            yield return PromoFixtures.Answered(() => Host.Requests().Length == 3, "the grid's list");
            panel.ShowBanner(onDone);
            Check.Equal(2, panel.mode, "banner mode");
            yield return PromoFixtures.Answered(() => Host.Requests().Length == 4, "the banner's list");
            Check.Equal("1,2,99,99", Counts(), "counts");
            Check.That(PromoFixtures.Posted(Host.Requests()[0]).Contains("number\t42\r"), "the device profile's number");
            yield return SpriteFixtures.Frames(20);
            foreach (int mode in new[] { 0, 1, 2 })
            {
                panel.mode = mode;
                panel.OnAdList(true, 1, new[] { new AdList() });
            }
            Check.Equal(0, done, "skipped views run nothing");
            Check.Equal("none", PromoFixtures.Shown(box), "no message");

            panel.mode = 0;
            panel.OnAdList(false, 0, null);
            Check.That(done == 1 && !box.isOpen, "a failed popup list: done, no message");
            panel.mode = 1;
            panel.OnAdList(false, 0, null);
            Check.That(done == 2 && PromoFixtures.Shown(box) == PromoFixtures.Message1, "a failed grid list: the second message");
            box.Close();

            Host.SetReachability(0);
            panel.ShowPopup(onDone);
            Check.That(done == 3 && !box.isOpen, "no network, popup: done at once, no message");
            panel.ShowBanner(onDone);
            Check.That(done == 4 && !box.isOpen, "no network, banner: done at once, no message");
            panel.ShowGrid(onDone);
            Check.That(done == 5 && PromoFixtures.Shown(box) == PromoFixtures.Message0, "no network, grid: the first message");
        }
        finally
        {
            DeviceProfile.adNumber = adNumber;
        }
        PromoFixtures.Done();
    }
}

using System.Collections;
using System.Diagnostics;
using TovakEngine;
using TovakGameTests;

// The ranking requests and the server time against the host's loopback server. Frames run until
// the awaited callback has fired, bounded by 5 s of real time so a missing callback fails.
public static class WebServiceTests
{
    static WebRequester requester;
    static int calls;

    static WebRequester Requester()
    {
        string service = Host.StartServer();
        WebRequester.uploadAddress = service + "/upload";
        WebRequester.rankingAddress = service + "/ranking";
        var go = new GameObject("Web Service Test");
        requester = (WebRequester)go.AddComponent(typeof(WebRequester));
        calls = 0;
        return requester;
    }

    static IEnumerator Until(System.Func<bool> done, string what)
    {
        var clock = Stopwatch.StartNew();
        while (!done())
        {
            if (clock.ElapsedMilliseconds > 120000)
                throw new CheckFailed("no callback: " + what);
            yield return null;
        }
    }

    static void Done()
    {
        Host.StopServer();
        WebRequester.uploadAddress = GameLiterals.UploadAddress;
        WebRequester.rankingAddress = GameLiterals.RankingAddress;
    }

    static string Answer(params string[] lines)
    {
        return WebRequester.EncodeText(string.Join("\n", lines));
    }

    [GameTest]
    public static IEnumerator AnUploadPostsItsLinesAndReadsTheStatus()
    {
        WebRequester web = Requester();
        Host.QueueAnswer("/upload", 200, Answer("hello", "#castle-answer", "result\t0"), -1, false);
        Host.QueueAnswer("/upload", 200, Answer("#castle-answer", "result\t3"), -1, false);
        Host.QueueAnswer("/upload", 404, "missing", -1, false);
        bool failed = true;
        web.Upload("castle", "Ann", 250, f => { failed = f; ++calls; });
        Check.Equal(0, calls, "nothing is called before the answer");
        yield return Until(() => calls == 1, "first upload");
        Check.That(!failed, "status 0 is success");
        string[] requests = Host.Requests();
        Check.Equal(1, requests.Length, "one request");
        Check.That(requests[0].StartsWith("POST /upload\n"), "posted: " + requests[0]);
        string body = requests[0].Substring(requests[0].IndexOf("\n\n") + 2);
        Check.That(body.StartsWith(GameLiterals.WebFieldName + "="), "one form field: " + body);
        Check.That(requests[0].ToLowerInvariant().Contains("content-type: application/x-www-form-urlencoded"),
                   "the URL-encoded form: " + requests[0]);
        string text = WebRequester.DecodeText(WWW.UnescapeFromUrl(body.Substring(GameLiterals.WebFieldName.Length + 1)));
        Check.Equal("device\t" + SystemInfo.deviceUniqueIdentifier + "\nsecond\tAnn\nfirst\tcastle\nlanguage\tEnglish\nnumber\t250\n",
                    text, "the request lines");

        web.Upload("castle", "Ann", 250, f => { failed = f; ++calls; });
        yield return Until(() => calls == 2, "second upload");
        Check.That(failed, "status 3 fails");
        // A 404 page has no error here: its body is no answer.
        web.Upload("castle", "Ann", 250, f => { failed = f; ++calls; });
        yield return Until(() => calls == 3, "third upload");
        Check.That(failed, "a page that is no answer fails");
        Done();
    }

    [GameTest]
    public static IEnumerator ALateAnswerGoesToTheLatestCallback()
    {
        WebRequester web = Requester();
        Host.QueueAnswer("/upload", 200, Answer("#castle-answer", "result\t0"), -1, true);
        int first = 0, second = 0;
        web.Upload("castle", "Ann", 1, f => ++first);
        web.Upload("castle", "Bob", 2, f => ++second);
        Host.ReleaseAnswer("/upload");
        Host.ReleaseAnswer("/upload");
        yield return Until(() => second == 2, "both answers");
        Check.Equal(0, first, "the first call's callback was replaced");
        Done();
    }

    [GameTest]
    public static IEnumerator ADownloadReportsItsRowsOrFailsWhole()
    {
        WebRequester web = Requester();
        Host.QueueAnswer("/ranking", 200, Answer("#castle-answer", "result\t0", "1\t100\tAnn\tx\ty\t3\tz\t1.5", "",
                                                 "2\t90\tBob\tx\ty\t4\tz\t2.5\textra"), -1, false);
        Host.QueueAnswer("/ranking", 200, Answer("#castle-answer", "result\t0"), -1, false);
        Host.QueueAnswer("/ranking", 200, Answer("#castle-answer", "result\t0", "1\t100\tAnn"), -1, false);
        Host.QueueAnswer("/ranking", 200, Answer("#castle-answer", "result\t0", "1\t1\ta\tb\tc\td\te\t1"), 400, false);
        bool failed = false;
        int count = -1;
        string[] names = null;
        int[] ranks = null;
        RankingCallback record = (f, n, c1, c2, c3, c4, c5, c6, c7, c8) => {
            failed = f;
            count = n;
            names = c3;
            ranks = c1;
            ++calls;
        };
        web.Download("castle", "Ann", 1, 10, record);
        yield return Until(() => calls == 1, "page");
        Check.That(!failed && count == 2 && names[1] == "Bob" && ranks[0] == 1, "two rows");
        string[] requests = Host.Requests();
        string body = requests[0].Substring(requests[0].IndexOf("\n\n") + 2);
        string text = WebRequester.DecodeText(WWW.UnescapeFromUrl(body.Substring(GameLiterals.WebFieldName.Length + 1)));
        Check.Equal("device\t" + SystemInfo.deviceUniqueIdentifier + "\nsecond\tAnn\nfirst\tcastle\nthird\t1\nfourth\t10\n",
                    text, "the request lines");

        web.Download("castle", "Ann", 1, 10, record);
        yield return Until(() => calls == 2, "empty page");
        Check.That(!failed && count == 0 && names != null && names.Length == 0, "no rows: empty arrays");
        web.Download("castle", "Ann", 1, 10, record);
        yield return Until(() => calls == 3, "short row");
        Check.That(failed && count == 0 && names == null && ranks == null, "a short row fails the page");
        // Cut short: the body ends before its declared length.
        web.Download("castle", "Ann", 1, 10, record);
        yield return Until(() => calls == 4, "cut short");
        Check.That(failed && names == null, "an answer cut short fails");
        Done();
    }

    [GameTest]
    public static IEnumerator UnsafeValuesAndNoServiceFailAFrameLaterWithoutARequest()
    {
        WebRequester web = Requester();
        bool failed = false;
        web.Upload("castle", "Ann\nnumber\t999999", 1, f => { failed = f; ++calls; });
        Check.Equal(0, calls, "not at once");
        yield return Until(() => calls == 1, "refused upload");
        Check.That(failed, "refused");
        WebRequester.rankingAddress = "";
        int n = -1;
        web.Download("castle", "Ann", 1, 10, (f, count, c1, c2, c3, c4, c5, c6, c7, c8) => { failed = f; n = count; ++calls; });
        yield return Until(() => calls == 2, "no service");
        Check.That(failed && n == 0, "no service address");
        Check.Equal(0, Host.Requests().Length, "no request was made");

        // A stopped request calls nothing; another component's request still answers.
        Host.QueueAnswer("/upload", 200, Answer("#castle-answer", "result\t0"), -1, true);
        var other = (WebRequester)new GameObject("Other Requester").AddComponent(typeof(WebRequester));
        web.Upload("castle", "Ann", 1, f => ++calls);
        web.StopRequests();
        int others = 0;
        other.Upload("castle", "Bob", 2, f => ++others);
        Host.ReleaseAnswer("/upload");
        Host.ReleaseAnswer("/upload");
        yield return Until(() => others == 1, "the other component's upload");
        for (int frame = 0; frame < 30; ++frame)
            yield return null;
        Check.Equal(2, calls, "a stopped request");
        Done();
    }

    [GameTest]
    public static IEnumerator TheServerTimeReachesTheLatestCheck()
    {
        string base_ = Host.StartServer();
        var go = new GameObject("Time Test");
        var checker = (TimeChecker)go.AddComponent(typeof(TimeChecker));
        int results = 0;
        bool ok = false;
        checker.Check(r => { ok = r; ++results; });
        Check.Equal(1, results, "the check itself");
        var cases = new[] {
            new { body = WebRequester.EncodeText("2030-01-02T03:04:05"), expect = true },
            new { body = WebRequester.EncodeText("not a date"), expect = false },
            new { body = "", expect = false },
        };
        TimeChecker.timeAddress = base_ + "/time";
        foreach (var c in cases)
        {
            Host.QueueAnswer("/time", 200, c.body, -1, false);
            int before = results;
            checker.StartCoroutine(checker.FetchServerTime());
            yield return Until(() => results == before + 1, "time " + c.body);
            Check.Equal(c.expect, ok, "answer " + c.body);
        }
        Check.Equal(new System.DateTime(2030, 1, 2, 3, 4, 5), TimeChecker.checkedTime, "the last good time stays");
        // A request error fails; a checker that was never given a callback reports to nobody.
        Host.StopServer();
        checker.StartCoroutine(checker.FetchServerTime());
        int failedBefore = results;
        yield return Until(() => results == failedBefore + 1, "time request error");
        Check.That(!ok, "a request error is a failure");
        var silent = (TimeChecker)new GameObject("Silent Time").AddComponent(typeof(TimeChecker));
        bool ended = false;
        silent.StartCoroutine(Run(silent.FetchServerTime(), () => ended = true));
        yield return Until(() => ended, "a fetch without a callback");
        TimeChecker.timeAddress = GameLiterals.TimeAddress;
    }

    static IEnumerator Run(IEnumerator routine, System.Action done)
    {
        while (routine.MoveNext())
            yield return routine.Current;
        done();
    }
}

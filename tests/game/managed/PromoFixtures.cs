using System.Collections;
using System.Diagnostics;
using System.Reflection;
using TovakEngine;
using TovakGameTests;

// The promotion service on the host's loopback server under a test key, and the three promotion
// views of the test bundle's prefab under its 960 x 640 interface camera.
public static class PromoFixtures
{
    public const string Key = "test-key";
    public const string Message0 = "promo message 0";
    public const string Message1 = "promo message 1";

    public static string service;

    public static BrightAd Requester()
    {
        Configure();
        return (BrightAd)new GameObject("Promo Requester").AddComponent(typeof(BrightAd));
    }

    // The service on the loopback server under the test key, the network up, nothing opened.
    public static void Configure()
    {
        service = Host.StartServer();
        BrightAd.listAddress = service + "/list";
        BrightAd.reportAddress = service + "/report";
        BrightAd.sharedKey = Key;
        Host.SetReachability(2);
        Host.ClearOpenedURL();
        UIText.AdMessage0 = Message0;
        UIText.AdMessage1 = Message1;
        GameData.Home = new HomeState();
    }

    public static void Done()
    {
        Host.StopServer();
        Host.SetReachability(2);
        BrightAd.listAddress = GameLiterals.AdListAddress;
        BrightAd.reportAddress = GameLiterals.AdReportAddress;
        BrightAd.sharedKey = GameLiterals.AdSharedKey;
        UIText.AdMessage0 = "";
        UIText.AdMessage1 = "";
        typeof(SceneBase).GetField("s_MessageView", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, null);
    }

    // One record of the nine fields, id, picture, reward kind and amount, text and link given.
    public static string Record(string id, string image, string kind, string amount, string text, string link)
    {
        string[] w = GameLiterals.AdFieldWords;
        return string.Join("\r", new[] {
            w[0] + "\t1", w[1] + "\t" + id, w[2] + "\t" + image, w[3] + "\t" + kind, w[4] + "\tx",
            w[5] + "\t" + amount, w[6] + "\t" + text, w[7] + "\t" + link, w[8] + "\ty",
        });
    }

    public static string Answer(params string[] records)
    {
        return AdTextCodec.Encrypt(Key, string.Join("\n", records));
    }

    public static void QueueList(params string[] records)
    {
        Host.QueueAnswer("/list", 200, Answer(records), -1, false);
    }

    public static void QueueReport(string word)
    {
        Host.QueueAnswer("/report", 200, AdTextCodec.Encrypt(Key, word), -1, false);
    }

    // The deciphered form field of the request.
    public static string Posted(string request)
    {
        string body = request.Substring(request.IndexOf("\n\n") + 2);
        string prefix = GameLiterals.AdFieldName + "=";
        Check.That(body.StartsWith(prefix) && body.IndexOf('&') < 0, "one form field: " + body);
        return AdTextCodec.Decrypt(Key, WWW.UnescapeFromUrl(body.Substring(prefix.Length)));
    }

    // Bounded in real time only so that a missing answer fails: the server answers on threads of
    // its own, as fast as the machine lets it.
    public static IEnumerator Until(System.Func<bool> done, string what)
    {
        var clock = Stopwatch.StartNew();
        while (!done())
        {
            if (clock.ElapsedMilliseconds > 240000)
                throw new CheckFailed("not reached: " + what);
            yield return null;
        }
    }

    // The same with game time standing still, so that no request's timeout runs out while a
    // busy host is slow to answer.
    public static IEnumerator Answered(System.Func<bool> done, string what)
    {
        float scale = Time.timeScale;
        Time.timeScale = 0f;
        try
        {
            IEnumerator wait = Until(done, what);
            while (wait.MoveNext())
                yield return wait.Current;
        }
        finally
        {
            Time.timeScale = scale;
        }
    }

    public static MessageView MessageBox()
    {
        MessageView view = SceneServiceTests.MakeMessageBox();
        typeof(SceneBase).GetField("s_MessageView", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, view);
        return view;
    }

    public static string Shown(MessageView box)
    {
        return box.isOpen ? box.text.text : "none";
    }

    // A solid 4 x 2 PNG.
    public static byte[] Png(Color color)
    {
        var texture = new Texture2D(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                texture.SetPixel(x, y, color);
        texture.Apply();
        return texture.EncodeToPNG();
    }

    public const string ViewsPrefab = "Prefabs/Tests/PromoViews";

    // A copy of the bundle's promotion prefab (the panel with its requester and the three views,
    // wired in its description) under the interface camera, the views closed.
    public static AdListPanel Views()
    {
        var prefab = (GameObject)Resources.Load(ViewsPrefab, typeof(GameObject));
        Check.That(prefab != null, "the promotion prefab " + ViewsPrefab);
        var views = (GameObject)Object.Instantiate(prefab);
        Camera camera = SpriteFixtures.UiCamera();
        views.transform.parent = camera.transform;
        var panel = (AdListPanel)views.GetComponent(typeof(AdListPanel));
        panel.uiCamera = camera;
        panel.popupView.gameObject.SetActiveRecursively(false);
        panel.bannerView.gameObject.SetActiveRecursively(false);
        panel.gridView.gameObject.SetActiveRecursively(false);
        return panel;
    }

    // Accept at (-100, -150) and cancel at (100, -150), 160 x 60; the picture 200 x 100 at (0, 60).
    public static AdPopupView Popup()
    {
        return Views().popupView;
    }

    // The click area 600 x 100 around the banner's origin, the close button right of it.
    public static AdBannerView Banner()
    {
        return Views().bannerView;
    }

    // The template cell at (0, 150) with its picture 200 x 100; the close button at (400, 280).
    public static AdGridView Grid()
    {
        return Views().gridView;
    }

    // The prefab's panel without its views, whose answers are then skipped.
    public static AdListPanel Panel(BrightAd requester)
    {
        AdListPanel panel = Views();
        panel.requester = requester;
        panel.popupView = null;
        panel.gridView = null;
        panel.bannerView = null;
        return panel;
    }

    // A press and release at world (x, y); the press is seen in the next frame.
    public static IEnumerator Tap(float x, float y)
    {
        SpriteFixtures.Touch(0, 0, x, y);
        yield return null;
        SpriteFixtures.Touch(0, 3, x, y);
        yield return null;
    }
}

using System.Collections;
using System.Diagnostics;
using System.Reflection;
using TovakEngine;
using TovakGameTests;

// The promotion service on the host's loopback server under a test key, and the three promotion
// views built under the test bundle's 960 x 640 interface camera.
public static class PromoFixtures
{
    public const string Key = "test-key";
    public const string Message0 = "promo message 0";
    public const string Message1 = "promo message 1";

    public static string service;

    public static BrightAd Requester()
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
        return (BrightAd)new GameObject("Promo Requester").AddComponent(typeof(BrightAd));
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

    // Bounded in real time only so that a missing answer fails: the server serves one connection
    // at a time and may wait on an idle one first.
    public static IEnumerator Until(System.Func<bool> done, string what)
    {
        var clock = Stopwatch.StartNew();
        while (!done())
        {
            if (clock.ElapsedMilliseconds > 30000)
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

    const string TextureShader =
        "Shader \"Tests/Promo Picture\" {\n" +
        "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n" +
        "  SubShader { Pass { SetTexture [_MainTex] { combine texture } } }\n" +
        "}\n";

    static GameObject Child(string name, Transform parent, float x, float y)
    {
        var go = new GameObject(name);
        go.transform.parent = parent;
        go.transform.localPosition = new Vector3(x, y, 0f);
        return go;
    }

    static TextMesh Text(string name, Transform parent, float x, float y)
    {
        GameObject go = Child(name, parent, x, y);
        go.AddComponent(typeof(MeshRenderer));
        var mesh = (TextMesh)go.AddComponent(typeof(TextMesh));
        mesh.font = Resources.GetBuiltinResource(typeof(Font), "Arial.ttf") as Font;
        return mesh;
    }

    // A w x h box seen face on, drawn with its texture.
    static GameObject Quad(string name, Transform parent, float x, float y, float w, float h)
    {
        GameObject go = GameObject.CreatePrimitive(PrimitiveType.Cube);
        go.name = name;
        Object.Destroy(go.collider);
        go.transform.parent = parent;
        go.transform.localPosition = new Vector3(x, y, 0f);
        go.transform.localScale = new Vector3(w, h, 1f);
        go.renderer.sharedMaterial = new Material(TextureShader);
        return go;
    }

    static SpriteView Icon(Transform parent, float x, float y)
    {
        GameObject go = Child("Reward Icon", parent, x, y);
        var icon = (SpriteView)go.AddComponent(typeof(SpriteView));
        icon.materials = SpriteFixtures.States(30f, 30f, Color.red, Color.green, Color.blue);
        return icon;
    }

    static AuiButton Button(string name, Transform parent, float x, float y, float w, float h)
    {
        AuiButton button = SpriteFixtures.Button(name, 0f, 0f, w, h);
        button.transform.parent = parent;
        button.transform.localPosition = new Vector3(x, y, 0f);
        return button;
    }

    static GameObject Root(string name, float y)
    {
        var root = new GameObject(name);
        root.transform.position = new Vector3(0f, y, 0f);
        return root;
    }

    // Accept at (-100, -150) and cancel at (100, -150), 160 x 60; the picture 200 x 100 at (0, 60).
    public static AdPopupView Popup()
    {
        GameObject root = Root("Promo Popup", 0f);
        var view = (AdPopupView)root.AddComponent(typeof(AdPopupView));
        view.descriptionText = Text("Description", root.transform, 0f, 60f);
        view.picture = Quad("Picture", root.transform, 0f, 60f, 200f, 100f);
        view.rewardIcon = Icon(root.transform, -60f, -60f);
        view.rewardText = Text("Reward", root.transform, 0f, -60f);
        view.acceptButton = Button("Accept", root.transform, -100f, -150f, 160f, 60f);
        view.cancelButton = Button("Cancel", root.transform, 100f, -150f, 160f, 60f);
        root.SetActiveRecursively(false);
        return view;
    }

    // The click area 600 x 100 around the banner's origin, the close button right of it.
    public static AdBannerView Banner()
    {
        GameObject root = Root("Promo Banner", AdBannerView.HiddenY);
        var view = (AdBannerView)root.AddComponent(typeof(AdBannerView));
        view.clickArea = Quad("Click Area", root.transform, 0f, 0f, 600f, 100f);
        view.descriptionText = Text("Description", root.transform, 60f, 0f);
        view.picture = Quad("Picture", root.transform, -200f, 0f, 160f, 80f);
        view.rewardIcon = Icon(root.transform, 200f, 0f);
        view.rewardText = Text("Reward", root.transform, 240f, 0f);
        view.closeButton = Button("Close", root.transform, 330f, 0f, 40f, 40f);
        root.SetActiveRecursively(false);
        return view;
    }

    // The template cell at (0, 150) with its picture 200 x 100; the close button at (400, 280).
    public static AdGridView Grid()
    {
        GameObject root = Root("Promo Grid", 0f);
        var view = (AdGridView)root.AddComponent(typeof(AdGridView));
        view.titleText = Text("Title", root.transform, 0f, 290f);
        view.subtitleText = Text("Subtitle", root.transform, 0f, 250f);
        GameObject cellObject = Child("Cell", root.transform, 0f, 150f);
        var cell = (AdGridItem)cellObject.AddComponent(typeof(AdGridItem));
        cell.picture = Quad("Picture", cellObject.transform, 0f, 0f, 200f, 100f);
        cell.descriptionText = Text("Description", cellObject.transform, 0f, 0f);
        cell.rewardIcon = Icon(cellObject.transform, 150f, 0f);
        cell.rewardText = Text("Reward", cellObject.transform, 200f, 0f);
        view.templateCell = cell;
        view.closeButton = Button("Close", root.transform, 400f, 280f, 60f, 60f);
        root.SetActiveRecursively(false);
        return view;
    }

    public static AdListPanel Panel(BrightAd requester)
    {
        var panel = (AdListPanel)new GameObject("Promo Panel").AddComponent(typeof(AdListPanel));
        panel.requester = requester;
        panel.uiCamera = SpriteFixtures.UiCamera();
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

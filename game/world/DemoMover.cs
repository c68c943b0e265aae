using System.Collections;
using TovakEngine;

// The demo level's one script: it reports the screen and its frames, moves its game object,
// keeps a run counter in the preferences and downloads the welcome text from the streaming
// assets; the demo text shows the frame count at each report, and at its 30th frame it asks for
// a screenshot, "demo.png" in the Documents folder. At start it builds a ribbon mesh in front of
// the camera and merges the level's still mesh objects into static batches.
// The spinner wears a checkerboard texture the script paints at start. It picks the quality
// level from the screen size, as the game does from its device profile, and at its 240th frame
// switches linear fog on. When the application quits it logs and keeps the frame it reached.
public class DemoMover : MonoBehaviour
{
    const string RunsKey = "demo.runs";
    const string QuitFrameKey = "demo.quitFrame";
    const int ReportEvery = 60;
    const int ScreenshotFrame = 30;
    // At this report the pillar turns red through its renderer's own copy of its material.
    const int TintAt = 120;
    const int BoardSize = 64;
    const int BoardSquare = 8;
    const int FogAt = 240;
    const float FogStart = 4.0f;
    const float FogEnd = 14.0f;

    int m_Frames;
    TextMesh m_Text;

    void Start()
    {
        int runs = PlayerPrefs.GetInt(RunsKey, 0) + 1;
        PlayerPrefs.SetInt(RunsKey, runs);
        PlayerPrefs.Save();
        Debug.LogObjectToString("DemoMover: started, run " + runs);
        Debug.LogObjectToString("DemoMover: screen " + Screen.width + "x" + Screen.height + ", dpi " + Screen.dpi);
        GameObject text = GameObject.Find("Demo Text");
        if (text != null)
            m_Text = text.GetComponent(typeof(TextMesh)) as TextMesh;
        ChooseQuality();
        Debug.LogObjectToString("DemoMover: " + Light.GetLights(LightType.Directional, 0).Length +
                                " directional light(s)");
        StartCoroutine(DownloadWelcome());
        BuildRibbon();
        BatchStillMeshes();
        PaintSpinner();
    }

    // "Good" on a screen of at least 480 x 320 points, "Simple" on a smaller one.
    static void ChooseQuality()
    {
        string[] names = QualitySettings.names;
        Debug.LogObjectToString("DemoMover: quality stored " + names[QualitySettings.GetQualityLevel()]);
        bool large = Screen.width * Screen.height >= 480 * 320;
        QualitySettings.currentLevel = large ? QualityLevel.Good : QualityLevel.Simple;
        Debug.LogObjectToString("DemoMover: quality set " + names[QualitySettings.GetQualityLevel()]);
    }

    // Linear fog in the sky's colour, so distant meshes fade into the background.
    static void SwitchFogOn()
    {
        Camera view = Camera.main;
        if (view != null)
            RenderSettings.fogColor = view.backgroundColor;
        RenderSettings.fogMode = FogMode.Linear;
        RenderSettings.fogStartDistance = FogStart;
        RenderSettings.fogEndDistance = FogEnd;
        RenderSettings.fog = true;
    }

    // A flat strip of eight quads, built vertex by vertex.
    static void BuildRibbon()
    {
        const int Quads = 8;
        Vector3[] vertices = new Vector3[2 * (Quads + 1)];
        Vector2[] uv = new Vector2[vertices.Length];
        for (int i = 0; i <= Quads; i++)
        {
            float x = i * 0.12f;
            vertices[2 * i] = new Vector3(x, 0.0f, 0.0f);
            vertices[2 * i + 1] = new Vector3(x, 0.2f, 0.0f);
            uv[2 * i] = new Vector2((float)i / Quads, 0.0f);
            uv[2 * i + 1] = new Vector2((float)i / Quads, 1.0f);
        }
        int[] triangles = new int[Quads * 6];
        for (int i = 0; i < Quads; i++)
        {
            int v = 2 * i;
            triangles[6 * i] = v;
            triangles[6 * i + 1] = v + 1;
            triangles[6 * i + 2] = v + 2;
            triangles[6 * i + 3] = v + 2;
            triangles[6 * i + 4] = v + 1;
            triangles[6 * i + 5] = v + 3;
        }
        Mesh mesh = new Mesh();
        mesh.vertices = vertices;
        mesh.uv = uv;
        mesh.triangles = triangles;
        mesh.RecalculateNormals();

        GameObject ribbon = new GameObject("Ribbon", typeof(MeshFilter), typeof(MeshRenderer));
        ribbon.transform.position = RibbonPosition;
        MeshFilter filter = ribbon.GetComponent(typeof(MeshFilter)) as MeshFilter;
        filter.sharedMesh = mesh;
        ribbon.renderer.sharedMaterial = Resources.GetBuiltinResource(typeof(Material), "Default-Diffuse.mat") as Material;
    }

    static readonly Vector3 RibbonPosition = new Vector3(-2.45f, -1.0f, -3.0f);

    // What moves (bodies, animations, scripts, also on a parent) stays out of the batches.
    static bool IsStill(GameObject go)
    {
        for (Transform t = go.transform; t != null; t = t.parent)
        {
            GameObject g = t.gameObject;
            if (g.GetComponent(typeof(Rigidbody)) != null || g.GetComponent(typeof(Animation)) != null ||
                g.GetComponent(typeof(MonoBehaviour)) != null)
                return false;
        }
        return true;
    }

    static void BatchStillMeshes()
    {
        System.Collections.Generic.List<GameObject> still = new System.Collections.Generic.List<GameObject>();
        foreach (Object o in Object.FindObjectsOfType(typeof(MeshFilter)))
        {
            GameObject go = ((MeshFilter)o).gameObject;
            if (go.renderer != null && IsStill(go))
                still.Add(go);
        }
        StaticBatchingUtility.Combine(still.ToArray(), null);
        int batched = 0;
        foreach (GameObject go in still)
            if (go.renderer.isPartOfStaticBatch)
                batched++;
        Debug.LogObjectToString("DemoMover: " + batched + " renderers in static batches");
    }

    static void PaintSpinner()
    {
        Texture2D board = new Texture2D(BoardSize, BoardSize);
        Color32[] pixels = new Color32[BoardSize * BoardSize];
        Color32 light = new Color32(240, 236, 220, 255);
        Color32 dark = new Color32(40, 70, 150, 255);
        for (int y = 0; y < BoardSize; y++)
            for (int x = 0; x < BoardSize; x++)
                pixels[y * BoardSize + x] = ((x / BoardSquare + y / BoardSquare) & 1) == 0 ? light : dark;
        board.SetPixels32(pixels);
        board.Apply();
        GameObject spinner = GameObject.Find("Spinner");
        Renderer view = spinner != null ? spinner.GetComponent(typeof(Renderer)) as Renderer : null;
        if (view != null)
            view.material.mainTexture = board;
        Debug.LogObjectToString("DemoMover: texture " + board.width + "x" + board.height + ", " + board.mipmapCount +
                                " mip levels");
    }

    IEnumerator DownloadWelcome()
    {
        string path = System.IO.Path.GetFullPath(Application.streamingAssetsPath + "/welcome.txt");
        WWW download = new WWW(new System.Uri(path).AbsoluteUri);
        yield return download;
        if (download.error != null)
        {
            Debug.LogObjectToString("DemoMover: download failed: " + download.error);
            yield break;
        }
        Debug.LogObjectToString("DemoMover: downloaded " + download.size + " bytes: " + download.decodedText);
    }

    void Update()
    {
        transform.Translate(new Vector3(0.0f, 0.0f, 1.0f) * Time.deltaTime);
        m_Frames++;
        if (m_Frames == ScreenshotFrame)
            Application.CaptureScreenshot("demo.png");
        if (m_Frames % ReportEvery == 0)
        {
            string report = "DemoMover: frame " + m_Frames + ", position " + transform.position;
            // Where the main camera sees the object on the screen, z its distance in front.
            Camera view = Camera.main;
            if (view != null)
                report += ", screen " + view.WorldToScreenPoint(transform.position);
            Debug.LogObjectToString(report);
            if (m_Text != null)
                m_Text.text = "Frame " + m_Frames;
            if (m_Frames == TintAt)
                TintPillar();
            if (m_Frames == FogAt)
                SwitchFogOn();
        }
    }

    // The quit reaches the script while the engine still stands; what it keeps reaches the disk.
    void OnApplicationQuit()
    {
        PlayerPrefs.SetInt(QuitFrameKey, m_Frames);
        Debug.LogObjectToString("DemoMover: quit after frame " + m_Frames);
    }

    static void TintPillar()
    {
        GameObject pillar = GameObject.Find("Pillar");
        Renderer view = pillar != null ? pillar.GetComponent(typeof(Renderer)) as Renderer : null;
        if (view == null)
            return;
        view.material.color = Color.red;
        Debug.LogObjectToString("DemoMover: pillar material " + view.sharedMaterial.name);
    }
}

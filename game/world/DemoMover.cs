using System.Collections;
using TovakEngine;

// The demo level's one script: it reports the screen and its frames, moves its game object,
// keeps a run counter in the preferences and downloads the welcome text from the streaming
// assets; the demo text shows the frame count at each report, and at its 30th frame it asks for
// a screenshot, "demo.png" in the Documents folder.
public class DemoMover : MonoBehaviour
{
    const string RunsKey = "demo.runs";
    const int ReportEvery = 60;
    const int ScreenshotFrame = 30;
    // At this report the pillar turns red through its renderer's own copy of its material.
    const int TintAt = 120;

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
        StartCoroutine(DownloadWelcome());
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
        }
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

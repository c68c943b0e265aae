using TovakEngine;

// The demo level's one script: it reports its frames, moves its game object and keeps a run
// counter in the preferences.
public class DemoMover : MonoBehaviour
{
    const string RunsKey = "demo.runs";
    const int ReportEvery = 60;

    int m_Frames;

    void Start()
    {
        int runs = PlayerPrefs.GetInt(RunsKey, 0) + 1;
        PlayerPrefs.SetInt(RunsKey, runs);
        PlayerPrefs.Save();
        Debug.LogObjectToString("DemoMover: started, run " + runs);
    }

    void Update()
    {
        transform.Translate(new Vector3(0.0f, 0.0f, 1.0f) * Time.deltaTime);
        m_Frames++;
        if (m_Frames % ReportEvery == 0)
            Debug.LogObjectToString("DemoMover: frame " + m_Frames + ", position " + transform.position);
    }
}

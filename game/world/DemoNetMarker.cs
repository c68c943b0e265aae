using TovakEngine;

// A player's marker: its owner moves it on a circle about where it appeared, and every 60 frames
// each player reports where the other player's marker is on its screen (Y counted from the top).
public class DemoNetMarker : MonoBehaviour
{
    const float Radius = 6.0f;
    const float RadiansPerSecond = 0.5f;
    const int ReportEvery = 60;

    // The player's frame of the last report, 0 before one.
    public static int lastReportFrame;

    Vector3 m_Centre;
    float m_Angle;

    void Awake()
    {
        m_Centre = transform.position;
    }

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        Debug.LogObjectToString("DemoNet: marker of player " + networkView.owner + " appeared");
    }

    void Update()
    {
        // The prefab itself is on no network: only instantiated markers carry a view ID.
        if (networkView.viewID == NetworkViewID.unassigned)
            return;
        if (networkView.isMine)
        {
            m_Angle += RadiansPerSecond * Time.deltaTime;
            transform.position = m_Centre + new Vector3(Mathf.Cos(m_Angle) * Radius, 0.0f, Mathf.Sin(m_Angle) * Radius);
            return;
        }
        // On the player's own frame count, so that a captured frame of that number shows it.
        if (Time.frameCount % ReportEvery != 0)
            return;
        Camera view = Camera.main;
        if (view == null)
            return;
        Vector3 screen = view.WorldToScreenPoint(transform.position);
        int x = Mathf.RoundToInt(screen.x);
        int y = Screen.height - 1 - Mathf.RoundToInt(screen.y);
        Debug.LogObjectToString("DemoNet: other marker at pixel (" + x + ", " + y + ")");
        lastReportFrame = Time.frameCount;
    }
}

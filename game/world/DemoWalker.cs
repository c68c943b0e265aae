using TovakEngine;

// A walker of the terrain demo: its agent walks to the point opposite its start across the
// centre of the terrain, which takes it round the mesa. Every 60 frames it logs where it is and
// where that lands on the screen (Y counted from the top), and once when it has arrived.
public class DemoWalker : MonoBehaviour
{
    const int ReportEvery = 60;
    const float ArrivedWithin = 0.5f;
    const float SampleReach = 10.0f;
    const float TerrainSize = 128.0f;

    NavMeshAgent m_Agent;
    bool m_Arrived;

    void Start()
    {
        m_Agent = GetComponent<NavMeshAgent>();
        Vector3 start = transform.position;
        Vector3 goal = new Vector3(TerrainSize - start.x, start.y, TerrainSize - start.z);
        NavMeshHit hit;
        if (NavMesh.SamplePosition(goal, out hit, SampleReach, -1))
            goal = hit.position;
        if (m_Agent == null || !m_Agent.SetDestination(goal))
        {
            Debug.LogObjectToString("DemoWalker: " + name + " has no way to " + Round(goal.x) + ", " + Round(goal.z));
            return;
        }
        Debug.LogObjectToString("DemoWalker: " + name + " heading to (" + Round(goal.x) + ", " + Round(goal.z) + ")");
    }

    void Update()
    {
        if (m_Agent == null)
            return;
        int frame = Time.frameCount;
        if (!m_Arrived && !m_Agent.pathPending && m_Agent.hasPath && m_Agent.remainingDistance < ArrivedWithin)
        {
            m_Arrived = true;
            Debug.LogObjectToString("DemoWalker: " + name + " arrived at frame " + frame);
        }
        if (frame % ReportEvery != 0)
            return;
        Vector3 p = transform.position;
        Debug.LogObjectToString("DemoWalker: " + name + " at (" + OneDecimal(p.x) + ", " + OneDecimal(p.y) + ", " +
                                OneDecimal(p.z) + "), pixel " + PixelOf(p));
    }

    static string PixelOf(Vector3 point)
    {
        Camera view = Camera.main;
        if (view == null)
            return "(none)";
        Vector3 screen = view.WorldToScreenPoint(point);
        int x = Mathf.RoundToInt(screen.x);
        int y = Screen.height - 1 - Mathf.RoundToInt(screen.y);
        return "(" + x + ", " + y + ")";
    }

    static string OneDecimal(float value)
    {
        return value.ToString("F1", System.Globalization.CultureInfo.InvariantCulture);
    }

    static int Round(float value)
    {
        return Mathf.RoundToInt(value);
    }
}

using System.Globalization;
using TovakEngine;

// The terrain demo's report: the terrain itself is drawn by the built-in Terrain component on
// "Terrain" (splat layers near, base map far, grass, and trees as meshes near and billboards far).
// At its start it logs the active terrain and a sampled height; at its 30th frame it logs where a
// meadow point and the top of the mesa land on the screen (Y counted from the top), the columns
// between which the grass strip's middle line runs, and where the middle of a near and of a far
// tree land. Heights come from the active terrain.
public class DemoTerrain : MonoBehaviour
{
    const int ReportAt = 30;
    // The middle of a demo tree above the ground it stands on.
    const float TreeMiddle = 2.8f;

    int m_Frames;

    void Start()
    {
        Terrain terrain = Terrain.activeTerrain;
        if (terrain == null)
        {
            Debug.LogObjectToString("DemoTerrain: no active terrain");
            return;
        }
        float height = terrain.SampleHeight(new Vector3(32.0f, 0.0f, 32.0f));
        Debug.LogObjectToString("DemoTerrain: active terrain " + terrain.name + ", height at (32, 32) " +
                                height.ToString("0.00", CultureInfo.InvariantCulture));
        Debug.LogObjectToString("DemoTerrain: terrain renderer ready");
    }

    void Update()
    {
        m_Frames++;
        if (m_Frames != ReportAt)
            return;
        Terrain terrain = Terrain.activeTerrain;
        if (terrain == null)
            return;
        Camera view = camera;
        string meadow = PixelOf(view, OnGround(terrain, 32.0f, 32.0f, 0.0f));
        string mesa = PixelOf(view, OnGround(terrain, 64.0f, 64.0f, 0.0f));
        Debug.LogObjectToString("DemoTerrain: meadow at pixel " + meadow + ", mesa top at pixel " + mesa);
        int from = Mathf.RoundToInt(view.WorldToScreenPoint(OnGround(terrain, 48.0f, 12.0f, 0.0f)).x);
        int to = Mathf.RoundToInt(view.WorldToScreenPoint(OnGround(terrain, 80.0f, 12.0f, 0.0f)).x);
        Debug.LogObjectToString("DemoTerrain: grass strip from pixel " + from + " to pixel " + to);
        string near = PixelOf(view, OnGround(terrain, 52.0f, 40.0f, TreeMiddle));
        string far = PixelOf(view, OnGround(terrain, 52.0f, 112.0f, TreeMiddle));
        Debug.LogObjectToString("DemoTerrain: near tree at pixel " + near + ", far tree at pixel " + far);
    }

    static Vector3 OnGround(Terrain terrain, float x, float z, float above)
    {
        Vector3 point = new Vector3(x, 0.0f, z);
        point.y = terrain.GetPosition().y + terrain.SampleHeight(point) + above;
        return point;
    }

    static string PixelOf(Camera view, Vector3 point)
    {
        Vector3 screen = view.WorldToScreenPoint(point);
        int x = Mathf.RoundToInt(screen.x);
        int y = Screen.height - 1 - Mathf.RoundToInt(screen.y);
        return "(" + x + ", " + y + ")";
    }
}

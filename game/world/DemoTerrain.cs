using TovakEngine;

// Draws the terrain data it is given through a terrain renderer of its own: before the camera
// culls, the renderer picks the patches, stitches them and hands them to the camera, the near
// ones with the splat materials and the far ones with the base map; then a detail renderer of
// its own hands the camera the grass patches in view. At its 30th frame it logs where a meadow
// point and the top of the mesa land on the screen (Y counted from the top), and the columns
// between which the grass strip's middle line runs.
public class DemoTerrain : MonoBehaviour
{
    const int ReportAt = 30;
    const float PixelError = 5.0f;
    const float BasemapDistance = 60.0f;
    const float DetailDistance = 40.0f;

    public TerrainData data;

    TerrainRenderer m_Renderer;
    DetailRenderer m_Details;
    int m_Frames;

    void Start()
    {
        m_Renderer = new TerrainRenderer(0, data, Vector3.zero, -1);
        m_Details = new DetailRenderer(data, Vector3.zero, -1);
        Debug.LogObjectToString("DemoTerrain: terrain renderer ready");
    }

    void OnPreCull()
    {
        if (m_Renderer == null)
            return;
        Camera view = camera;
        m_Renderer.RenderStep1(view, 0, PixelError, BasemapDistance, 0);
        m_Renderer.RenderStep2();
        m_Renderer.RenderStep3(view, 0, false);
        if (m_Details != null)
            m_Details.Render(view, DetailDistance, 0, 1.0f);
    }

    void Update()
    {
        m_Frames++;
        if (m_Frames != ReportAt)
            return;
        Camera view = camera;
        string meadow = PixelOf(view, new Vector3(32.0f, 2.4f, 32.0f));
        string mesa = PixelOf(view, new Vector3(64.0f, 12.0f, 64.0f));
        Debug.LogObjectToString("DemoTerrain: meadow at pixel " + meadow + ", mesa top at pixel " + mesa);
        int from = Mathf.RoundToInt(view.WorldToScreenPoint(new Vector3(48.0f, 2.4f, 12.0f)).x);
        int to = Mathf.RoundToInt(view.WorldToScreenPoint(new Vector3(80.0f, 2.4f, 12.0f)).x);
        Debug.LogObjectToString("DemoTerrain: grass strip from pixel " + from + " to pixel " + to);
    }

    static string PixelOf(Camera view, Vector3 point)
    {
        Vector3 screen = view.WorldToScreenPoint(point);
        int x = Mathf.RoundToInt(screen.x);
        int y = Screen.height - 1 - Mathf.RoundToInt(screen.y);
        return "(" + x + ", " + y + ")";
    }

    void OnDestroy()
    {
        if (m_Renderer != null)
            m_Renderer.Dispose();
        m_Renderer = null;
        if (m_Details != null)
            m_Details.Dispose();
        m_Details = null;
    }
}

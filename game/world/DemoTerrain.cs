using TovakEngine;

// Draws the terrain data it is given through a terrain renderer of its own: before the camera
// culls, the renderer picks the patches, stitches them and hands them to the camera, the near
// ones with the splat materials and the far ones with the base map; then a detail renderer of
// its own hands the camera the grass patches in view, and a tree renderer of its own the trees:
// near ones as meshes, far ones as billboards. At its 30th frame it logs where a meadow point and
// the top of the mesa land on the screen (Y counted from the top), the columns between which the
// grass strip's middle line runs, and where the middle of a near and of a far tree land.
public class DemoTerrain : MonoBehaviour
{
    const int ReportAt = 30;
    const float PixelError = 5.0f;
    const float BasemapDistance = 60.0f;
    const float DetailDistance = 40.0f;
    const float TreeBillboardDistance = 70.0f;
    const float TreeDistance = 200.0f;
    const float TreeCrossFade = 5.0f;
    const int MaxMeshTrees = 50;

    public TerrainData data;

    TerrainRenderer m_Renderer;
    DetailRenderer m_Details;
    TreeRenderer m_Trees;
    int m_Frames;

    void Start()
    {
        m_Renderer = new TerrainRenderer(0, data, Vector3.zero, -1);
        m_Details = new DetailRenderer(data, Vector3.zero, -1);
        m_Trees = new TreeRenderer(data, Vector3.zero, -1);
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
        if (m_Trees != null)
            m_Trees.Render(view, Light.GetLights(LightType.Directional, 0), TreeBillboardDistance, TreeDistance,
                           TreeCrossFade, MaxMeshTrees, 0);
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
        string near = PixelOf(view, new Vector3(52.0f, 5.2f, 40.0f));
        string far = PixelOf(view, new Vector3(52.0f, 5.7f, 112.0f));
        Debug.LogObjectToString("DemoTerrain: near tree at pixel " + near + ", far tree at pixel " + far);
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
        if (m_Trees != null)
            m_Trees.Cleanup();
        m_Trees = null;
    }
}

using TovakEngine;

// Opens the doorway's occlusion portal at its 120th frame, so the cube the closed portal hid
// shows from then on, and logs whether that cube lies inside the main camera's frustum.
public class DemoPortal : MonoBehaviour
{
    const int OpenAt = 120;

    int m_Frames;

    void Update()
    {
        m_Frames++;
        if (m_Frames != OpenAt)
            return;
        GameObject doorway = GameObject.Find("Doorway Portal");
        if (doorway != null)
        {
            OcclusionPortal portal = doorway.GetComponent<OcclusionPortal>();
            if (portal != null)
                portal.open = true;
        }
        GameObject cube = GameObject.Find("Hidden Cube");
        Camera view = Camera.main;
        if (cube == null || cube.renderer == null || view == null)
            return;
        Plane[] planes = GeometryUtility.CalculateFrustumPlanes(view);
        bool inside = GeometryUtility.TestPlanesAABB(planes, cube.renderer.bounds);
        Debug.LogObjectToString("DemoPortal: cube in frustum " + inside);
    }
}

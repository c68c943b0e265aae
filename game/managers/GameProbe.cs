using TovakEngine;

// One-line facts about the running game for tests and demo checks, in the form
// "probe: <fact>": every level change, every press of the pointer (in design units through the
// interface camera, with the button under it) and every one-shot sound. It only reads; facts whose
// sources have not landed are not printed.
public class GameProbe : MonoBehaviour
{
    string m_Level;

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
        SoundPlayer.probeHook = index => Print("sound " + index);
    }

    void OnDestroy()
    {
        SoundPlayer.probeHook = null;
    }

    static void Print(string fact)
    {
        System.Console.WriteLine("probe: " + fact);
    }

    // The interface camera: the first orthographic one.
    static Camera InterfaceCamera()
    {
        foreach (Camera camera in Camera.allCameras)
            if (camera.orthographic)
                return camera;
        return null;
    }

    // The first shown, enabled, active button under the screen point.
    public static AuiButton ButtonAt(Vector3 point)
    {
        foreach (AuiButton button in AuiButton.all)
            if (button != null && button.shown && button.enabled && button.gameObject.active &&
                button.Contains(point.x, point.y))
                return button;
        return null;
    }

    static string Describe(AuiButton button)
    {
        if (button == null)
            return "none";
        Transform parent = button.transform.parent;
        string panel = parent != null ? parent.root.name : button.name;
        return panel + "/" + button.name;
    }

    void Update()
    {
        string level = Application.loadedLevelName;
        if (level != m_Level)
        {
            m_Level = level;
            Print("level " + level + " frame " + Time.frameCount);
        }
        if (!Input.GetMouseButtonDown(0))
            return;
        Vector3 point = Input.mousePosition;
        Camera camera = InterfaceCamera();
        Vector3 design = camera != null ? camera.ScreenToWorldPoint(point) : point;
        Print("press " + Mathf.RoundToInt(design.x) + "," + Mathf.RoundToInt(design.y) + " on " +
              Describe(ButtonAt(point)));
    }
}

using System.Globalization;
using TovakEngine;

// The demo's immediate-mode GUI. In the engine demo: a boxed label with the frame number in the
// sky at the top. In the GUI demo bundle (its object is named "GUI Demo"): a strip of controls at
// the top centre and a laid-out window below it that can be dragged by its title and holds a text
// field edited through the on-screen keyboard and a button that clears it, logging what the
// player does with them; late in the run it asks for a device permission, which shows the
// engine's authorization dialog.
public class DemoGUI : MonoBehaviour
{
    const string kGUIDemoObjectName = "GUI Demo";
    static readonly Rect kLabelRect = new Rect(244, 2, 60, 26);
    static readonly Rect kStripRect = new Rect(136, 4, 264, 54);
    static readonly Rect kButtonRect = new Rect(140, 8, 60, 28);
    static readonly Rect kToggleRect = new Rect(204, 8, 60, 28);
    static readonly Rect kToolbarRect = new Rect(268, 8, 128, 28);
    static readonly Rect kSliderRect = new Rect(140, 40, 256, 12);
    static readonly string[] kSegments = { "1", "2", "3" };
    const int kPermissionFrame = 270;
    // A capability bit nothing grants, so the request shows the authorization dialog.
    const UserAuthorization kPermission = (UserAuthorization)4;

    bool m_Controls;
    bool m_Toggle;
    int m_Toolbar;
    float m_Slider;
    float m_LoggedSlider;
    Rect m_Window = new Rect(150, 64, 150, 52);
    Rect m_LoggedWindow = new Rect(150, 64, 150, 52);
    string m_Text = "Tovak";
    AsyncOperation m_Permission;

    void Start()
    {
        m_Controls = gameObject.name == kGUIDemoObjectName;
    }

    void Update()
    {
        if (!m_Controls)
            return;
        if (Time.frameCount == kPermissionFrame && m_Permission == null)
        {
            Debug.LogObjectToString("DemoGUI: asking for permission 4");
            m_Permission = Application.RequestUserAuthorization(kPermission);
        }
        if (m_Permission != null && m_Permission.isDone)
        {
            Debug.LogObjectToString("DemoGUI: permission 4 granted " + Application.HasUserAuthorization(kPermission));
            m_Permission = null;
        }
    }

    void OnGUI()
    {
        if (!m_Controls)
        {
            GUI.Label(kLabelRect, "GUI frame " + Time.frameCount, GUI.skin.boxStyle);
            return;
        }
        GUI.Box(kStripRect, "");
        if (GUI.Button(kButtonRect, "Tap"))
            Debug.LogObjectToString("DemoGUI: Tap pressed");
        m_Toggle = GUI.Toggle(kToggleRect, m_Toggle, "On");
        int selected = GUI.Toolbar(kToolbarRect, m_Toolbar, kSegments);
        if (selected != m_Toolbar)
        {
            m_Toolbar = selected;
            Debug.LogObjectToString("DemoGUI: toolbar " + selected);
        }
        m_Slider = GUI.HorizontalSlider(kSliderRect, m_Slider, 0.0f, 1.0f);
        // Logged once the finger is off, so a drag logs its end value only.
        if (Event.current.type == EventType.Repaint && Input.touchCount == 0 && m_Slider != m_LoggedSlider)
        {
            m_LoggedSlider = m_Slider;
            Debug.LogObjectToString("DemoGUI: slider " + m_Slider.ToString("0.00", CultureInfo.InvariantCulture));
        }
        // Laid out: the rectangle follows the content's measured size.
        m_Window = GUIAutoLayout.Window(1, m_Window, WindowBody, "Window");
        // The position only: the laid-out window takes its size from its content.
        if (Event.current.type == EventType.Repaint && Input.touchCount == 0 &&
            (m_Window.x != m_LoggedWindow.x || m_Window.y != m_LoggedWindow.y))
        {
            m_LoggedWindow = m_Window;
            Debug.LogObjectToString(string.Format(CultureInfo.InvariantCulture, "DemoGUI: window at ({0}, {1})",
                                                  m_Window.x, m_Window.y));
        }
    }

    void WindowBody(int id)
    {
        GUIAutoLayout.BeginHorizontal();
        bool changedBefore = GUI.changed;
        GUI.changed = false;
        m_Text = GUIAutoLayout.TextField(m_Text, 12, GUIAutoLayout.Width(90));
        // Set only at the repaint in which the keyboard finishes.
        if (GUI.changed)
            Debug.LogObjectToString("DemoGUI: text field '" + m_Text + "'");
        GUI.changed = GUI.changed || changedBefore;
        if (GUIAutoLayout.Button("Clear"))
        {
            m_Text = "";
            Debug.LogObjectToString("DemoGUI: text cleared");
        }
        GUIAutoLayout.EndHorizontal();
        GUI.DragWindow();
    }
}

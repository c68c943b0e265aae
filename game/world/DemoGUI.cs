using System.Globalization;
using TovakEngine;

// The demo's immediate-mode GUI. In the engine demo: a boxed label with the frame number in the
// sky at the top. In the GUI demo bundle (its object is named "GUI Demo"): a strip of controls at
// the top centre and a window below it that can be dragged by its title, logging what the
// player does with them.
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
    static readonly Rect kLabelInWindowRect = new Rect(8, 22, 134, 22);

    bool m_Controls;
    bool m_Toggle;
    int m_Toolbar;
    float m_Slider;
    float m_LoggedSlider;
    Rect m_Window = new Rect(150, 64, 150, 52);
    Rect m_LoggedWindow = new Rect(150, 64, 150, 52);

    void Start()
    {
        m_Controls = gameObject.name == kGUIDemoObjectName;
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
        m_Window = GUI.Window(1, m_Window, WindowBody, "Window");
        if (Event.current.type == EventType.Repaint && Input.touchCount == 0 && m_Window != m_LoggedWindow)
        {
            m_LoggedWindow = m_Window;
            Debug.LogObjectToString(string.Format(CultureInfo.InvariantCulture, "DemoGUI: window at ({0}, {1})",
                                                  m_Window.x, m_Window.y));
        }
    }

    void WindowBody(int id)
    {
        GUI.Label(kLabelInWindowRect, "Drag me");
        GUI.DragWindow();
    }
}

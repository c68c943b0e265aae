using TovakEngine;

// The demo's immediate-mode GUI: a boxed label with the frame number in the sky at the top.
public class DemoGUI : MonoBehaviour
{
    static readonly Rect kLabelRect = new Rect(244, 2, 60, 26);

    void OnGUI()
    {
        GUI.Label(kLabelRect, "GUI frame " + Time.frameCount, GUI.skin.boxStyle);
    }
}

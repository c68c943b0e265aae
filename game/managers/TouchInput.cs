using TovakEngine;

// Reads the primary pointer every frame: a new press goes to the first started button under it
// that takes it; the release completes that button's press wherever the pointer then is.
public class TouchInput : MonoBehaviour
{
    public bool acceptInput = true;
    public AuiButton current;

    static bool Usable(AuiButton button)
    {
        return button != null && button.shown && button.enabled && button.gameObject.active;
    }

    void Update()
    {
        if (!acceptInput)
            return;
        if (current != null && !current.pressed)
            current = null;
        if (current == null && Input.GetMouseButtonDown(0))
        {
            Vector3 point = Input.mousePosition;
            // A callback may start or destroy buttons: walk a copy.
            foreach (AuiButton button in AuiButton.all.ToArray())
            {
                if (!Usable(button))
                    continue;
                if (button.TryPress(point))
                {
                    current = button;
                    break;
                }
            }
        }
        else if (current != null && Input.GetMouseButtonUp(0))
        {
            AuiButton button = current;
            current = null;
            button.Fire();
        }
        if (Time.timeScale == 0f && current != null && current.pressed)
            current.UpdateRealTime();
    }

    // Whether a shown, enabled, active button holds the point; the locks are not consulted.
    public static bool IsOverButton(float x, float y)
    {
        foreach (AuiButton button in AuiButton.all)
            if (Usable(button) && button.Contains(x, y))
                return true;
        return false;
    }
}

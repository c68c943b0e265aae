using TovakEngine;

// Reads the primary pointer every frame: a new press goes to the top-most button under it that
// the locks let through; the release completes that button's press wherever the pointer then is.
public class TouchInput : MonoBehaviour
{
    public bool acceptInput = true;
    public AuiButton current;

    static bool Usable(AuiButton button)
    {
        return button != null && button.Usable();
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
            AuiButton button = AuiButton.PressTarget(point);
            if (button != null && button.TryPress(point))
                current = button;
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

using TovakEngine;

// A button of the game's interface.
public class AuiButton : MonoBehaviour
{
    // While set, only buttons with the matching pass flag take presses.
    public static bool panelLock;
    public static bool popupLock;
    public static bool messageLock;
}

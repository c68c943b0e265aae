using TovakEngine;

// The on-screen keyboard of the player's name.
public class NameInput : MonoBehaviour
{
    public AuiButton[] letterKeys;
    public AuiButton[] digitKeys;
    public AuiButton spaceKey;
    public AuiButton shiftKey;
    public AuiButton backspaceKey;
    public SpriteView shiftIndicator;
    public string text = "";
    public bool typingEnabled = true;
    public int maxLength = 10;
    public bool upperCase;
}

using TovakEngine;

// The speech balloon with up to two buttons.
public class ToastLabel : MonoBehaviour
{
    public AuiButton firstButton;
    public AuiButton secondButton;
    public SpriteView firstMark;
    public SpriteView secondMark;
    public TextMesh messageText;
}

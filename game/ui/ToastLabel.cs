using TovakEngine;

// The speech balloon with up to two buttons.
public class ToastLabel : MonoBehaviour
{
    public AuiButton firstButton;
    public AuiButton secondButton;
    public SpriteView firstMark;
    public SpriteView secondMark;
    public TextMesh messageText;

    static readonly float[] Places = { -258f, 0f, 258f };

    static void Show(SpriteView sprite, bool show)
    {
        if (sprite != null)
            sprite.SetState(show);
    }

    // The balloon does not close itself: its callbacks decide.
    public void Show(string text, int position, AuiButtonCallback first, AuiButtonCallback second)
    {
        gameObject.SetActiveRecursively(true);
        if (firstButton != null)
            firstButton.onClick = first;
        if (secondButton != null)
            secondButton.onClick = second;
        Show(firstButton, first != null);
        Show(firstMark, first != null);
        Show(secondButton, second != null);
        Show(secondMark, second != null);
        if (messageText != null)
        {
            messageText.text = text;
            Vector3 local = messageText.transform.localPosition;
            local.y = first != null || second != null ? 50f : 20f;
            messageText.transform.localPosition = local;
        }
        if (position >= 0 && position < Places.Length)
        {
            Vector3 world = transform.position;
            world.x = Places[position];
            transform.position = world;
        }
        SceneBase.RefreshTextFonts(transform);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }
}

using TovakEngine;

// The speech balloon with up to two buttons.
public class ToastLabel : MonoBehaviour
{
    public AuiButton firstButton;
    public AuiButton secondButton;
    public SpriteView firstMark;
    public SpriteView secondMark;
    public TextMesh messageText;

    static readonly float[] kPositionsX = { -258f, 0f, 258f };

    static void Shown(SpriteView view, bool show)
    {
        if (view != null)
            view.SetState(show);
    }

    // The balloon does not close itself; the callbacks it was given do.
    public void Show(string text, int position, AuiButtonCallback first, AuiButtonCallback second)
    {
        gameObject.SetActiveRecursively(true);
        if (firstButton != null)
            firstButton.onClick = first;
        if (secondButton != null)
            secondButton.onClick = second;
        Shown(firstButton, first != null);
        Shown(firstMark, first != null);
        Shown(secondButton, second != null);
        Shown(secondMark, second != null);
        if (messageText != null)
        {
            messageText.text = text;
            Vector3 p = messageText.transform.localPosition;
            messageText.transform.localPosition = new Vector3(p.x, first != null || second != null ? 50f : 20f, p.z);
        }
        if (position >= 0 && position < kPositionsX.Length)
        {
            Vector3 p = transform.position;
            transform.position = new Vector3(kPositionsX[position], p.y, p.z);
        }
        SceneBase.RefreshTextFonts(transform);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }
}

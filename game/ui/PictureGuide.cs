using System.Collections.Generic;
using TovakEngine;

// Four picture pages of the current language.
public class PictureGuide : MonoBehaviour
{
    public GameObject display;
    public AuiButton closeButton;
    public List<Texture> pages = new List<Texture>(new Texture[4]);
    public int page;

    // Holds the message lock while shown.
    public void Show()
    {
        AuiButton.messageLock = true;
        gameObject.SetActiveRecursively(true);
        page = 0;
    }

    public void Hide()
    {
        AuiButton.messageLock = false;
        gameObject.SetActiveRecursively(false);
    }
}

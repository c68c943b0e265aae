using System.Collections.Generic;
using TovakEngine;

// Four picture pages of the current language.
public class PictureGuide : MonoBehaviour
{
    public GameObject display;
    public AuiButton closeButton;
    public List<Texture> pages = new List<Texture>(new Texture[4]);
    public int page;
}

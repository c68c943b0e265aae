using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// Four picture pages of the current language; a column of page areas along the right edge
// selects the page while it is held.
public class PictureGuide : MonoBehaviour
{
    public GameObject display;
    public AuiButton closeButton;
    public List<Texture> pages = new List<Texture>(new Texture[4]);
    public int page;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        if (closeButton == null)
            return;
        closeButton.onClick = OnCloseButton;
        closeButton.passMessageLock = true;
    }

    public void OnCloseButton(AuiButton button)
    {
        Hide();
    }

    // The page texture's name: prefix, page number, separator, language member name.
    public static string PageName(int index, int language)
    {
        return GameLiterals.GuidePagePrefix + (index + 1).ToString(GameLiterals.GuideNumberFormat, CultureInfo.InvariantCulture) +
               GameLiterals.GuideLanguageSeparator + ((TextLanguage)language).ToString();
    }

    // Holds the message lock while shown; the pages are read again at every showing.
    public void Show()
    {
        AuiButton.messageLock = true;
        gameObject.SetActiveRecursively(true);
        pages = new List<Texture>();
        for (int i = 0; i < GameLiterals.GuidePageCount; ++i)
            pages.Add(AssetLoader.Load(GameLiterals.GuideFolder, PageName(i, DeviceProfile.language), typeof(Texture)) as Texture);
        ShowPage(0);
        SceneBase.RefreshTextFonts(transform);
    }

    void ShowPage(int index)
    {
        page = index;
        Renderer shown = display != null ? display.renderer : null;
        Material material = shown != null ? shown.sharedMaterial : null;
        if (material != null)
            material.mainTexture = index < pages.Count ? pages[index] : null;
    }

    public void Hide()
    {
        AuiButton.messageLock = false;
        gameObject.SetActiveRecursively(false);
    }

    // The page under a point of the panel's world, or -1 outside the column.
    public static int PageAt(Vector3 point)
    {
        if (!(point.x >= 400f) || !(point.y < 236f))
            return -1;
        if (point.y > 97f)
            return 0;
        if (point.y > -42f)
            return 1;
        if (point.y > -181f)
            return 2;
        return 3;
    }

    void Update()
    {
        if (!Input.GetMouseButton(0) || closeButton == null || closeButton.camera == null)
            return;
        int index = PageAt(closeButton.camera.ScreenToWorldPoint(Input.mousePosition));
        if (index >= 0)
            ShowPage(index);
    }
}

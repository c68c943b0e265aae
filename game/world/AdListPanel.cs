using TovakEngine;

// What the menu screens call to show promotions: asks for a list and opens the popup (first ad),
// the grid (the whole list) or the banner (a random ad) with it.
public class AdListPanel : MonoBehaviour
{
    public const int PopupMode = 0;
    public const int GridMode = 1;
    public const int BannerMode = 2;
    public const int ManyAds = 99;

    public BrightAd requester;
    public AdPopupView popupView;
    public AdGridView gridView;
    public AdBannerView bannerView;
    public Camera uiCamera;
    public ActionCallback onDone;
    public int mode;

    public void ShowPopup(ActionCallback onDone)
    {
        Show(onDone, PopupMode, 1);
    }

    public void ShowPopupOfTwo(ActionCallback onDone)
    {
        Show(onDone, PopupMode, 2);
    }

    public void ShowGrid(ActionCallback onDone)
    {
        Show(onDone, GridMode, ManyAds);
    }

    public void ShowBanner(ActionCallback onDone)
    {
        Show(onDone, BannerMode, ManyAds);
    }

    void Show(ActionCallback done, int showMode, int count)
    {
        onDone = done;
        mode = showMode;
        if (requester.RequestList(DeviceProfile.adNumber, count, OnAdList))
            return;
        if (onDone != null)
            onDone();
        if (mode == GridMode)
            SceneBase.ShowMessageFlagged(UIText.AdMessage0, 0, true);
    }

    public void OnAdList(bool ok, int count, AdList[] list)
    {
        if (!ok)
        {
            if (onDone != null)
                onDone();
            if (mode == GridMode)
                SceneBase.ShowMessageFlagged(UIText.AdMessage1, 0, true);
            return;
        }
        if (mode == GridMode)
        {
            if (gridView != null)
                gridView.Open(uiCamera, requester, list, onDone);
        }
        else if (mode == PopupMode)
        {
            if (popupView != null)
                popupView.Open(uiCamera, requester, list[0], onDone);
        }
        else if (bannerView != null)
            bannerView.Open(uiCamera, requester, list[Random.RandomRangeIntFront(0, count)], onDone);
    }
}

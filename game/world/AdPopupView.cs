using System.Collections.Generic;
using TovakEngine;

// A promotion dialog for one ad: accept reports the click, cancel closes it.
public class AdPopupView : MonoBehaviour
{
    public TextMesh descriptionText;
    public GameObject picture;
    public SpriteView rewardIcon;
    public TextMesh rewardText;
    public AuiButton acceptButton;
    public AuiButton cancelButton;
    public BrightAd requester;
    public AdList ad;
    public ActionCallback onClosed;
    public bool failed;

    static Dictionary<string, int> s_Keywords;

    public void Open(Camera camera, BrightAd requester, AdList ad, ActionCallback onClosed)
    {
        this.requester = requester;
        this.ad = ad;
        this.onClosed = onClosed;
        AdViewSupport.Open(this, camera, new[] { acceptButton, cancelButton },
                           new AuiButtonCallback[] { OnAccept, OnCancel });
        AdViewSupport.ShowAd(ad, descriptionText, picture, rewardIcon, rewardText, AdViewSupport.Keywords(ref s_Keywords));
        if (!string.IsNullOrEmpty(ad.ImageUrl))
            StartCoroutine(AdViewSupport.Picture(ad, picture, descriptionText));
        failed = false;
    }

    public void OnAccept(AuiButton button)
    {
        acceptButton.enabled = false;
        cancelButton.enabled = false;
        if (!requester.ReportClick(DeviceProfile.adNumber, ad.AdId, OnReport))
            Close();
    }

    public void OnCancel(AuiButton button)
    {
        Close();
    }

    // The view closes whatever the reward held, so the overlay lock is always released.
    public void OnReport(bool ok)
    {
        try
        {
            if (ok)
                AdViewSupport.Credit(ad, AdViewSupport.Keywords(ref s_Keywords));
            else
                failed = true;
        }
        finally
        {
            Close();
        }
    }

    public void Close()
    {
        AuiButton.messageLock = false;
        StopAllCoroutines();
        gameObject.SetActiveRecursively(false);
        if (failed)
            AdViewSupport.ShowFirstMessage();
        if (onClosed != null)
            onClosed();
    }
}

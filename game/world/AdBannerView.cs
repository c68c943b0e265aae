using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// A promotion strip that slides in from the top, stays five seconds and slides out. A tap on it
// reports the click; a tap below it closes it.
public class AdBannerView : MonoBehaviour
{
    public const float HiddenY = 380f;
    public const float ShownY = 261f;
    public const float SlideSpeed = 200f;
    public const float ShownSeconds = 5f;

    public TextMesh descriptionText;
    public GameObject picture;
    public GameObject clickArea;
    public SpriteView rewardIcon;
    public TextMesh rewardText;
    public AuiButton closeButton;
    public BrightAd requester;
    public AdList ad;
    public ActionCallback onClosed;
    public bool closed;

    static Dictionary<string, int> s_Keywords;

    public void Open(Camera camera, BrightAd requester, AdList ad, ActionCallback onClosed)
    {
        this.requester = requester;
        this.ad = ad;
        this.onClosed = onClosed;
        AdViewSupport.Open(this, camera, new[] { closeButton }, new AuiButtonCallback[] { OnButton });
        AdViewSupport.ShowAd(ad, descriptionText, picture, rewardIcon, rewardText, AdViewSupport.Keywords(ref s_Keywords));
        if (!string.IsNullOrEmpty(ad.ImageUrl))
            StartCoroutine(AdViewSupport.Picture(ad, picture, descriptionText));
        closed = false;
        StartCoroutine(SlideIn());
    }

    float Y
    {
        get { return transform.position.y; }
        set
        {
            Vector3 p = transform.position;
            transform.position = new Vector3(p.x, value, p.z);
        }
    }

    IEnumerator SlideIn()
    {
        Y = HiddenY;
        yield return null;
        while (Y > ShownY)
        {
            Y -= SlideSpeed * Time.deltaTime;
            yield return null;
        }
        Y = ShownY;
        yield return new WaitForSeconds(ShownSeconds);
        if (!closed)
            Close();
    }

    IEnumerator SlideOut()
    {
        while (Y < HiddenY)
        {
            Y += SlideSpeed * Time.deltaTime;
            yield return null;
        }
        Y = HiddenY;
        gameObject.SetActiveRecursively(false);
        if (onClosed != null)
            onClosed();
    }

    public void Close()
    {
        closed = true;
        AuiButton.messageLock = false;
        if (closeButton != null)
            closeButton.enabled = false;
        StopAllCoroutines();
        StartCoroutine(SlideOut());
    }

    public void OnButton(AuiButton button)
    {
        Close();
    }

    void Update()
    {
        CheckTap();
    }

    public void CheckTap()
    {
        Vector3 point;
        if (closed || closeButton == null || !AdViewSupport.Pressed(closeButton.camera, out point))
            return;
        Bounds area = clickArea.renderer.bounds;
        if (AdViewSupport.Inside(area, point))
            OnClick();
        else if (point.y < area.min.y)
            Close();
    }

    public void OnClick()
    {
        closed = true;
        if (closeButton != null)
            closeButton.enabled = false;
        if (!requester.ReportClick(DeviceProfile.adNumber, ad.AdId, OnReport))
        {
            Close();
            AdViewSupport.ShowFirstMessage();
        }
    }

    // The view closes whatever the reward held, so the overlay lock is always released.
    public void OnReport(bool ok)
    {
        try
        {
            if (ok)
                AdViewSupport.Credit(ad, AdViewSupport.Keywords(ref s_Keywords));
        }
        finally
        {
            Close();
        }
        if (!ok)
            AdViewSupport.ShowFirstMessage();
    }
}

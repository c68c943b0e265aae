using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// A list of up to four promotions; the cells are made from the template on the first open and
// reused after. A tap on a cell reports the click on its ad.
public class AdGridView : MonoBehaviour
{
    public const int CellCount = 4;
    public const float CellSpacing = 120f;

    public TextMesh titleText;
    public TextMesh subtitleText;
    public AdGridItem templateCell;
    public AuiButton closeButton;
    public AdGridItem[] cells;
    public BrightAd requester;
    public AdList[] ads;
    public ActionCallback onClosed;
    public int selected;
    public bool closed;

    static Dictionary<string, int> s_Keywords;

    public void Open(Camera camera, BrightAd requester, AdList[] ads, ActionCallback onClosed)
    {
        this.requester = requester;
        this.ads = ads;
        this.onClosed = onClosed;
        AdViewSupport.Open(this, camera, new[] { closeButton }, new AuiButtonCallback[] { OnButton });
        if (titleText != null)
            titleText.text = UIText.AdGridTitle;
        if (subtitleText != null)
            subtitleText.text = UIText.AdGridSubtitle;
        if (cells == null || cells.Length < CellCount || cells[0] == null)
            MakeCells();
        for (int i = 0; i < CellCount; ++i)
        {
            AdGridItem cell = cells[i];
            if (i < ads.Length)
            {
                cell.gameObject.SetActiveRecursively(true);
                AdViewSupport.ShowAd(ads[i], cell.descriptionText, cell.picture, cell.rewardIcon, cell.rewardText,
                                     AdViewSupport.Keywords(ref s_Keywords));
            }
            else
                cell.gameObject.SetActiveRecursively(false);
        }
        closed = false;
        StartCoroutine(Pictures());
    }

    void MakeCells()
    {
        cells = new AdGridItem[CellCount];
        cells[0] = templateCell;
        Transform template = templateCell.transform;
        for (int i = 1; i < CellCount; ++i)
        {
            var copy = (GameObject)Instantiate(templateCell.gameObject);
            copy.transform.parent = template.parent;
            copy.transform.localPosition = template.localPosition - new Vector3(0f, CellSpacing * i, 0f);
            cells[i] = (AdGridItem)copy.GetComponent(typeof(AdGridItem));
            cells[i].picture.renderer.sharedMaterial = templateCell.picture.renderer.material;
        }
        foreach (AdGridItem cell in cells)
            cell.tapBounds = cell.picture.renderer.bounds;
    }

    // One after another, in list order.
    IEnumerator Pictures()
    {
        for (int i = 0; i < CellCount && i < ads.Length; ++i)
        {
            IEnumerator picture = AdViewSupport.Picture(ads[i], cells[i].picture, cells[i].descriptionText);
            while (picture.MoveNext())
                yield return picture.Current;
        }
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
        for (int i = 0; i < CellCount && i < ads.Length; ++i)
            if (AdViewSupport.Inside(cells[i].tapBounds, point))
            {
                OnItem(i);
                return;
            }
    }

    public void OnItem(int index)
    {
        closed = true;
        selected = index;
        if (!requester.ReportClick(DeviceProfile.adNumber, ads[index].AdId, OnReport))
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
                AdViewSupport.Credit(ads[selected], AdViewSupport.Keywords(ref s_Keywords));
        }
        finally
        {
            Close();
        }
        if (!ok)
            AdViewSupport.ShowFirstMessage();
    }

    public void Close()
    {
        AuiButton.messageLock = false;
        StopAllCoroutines();
        gameObject.SetActiveRecursively(false);
        if (onClosed != null)
            onClosed();
    }
}

using System.Collections.Generic;
using TovakEngine;

// The scrolling list of the player's leaders: five rows, a drag bar at the right edge, and the
// boost popup for a tapped leader.
public class LeaderList : MonoBehaviour
{
    public const int RowCount = 5;
    public const float BarMinX = 420;

    public AuiButton closeButton;
    public GameObject scrollKnob;
    public LeaderRow rowTemplate;
    public LeaderBoostPopup boostPopup;
    public float rowSpacing = 100;
    public float barBottom = -269;
    public float barTop = 169;
    public LeaderRow[] rows = new LeaderRow[5];
    public List<Rival> leaders = new List<Rival>();
    public int firstIndex;
    public int count;
    public bool dragging;
    // The controller whose stores the boost popup opens.
    public CampaignScene scene;

    void Start()
    {
        if (closeButton != null)
        {
            closeButton.passPanelLock = true;
            if (closeButton.onClick == null)
                closeButton.onClick = OnCloseButton;
        }
        BuildRows();
        SceneBase.RefreshTextFonts(transform);
    }

    void Update()
    {
        Tick();
    }

    public void BuildRows()
    {
        if (rows == null || rows.Length != RowCount)
            rows = new LeaderRow[RowCount];
        if (rowTemplate == null || rows[0] != null)
            return;
        Transform template = rowTemplate.transform;
        rows[0] = rowTemplate;
        for (int i = 1; i < RowCount; ++i)
        {
            var copy = Instantiate(rowTemplate.gameObject) as GameObject;
            if (copy == null)
                continue;
            copy.transform.parent = template.parent;
            copy.transform.localPosition = template.localPosition - new Vector3(0f, i * rowSpacing, 0f);
            copy.transform.localRotation = template.localRotation;
            copy.transform.localScale = template.localScale;
            rows[i] = (LeaderRow)copy.GetComponent(typeof(LeaderRow));
        }
    }

    public void Open()
    {
        gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        if (boostPopup != null)
            boostPopup.Close();
        leaders = GameData.Rivals.rivals;
        BuildRows();
        RefreshRows();
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }

    public void OnCloseButton(AuiButton button)
    {
        Hide();
    }

    public void SetButtonsEnabled(bool enable)
    {
        AuiButton.SetEnabledRecursive(transform, enable);
    }

    public void RefreshRows()
    {
        count = leaders != null ? leaders.Count : 0;
        for (int i = 0; i < RowCount; ++i)
        {
            LeaderRow row = rows != null && i < rows.Length ? rows[i] : null;
            if (row == null)
                continue;
            int a = firstIndex + i;
            bool shown = a < count;
            row.SetShown(shown);
            if (!shown)
                continue;
            row.SetLeader(leaders[a]);
            if (row.rowButton != null)
            {
                row.rowButton.tag = a;
                row.rowButton.onClick = OnRowButton;
            }
        }
    }

    // The first index for a pointer at height y on the bar.
    public int IndexAt(float y)
    {
        int s = Mathf.Max(count - 4, 1);
        return Mathf.Clamp((int)((barTop - y) / (barTop - barBottom) * s), 0, s);
    }

    public void Tick()
    {
        if (Input.GetMouseButtonDown(0))
            dragging = true;
        if (Input.GetMouseButtonUp(0))
            dragging = false;
        Camera camera = closeButton != null ? closeButton.camera : null;
        if (!dragging || camera == null)
            return;
        Vector3 w = camera.ScreenToWorldPoint(Input.mousePosition);
        if (w.x < BarMinX || w.y < barBottom || w.y > barTop)
            return;
        int first = IndexAt(w.y);
        if (scrollKnob != null)
        {
            Vector3 p = scrollKnob.transform.position;
            scrollKnob.transform.position = new Vector3(p.x, w.y, p.z);
        }
        if (first != firstIndex)
        {
            firstIndex = first;
            RefreshRows();
        }
    }

    public void OnRowButton(AuiButton button)
    {
        int a = button != null ? button.tag : -1;
        if (leaders == null || a < 0 || a >= leaders.Count)
            return;
        Rival leader = leaders[a];
        if (leader.endurance < 100)
        {
            SetButtonsEnabled(false);
            if (boostPopup != null)
                boostPopup.Open(leader);
        }
        else
            SceneBase.ShowMessage(UIText.LeaderComplete, 0);
    }
}

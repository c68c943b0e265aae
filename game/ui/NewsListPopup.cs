using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The scrolling list of news messages, newest first.
public class NewsListPopup : MonoBehaviour
{
    public AuiButton closeButton;
    public SpriteView knob;
    public UiRefsC rowPrototype;
    public UiRefsC[] rows;
    public float rowSpacing = 100;
    public int visibleRows = 5;
    public int firstRow;
    public int entryCount;
    public bool knobDragging;
    public float knobMinY = -270;
    public float knobMaxY = 168;
    public Vector3 knobStartPosition;
    public Vector3 knobTouchDownPoint;
    public float knobLeftEdge;
    public float knobMargin = 26;

    void Start()
    {
        Setup();
    }

    void Update()
    {
        Tick();
    }

    // Both work while the popup holds the panel lock.
    public void Setup()
    {
        if (closeButton != null)
        {
            closeButton.passPanelLock = true;
            closeButton.onClick = OnCloseButton;
        }
        var knobButton = knob as AuiButton;
        if (knobButton != null)
            knobButton.passPanelLock = true;
        if (knob != null)
            knobLeftEdge = knob.transform.localPosition.x - knobMargin;
        SceneBase.RefreshTextFonts(transform);
    }

    void CreateRows()
    {
        rows = new UiRefsC[rowPrototype != null ? visibleRows : 0];
        if (rowPrototype == null)
            return;
        Transform prototype = rowPrototype.transform;
        for (int i = 0; i < visibleRows; ++i)
        {
            UiRefsC row = rowPrototype;
            if (i > 0)
            {
                row = Instantiate(rowPrototype) as UiRefsC;
                if (row == null)
                    continue;
                row.transform.parent = prototype.parent;
                row.transform.localRotation = prototype.localRotation;
                row.transform.localScale = prototype.localScale;
                row.transform.localPosition = prototype.localPosition - new Vector3(0f, i * rowSpacing, 0f);
            }
            rows[i] = row;
        }
    }

    void PlaceKnob(float y)
    {
        if (knob == null)
            return;
        Vector3 p = knob.transform.localPosition;
        knob.transform.localPosition = new Vector3(p.x, y, p.z);
    }

    public void Open()
    {
        gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        if (rows == null || rows.Length == 0)
            CreateRows();
        firstRow = 0;
        PlaceKnob(knobMaxY);
        Render();
        GameData.Messages.newLineCount = 0;
        StopCoroutine("WatchRoutine");
        StartCoroutine("WatchRoutine");
    }

    public void Render()
    {
        List<MessageLine> lines = GameData.Messages.lines;
        entryCount = lines.Count;
        if (entryCount < firstRow + visibleRows)
            firstRow = Mathf.Max(0, entryCount - visibleRows);
        int end = Mathf.Min(firstRow + visibleRows, entryCount);
        int filled = 0;
        for (int j = firstRow; j < end; ++j)
        {
            UiRefsC row = rows != null && j - firstRow < rows.Length ? rows[j - firstRow] : null;
            if (row == null)
                continue;
            row.gameObject.SetActiveRecursively(true);
            MessageLine entry = lines[entryCount - 1 - j];
            if (row.icon != null)
            {
                int states = row.icon.materials != null ? row.icon.materials.Length : 0;
                row.icon.Refresh(entry.category >= 0 && entry.category < states ? entry.category : 0);
            }
            if (row.timeText != null)
                row.timeText.text = GameData.Calendar.FormatDate(entry.day, entry.hour);
            if (row.messageText != null)
                row.messageText.text = entry.text;
            filled = j - firstRow + 1;
        }
        for (int k = filled; rows != null && k < rows.Length; ++k)
            if (rows[k] != null)
                rows[k].gameObject.SetActiveRecursively(false);
    }

    Camera PointerCamera()
    {
        return closeButton != null ? closeButton.camera : null;
    }

    public void Tick()
    {
        Camera camera = PointerCamera();
        if (camera == null || knob == null)
            return;
        if (knobDragging)
        {
            if (Input.GetMouseButtonUp(0))
            {
                knobDragging = false;
                return;
            }
            if (visibleRows >= entryCount)
                return;
            Vector3 pointer = camera.ScreenToWorldPoint(Input.mousePosition);
            float y = Mathf.Clamp(knobStartPosition.y + (pointer.y - knobTouchDownPoint.y), knobMinY, knobMaxY);
            knob.transform.localPosition = new Vector3(knobStartPosition.x, y, knobStartPosition.z);
            int hidden = entryCount - visibleRows;
            firstRow = Mathf.Clamp((int)((knobMaxY - y) * hidden / (knobMaxY - knobMinY)), 0, hidden);
            Render();
            return;
        }
        if (!Input.GetMouseButtonDown(0))
            return;
        Vector3 press = camera.ScreenToWorldPoint(Input.mousePosition);
        if (press.x > knobLeftEdge && press.y > knobMinY - 10f && press.y < knobMaxY + knobMargin)
        {
            knobDragging = true;
            knobStartPosition = knob.transform.localPosition;
            knobTouchDownPoint = press;
        }
    }

    // Also the newest line: at the log's cap a new line replaces the oldest and the count stays.
    IEnumerator WatchRoutine()
    {
        MessageLog log = GameData.Messages;
        int count = log.lines.Count;
        MessageLine newest = log.Last();
        while (true)
        {
            yield return new WaitForSeconds(0.1f);
            if (log.lines.Count == count && log.Last() == newest)
                continue;
            Render();
            log.newLineCount = 0;
        }
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }
}

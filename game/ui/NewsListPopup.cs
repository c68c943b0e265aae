using TovakEngine;

// The scrolling list of news messages.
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
}

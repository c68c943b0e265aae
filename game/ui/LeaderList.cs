using System.Collections.Generic;
using TovakEngine;

// The scrolling list of the player's leaders.
public class LeaderList : MonoBehaviour
{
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

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open()
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }
}

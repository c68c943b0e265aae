using System.Globalization;
using TovakEngine;

// One row of the leader list.
public class LeaderRow : MonoBehaviour
{
    public TextMesh gradeText;
    public SpriteView kindIcon;
    public TextMesh kindNameText;
    public TextMesh progressText;
    public TextMesh valueText;
    public TextMesh statShare1Text;
    public TextMesh statShare4Text;
    public TextMesh gaugeShare1Text;
    public AuiButton rowButton;
    public SpriteView rowFrame;
    public SpriteView levelIcon;
    public TextMesh territoryText;
    public Rival leader;

    void Start()
    {
        Setup();
    }

    // The list holds the panel lock while it is open.
    public void Setup()
    {
        if (rowButton != null)
            rowButton.passPanelLock = true;
    }

    static void SetNumber(TextMesh text, int value)
    {
        if (text != null)
            text.text = value.ToString(CultureInfo.InvariantCulture);
    }

    public void SetLeader(Rival l)
    {
        leader = l;
        if (l == null)
            return;
        SetNumber(gradeText, l.level);
        if (kindIcon != null)
            kindIcon.Refresh(Mathf.Max(l.template, 0));
        if (kindNameText != null)
            kindNameText.text = l.template >= 0 && l.template < ItemText.KindNames.Length ? ItemText.KindNames[l.template] : "";
        SetNumber(progressText, l.endurance);
        SetNumber(valueText, l.statA);
        SetNumber(statShare1Text, l.statB);
        SetNumber(statShare4Text, l.statC);
        SetNumber(gaugeShare1Text, l.statD);
        TroopInfo[] troops = GameData.Troops.troops;
        TroopInfo territory = l.troop >= 0 && l.troop < troops.Length ? troops[l.troop] : null;
        if (territory != null)
        {
            if (levelIcon != null)
                levelIcon.Refresh(Mathf.Max(territory.level - 1, 0));
            if (territoryText != null)
                territoryText.text = territory.troopName;
        }
        if (rowButton != null)
            rowButton.SetState(true);
        if (rowFrame != null)
            rowFrame.SetState(true);
    }

    public void SetShown(bool show)
    {
        gameObject.SetActiveRecursively(show);
    }

    public bool IsShown()
    {
        return gameObject.active;
    }
}

using System.Globalization;
using TovakEngine;

// A campaign event drawn by the event scheduler, with its effects.
public class CampaignEventPopup : MonoBehaviour
{
    public AuiButton closeButton;
    public SpriteView[] effectIcons = new SpriteView[3];
    public TextMesh[] effectLabels = new TextMesh[3];
    public TextMesh[] effectValues = new TextMesh[3];
    public TextMesh eventText;

    public const int RowCount = 3;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        if (closeButton != null)
        {
            closeButton.passPopupLock = true;
            closeButton.onClick = OnCloseButton;
        }
        SceneBase.RefreshTextFonts(transform);
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.popupLock = false;
    }

    static string EventText(int e)
    {
        string[] texts = {
            UIText.Event0, UIText.Event1, UIText.Event2, UIText.Event3, UIText.Event4, UIText.Event5, UIText.Event6,
            UIText.Event7, UIText.Event8, UIText.Event9, UIText.Event10, UIText.Event11, UIText.Event12,
        };
        return e >= 0 && e < texts.Length ? texts[e] : "";
    }

    static string TerritoryName(int t)
    {
        TroopInfo[] troops = GameData.Troops != null ? GameData.Troops.troops : null;
        if (troops == null || t < 0 || t >= troops.Length || troops[t] == null)
            return "";
        return troops[t].troopName;
    }

    public static string ValueText(int change)
    {
        string number = change.ToString(CultureInfo.InvariantCulture);
        return change > 0 ? GameLiterals.PlusSign + number : number;
    }

    // Row r of the effects: icon state (-1 none), label and value.
    void SetRow(int r, int icon, string label, string value)
    {
        SpriteView view = effectIcons != null && r < effectIcons.Length ? effectIcons[r] : null;
        if (view != null)
        {
            view.SetState(icon >= 0);
            if (icon >= 0)
                view.Refresh(icon);
        }
        if (effectLabels != null && r < effectLabels.Length && effectLabels[r] != null)
            effectLabels[r].text = label;
        if (effectValues != null && r < effectValues.Length && effectValues[r] != null)
            effectValues[r].text = value;
    }

    // An event outside the rows shows an empty text and no effects.
    public void Show(int e, int t)
    {
        gameObject.SetActiveRecursively(true);
        AuiButton.popupLock = true;
        RandomEvent[] rows = EventScheduler.lines;
        RandomEvent row = rows != null && e >= 0 && e < rows.Length ? rows[e] : null;
        string text = row != null ? EventText(e) : "";
        if (row != null && row.scope == 1)
            text = text.Replace(UIText.Placeholder, TerritoryName(t));
        if (eventText != null)
            eventText.text = text;
        int filled = 0;
        if (row != null)
        {
            var effects = new[] {
                new { change = row.currencyBDelta, icon = 0, label = UIText.GoldLabel },
                new { change = row.currencyADelta, icon = 1, label = UIText.GemsLabel },
                new { change = row.conditionDelta, icon = -1, label = UIText.SupportLabel },
                new { change = row.skillPowerDelta, icon = -1, label = UIText.EconomyLabel },
                new { change = row.profileDelta, icon = -1, label = UIText.RatingLabel },
            };
            foreach (var effect in effects)
                if (effect.change != 0 && filled < RowCount)
                    SetRow(filled++, effect.icon, effect.label, ValueText(effect.change));
        }
        for (; filled < RowCount; ++filled)
            SetRow(filled, -1, "", "");
    }
}

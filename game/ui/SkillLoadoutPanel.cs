using System.Collections.Generic;
using TovakEngine;

// The skills of a tab and which of them are in the loadout.
public class SkillLoadoutPanel : MonoBehaviour
{
    public AuiButton closeButton;
    public AuiButton equipButton;
    public SpriteView equipState;
    public List<AuiButton> slotButtons = new List<AuiButton>();
    public List<AuiButton> tabButtons = new List<AuiButton>();
    public SpriteView template;
    public SpriteView selectionFrame;
    public List<SpriteView> equippedMarks = new List<SpriteView>();
    public List<TextMesh> levelTexts = new List<TextMesh>();
    public TextMesh nameText;
    public TextMesh levelText;
    public TextMesh requirementText;
    public List<TextMesh> statNameTexts = new List<TextMesh>();
    public List<TextMesh> statValueTexts = new List<TextMesh>();
    public TextMesh priceText;
    public SpriteView currencyIcon;
    public List<SpriteView> items = new List<SpriteView>();
    public int tab;
    public int selected;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Show()
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }
}

using System.Collections.Generic;
using TovakEngine;

// Training of the skills of a tab to their next level.
public class SkillTrainingPanel : MonoBehaviour
{
    public AuiButton trainButton;
    public SpriteView trainLabel;
    public List<AuiButton> slotButtons = new List<AuiButton>();
    public List<AuiButton> tabButtons = new List<AuiButton>();
    public SpriteView template;
    public SpriteView maxTemplate;
    public SpriteView selectionFrame;
    public List<TextMesh> levelTexts = new List<TextMesh>();
    public TextMesh nameText;
    public TextMesh levelText;
    public TextMesh requirementText;
    public List<TextMesh> statNameTexts = new List<TextMesh>();
    public List<TextMesh> statValueTexts = new List<TextMesh>();
    public TextMesh priceText;
    public SpriteView currencyIcon;
    public CampaignScene scene;
    public List<SpriteView> items = new List<SpriteView>();
    public List<SpriteView> maxMarks = new List<SpriteView>();
    public int tab;
    public int selected;
    public AuiButton closeButton;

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

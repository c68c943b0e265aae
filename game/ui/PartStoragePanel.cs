using System.Collections.Generic;
using TovakEngine;

// The owned parts of one kind: pages, details and selling.
public class PartStoragePanel : MonoBehaviour
{
    public SpriteView tabHeader;
    public AuiButton sellButton;
    public SpriteView sellLabel;
    public AuiButton shopButton;
    public SpriteView[] templates = new SpriteView[3];
    public List<AuiButton> slotButtons = new List<AuiButton>();
    public SpriteView selectionFrame;
    public List<AuiButton> pageButtons = new List<AuiButton>();
    public List<GameObject> countBadges = new List<GameObject>();
    public TextMesh nameText;
    public TextMesh levelText;
    public List<TextMesh> statNameTexts = new List<TextMesh>();
    public List<TextMesh> statValueTexts = new List<TextMesh>();
    public TextMesh priceText;
    public SpriteView currencyIcon;
    public PartShopPanel shopPanel;
    public List<SpriteView> items = new List<SpriteView>();
    public List<int> itemIds = new List<int>();
    public int kind;
    public int pageSize = 8;
    public int firstIndex;
    public int selected;
    public bool materialsLoaded;
    public AuiButton closeButton;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void OpenTab(int tabKind)
    {
        kind = tabKind;
    }

    public void Show()
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }
}

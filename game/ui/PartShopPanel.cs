using System.Collections.Generic;
using TovakEngine;

// The parts shop of one kind: pages of parts, details, buy and preview.
public class PartShopPanel : MonoBehaviour
{
    public SpriteView tabHeader;
    public AuiButton cameraSource;
    public AuiButton buyButton;
    public SpriteView buyLabel;
    public AuiButton previewButton;
    public SpriteView previewLabel;
    public AuiButton previewCloseButton;
    public AuiButton closeButton;
    public SpriteView[] templates = new SpriteView[3];
    public List<AuiButton> slotButtons = new List<AuiButton>();
    public SpriteView selectionFrame;
    public List<AuiButton> pageButtons = new List<AuiButton>();
    public List<TextMesh> countTexts = new List<TextMesh>();
    public List<GameObject> countBadges = new List<GameObject>();
    public TextMesh nameText;
    public TextMesh levelText;
    public List<TextMesh> statNameTexts = new List<TextMesh>();
    public List<TextMesh> statValueTexts = new List<TextMesh>();
    public TextMesh priceText;
    public SpriteView currencyIcon;
    public GameObject previewRoot;
    public GameObject previewAnchor;
    public AttachmentSpawner previewModel;
    public BattleUnit heroUnit;
    public PartStoragePanel storagePanel;
    public CampaignScene scene;
    public List<SpriteView> items = new List<SpriteView>();
    public List<int> itemIds = new List<int>();
    public List<int> itemCounts = new List<int>();
    public int kind;
    public int pageSize = 8;
    public int firstIndex;
    public int selected;
    public bool dragging;
    public Vector3 lastDragPoint;
    public Vector3 dragAreaMin = new Vector3(-293, -120, 0);
    public Vector3 dragAreaMax = new Vector3(-74, 128, 0);
    public bool materialsLoaded;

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

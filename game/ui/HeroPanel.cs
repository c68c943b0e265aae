using System.Collections.Generic;
using TovakEngine;

// The hero's equipment, status, training and preview.
public class HeroPanel : MonoBehaviour
{
    // The part ids that have icons; an id's icon index is its place here.
    public static List<int> PartIconIds = new List<int>();

    public AuiButton closeButton;
    public AuiButton[] slotButtons;
    public AuiButton[] kindButtons = new AuiButton[3];
    public AuiButton[] pageButtons;
    public AuiButton equipButton;
    public SpriteView equipLabel;
    public AuiButton[] weaponSlotButtons;
    public AuiButton discardButton;
    public SpriteView iconTemplate;
    public Component[] slotAnchors = new Component[9];
    public SpriteView[] equippedMarks;
    public SpriteView selectionFrame;
    public TextMesh[] countTexts;
    public GameObject[] countBadges;
    public TextMesh[] stackCountTexts = new TextMesh[2];
    public GameObject[] stackCountBadges = new GameObject[2];
    public TextMesh nameText;
    public TextMesh levelText;
    public TextMesh[] statNameTexts;
    public TextMesh[] statValueTexts;
    public List<SpriteView> items = new List<SpriteView>();
    public SpriteView[] slotIconsA = new SpriteView[3];
    public SpriteView[] slotIconsB = new SpriteView[3];
    public SpriteView slotIconC;
    public SpriteView slotIconD;
    public SpriteView slotIconE;
    public PartRecord selectedPart;
    public int kind;
    public int firstIndex;
    public bool listBuilt;
    public bool materialsLoaded;

    // Status, training and preview.
    public TextMesh heroLevelText;
    public TextMesh gauge1Text;
    public TextMesh gauge2Text;
    public TextMesh experienceText;
    public SpriteView gauge1Bar;
    public SpriteView gauge2Bar;
    public SpriteView experienceBar;
    public TextMesh playerNameText;
    public TextMesh[] statTexts = new TextMesh[7];
    public TextMesh[] captionTexts = new TextMesh[7];
    public GameObject pointsBadge;
    public TextMesh pointsText;
    public SpriteAnimator pointsAnimator;
    public GameObject trainingPanel;
    public AuiButton trainButton;
    public AuiButton trainCancelButton;
    public AuiButton trainConfirmButton;
    public AuiButton[] plusButtons;
    public TextMesh[] addedTexts;
    public UnitStats workingCopy;
    public int[] addedPoints;
    public BattleUnit heroUnit;
    public GameObject previewAnchor;
    public AttachmentSpawner previewModel;
    public bool dragging;
    public Vector3 lastDragPoint;
    public Vector3 dragAreaMin = new Vector3(-293, -180, 0);
    public Vector3 dragAreaMax = new Vector3(-74, 128, 0);

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open()
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}

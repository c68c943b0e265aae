using TovakEngine;

// One unit slot row of the attack set-up.
public class AttackRow
{
    public SpriteView unitIcon;
    public SpriteView emptyIcon;
    public TextMesh levelText;
    public TextMesh garrisonText;
    public AuiButton knob;
    public TextMesh chosenText;
}

// The choice of troops for an attack, then the battle.
public class AttackSetupPopup : MonoBehaviour
{
    public const int MaxTroops = 300;
    public const float KnobMinX = 35;
    public const float KnobMaxX = 214;

    public AuiButton confirmButton;
    public AuiButton closeButton;
    public TextMesh originNameText;
    public TextMesh targetNameText;
    public TextMesh energyCostText;
    public TextMesh maximumText;
    public TextMesh totalText;
    public TextMesh[] captionTexts = new TextMesh[2];
    public AttackRow[] rows = new AttackRow[5];
    public WorldMap worldMap;
    public int[] chosen = new int[5];
    public int originIndex;
    public int targetIndex;
    public int draggedRow = -1;
    public bool dragging;
    public Vector3 dragStart;
    public Vector3 knobStart;

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }
}

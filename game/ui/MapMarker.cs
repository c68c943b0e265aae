using TovakEngine;

// A territory's marker on the world map with its arrows, activity icons and highlights.
public class MapMarker : MonoBehaviour
{
    public SpriteView ownerLevelIcon;
    public Transform attackArrow;
    public Transform[] moveArrows;
    public Transform movementArrow;
    public SpriteView[] movementPips;
    public SpriteView trainingIcon;
    public SpriteView recruitIcon;
    public SpriteView constructionIcon;
    public SpriteView namePlate;
    public SpriteView leaderIcon;
    public SpriteAnimator attackArrowSprite;
    public SpriteAnimator moveTargetMark;
    public SpriteAnimator[] highlights = new SpriteAnimator[2];
    public TerritoryPanel territoryPanel;
    public AttackSetupPopup attackSetup;
    public TroopMovePanel movementPanel;
    public MapNoticePopup notice;
    public TroopInfo territory;
    public int index;
    public bool isAttackSource;
    public bool isMoveTarget;
    public bool moveArrowsShown;
    public int moveSourceIndex;
    public int attackTargetIndex;
    public int arrowCount = 6;

    public void Refresh() { }

    public void OnTap() { }

    public void ResetAll() { }
}

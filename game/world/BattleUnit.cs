using TovakEngine;

// A unit's battle side: stats, side, troop slot, target and movement. Its states, movement and
// combat come with the battle unit; the unit builder and the model call the members here.
public class BattleUnit : MonoBehaviour
{
    public UnitCharactor model;
    public UnitStats stats;
    public bool isPlayerSide;

    public void Setup(UnitStats given) { }
    public void SetAction(int weaponKind, int partId) { }
    public void OnClipFinished() { }
    public void SetMoveSpeed(float speed) { }
}

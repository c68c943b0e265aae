using TovakEngine;

// A unit's battle side: stats, side, troop slot, target and movement. Its states, movement and
// combat come with the battle unit; the unit builder and the model call the members here.
public class BattleUnit : MonoBehaviour
{
    public UnitCharactor model;
    public UnitStats stats;
    public bool isPlayerSide;
    public int weaponKind;
    public int partId;
    public int nextWeaponKind;
    public int nextPartId;

    public void Setup(UnitStats given) { }

    // The equipment now while the model may change it, else at the next applied state.
    public void SetAction(int kind, int part)
    {
        nextWeaponKind = kind;
        nextPartId = part;
        if (kind == weaponKind && part == partId)
            return;
        if (stats != null && kind >= 1 && kind <= 3)
            stats.weaponSlot = kind - 1;
        if (model != null && (model.IsInterruptible() || model.IsWalking()))
        {
            weaponKind = kind;
            partId = part;
            model.SetEquipment(kind, part);
        }
    }
    public void OnClipFinished() { }
    public void SetMoveSpeed(float speed) { }
}

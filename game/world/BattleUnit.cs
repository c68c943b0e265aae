using TovakEngine;

// A unit's battle side: stats, side, troop slot, target and movement. Its behaviour comes with the
// battle unit.
public class BattleUnit : MonoBehaviour
{
    public UnitCharactor model;
}

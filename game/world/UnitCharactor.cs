using TovakEngine;

// Called with the unit model the hero has walked up to.
public delegate void UnitCharactorCallback(UnitCharactor reached);

// A unit model: the built object with its animation, clips and sounds. Its state and playback
// come with the unit builder.
public class UnitCharactor : MonoBehaviour
{
    public BattleUnit owner;
}

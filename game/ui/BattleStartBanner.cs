using TovakEngine;

// The banner that slides in at the start of a battle.
public class BattleStartBanner : MonoBehaviour
{
    public TextMesh bannerText;
    public LinearMover mover;
    public Vector3 homePosition;
}

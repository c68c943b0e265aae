using TovakEngine;

// The battle's status: troops left on both sides, time left, target and fortress gauge.
public class BattleStatusBar : MonoBehaviour
{
    public TextMesh ownTotalText;
    public TextMesh otherTotalText;
    public TextMesh timeText;
    public TextMesh targetNameText;
    public SpriteView fortressGauge;
    public BattleField battlefield;
}

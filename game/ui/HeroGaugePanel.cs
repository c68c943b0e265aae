using TovakEngine;

// The hero's two gauges, experience and level.
public class HeroGaugePanel : MonoBehaviour
{
    public SpriteView gauge1Bar;
    public SpriteView gauge2Bar;
    public SpriteView experienceBar;
    public TextMesh levelText;
}

using TovakEngine;

// One row of the leader list.
public class LeaderRow : MonoBehaviour
{
    public TextMesh gradeText;
    public SpriteView kindIcon;
    public TextMesh kindNameText;
    public TextMesh progressText;
    public TextMesh valueText;
    public TextMesh statShare1Text;
    public TextMesh statShare4Text;
    public TextMesh gaugeShare1Text;
    public AuiButton rowButton;
    public SpriteView rowFrame;
    public SpriteView levelIcon;
    public TextMesh territoryText;
    public Rival leader;
}

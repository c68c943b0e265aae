using TovakEngine;

// One cell of the promotion grid; its tap area is its picture's bounds when the cell was made.
public class AdGridItem : MonoBehaviour
{
    public GameObject picture;
    public SpriteView rewardIcon;
    public TextMesh descriptionText;
    public TextMesh rewardText;
    public Bounds tapBounds;
}

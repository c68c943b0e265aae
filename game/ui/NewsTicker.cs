using TovakEngine;

// The lines of new messages that scroll over the map.
public class NewsTicker : MonoBehaviour
{
    public TextMesh[] lineTexts;
    public SpriteView[] lineBacks;
    public Material[] kindMaterials;
    public int[] lineAges;
}

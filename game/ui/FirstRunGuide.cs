using TovakEngine;

// The first-run guide: pages whose targets the player taps in turn.
public class FirstRunGuide : MonoBehaviour
{
    public GameObject[] pages;
    public GameObject[] tapTargets;
    public TextMesh[] pageTexts;
    public TextMesh captionA;
    public TextMesh captionB;
    public Camera guideCamera;
    public BattleInput input;
    public CampaignScene scene;
    public TouchInput touchInput;
    public int pageCount;
    public int currentPage;
    public float tapRadius = 40;
}

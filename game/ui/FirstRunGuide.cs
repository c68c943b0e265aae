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

    // From the first page, every page but that one hidden.
    public void Open()
    {
        gameObject.SetActiveRecursively(true);
        if (pages != null)
            foreach (GameObject page in pages)
                if (page != null)
                    page.SetActiveRecursively(false);
        currentPage = 0;
        ShowPage(0);
    }

    public void ShowPage(int page)
    {
        if (pages != null && currentPage >= 0 && currentPage < pages.Length && pages[currentPage] != null)
            pages[currentPage].SetActiveRecursively(false);
        currentPage = page;
        if (pages != null && page >= 0 && page < pages.Length && pages[page] != null)
            pages[page].SetActiveRecursively(true);
    }
}

using TovakEngine;

// The first-run guide: pages whose targets the player taps in turn; on the way it opens and
// closes territory panels to show them. Closing it ends the first-run state.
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

    void Start()
    {
        Setup();
    }

    void Update()
    {
        Tick();
    }

    public void Setup()
    {
        pageCount = pages != null ? pages.Length : 0;
        if (scene != null)
            touchInput = scene.GetComponent(typeof(TouchInput)) as TouchInput;
        if (touchInput != null)
            touchInput.acceptInput = false;
        if (input != null)
            input.SetInputEnabled(false);
        // Pages past the text list keep the text they were made with.
        if (pageTexts != null)
            for (int i = 0; i < pageCount && i < pageTexts.Length && i < UIText.GuidePageTexts.Length; ++i)
                if (pageTexts[i] != null && UIText.GuidePageTexts[i] != null)
                    pageTexts[i].text = UIText.GuidePageTexts[i];
        if (captionA != null)
            captionA.text = UIText.GuideCaptionA;
        if (captionB != null)
            captionB.text = UIText.GuideCaptionB;
        Open();
        SceneBase.RefreshTextFonts(transform);
    }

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

    TerritoryPanel Territories()
    {
        return scene != null && scene.worldMap != null ? scene.worldMap.territoryPanel : null;
    }

    // What leaving a page does before the next one shows.
    public void LeavePage(int page)
    {
        TerritoryPanel territories = Territories();
        switch (page)
        {
        case 0:
            if (scene != null)
                scene.ReturnToMainView();
            break;
        case 2:
            if (territories != null)
                territories.Open(0);
            break;
        case 3:
        case 5:
            if (territories != null)
                territories.Close();
            break;
        case 4:
            if (territories != null)
                territories.Open(5);
            break;
        }
    }

    // A press within the tap radius of the current page's target, in world units.
    public bool IsOnTarget(Vector3 world)
    {
        if (tapTargets == null || currentPage < 0 || currentPage >= tapTargets.Length || tapTargets[currentPage] == null)
            return false;
        Vector3 g = tapTargets[currentPage].transform.position;
        var a = new Vector3(world.x, world.y, 0f);
        var b = new Vector3(g.x, g.y, 0f);
        return Vector3.Distance(a, b) < tapRadius;
    }

    public void Tick()
    {
        if (input != null)
            input.SetInputEnabled(false);
        if (!Input.GetMouseButtonDown(0) || guideCamera == null)
            return;
        if (!IsOnTarget(guideCamera.ScreenToWorldPoint(Input.mousePosition)))
            return;
        int next = currentPage + 1;
        if (next >= pageCount)
        {
            Close();
            return;
        }
        LeavePage(next - 1);
        ShowPage(next);
    }

    public void Close()
    {
        GameData.Home.homeFlag = false;
        if (scene != null)
        {
            scene.guideRunning = false;
            if (scene.worldMap != null)
                scene.worldMap.ApplyScreenZoom();
        }
        if (touchInput != null)
            touchInput.acceptInput = true;
        gameObject.SetActiveRecursively(false);
    }
}

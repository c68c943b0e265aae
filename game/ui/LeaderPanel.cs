using System.Collections;
using TovakEngine;

// The leader of a territory: hire a candidate, search, dismiss and boost.
public class LeaderPanel : MonoBehaviour
{
    public const int BoostStep = 10;
    public const int ProgressFull = 100;
    const string WatchRoutineName = "WaitRoutine";
    const string SearchRoutineName = "WaitBRoutine";

    public TextMesh nameText;
    public GameObject detailsBlock;
    public GameObject candidatePage;
    public GameObject leaderPage;
    public GameObject emptyPage;
    public GameObject searchingPage;
    public AuiButton closeButton;
    public AuiButton hireButton;
    public AuiButton[] searchButtons = new AuiButton[2];
    public AuiButton dismissButton;
    public AuiButton boostButton;
    public SpriteView portrait;
    public TextMesh gradeText;
    public TextMesh kindNameText;
    public TextMesh progressText;
    public TextMesh valueText;
    public TextMesh statShare1Text;
    public TextMesh statShare4Text;
    public TextMesh gaugeShare1Text;
    public TextMesh boostEnergyText;
    public TextMesh boostAmountText;
    public TextMesh boostCostText;
    public TextMesh hireEnergyText;
    public TextMesh hireCostText;
    public TextMesh[] captionTexts = new TextMesh[4];
    public WorldMap worldMap;
    public TerritoryPanel territoryPanel;
    public TroopInfo territory;
    public Rival candidate;
    public int cost;

    bool m_SetUp;

    void Start()
    {
        Setup();
    }

    public void Setup()
    {
        if (m_SetUp)
            return;
        m_SetUp = true;
        PanelSupport.Connect(new[] { closeButton, hireButton, dismissButton, boostButton },
                             new AuiButtonCallback[] { OnCloseButton, OnHireButton, OnDismissButton, OnBoostButton });
        if (searchButtons != null)
            foreach (AuiButton search in searchButtons)
                PanelSupport.Connect(new[] { search }, new AuiButtonCallback[] { OnSearchButton });
        SceneBase.RefreshTextFonts(transform);
    }

    static string Number(int value)
    {
        return PanelSupport.Number(value);
    }

    public void Open(TroopInfo entry)
    {
        Setup();
        PanelSupport.Open(this, null);
        territory = entry;
        PanelSupport.SetText(boostEnergyText, Number(GameData.Balance.tableValue2));
        PanelSupport.SetText(hireEnergyText, Number(GameData.Balance.tableValue5));
        PanelSupport.SetCaptions(captionTexts, UIText.LeaderCaption0, UIText.LeaderCaption1, UIText.LeaderCaption2,
                              UIText.LeaderCaption3);
        PanelSupport.SetText(nameText, entry != null ? entry.troopName : "");
        Refresh();
    }

    public void Close()
    {
        StopCoroutine(SearchRoutineName);
        PanelSupport.Close(this, WatchRoutineName);
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    // Whole trees: a child keeps its own flag, and a button under an inactive page would still
    // take presses.
    public void ShowPage(GameObject page)
    {
        PanelSupport.SetActive(candidatePage, page == candidatePage);
        PanelSupport.SetActive(leaderPage, page == leaderPage);
        PanelSupport.SetActive(emptyPage, page == emptyPage);
        PanelSupport.SetActive(searchingPage, page == searchingPage);
        PanelSupport.SetActive(detailsBlock, page == candidatePage || page == leaderPage);
    }

    public void ShowLeader(Rival leader)
    {
        if (leader == null)
            return;
        if (portrait != null)
            portrait.Refresh(leader.template);
        PanelSupport.SetText(gradeText, Number(leader.level));
        string[] kinds = ItemText.KindNames;
        PanelSupport.SetText(kindNameText, leader.template >= 0 && leader.template < kinds.Length ? kinds[leader.template] : "");
        PanelSupport.SetText(progressText, Number(leader.endurance));
        PanelSupport.SetText(valueText, Number(leader.statA));
        PanelSupport.SetText(statShare1Text, Number(leader.statB));
        PanelSupport.SetText(statShare4Text, Number(leader.statC));
        PanelSupport.SetText(gaugeShare1Text, Number(leader.statD));
    }

    // The boost price of a leader.
    public static int BoostCost(Rival leader)
    {
        return leader.level * 5 + leader.statA * 10;
    }

    public void Refresh()
    {
        StopCoroutine(WatchRoutineName);
        Rival leader = territory != null ? territory.assignedRival : null;
        if (leader == null)
        {
            ShowPage(emptyPage);
            return;
        }
        ShowPage(leaderPage);
        ShowLeader(leader);
        cost = BoostCost(leader);
        PanelSupport.SetText(boostCostText, Number(cost));
        PanelSupport.SetText(boostAmountText, GameLiterals.LeaderBoostPrefix + Number(BoostStep));
        StartCoroutine(WatchRoutineName);
    }

    // Switches to the empty page once the leader was removed elsewhere.
    public IEnumerator WaitRoutine()
    {
        while (true)
        {
            yield return new WaitForSeconds(0.5f);
            if (territory == null || territory.assignedRival == null)
            {
                ShowPage(emptyPage);
                yield break;
            }
        }
    }

    public void OnSearchButton(AuiButton button)
    {
        ShowPage(searchingPage);
        StopCoroutine(SearchRoutineName);
        StartCoroutine(SearchRoutineName);
    }

    public IEnumerator WaitBRoutine()
    {
        yield return new WaitForSeconds(1.0f);
        ShowPage(candidatePage);
        candidate = GameData.Rivals.Generate();
        ShowLeader(candidate);
        cost = RivalList.ProfileScore();
        PanelSupport.SetText(hireCostText, Number(cost));
    }

    void AskEnergyStore()
    {
        PanelSupport.AskEnergyStore(OnEnergyStoreAnswer);
    }

    public void AskGoldStore()
    {
        PanelSupport.AskGoldStore(OnStoreAnswer);
    }

    // Neither counter ends below 0.
    static void Pay(int energy, int gold)
    {
        PanelSupport.PayEnergy(energy);
        HomeState home = GameData.Home;
        home.currencyB = Mathf.Max(home.currencyB - gold, 0);
    }

    void Changed()
    {
        Refresh();
        if (territoryPanel != null)
            territoryPanel.Render();
    }

    public void OnHireButton(AuiButton button)
    {
        if (territory == null || candidate == null)
            return;
        HomeState home = GameData.Home;
        int energy = GameData.Balance.tableValue5;
        if (home.energy < energy)
        {
            AskEnergyStore();
            return;
        }
        if (home.currencyB < cost)
        {
            AskGoldStore();
            return;
        }
        // A territory holds one leader: a second would stay in the list without its place.
        if (territory.assignedRival != null)
        {
            Refresh();
            return;
        }
        Pay(energy, cost);
        Rival hired = candidate;
        candidate = null;
        hired.troop = territory.tableIndex;
        territory.assignedRival = hired;
        GameData.Rivals.rivals.Add(hired);
        Changed();
    }

    public void OnBoostButton(AuiButton button)
    {
        Rival leader = territory != null ? territory.assignedRival : null;
        if (leader == null)
            return;
        if (leader.endurance >= ProgressFull)
        {
            SceneBase.ShowMessage(UIText.ProgressFull, 0);
            return;
        }
        HomeState home = GameData.Home;
        int energy = GameData.Balance.tableValue2;
        if (home.energy < energy)
        {
            AskEnergyStore();
            return;
        }
        if (home.currencyB < cost)
        {
            AskGoldStore();
            return;
        }
        Pay(energy, cost);
        leader.endurance += BoostStep;
        Changed();
    }

    public void OnDismissButton(AuiButton button)
    {
        SceneBase.ShowMessageButtonsFlagged(UIText.DismissQuestion, 1, false, PanelSupport.Question, OnDismissAnswer);
    }

    public void OnDismissAnswer(MessageView.MsgButton pressed)
    {
        if (!PanelSupport.Affirmative(pressed) || territory == null)
            return;
        GameData.Rivals.RemoveById(territory.tableIndex);
        territory.assignedRival = null;
        Changed();
    }

    public void OnStoreAnswer(MessageView.MsgButton pressed)
    {
        if (!PanelSupport.Affirmative(pressed))
            return;
        Close();
        PanelSupport.OpenCurrencyStore(PanelSupport.SceneOf(worldMap));
    }

    public void OnEnergyStoreAnswer(MessageView.MsgButton pressed)
    {
        if (PanelSupport.Affirmative(pressed))
            PanelSupport.OpenEnergyStore(worldMap);
    }
}

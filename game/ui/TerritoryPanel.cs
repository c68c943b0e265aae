using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The panel of one territory: its values, units, activities and actions.
public class TerritoryPanel : MonoBehaviour
{
    public const float LeaderTextWidth = 185;
    public const float EnemyActionOffset = 100;
    const string RefreshRoutineName = "TroopSequenceRoutine";

    public AuiButton closeButton;
    public TextMesh nameText;
    public TextMesh levelText;
    public TextMesh leaderText;
    public TextMesh leaderValueText;
    public TextMesh supportValueText;
    public TextMesh incomeText;
    public TextMesh economyText;
    public TextMesh garrisonTotalText;
    public TextMesh levelValueText;
    public TextMesh[] timerTexts;
    public SpriteView[] unitIcons = new SpriteView[5];
    public SpriteView[] emptyIcons = new SpriteView[5];
    public SpriteView[] hiddenIcons = new SpriteView[5];
    public TextMesh[] unitLevelTexts = new TextMesh[5];
    public TextMesh[] unitCountTexts = new TextMesh[5];
    public TextMesh[] captionTexts = new TextMesh[7];
    public AuiButton recruitButton;
    public AuiButton buildingsButton;
    public AuiButton leaderButton;
    public AuiButton moveButton;
    public AuiButton supportButton;
    public AuiButton unitUpgradeButton;
    public AuiButton attackButton;
    public AuiButton scoutButton;
    public SpriteView[] ownOnlyViews = new SpriteView[6];
    public SpriteView attackBackdrop;
    public SpriteView scoutBackdrop;
    public TroopMovePanel movePanel;
    public ScoutPopup scoutPopup;
    public RecruitPanel recruitPanel;
    public BuildingsPanel buildingsPanel;
    public SupportPopup supportPopup;
    public LeaderPanel leaderPanel;
    public CampaignScene scene;
    public MapMarker[] markers;
    public int selectedIndex = -1;

    void Start()
    {
        Setup();
    }

    public void Setup()
    {
        AuiButton[] buttons = { closeButton, recruitButton, buildingsButton, leaderButton, moveButton, supportButton,
                                unitUpgradeButton, attackButton, scoutButton };
        AuiButtonCallback[] callbacks = { OnCloseButton, OnRecruitButton, OnBuildingsButton, OnLeaderButton, OnMoveButton,
                                          OnSupportButton, OnUnitUpgradeButton, OnAttackButton, OnScoutButton };
        for (int i = 0; i < buttons.Length; ++i)
            if (buttons[i] != null)
                buttons[i].onClick = callbacks[i];
        string[] captions = { UIText.TerritoryCaption0, UIText.TerritoryCaption1, UIText.TerritoryCaption2,
                              UIText.TerritoryCaption3, UIText.TerritoryCaption4, UIText.TerritoryCaption5,
                              UIText.TerritoryCaption6 };
        if (captionTexts != null)
            for (int i = 0; i < captionTexts.Length && i < captions.Length; ++i)
                if (captionTexts[i] != null)
                    captionTexts[i].text = captions[i];
        SceneBase.RefreshTextFonts(transform);
    }

    public TroopInfo Selected()
    {
        return GameData.Troops.At(selectedIndex);
    }

    public void Open(int index)
    {
        gameObject.SetActiveRecursively(true);
        selectedIndex = index;
        Render();
        if (markers != null)
            foreach (MapMarker marker in markers)
                if (marker != null)
                    marker.ClearAttackSource();
        StopCoroutine(RefreshRoutineName);
        StartCoroutine(RefreshRoutineName);
        SceneBase.RefreshTextFonts(transform);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }

    static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    static void SetText(TextMesh text, string value)
    {
        if (text != null)
            text.text = value;
    }

    static void Show(SpriteView view, bool show)
    {
        if (view != null)
            view.SetState(show);
    }

    static void SetActive(TextMesh text, bool active)
    {
        if (text != null)
            text.gameObject.active = active;
    }

    static SpriteView At(SpriteView[] views, int i)
    {
        return views != null && i < views.Length ? views[i] : null;
    }

    static TextMesh At(TextMesh[] texts, int i)
    {
        return texts != null && i < texts.Length ? texts[i] : null;
    }

    public void Render()
    {
        TroopInfo t = Selected();
        if (t == null)
            return;
        bool own = t.kind == 0;
        if (timerTexts != null)
            foreach (TextMesh line in timerTexts)
                SetText(line, "");
        SetText(leaderText, "");
        SetText(nameText, t.troopName);
        SetText(levelText, GameLiterals.TerritoryLevelPrefix + Number(t.level));
        if (!t.cooldownActive || !own)
            for (int i = 0; i < 5; ++i)
            {
                Show(At(hiddenIcons, i), true);
                Show(At(emptyIcons, i), false);
                Show(At(unitIcons, i), false);
            }
        if (t.cooldownActive || own)
        {
            SetText(economyText, Number(t.skillPower));
            int total = 0;
            for (int i = 0; i < 5; ++i)
            {
                int count = t.stock[i];
                bool occupied = count > 0;
                Show(At(hiddenIcons, i), false);
                SpriteView empty = At(emptyIcons, i);
                if (own)
                {
                    Show(empty, !occupied);
                    if (empty != null && !occupied)
                        empty.Refresh(i);
                }
                else
                    Show(empty, false);
                SpriteView icon = At(unitIcons, i);
                Show(icon, occupied);
                SetActive(At(unitLevelTexts, i), occupied);
                SetActive(At(unitCountTexts, i), occupied);
                if (!occupied)
                    continue;
                int level;
                if (own)
                {
                    if (icon != null)
                        icon.Refresh(i);
                    UnitStats stats = GameData.UnitsA.GetEntry(i);
                    level = stats != null ? stats.level : 0;
                }
                else
                {
                    int id = t.unitIds[i];
                    // An id below the enemy range would be a negative state.
                    if (icon != null)
                        icon.Refresh(Mathf.Max(id - AttackSetupPopup.EnemyUnitIdBase, 0));
                    UnitStats stats = GameData.UnitsB.FindById(id);
                    level = stats != null ? stats.level : 0;
                }
                SetText(At(unitLevelTexts, i), Number(level));
                SetText(At(unitCountTexts, i), Number(count));
                total += count;
            }
            SetText(garrisonTotalText, Number(total));
            SetText(levelValueText, Number(t.GetLevelValue()));
            if (own)
            {
                if (t.assignedRival != null)
                {
                    SetText(leaderText, t.assignedRival.Label());
                    if (leaderText != null)
                        SceneBase.FitTextWidth(leaderText, LeaderTextWidth);
                }
                SetText(incomeText, Number(t.GetStrength()));
                SetText(supportValueText, Number(t.GetCommand()));
                SetText(leaderValueText, Number(t.GetCommandBase()));
            }
            else
            {
                SetText(leaderText, "");
                SetText(leaderValueText, GameLiterals.NotApplicableMark);
                SetText(incomeText, GameLiterals.NotApplicableMark);
                SetText(supportValueText, GameLiterals.NotApplicableMark);
            }
        }
        if (!own && !t.cooldownActive)
        {
            SetText(supportValueText, GameLiterals.HiddenValueMark);
            SetText(economyText, GameLiterals.HiddenValueMark);
            for (int i = 0; i < 5; ++i)
            {
                Show(At(unitIcons, i), false);
                SetActive(At(unitLevelTexts, i), false);
                SetActive(At(unitCountTexts, i), false);
            }
            SetText(garrisonTotalText, GameLiterals.HiddenValueMark);
            SetText(levelValueText, GameLiterals.HiddenValueMark);
            SetText(incomeText, GameLiterals.HiddenValueMark);
            SetText(supportValueText, GameLiterals.HiddenValueMark);
            SetText(leaderValueText, GameLiterals.HiddenValueMark);
        }
        AuiButton[] ownButtons = { recruitButton, buildingsButton, leaderButton, moveButton, supportButton, unitUpgradeButton };
        foreach (AuiButton button in ownButtons)
            Show(button, own);
        if (ownOnlyViews != null)
            foreach (SpriteView view in ownOnlyViews)
                Show(view, own);
        Vector3 p = leaderButton != null ? leaderButton.transform.localPosition : Vector3.zero;
        Place(attackButton, new Vector3(p.x - EnemyActionOffset, p.y, p.z), !own);
        Place(attackBackdrop, new Vector3(p.x - EnemyActionOffset, p.y, p.z - 1f), !own);
        Place(scoutButton, new Vector3(p.x + EnemyActionOffset, p.y, p.z), !own);
        Place(scoutBackdrop, new Vector3(p.x + EnemyActionOffset, p.y, p.z - 1f), !own);
    }

    static void Place(SpriteView view, Vector3 position, bool shown)
    {
        if (view == null)
            return;
        view.SetState(shown);
        view.transform.localPosition = position;
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    public void OnRecruitButton(AuiButton button)
    {
        if (recruitPanel != null)
            recruitPanel.Open(selectedIndex);
    }

    public void OnBuildingsButton(AuiButton button)
    {
        if (buildingsPanel != null)
            buildingsPanel.Open(selectedIndex);
    }

    public void OnLeaderButton(AuiButton button)
    {
        if (leaderPanel != null)
            leaderPanel.Open(Selected());
    }

    public void OnSupportButton(AuiButton button)
    {
        if (supportPopup != null)
            supportPopup.Open(selectedIndex);
    }

    public void OnUnitUpgradeButton(AuiButton button)
    {
        if (scene != null && scene.upgradePanel != null)
            scene.upgradePanel.Open();
    }

    public void OnScoutButton(AuiButton button)
    {
        if (scoutPopup != null)
            scoutPopup.Open(selectedIndex);
    }

    MapMarker MarkerOf(int i)
    {
        return markers != null && i >= 0 && i < markers.Length ? markers[i] : null;
    }

    public void OnMoveButton(AuiButton button)
    {
        TroopInfo t = Selected();
        if (t == null)
            return;
        if (t.dispatchActive)
        {
            if (movePanel != null)
                movePanel.Open(selectedIndex, -1);
            return;
        }
        var candidates = new List<int>();
        foreach (TroopInfo n in t.neighbours)
        {
            if (n == null || n.kind != 0 || n == t || (n.dispatchActive && n.dispatchTargetIndex == selectedIndex))
                continue;
            MapMarker marker = MarkerOf(n.tableIndex);
            if (marker != null)
                marker.SetMoveTarget(selectedIndex);
            candidates.Add(n.tableIndex);
        }
        if (candidates.Count == 0)
        {
            SceneBase.ShowMessage(UIText.NoMoveTarget, 0);
            return;
        }
        MapMarker own = MarkerOf(selectedIndex);
        if (own != null)
            own.ShowMoveChoices(candidates.ToArray());
        Close();
    }

    public void OnAttackButton(AuiButton button)
    {
        TroopInfo t = Selected();
        if (t == null)
            return;
        CastleAI.AIOrder attack = GameData.CastleBrain.pending;
        if (attack.active)
        {
            string name = attack.to != null ? attack.to.troopName : "";
            SceneBase.ShowMessage(UIText.AttackUnderWay.Replace(UIText.Placeholder, name), 2);
            return;
        }
        int sources = 0;
        foreach (TroopInfo n in t.neighbours)
        {
            if (n == null || n.kind != 0 || n == t)
                continue;
            MapMarker marker = MarkerOf(n.tableIndex);
            if (marker != null)
                marker.SetAttackSource(selectedIndex);
            ++sources;
        }
        if (sources == 0)
        {
            SceneBase.ShowMessage(UIText.NoOwnNeighbour, 0);
            return;
        }
        Close();
    }

    // A timer line: caption, the opening literal, the duration as days and hours, the closing literal.
    public static string TimerLine(string caption, float hours)
    {
        int d = (int)(hours / 24f);
        int r = (int)(hours - 24f * d);
        return caption + GameLiterals.TimerOpening + GameData.Calendar.FormatDuration(d, r) + GameLiterals.TimerClosing;
    }

    static int FirstConstruction(TroopInfo t)
    {
        for (int k = 0; k < t.skillStates.Length; ++k)
            if (t.skillStates[k] == TroopSkillState.Learning)
                return k;
        return -1;
    }

    void SetLine(int line, string text)
    {
        TextMesh mesh = At(timerTexts, line);
        if (mesh != null)
            mesh.text = text;
    }

    // Writes the running activities every 0.2 s and renders again when one of them ends or the hour changes.
    public IEnumerator TroopSequenceRoutine()
    {
        TroopInfo t = Selected();
        if (t == null)
            yield break;
        bool scoutShown = t.cooldownActive;
        bool gainShown = t.gainActive;
        bool trainShown = t.levelUpActive;
        bool buildShown = FirstConstruction(t) >= 0;
        int hour = GameData.Calendar.hour;
        while (true)
        {
            if (timerTexts != null)
                foreach (TextMesh line in timerTexts)
                    SetText(line, "");
            if (t.cooldownActive)
            {
                SetLine(0, TimerLine(UIText.ScoutTimeCaption, t.cooldownHours));
                scoutShown = true;
            }
            if (t.gainActive)
            {
                SetLine(0, TimerLine(UIText.RecruitTimeCaption, t.gainHours));
                gainShown = true;
            }
            if (t.levelUpActive)
            {
                SetLine(1, TimerLine(UIText.TrainTimeCaption, t.levelUpHours));
                trainShown = true;
            }
            int slot = FirstConstruction(t);
            if (slot >= 0)
            {
                string building = slot < UIText.BuildingNames.Length ? UIText.BuildingNames[slot] ?? "" : "";
                SetLine(2, TimerLine(UIText.BuildTimeCaption.Replace(UIText.Placeholder, building), t.skillHours[slot]));
                buildShown = true;
            }
            yield return new WaitForSeconds(0.2f);
            bool render = false;
            if (scoutShown && !t.cooldownActive)
            {
                scoutShown = false;
                render = true;
            }
            if (gainShown && !t.gainActive)
            {
                gainShown = false;
                render = true;
            }
            if (trainShown && !t.levelUpActive)
            {
                trainShown = false;
                render = true;
            }
            if (buildShown && FirstConstruction(t) < 0)
            {
                buildShown = false;
                render = true;
            }
            if (hour != GameData.Calendar.hour)
            {
                hour = GameData.Calendar.hour;
                render = true;
            }
            if (render)
                Render();
        }
    }
}

// The support offers of a territory.
public class SupportPopup : MonoBehaviour
{
    public AuiButton closeButton;
    public AuiButton[] offerButtons;
    public TextMesh[] priceTexts = new TextMesh[3];
    public TextMesh nameText;
    public TextMesh titleText;
    public TerritoryPanel territoryPanel;
    public TroopInfo territory;

    static readonly MessageView.MsgButton[] s_Question = { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 };

    void Start()
    {
        Setup();
    }

    public void Setup()
    {
        if (closeButton != null)
        {
            closeButton.passPanelLock = true;
            closeButton.onClick = OnCloseButton;
        }
        if (offerButtons != null)
            for (int k = 0; k < offerButtons.Length; ++k)
                if (offerButtons[k] != null)
                {
                    offerButtons[k].passPanelLock = true;
                    offerButtons[k].onClick = OnOfferButton;
                    offerButtons[k].tag = k;
                }
        SceneBase.RefreshTextFonts(transform);
    }

    public void Open(int index)
    {
        gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        if (titleText != null)
            titleText.text = UIText.SupportTitle;
        TroopInfo[] troops = GameData.Troops.troops;
        territory = index >= 0 && index < troops.Length ? troops[index] : null;
        if (nameText != null && territory != null)
            nameText.text = territory.troopName;
        DataRowD[] offers = GameData.SmallRows;
        for (int i = 0; i < 3; ++i)
            if (priceTexts != null && i < priceTexts.Length && priceTexts[i] != null && offers != null && i < offers.Length &&
                offers[i] != null)
                priceTexts[i].text = offers[i].B.ToString(CultureInfo.InvariantCulture);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    public void OnOfferButton(AuiButton button)
    {
        int k = button != null ? button.tag : -1;
        DataRowD[] offers = GameData.SmallRows;
        if (territory == null || offers == null || k < 0 || k >= offers.Length || offers[k] == null)
            return;
        if (territory.condition >= 100)
        {
            SceneBase.ShowMessage(UIText.SupportFull, 0);
            return;
        }
        HomeState home = GameData.Home;
        if (home.currencyB < offers[k].B)
        {
            AskForStore();
            return;
        }
        territory.condition += offers[k].A;
        home.currencyB -= offers[k].B;
        if (territoryPanel != null)
            territoryPanel.Render();
        Close();
    }

    public void AskForStore()
    {
        SceneBase.ShowMessageButtons(UIText.NotEnoughGold, 0, s_Question, OnStoreAnswer);
    }

    public void OnStoreAnswer(MessageView.MsgButton pressed)
    {
        if (pressed != MessageView.MsgButton.Button0)
            return;
        Close();
        CampaignScene scene = territoryPanel != null ? territoryPanel.scene : null;
        if (scene != null && scene.currencyStore != null)
            scene.currencyStore.Open();
    }
}

using System.Collections;
using TovakEngine;

// One building slot row of the buildings panel.
public class BuildingSlotRow
{
    public SpriteView icon;
    public AuiButton button;
}

// The seven building slots of a territory: build and finish.
public class BuildingsPanel : MonoBehaviour
{
    public AuiButton closeButton;
    public TextMesh nameText;
    public TextMesh energyCostText;
    public TextMesh buildTimeText;
    public TextMesh goldCostText;
    public TextMesh gemCostText;
    public TextMesh buildingNameText;
    public TextMesh requirementText;
    public TextMesh effectText;
    public TextMesh[] captionTexts = new TextMesh[2];
    public AuiButton buildButton;
    public AuiButton finishButton;
    public GameObject buildGroup;
    public GameObject finishGroup;
    public TextMesh timeLeftText;
    public Component selectionFrame;
    public SpriteAnimator constructionMarker;
    public BuildingSlotRow[] slotRows = new BuildingSlotRow[7];
    public AuiButton[] trainButtons = new AuiButton[2];
    public WorldMap worldMap;
    public int territoryIndex;
    public int selectedSlot;
    public bool constructionUnderWay;

    const string RoutineName = GameLiterals.BuildingsRoutineName;

    bool m_SetUp;

    void Start()
    {
        Setup();
    }

    // The prefab stores the panel inactive, so its first opening may come before its start.
    public void Setup()
    {
        if (m_SetUp)
            return;
        m_SetUp = true;
        FindRows();
        var buttons = new System.Collections.Generic.List<AuiButton> { closeButton, buildButton, finishButton };
        var callbacks = new System.Collections.Generic.List<AuiButtonCallback> { OnCloseButton, OnBuildButton, OnFinishButton };
        if (trainButtons != null)
            foreach (AuiButton train in trainButtons)
            {
                buttons.Add(train);
                callbacks.Add(OnTrainButton);
            }
        for (int i = 0; i < slotRows.Length; ++i)
            if (slotRows[i] != null && slotRows[i].button != null)
            {
                slotRows[i].button.tag = i;
                buttons.Add(slotRows[i].button);
                callbacks.Add(OnSlotButton);
            }
        PanelSupport.Connect(buttons.ToArray(), callbacks.ToArray());
        if (finishGroup != null && buildButton != null)
        {
            Vector3 at = buildButton.transform.position;
            Vector3 own = finishGroup.transform.position;
            finishGroup.transform.position = new Vector3(at.x, at.y, own.z);
        }
        PanelSupport.SetText(PanelSupport.At(captionTexts, 0), UIText.BuildingsCaption0);
        PanelSupport.SetText(PanelSupport.At(captionTexts, 1), UIText.BuildingsCaption1);
        SceneBase.RefreshTextFonts(transform);
    }

    // Rows the prefab leaves empty are its children "slot<i>" with an icon and a button.
    void FindRows()
    {
        if (slotRows == null || slotRows.Length != TroopInfo.SkillCount)
            slotRows = new BuildingSlotRow[TroopInfo.SkillCount];
        for (int i = 0; i < slotRows.Length; ++i)
        {
            if (slotRows[i] != null && slotRows[i].icon != null && slotRows[i].button != null)
                continue;
            Transform row = transform.Find(GameLiterals.BuildingSlotPrefix + PanelSupport.Number(i));
            if (row == null)
                continue;
            slotRows[i] = new BuildingSlotRow {
                icon = PanelSupport.Part<SpriteView>(row, GameLiterals.BuildingSlotIcon),
                button = PanelSupport.Part<AuiButton>(row, GameLiterals.BuildingSlotButton),
            };
        }
    }

    public void Open(int index)
    {
        Setup();
        territoryIndex = index;
        PanelSupport.Open(this, null);
        Render();
        if (gameObject.active)
        {
            StopCoroutine(RoutineName);
            StartCoroutine(RoutineName);
        }
    }

    public void Close()
    {
        PanelSupport.Close(this, RoutineName);
    }

    TroopInfo Territory()
    {
        return GameData.Troops.At(territoryIndex);
    }

    BuildingSlotRow Row(int i)
    {
        return slotRows != null && i >= 0 && i < slotRows.Length ? slotRows[i] : null;
    }

    // A unit type the building provides must be one of the player's; a required building one of the seven.
    static bool Fits(TroopText d)
    {
        return d != null && d.skillValue3 >= -1 && d.skillValue3 < TroopInfo.SkillCount &&
               (d.skillValue9 == 0 || GameData.UnitsA.FindById(d.skillValue9) != null);
    }

    // False, with the log line and the panel closed, when the territory or the slot's row is damaged.
    bool Check(TroopInfo t, int s)
    {
        if (t != null && Fits(PanelSupport.SkillRow(s)))
            return true;
        PanelSupport.LogRefused("buildings of territory " + PanelSupport.Number(territoryIndex) + " slot " + PanelSupport.Number(s));
        Close();
        return false;
    }

    public void Render()
    {
        TroopInfo t = Territory();
        if (t == null)
        {
            Check(null, selectedSlot);
            return;
        }
        PanelSupport.SetText(nameText, t.troopName);
        constructionUnderWay = false;
        for (int i = 0; i < TroopInfo.SkillCount; ++i)
        {
            BuildingSlotRow row = Row(i);
            SpriteView icon = row != null ? row.icon : null;
            TroopSkillState state = t.skillStates[i];
            if (state == TroopSkillState.Learning)
            {
                constructionUnderWay = true;
                if (constructionMarker != null && icon != null)
                {
                    constructionMarker.SetState(true);
                    Vector3 at = icon.transform.position;
                    constructionMarker.transform.position = new Vector3(at.x, at.y, at.z - 1f);
                    constructionMarker.Play(true, false);
                }
            }
            if (icon != null)
                icon.Refresh(state == TroopSkillState.None ? 1 : 0);
        }
        if (!constructionUnderWay && constructionMarker != null)
        {
            constructionMarker.Stop(true);
            constructionMarker.SetState(false);
        }
        SelectSlot(selectedSlot);
    }

    public void SelectSlot(int s)
    {
        TroopInfo t = Territory();
        if (!Check(t, s))
            return;
        TroopText d = TroopInfo.skillRows[s];
        selectedSlot = s;
        BuildingSlotRow row = Row(s);
        if (selectionFrame != null && row != null && row.button != null)
        {
            Vector3 at = row.button.transform.position;
            Vector3 own = selectionFrame.transform.position;
            selectionFrame.transform.position = new Vector3(at.x, at.y, own.z);
        }
        TroopSkillState state = t.skillStates[s];
        if (state == TroopSkillState.None)
        {
            PanelSupport.SetActive(buildGroup, true);
            PanelSupport.SetActive(finishGroup, false);
            PanelSupport.SetText(energyCostText, PanelSupport.Number(GameData.Balance.tableValue4));
            PanelSupport.SetText(buildTimeText, PanelSupport.DaysText(d.skillValue6));
            PanelSupport.SetText(goldCostText, PanelSupport.Number(d.skillValue7));
            PanelSupport.SetText(gemCostText, PanelSupport.Number(d.skillValue8));
            PanelSupport.SetActive(buildGroup, !constructionUnderWay);
        }
        else if (state == TroopSkillState.Learning)
        {
            PanelSupport.SetActive(buildGroup, false);
            PanelSupport.SetActive(finishGroup, true);
            PanelSupport.SetText(gemCostText, PanelSupport.Number(d.skillValue8));
            PanelSupport.SetText(timeLeftText, PanelSupport.TimeLeft(UIText.BuildTimeLeft, t.skillHours[s]));
        }
        else
        {
            PanelSupport.SetActive(buildGroup, false);
            PanelSupport.SetActive(finishGroup, false);
        }
        RenderTrainButton(0, t, 1, 1);
        RenderTrainButton(1, t, 3, 2);
        PanelSupport.SetText(buildingNameText, PanelSupport.At(UIText.BuildingNames, s));
        string requirement = UIText.RequirementCaption + GameLiterals.CaptionSeparator + PanelSupport.Number(d.skillValue2) +
                             GameLiterals.ValueClosing;
        if (d.skillValue3 >= 0)
            requirement += GameLiterals.RequiredBuildingOpening + PanelSupport.At(UIText.BuildingNames, d.skillValue3);
        PanelSupport.SetText(requirementText, requirement);
        string effect;
        if (d.skillValue9 != 0)
            effect = UIText.UnitCaption + GameLiterals.CaptionSeparator +
                     PanelSupport.At(UIText.UnitNames, GameData.UnitsA.IndexOfId(d.skillValue9));
        else
            effect = UIText.IncomeCaption + GameLiterals.CaptionSeparator + PanelSupport.Number(d.skillValue4) +
                     GameLiterals.ValueClosing + UIText.EconomyCaption + GameLiterals.CaptionSeparator +
                     PanelSupport.Number(d.skillValue5);
        PanelSupport.SetText(effectText, effect);
    }

    // Enabled with frame 0 once the slot stands at that level; frame 3 when it stands at another
    // level, frame 2 while it does not stand.
    void RenderTrainButton(int i, TroopInfo t, int slot, int level)
    {
        AuiButton button = trainButtons != null && i < trainButtons.Length ? trainButtons[i] : null;
        if (button == null)
            return;
        bool built = t.skillStates[slot] == TroopSkillState.Learned;
        button.enabled = built && t.level == level;
        button.Refresh(!built ? 2 : t.level == level ? 0 : 3);
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    public void OnSlotButton(AuiButton button)
    {
        if (button != null)
            SelectSlot(button.tag);
    }

    public bool CanBuild()
    {
        TroopInfo t = Territory();
        int s = selectedSlot;
        if (!Check(t, s))
            return false;
        TroopText d = TroopInfo.skillRows[s];
        if (t.level < d.skillValue2)
        {
            SceneBase.ShowMessage(UIText.MissingLevel.Replace(UIText.Placeholder, PanelSupport.Number(d.skillValue2)), 0);
            return false;
        }
        if (d.skillValue3 >= 0 && t.skillStates[d.skillValue3] != TroopSkillState.Learned)
        {
            SceneBase.ShowMessage(UIText.MissingBuilding.Replace(UIText.Placeholder, PanelSupport.At(UIText.BuildingNames, d.skillValue3)), 0);
            return false;
        }
        if (GameData.Home.energy < GameData.Balance.tableValue4)
        {
            PanelSupport.AskEnergyStore(OnEnergyStoreAnswer);
            return false;
        }
        return true;
    }

    public void OnBuildButton(AuiButton button)
    {
        if (!CanBuild())
            return;
        TroopInfo t = Territory();
        int s = selectedSlot;
        TroopText d = TroopInfo.skillRows[s];
        if (GameData.Home.currencyB < d.skillValue7)
        {
            AskGoldStore();
            return;
        }
        // The start refuses silently once the slot left state 0: nothing is paid for it then.
        if (t.skillStates[s] != TroopSkillState.None)
        {
            Render();
            return;
        }
        PanelSupport.PayEnergy(GameData.Balance.tableValue4);
        GameData.Home.currencyB -= d.skillValue7;
        t.StartSkill(s);
        Render();
    }

    public void OnFinishButton(AuiButton button)
    {
        TroopInfo t = Territory();
        int s = selectedSlot;
        if (!Check(t, s))
            return;
        if (t.skillStates[s] != TroopSkillState.Learning)
        {
            SceneBase.ShowMessage(UIText.NoConstruction, 0);
            SelectSlot(s);
            return;
        }
        TroopText d = TroopInfo.skillRows[s];
        if (GameData.Home.currencyA < d.skillValue8)
        {
            AskGemStore();
            return;
        }
        GameData.Home.currencyA -= d.skillValue8;
        t.FinishSkill(s);
        Render();
    }

    public void AskGoldStore()
    {
        PanelSupport.AskGoldStore(OnStoreAnswer);
    }

    public void AskGemStore()
    {
        PanelSupport.AskGemStore(OnStoreAnswer);
    }

    public void OnStoreAnswer(MessageView.MsgButton answer)
    {
        PanelSupport.StoreAnswer(answer, Close, PanelSupport.SceneOf(worldMap != null ? worldMap : PanelSupport.ParentMap(this)));
    }

    public void OnEnergyStoreAnswer(MessageView.MsgButton answer)
    {
        PanelSupport.EnergyAnswer(answer, PanelSupport.ParentMap(this));
    }

    public void OnTrainButton(AuiButton button)
    {
        Close();
        WorldMap map = worldMap != null ? worldMap : PanelSupport.ParentMap(this);
        if (map != null && map.trainPanel != null)
            map.trainPanel.Open(territoryIndex);
    }

    public IEnumerator WaitRoutine()
    {
        while (true)
        {
            if (constructionUnderWay)
                Render();
            yield return new WaitForSeconds(0.5f);
        }
    }
}

// The question whether to scout an enemy territory.
public class ScoutPopup : MonoBehaviour
{
    public AuiButton confirmButton;
    public AuiButton closeButton;
    public TextMesh goldCostText;
    public TextMesh energyCostText;
    public TerritoryPanel territoryPanel;
    public TextMesh questionText;
    public TextMesh captionText;
    public int territoryIndex;

    bool m_SetUp;

    void Start()
    {
        Setup();
    }

    // The prefab stores the panel inactive, so its first opening may come before its start.
    public void Setup()
    {
        if (m_SetUp)
            return;
        m_SetUp = true;
        PanelSupport.Connect(new[] { confirmButton, closeButton }, new AuiButtonCallback[] { OnConfirmButton, OnCloseButton });
        PanelSupport.SetText(captionText, UIText.ScoutCaption);
        SceneBase.RefreshTextFonts(transform);
    }

    public void Open(int index)
    {
        Setup();
        territoryIndex = index;
        TroopInfo t = GameData.Troops.At(index);
        PanelSupport.SetText(questionText, UIText.ScoutQuestion.Replace(UIText.Placeholder, t != null ? t.troopName : ""));
        PanelSupport.SetText(goldCostText, PanelSupport.Number(GameData.Balance.tableValue7));
        PanelSupport.SetText(energyCostText, PanelSupport.Number(GameData.Balance.tableValue6));
        PanelSupport.Open(this, null);
    }

    public void Close()
    {
        PanelSupport.Close(this, null);
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    // The popup is gone before any check, so a shortage question stands over the territory panel.
    public void OnConfirmButton(AuiButton button)
    {
        Close();
        TroopInfo t = GameData.Troops.At(territoryIndex);
        if (t == null)
        {
            PanelSupport.LogRefused("scouting of territory " + PanelSupport.Number(territoryIndex));
            return;
        }
        HomeState home = GameData.Home;
        BalanceConstants balance = GameData.Balance;
        if (home.currencyB < balance.tableValue7)
        {
            AskGoldStore();
            return;
        }
        if (home.energy < balance.tableValue6)
        {
            PanelSupport.AskEnergyStore(OnEnergyStoreAnswer);
            return;
        }
        home.currencyB -= balance.tableValue7;
        PanelSupport.PayEnergy(balance.tableValue6);
        // Restarts the full time also while a scouting runs: a second scout buys a fresh one.
        t.StartCooldown();
        if (territoryPanel != null)
            territoryPanel.Open(territoryIndex);
    }

    public void AskGoldStore()
    {
        PanelSupport.AskGoldStore(OnStoreAnswer);
    }

    public void OnStoreAnswer(MessageView.MsgButton answer)
    {
        PanelSupport.StoreAnswer(answer, Close, PanelSupport.SceneOf(PanelSupport.ParentMap(this)));
    }

    public void OnEnergyStoreAnswer(MessageView.MsgButton answer)
    {
        PanelSupport.EnergyAnswer(answer, PanelSupport.ParentMap(this));
    }
}

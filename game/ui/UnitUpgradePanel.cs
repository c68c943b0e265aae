using System.Collections;
using System.Globalization;
using TovakEngine;

// One slot row of the unit upgrade panel.
public class UpgradeSlotRow
{
    public SpriteView icon;
    public TextMesh levelText;
    public AuiButton button;
    public SpriteAnimator busyMark;
}

// Upgrades of the player's five unit types.
public class UnitUpgradePanel : MonoBehaviour
{
    const string RefreshRoutineName = "RefreshRoutine";

    public AuiButton closeButton;
    public AuiButton upgradeButton;
    public AuiButton finishButton;
    public GameObject upgradeGroup;
    public GameObject progressGroup;
    public TextMesh energyCostText;
    public TextMesh goldCostText;
    public TextMesh gemCostText;
    public TextMesh timeLeftText;
    public TextMesh durationText;
    public TextMesh nameText;
    public TextMesh stat1Text;
    public TextMesh stat2Text;
    public TextMesh levelText;
    public TextMesh stat1GainText;
    public TextMesh stat2GainText;
    public TextMesh nextLevelText;
    public TextMesh requirementText;
    public TextMesh captionText;
    public Component cursor;
    public UpgradeSlotRow[] slotRows = new UpgradeSlotRow[5];
    public CampaignScene scene;
    public int selectedSlot;

    bool m_SetUp;

    void Start()
    {
        Setup();
    }

    // The rows are plain records that scene data cannot fill: they come from the children named
    // "slot0" to "slot4" where the scene left them empty.
    public void BindRows()
    {
        if (slotRows == null || slotRows.Length != ArmyRoster.SlotCount)
            slotRows = new UpgradeSlotRow[ArmyRoster.SlotCount];
        for (int j = 0; j < slotRows.Length; ++j)
        {
            if (slotRows[j] != null)
                continue;
            Transform row = transform.Find(GameLiterals.UpgradeRowPrefix + j.ToString(CultureInfo.InvariantCulture));
            if (row == null)
                continue;
            slotRows[j] = new UpgradeSlotRow {
                icon = PanelSupport.Part<SpriteView>(row, "icon"),
                levelText = PanelSupport.Part<TextMesh>(row, "levelText"),
                button = PanelSupport.Part<AuiButton>(row, "button"),
                busyMark = PanelSupport.Part<SpriteAnimator>(row, "busyMark"),
            };
        }
    }

    public void Setup()
    {
        if (m_SetUp)
            return;
        m_SetUp = true;
        BindRows();
        AuiButton[] buttons = { closeButton, upgradeButton, finishButton };
        foreach (AuiButton button in buttons)
            if (button != null)
                button.passPanelLock = true;
        if (upgradeButton != null)
            upgradeButton.onClick = OnUpgradeButton;
        if (finishButton != null)
            finishButton.onClick = OnFinishButton;
        if (progressGroup != null && upgradeGroup != null)
            progressGroup.transform.position = upgradeGroup.transform.position;
        PanelSupport.SetText(captionText, UIText.UpgradeCaption);
        SceneBase.RefreshTextFonts(transform);
    }

    public void Open()
    {
        Setup();
        PanelSupport.Open(this, null);
        RenderSlots();
        StopCoroutine(RefreshRoutineName);
        StartCoroutine(RefreshRoutineName);
    }

    public void Close()
    {
        PanelSupport.Close(this, RefreshRoutineName);
    }

    public IEnumerator RefreshRoutine()
    {
        while (true)
        {
            RenderSlots();
            yield return new WaitForSeconds(0.5f);
        }
    }

    static string Number(int value)
    {
        return PanelSupport.Number(value);
    }

    static void ShowBusy(SpriteAnimator mark, bool busy)
    {
        if (mark == null)
            return;
        if (busy)
        {
            if (!mark.playing || !mark.IsShown())
                mark.Play(true, false);
        }
        else
            mark.Stop(true);
    }

    public void RenderSlots()
    {
        BindRows();
        ArmyRoster roster = GameData.Roster;
        for (int i = 0; i < slotRows.Length; ++i)
        {
            UpgradeSlotRow row = slotRows[i];
            if (row == null)
                continue;
            if (row.button != null)
            {
                row.button.passPanelLock = true;
                row.button.tag = i;
                row.button.onClick = OnSlotButton;
            }
            if (row.icon != null)
                row.icon.Refresh(i);
            UnitStats u = PanelSupport.BaseUnit(i);
            PanelSupport.SetText(row.levelText, u != null ? Number(u.level) : "");
            ShowBusy(row.busyMark, roster.upgrading[i]);
        }
        RenderDetails();
    }

    public void OnSlotButton(AuiButton button)
    {
        if (button == null || button.tag < 0 || button.tag >= ArmyRoster.SlotCount)
            return;
        selectedSlot = button.tag;
        RenderDetails();
    }

    // The requirement line: the label, then the building's required level and name; no line for
    // a unit that needs no building ("Needs level -" told the player nothing).
    public static string RequirementText(UnitStats u)
    {
        string label = UIText.RequiredBuildingLabel + GameLiterals.UpgradeRequirementOpening;
        int k = u.linkId;
        if (k < 0)
            return "";
        TroopText building = k < TroopInfo.skillRows.Length ? TroopInfo.skillRows[k] : null;
        if (building == null || k >= UIText.BuildingNames.Length)
        {
            PanelSupport.LogRefused(GameLiterals.BuildingIndexRefused + Number(k));
            return label;
        }
        return label + Number(building.skillValue2) + GameLiterals.UpgradeRequirementSeparator +
               UIText.BuildingNames[k];
    }

    public void RenderDetails()
    {
        int s = selectedSlot;
        UnitStats u = PanelSupport.BaseUnit(s);
        if (u == null)
            return;
        UpgradeSlotRow row = s >= 0 && s < slotRows.Length ? slotRows[s] : null;
        if (cursor != null && row != null && row.button != null)
        {
            Vector3 at = row.button.transform.position;
            // The cursor keeps its depth so it stays drawn over the row.
            cursor.transform.position = new Vector3(at.x, at.y, cursor.transform.position.z);
        }
        PanelSupport.SetText(nameText, PanelSupport.At(UIText.UnitNames, s));
        int life = u.GetMaxLife(), attack = u.GetAttack();
        PanelSupport.SetText(stat1Text, Number(life));
        PanelSupport.SetText(stat2Text, Number(attack));
        PanelSupport.SetText(levelText, GameLiterals.UpgradeLevelPrefix + Number(u.level));
        UnitStats next = u.Clone();
        next.level += 1;
        PanelSupport.SetText(stat1GainText, GameLiterals.UpgradeGainPrefix + Number(next.GetMaxLife() - life));
        PanelSupport.SetText(stat2GainText, GameLiterals.UpgradeGainPrefix + Number(next.GetAttack() - attack));
        PanelSupport.SetText(nextLevelText, GameLiterals.UpgradeLevelPrefix + Number(next.level));
        PanelSupport.SetText(requirementText, RequirementText(u));
        ArmyRoster roster = GameData.Roster;
        if (roster.upgrading[s])
        {
            PanelSupport.SetActive(upgradeGroup, false);
            PanelSupport.SetActive(progressGroup, true);
            PanelSupport.SetText(timeLeftText, PanelSupport.TimeLeft(UIText.UpgradeTimer, roster.upgradeHours[s]));
            if (row != null)
                ShowBusy(row.busyMark, true);
            PanelSupport.SetText(gemCostText, Number(u.tableValue4));
            if (finishButton != null)
            {
                finishButton.Refresh(0);
                finishButton.SetState(true);
            }
            return;
        }
        bool offered = u.level < ArmyRoster.LevelCap;
        PanelSupport.SetActive(upgradeGroup, offered);
        PanelSupport.SetActive(progressGroup, false);
        if (offered)
        {
            int price;
            GameData.UnitsA.GetCell(s, u.level, out price);
            PanelSupport.SetText(goldCostText, Number(price));
            PanelSupport.SetText(energyCostText, Number(GameData.Balance.tableValue9));
            int d = u.tableValue17;
            PanelSupport.SetText(durationText, PanelSupport.DaysText(d));
            if (upgradeButton != null)
            {
                upgradeButton.Refresh(0);
                upgradeButton.SetState(true);
            }
        }
        if (row != null && row.busyMark != null)
            row.busyMark.Stop(true);
    }

    public void OnUpgradeButton(AuiButton button)
    {
        int s = selectedSlot;
        UnitStats u = PanelSupport.BaseUnit(s);
        if (u == null)
            return;
        HomeState home = GameData.Home;
        int energy = GameData.Balance.tableValue9;
        if (home.energy < energy)
        {
            PanelSupport.AskEnergyStore(OnEnergyStoreAnswer);
            return;
        }
        int price;
        GameData.UnitsA.GetCell(s, u.level, out price);
        if (home.currencyB < price)
        {
            AskGoldStore();
            return;
        }
        // A running upgrade would start over, one at the cap would change nothing: neither is paid for.
        ArmyRoster roster = GameData.Roster;
        if (roster.upgrading[s] || u.level >= ArmyRoster.LevelCap)
        {
            RenderSlots();
            return;
        }
        PanelSupport.PayEnergy(energy);
        home.currencyB -= price;
        roster.StartUpgrade(s);
        RenderSlots();
    }

    // The clock may have ended the upgrade since the last render: then nothing is charged.
    public void OnFinishButton(AuiButton button)
    {
        int s = selectedSlot;
        UnitStats u = PanelSupport.BaseUnit(s);
        if (u == null)
            return;
        ArmyRoster roster = GameData.Roster;
        if (!roster.upgrading[s])
        {
            RenderSlots();
            return;
        }
        HomeState home = GameData.Home;
        int cost = u.tableValue4;
        if (home.currencyA < cost)
        {
            AskGemStore();
            return;
        }
        home.currencyA -= cost;
        roster.FinishUpgrade(s);
        RenderSlots();
    }

    public void AskGoldStore()
    {
        PanelSupport.AskGoldStore(OnCurrencyStoreAnswer);
    }

    public void AskGemStore()
    {
        PanelSupport.AskGemStore(OnCurrencyStoreAnswer);
    }

    // The energy store opens over the panel, which stays open.
    public void OnEnergyStoreAnswer(MessageView.MsgButton pressed)
    {
        if (PanelSupport.Affirmative(pressed) && scene != null && scene.energyStore != null)
            scene.energyStore.Open();
    }

    public void OnCurrencyStoreAnswer(MessageView.MsgButton pressed)
    {
        if (!PanelSupport.Affirmative(pressed))
            return;
        Close();
        PanelSupport.OpenCurrencyStore(scene);
    }
}

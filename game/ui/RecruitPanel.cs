using System.Collections;
using System.Globalization;
using TovakEngine;

// One unit slot row of the recruitment panel.
public class RecruitRow
{
    public SpriteView unitIcon;
    public SpriteView lockedIcon;
    public TextMesh levelText;
    public TextMesh garrisonText;
    public AuiButton knob;
    public TextMesh amountText;
    public SpriteView lockMark;
}

// Recruitment of units into a territory with one slider per unit slot.
public class RecruitPanel : MonoBehaviour
{
    public const float KnobMinX = 35;
    public const float KnobMaxX = 214;
    const string RefreshRoutineName = "WaitRoutine";

    public AuiButton recruitButton;
    public AuiButton finishButton;
    public AuiButton closeButton;
    public TextMesh nameText;
    public TextMesh energyCostText;
    public TextMesh durationText;
    public TextMesh capacityText;
    public TextMesh totalCountText;
    public TextMesh totalCostText;
    public TextMesh totalCostEchoText;
    public TextMesh timeLeftText;
    public TextMesh finishCostText;
    public TextMesh[] captionTexts = new TextMesh[3];
    public RecruitRow[] unitRows = new RecruitRow[5];
    public GameObject slidersGroup;
    public GameObject startGroup;
    public GameObject busyGroup;
    public int[] counts = new int[5];
    public int[] costs = new int[5];
    public int territoryIndex;
    public int capacity = 100;
    public int selectedSlot = -1;
    public bool dragging;
    public Vector3 downPoint;
    public Vector3 knobStart;
    public bool busy;

    // Slots whose unit type needs a building the territory has not built; their knobs take no press.
    readonly bool[] m_Locked = new bool[5];
    bool m_SetUp;

    void Start()
    {
        Setup();
    }

    void Update()
    {
        Tick();
    }

    // The rows are plain records that scene data cannot fill: they come from the children named
    // "row0" to "row4" of the panel or of its sliders group where the scene left them empty.
    public void BindRows()
    {
        if (unitRows == null || unitRows.Length != 5)
            unitRows = new RecruitRow[5];
        for (int j = 0; j < unitRows.Length; ++j)
        {
            if (unitRows[j] != null)
                continue;
            string name = GameLiterals.AttackRowPrefix + j.ToString(CultureInfo.InvariantCulture);
            Transform row = transform.Find(name);
            if (row == null && slidersGroup != null)
                row = slidersGroup.transform.Find(name);
            if (row == null)
                continue;
            unitRows[j] = new RecruitRow {
                unitIcon = PanelSupport.Part<SpriteView>(row, "unitIcon"),
                lockedIcon = PanelSupport.Part<SpriteView>(row, "lockedIcon"),
                levelText = PanelSupport.Part<TextMesh>(row, "levelText"),
                garrisonText = PanelSupport.Part<TextMesh>(row, "garrisonText"),
                knob = PanelSupport.Part<AuiButton>(row, "knob"),
                amountText = PanelSupport.Part<TextMesh>(row, "amountText"),
                lockMark = PanelSupport.Part<SpriteView>(row, "lockMark"),
            };
        }
    }

    public void Setup()
    {
        if (m_SetUp)
            return;
        m_SetUp = true;
        BindRows();
        PanelSupport.Connect(new[] { recruitButton, finishButton, closeButton },
                             new AuiButtonCallback[] { OnRecruitButton, OnFinishButton, OnCloseButton });
        PanelSupport.ConnectKnobs(System.Array.ConvertAll(unitRows, r => r != null ? r.knob : null), OnKnobPressed);
        for (int j = 0; j < 5; ++j)
        {
            counts[j] = 0;
            costs[j] = 0;
        }
        if (busyGroup != null && startGroup != null)
            busyGroup.transform.position = startGroup.transform.position;
        PanelSupport.SetCaptions(captionTexts, UIText.RecruitCaption0, UIText.RecruitCaption1, UIText.RecruitCaption2);
        SceneBase.RefreshTextFonts(transform);
    }

    TroopInfo Territory()
    {
        return GameData.Troops.At(territoryIndex);
    }

    // The territory's level row, or null (with one log line) for a level outside the table.
    static TroopStat LevelRow(TroopInfo t)
    {
        TroopStat row = PanelSupport.LevelRow(t.level - 1);
        if (row == null)
            PanelSupport.LogRefused(t.troopName + " level " + PanelSupport.Number(t.level));
        return row;
    }

    public void Open(int index)
    {
        Setup();
        territoryIndex = index;
        PanelSupport.Open(this, null);
        if (!Render())
            return;
        TroopInfo t = Territory();
        if (t.GetStockTotal() >= LevelRow(t).statValue4)
            SceneBase.ShowMessage(UIText.GarrisonFull, 0);
        StopCoroutine(RefreshRoutineName);
        StartCoroutine(RefreshRoutineName);
    }

    public void Close()
    {
        PanelSupport.Close(this, RefreshRoutineName);
        dragging = false;
        selectedSlot = -1;
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    static string Number(int value)
    {
        return PanelSupport.Number(value);
    }

    static string Amount(int n)
    {
        return n > 0 ? GameLiterals.PanelPlusPrefix + Number(n) : GameLiterals.PanelZeroText;
    }

    // The gold price of one unit of the slot's type: its price plus its level.
    static int UnitCost(int slot)
    {
        UnitStats u = PanelSupport.BaseUnit(slot);
        return u != null ? u.tableValue16 + u.level : 0;
    }

    // False (the panel closed, one log line) when the territory or its level row is not in its table.
    public bool Render()
    {
        BindRows();
        TroopInfo t = Territory();
        if (t == null || LevelRow(t) == null)
        {
            if (t == null)
                PanelSupport.LogRefused(GameLiterals.TerritoryIndexRefused + Number(territoryIndex));
            Close();
            return false;
        }
        busy = t.gainActive;
        PanelSupport.SetText(nameText, t.troopName);
        PanelSupport.SetText(energyCostText, Number(GameData.Balance.tableValue3));
        float days = GameData.Balance.gainDays;
        PanelSupport.SetText(durationText, PanelSupport.Number(days) + GameLiterals.DaysSeparator + PanelSupport.DayWord(days));
        capacity = t.GetRecruitLimit();
        PanelSupport.SetText(capacityText, Number(capacity));
        PanelSupport.SetText(totalCountText, GameLiterals.PanelZeroText);
        PanelSupport.SetText(totalCostText, GameLiterals.PanelZeroText);
        PanelSupport.SetText(totalCostEchoText, GameLiterals.PanelZeroText);
        // Before the rows: activating the group's tree shows every sprite below it again.
        if (!busy)
            PanelSupport.SetActive(slidersGroup, true);
        for (int i = 0; i < 5; ++i)
        {
            RecruitRow row = unitRows[i];
            UnitStats u = PanelSupport.BaseUnit(i);
            bool locked = u == null;
            if (u != null && u.linkId >= 0)
            {
                if (u.linkId >= t.skillStates.Length)
                {
                    PanelSupport.LogRefused(GameLiterals.BuildingIndexRefused + Number(u.linkId));
                    locked = true;
                }
                else
                    locked = t.skillStates[u.linkId] != TroopSkillState.Learned;
            }
            m_Locked[i] = locked;
            if (row == null)
                continue;
            if (row.lockedIcon != null)
            {
                row.lockedIcon.Refresh(i);
                row.lockedIcon.SetState(locked);
            }
            if (row.unitIcon != null)
            {
                row.unitIcon.Refresh(i);
                row.unitIcon.SetState(!locked);
            }
            PanelSupport.SetText(row.levelText, u != null ? Number(u.level) : "");
            PanelSupport.SetText(row.garrisonText, Number(t.stock[i]));
            PanelSupport.SetText(row.amountText, GameLiterals.PanelZeroText);
            if (row.lockMark != null)
                row.lockMark.SetState(locked);
            if (row.knob != null)
            {
                row.knob.SetState(!locked);
                Vector3 p = row.knob.transform.localPosition;
                row.knob.transform.localPosition = new Vector3(KnobMinX, p.y, p.z);
            }
        }
        PanelSupport.SetActive(startGroup, !busy);
        PanelSupport.SetActive(busyGroup, busy);
        if (busy)
        {
            if (timeLeftText != null)
                timeLeftText.gameObject.active = true;
            PanelSupport.SetText(timeLeftText, PanelSupport.TimeLeft(UIText.RecruitTimeLeft, t.gainHours));
            int total = 0;
            for (int i = 0; i < 5; ++i)
            {
                RecruitRow row = unitRows[i];
                if (row != null && row.knob != null)
                    row.knob.SetState(false);
                int n = t.pendingGain[i];
                if (row != null)
                    PanelSupport.SetText(row.amountText, Amount(n));
                total += n;
            }
            PanelSupport.SetText(totalCountText, Number(total));
            // Finishing at once costs nothing: no price is shown.
            PanelSupport.SetText(finishCostText, "");
            selectedSlot = -1;
            return true;
        }
        for (int i = 0; i < 5; ++i)
        {
            counts[i] = 0;
            costs[i] = 0;
        }
        if (timeLeftText != null)
            timeLeftText.gameObject.active = false;
        return true;
    }

    public void OnKnobPressed(AuiButton knob)
    {
        if (knob == null || !PanelSupport.KnobPressHeld())
            return;
        int slot = knob.tag;
        if (slot < 0 || slot >= unitRows.Length || m_Locked[slot] || unitRows[slot] == null || unitRows[slot].knob == null)
            return;
        selectedSlot = slot;
        knobStart = unitRows[slot].knob.transform.localPosition;
    }

    // The count a knob at local x chooses out of the capacity.
    public static int CountAt(float x, int capacity)
    {
        float clamped = Mathf.Clamp(x, KnobMinX, KnobMaxX);
        return (int)((clamped - KnobMinX) / (KnobMaxX - KnobMinX) * capacity);
    }

    public void Tick()
    {
        if (busy || AuiButton.messageLock || AuiButton.popupLock)
            return;
        Camera camera = recruitButton != null ? recruitButton.camera : null;
        float x;
        if (!PanelSupport.DragStep(camera, ref dragging, ref selectedSlot, ref downPoint, knobStart, KnobMinX, KnobMaxX, out x) ||
            selectedSlot >= unitRows.Length)
            return;
        int n = CountAt(x, capacity);
        counts[selectedSlot] = n;
        costs[selectedSlot] = n * UnitCost(selectedSlot);
        RecruitRow row = unitRows[selectedSlot];
        if (row != null)
            PanelSupport.SetText(row.amountText, n > 0 ? GameLiterals.PanelPlusPrefix + Number(n) : "" + Number(n));
        int total = 0, cost = 0;
        for (int i = 0; i < 5; ++i)
        {
            total += counts[i];
            cost += costs[i];
        }
        PanelSupport.SetText(totalCountText, Number(total));
        PanelSupport.SetText(totalCostText, Number(cost));
        PanelSupport.SetText(totalCostEchoText, Number(cost));
        if (row != null && row.knob != null)
            row.knob.transform.localPosition = new Vector3(x, knobStart.y, knobStart.z);
    }

    public void OnRecruitButton(AuiButton button)
    {
        TroopInfo t = Territory();
        if (t == null)
            return;
        int sum = 0, gold = 0;
        for (int i = 0; i < 5; ++i)
        {
            sum += counts[i];
            gold += counts[i] * UnitCost(i);
        }
        if (sum <= 0)
        {
            SceneBase.ShowMessage(UIText.NoRecruitChosen, 0);
            return;
        }
        if (sum > capacity)
        {
            SceneBase.ShowMessage(UIText.RecruitOverCapacity, 0);
            return;
        }
        HomeState home = GameData.Home;
        if (gold > home.currencyB)
        {
            AskGoldStore();
            return;
        }
        int energy = GameData.Balance.tableValue3;
        if (energy > home.energy)
        {
            PanelSupport.AskEnergyStore(OnEnergyStoreAnswer);
            return;
        }
        // The territory's start refuses silently while one runs: nothing may be paid then.
        if (t.gainActive)
        {
            Render();
            return;
        }
        home.currencyB -= gold;
        PanelSupport.PayEnergy(energy);
        t.StartGain(counts);
        Render();
    }

    // Finishing at once is free; with nothing running it only renders again.
    public void OnFinishButton(AuiButton button)
    {
        TroopInfo t = Territory();
        if (t == null)
            return;
        t.FinishGain();
        Render();
    }

    public void AskGoldStore()
    {
        PanelSupport.AskGoldStore(OnStoreAnswer);
    }

    public void OnStoreAnswer(MessageView.MsgButton pressed)
    {
        if (!PanelSupport.Affirmative(pressed))
            return;
        Close();
        PanelSupport.OpenCurrencyStore(PanelSupport.SceneOf(PanelSupport.ParentMap(this)));
    }

    public void OnEnergyStoreAnswer(MessageView.MsgButton pressed)
    {
        if (PanelSupport.Affirmative(pressed))
            PanelSupport.OpenEnergyStore(PanelSupport.ParentMap(this));
    }

    // Renders while a recruitment runs, so the panel returns to choosing when the clock ends it.
    public IEnumerator WaitRoutine()
    {
        while (true)
        {
            if (busy)
                Render();
            yield return new WaitForSeconds(0.5f);
        }
    }
}

using System.Collections;
using System.Globalization;
using TovakEngine;

// One unit slot row of the troop movement panel.
public class MoveRow
{
    public SpriteView unitIcon;
    public SpriteView emptyIcon;
    public TextMesh levelText;
    public TextMesh garrisonText;
    public AuiButton knob;
    public TextMesh amountText;
}

// Moves troops from one of the player's territories to a neighbour.
public class TroopMovePanel : MonoBehaviour
{
    public const int MaxTroops = 300;
    const string RefreshRoutineName = "WaitRoutine";

    public AuiButton moveButton;
    public SpriteView moveButtonBackdrop;
    public AuiButton finishButton;
    public GameObject finishGroup;
    public AuiButton closeButton;
    public TextMesh sourceNameText;
    public TextMesh targetNameText;
    public TextMesh energyCostText;
    public TextMesh durationText;
    public TextMesh capacityText;
    public TextMesh totalCountText;
    public TextMesh goldCostText;
    public TextMesh finishCostText;
    public TextMesh timeLeftText;
    public TextMesh[] captionTexts = new TextMesh[2];
    public MoveRow[] unitRows = new MoveRow[5];
    public GameObject startGroup;
    public GameObject busyGroup;
    public WorldMap worldMap;
    public int[] counts = new int[5];
    public int sourceIndex;
    public int targetIndex;
    public int capacity = 100;
    public int selectedSlot = -1;
    public bool dragging;
    public Vector3 downPoint;
    public Vector3 knobStart;
    public bool busy;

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
    // "row0" to "row4" where the scene left them empty.
    public void BindRows()
    {
        if (unitRows == null || unitRows.Length != 5)
            unitRows = new MoveRow[5];
        for (int j = 0; j < unitRows.Length; ++j)
        {
            if (unitRows[j] != null)
                continue;
            Transform row = transform.Find(GameLiterals.AttackRowPrefix + j.ToString(CultureInfo.InvariantCulture));
            if (row == null)
                continue;
            unitRows[j] = new MoveRow {
                unitIcon = PanelSupport.Part<SpriteView>(row, "unitIcon"),
                emptyIcon = PanelSupport.Part<SpriteView>(row, "emptyIcon"),
                levelText = PanelSupport.Part<TextMesh>(row, "levelText"),
                garrisonText = PanelSupport.Part<TextMesh>(row, "garrisonText"),
                knob = PanelSupport.Part<AuiButton>(row, "knob"),
                amountText = PanelSupport.Part<TextMesh>(row, "amountText"),
            };
        }
    }

    public void Setup()
    {
        if (m_SetUp)
            return;
        m_SetUp = true;
        BindRows();
        PanelSupport.Connect(new[] { moveButton, finishButton, closeButton },
                             new AuiButtonCallback[] { OnMoveButton, OnFinishButton, OnCloseButton });
        PanelSupport.ConnectKnobs(System.Array.ConvertAll(unitRows, r => r != null ? r.knob : null), OnKnobPressed);
        for (int j = 0; j < counts.Length; ++j)
            counts[j] = 0;
        PanelSupport.SetCaptions(captionTexts, UIText.RecruitCaption0, UIText.RecruitCaption1);
        SceneBase.RefreshTextFonts(transform);
    }

    TroopInfo Source()
    {
        return GameData.Troops.At(sourceIndex);
    }

    // With target -1 the source's running movement is shown; without one nothing happens at all.
    public void Open(int source, int target)
    {
        TroopInfo s = GameData.Troops.At(source);
        if (target == -1)
        {
            if (s == null || !s.dispatchActive)
                return;
            target = s.dispatchTargetIndex;
        }
        Setup();
        sourceIndex = source;
        targetIndex = target;
        if (worldMap != null)
            worldMap.CancelSelection();
        PanelSupport.Open(this, null);
        if (!Render())
            return;
        StopCoroutine(RefreshRoutineName);
        StartCoroutine(RefreshRoutineName);
    }

    public void Close()
    {
        PanelSupport.Close(this, RefreshRoutineName);
        dragging = false;
        selectedSlot = -1;
        if (worldMap != null)
            worldMap.CancelSelection();
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    static string Number(int value)
    {
        return PanelSupport.Number(value);
    }

    // The day count as a whole number directly followed by its word.
    public static string DurationText(float days)
    {
        int d = (int)days;
        return Number(d) + PanelSupport.DayWord(d);
    }

    // False (the panel closed, one log line) when the source or the target is not in the table.
    public bool Render()
    {
        BindRows();
        TroopInfo s = Source();
        TroopInfo t = GameData.Troops.At(targetIndex);
        if (s == null || t == null)
        {
            PanelSupport.LogRefused(GameLiterals.TerritoryIndexRefused + Number(s == null ? sourceIndex : targetIndex));
            Close();
            return false;
        }
        busy = s.dispatchActive;
        PanelSupport.SetText(sourceNameText, s.troopName);
        PanelSupport.SetText(targetNameText, t.troopName);
        PanelSupport.SetText(energyCostText, Number(GameData.Balance.tableValue1));
        PanelSupport.SetText(durationText, DurationText(GameData.Balance.dispatchDays));
        capacity = MaxTroops;
        PanelSupport.SetText(capacityText, Number(MaxTroops));
        // Sending costs no gold.
        PanelSupport.SetText(goldCostText, "");
        PanelSupport.SetText(totalCountText, GameLiterals.PanelZeroText);
        for (int i = 0; i < counts.Length; ++i)
            counts[i] = 0;
        for (int i = 0; i < 5; ++i)
        {
            MoveRow row = unitRows[i];
            if (row == null)
                continue;
            int g = s.stock[i];
            if (row.emptyIcon != null)
            {
                row.emptyIcon.Refresh(i);
                row.emptyIcon.SetState(g == 0);
            }
            if (row.unitIcon != null)
            {
                row.unitIcon.Refresh(i);
                row.unitIcon.SetState(g > 0);
            }
            UnitStats u = PanelSupport.BaseUnit(i);
            PanelSupport.SetText(row.levelText, u != null ? Number(u.level) : "");
            PanelSupport.SetText(row.garrisonText, Number(g));
            PanelSupport.SetText(row.amountText, GameLiterals.PanelZeroText);
            if (row.knob != null)
            {
                Vector3 p = row.knob.transform.localPosition;
                row.knob.transform.localPosition = new Vector3(RecruitPanel.KnobMinX, p.y, p.z);
                row.knob.SetState(g > 0);
            }
        }
        if (busy)
        {
            if (moveButton != null)
                moveButton.SetState(false);
            if (moveButtonBackdrop != null)
                moveButtonBackdrop.SetState(false);
            PanelSupport.SetText(timeLeftText, PanelSupport.TimeLeft(UIText.MoveTimeLeft, s.dispatchHours));
            int total = 0;
            for (int i = 0; i < 5; ++i)
            {
                MoveRow row = unitRows[i];
                if (row == null)
                    continue;
                if (row.knob != null)
                    row.knob.SetState(false);
                PanelSupport.SetText(row.amountText, Number(s.dispatchAmounts[i]));
                total += s.dispatchAmounts[i];
            }
            PanelSupport.SetText(totalCountText, Number(total));
            // Finishing at once costs no gems.
            PanelSupport.SetText(finishCostText, "");
            if (finishGroup != null && moveButton != null)
                finishGroup.transform.position = moveButton.transform.position;
            PanelSupport.SetActive(startGroup, false);
            PanelSupport.SetActive(busyGroup, true);
            if (timeLeftText != null)
                timeLeftText.gameObject.active = true;
            selectedSlot = -1;
            return true;
        }
        PanelSupport.SetActive(startGroup, true);
        PanelSupport.SetActive(busyGroup, false);
        if (moveButton != null)
            moveButton.SetState(true);
        if (moveButtonBackdrop != null)
            moveButtonBackdrop.SetState(true);
        return true;
    }

    public void OnKnobPressed(AuiButton knob)
    {
        if (knob == null || !PanelSupport.KnobPressHeld())
            return;
        int slot = knob.tag;
        if (slot < 0 || slot >= unitRows.Length || unitRows[slot] == null || unitRows[slot].knob == null)
            return;
        selectedSlot = slot;
        knobStart = unitRows[slot].knob.transform.localPosition;
    }

    // The count a knob at local x chooses of a garrison of g: the far end reaches all of it.
    public static int CountAt(float x, int g)
    {
        float clamped = Mathf.Clamp(x, RecruitPanel.KnobMinX, RecruitPanel.KnobMaxX);
        int n = (int)((clamped - RecruitPanel.KnobMinX) / (RecruitPanel.KnobMaxX - RecruitPanel.KnobMinX) * (g + 1));
        return n > g ? g : n;
    }

    public void Tick()
    {
        if (busy || AuiButton.messageLock || AuiButton.popupLock)
            return;
        Camera camera = moveButton != null ? moveButton.camera : null;
        float x;
        TroopInfo s = Source();
        if (!PanelSupport.DragStep(camera, ref dragging, ref selectedSlot, ref downPoint, knobStart, RecruitPanel.KnobMinX,
                                   RecruitPanel.KnobMaxX, out x) ||
            selectedSlot >= unitRows.Length || s == null)
            return;
        int n = CountAt(x, s.stock[selectedSlot]);
        counts[selectedSlot] = n;
        MoveRow row = unitRows[selectedSlot];
        if (row != null)
            PanelSupport.SetText(row.amountText, Number(n));
        int total = 0;
        foreach (int c in counts)
            total += c;
        PanelSupport.SetText(totalCountText, Number(total));
        if (row != null && row.knob != null)
            row.knob.transform.localPosition = new Vector3(x, knobStart.y, knobStart.z);
    }

    public void OnMoveButton(AuiButton button)
    {
        TroopInfo s = Source();
        TroopInfo t = GameData.Troops.At(targetIndex);
        if (s == null || t == null)
            return;
        int sum = 0;
        foreach (int c in counts)
            sum += c;
        if (sum <= 0)
        {
            SceneBase.ShowMessage(UIText.NoTroopsChosen, 0);
            return;
        }
        if (sum > capacity)
        {
            SceneBase.ShowMessage(UIText.TooManyTroops, 0);
            return;
        }
        HomeState home = GameData.Home;
        int energy = GameData.Balance.tableValue1;
        if (energy > home.energy)
        {
            PanelSupport.AskEnergyStore(OnEnergyStoreAnswer);
            return;
        }
        // The territory's start refuses silently while one runs: nothing may be paid then.
        if (s.dispatchActive)
        {
            Render();
            return;
        }
        PanelSupport.PayEnergy(energy);
        s.StartDispatch(counts, targetIndex, t);
        Render();
    }

    // Finishing at once costs no gems; a movement that ended or lost its target closes the panel.
    public void OnFinishButton(AuiButton button)
    {
        TroopInfo s = Source();
        if (s == null || !s.dispatchActive)
        {
            SceneBase.ShowMessage(UIText.NoMovement, 0);
            Close();
            return;
        }
        if (s.dispatchTarget == null || s.dispatchTarget.kind != 0)
        {
            SceneBase.ShowMessage(UIText.NoMoveTarget, 0);
            Close();
            return;
        }
        s.FinishDispatch();
        Close();
    }

    public void OnEnergyStoreAnswer(MessageView.MsgButton pressed)
    {
        if (PanelSupport.Affirmative(pressed))
            PanelSupport.OpenEnergyStore(PanelSupport.ParentMap(this));
    }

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

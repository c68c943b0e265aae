using System.Globalization;
using TovakEngine;

// One unit slot row of the attack set-up.
public class AttackRow
{
    public SpriteView unitIcon;
    public SpriteView emptyIcon;
    public TextMesh levelText;
    public TextMesh garrisonText;
    public AuiButton knob;
    public TextMesh chosenText;
}

// The choice of troops for an attack, then the battle.
public class AttackSetupPopup : MonoBehaviour
{
    public const int MaxTroops = 300;
    public const float KnobMinX = 35;
    public const float KnobMaxX = 214;
    public const int EnemyUnitIdBase = 196;

    public AuiButton confirmButton;
    public AuiButton closeButton;
    public TextMesh originNameText;
    public TextMesh targetNameText;
    public TextMesh energyCostText;
    public TextMesh maximumText;
    public TextMesh totalText;
    public TextMesh[] captionTexts = new TextMesh[2];
    public AttackRow[] rows = new AttackRow[5];
    public WorldMap worldMap;
    public int[] chosen = new int[5];
    public int originIndex;
    public int targetIndex;
    public int draggedRow = -1;
    public bool dragging;
    public Vector3 dragStart;
    public Vector3 knobStart;

    static readonly MessageView.MsgButton[] s_Question = { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 };

    void Start()
    {
        Setup();
    }

    void Update()
    {
        Tick();
    }

    static T Part<T>(Transform row, string name) where T : Component
    {
        Transform child = row.Find(name);
        return child != null ? child.GetComponent(typeof(T)) as T : null;
    }

    // The rows are plain records that scene data cannot fill: they are taken from the children
    // "row0" to "row4" where the scene left them empty.
    public void BindRows()
    {
        if (rows == null || rows.Length != 5)
            rows = new AttackRow[5];
        for (int j = 0; j < rows.Length; ++j)
        {
            if (rows[j] != null)
                continue;
            Transform row = transform.Find(GameLiterals.AttackRowPrefix + j.ToString(CultureInfo.InvariantCulture));
            if (row == null)
                continue;
            rows[j] = new AttackRow {
                unitIcon = Part<SpriteView>(row, "unitIcon"),
                emptyIcon = Part<SpriteView>(row, "emptyIcon"),
                levelText = Part<TextMesh>(row, "levelText"),
                garrisonText = Part<TextMesh>(row, "garrisonText"),
                knob = Part<AuiButton>(row, "knob"),
                chosenText = Part<TextMesh>(row, "chosenText"),
            };
        }
    }

    public void Setup()
    {
        BindRows();
        if (confirmButton != null)
        {
            confirmButton.passPanelLock = true;
            confirmButton.onClick = OnConfirm;
        }
        if (closeButton != null)
        {
            closeButton.passPanelLock = true;
            closeButton.onClick = OnClose;
        }
        for (int j = 0; j < rows.Length; ++j)
            if (rows[j] != null && rows[j].knob != null)
            {
                rows[j].knob.passPanelLock = true;
                rows[j].knob.tag = j;
                rows[j].knob.onClick = OnKnob;
            }
        if (maximumText != null)
            maximumText.text = MaxTroops.ToString(CultureInfo.InvariantCulture);
        string[] captions = { UIText.AttackCaption0, UIText.AttackCaption1 };
        if (captionTexts != null)
            for (int i = 0; i < captionTexts.Length && i < captions.Length; ++i)
                if (captionTexts[i] != null)
                    captionTexts[i].text = captions[i];
        SceneBase.RefreshTextFonts(transform);
    }

    static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    static void Show(Component part, bool show)
    {
        var view = part as SpriteView;
        if (view != null)
            view.SetState(show);
        else if (part != null)
            part.gameObject.active = show;
    }

    public int Total()
    {
        int total = 0;
        foreach (int c in chosen)
            total += c;
        return total;
    }

    public void Show(int o, int t)
    {
        originIndex = o;
        targetIndex = t;
        if (worldMap != null)
            worldMap.CancelSelection();
        gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        BindRows();
        TroopInfo origin = GameData.Troops.At(o);
        TroopInfo target = GameData.Troops.At(t);
        if (originNameText != null && origin != null)
            originNameText.text = origin.troopName;
        if (targetNameText != null && target != null)
            targetNameText.text = target.troopName;
        for (int j = 0; j < chosen.Length; ++j)
        {
            int g = origin != null ? origin.stock[j] : 0;
            chosen[j] = g;
            AttackRow row = rows[j];
            if (row == null)
                continue;
            bool has = g > 0;
            if (row.emptyIcon != null)
            {
                row.emptyIcon.Refresh(j);
                row.emptyIcon.SetState(!has);
            }
            Show(row.unitIcon, has);
            Show(row.levelText, has);
            Show(row.garrisonText, has);
            Show(row.chosenText, has);
            Show(row.knob, has);
            if (!has)
                continue;
            int state, level;
            if (origin.kind != 0)
            {
                int id = origin.unitIds[j];
                // An id below the enemy range would be a negative state.
                state = Mathf.Max(id - EnemyUnitIdBase, 0);
                UnitStats stats = GameData.UnitsB.FindById(id);
                level = stats != null ? stats.level : 0;
            }
            else
            {
                state = j;
                UnitStats stats = GameData.UnitsA.GetEntry(j);
                level = stats != null ? stats.level : 0;
            }
            if (row.unitIcon != null)
                row.unitIcon.Refresh(state);
            if (row.levelText != null)
                row.levelText.text = Number(level);
            if (row.garrisonText != null)
                row.garrisonText.text = Number(g);
            if (row.chosenText != null)
                row.chosenText.text = Number(chosen[j]);
            PlaceKnob(j);
        }
        if (totalText != null)
            totalText.text = Number(Total());
        if (energyCostText != null)
            energyCostText.text = Number(GameData.Balance.tableValue0);
    }

    int Garrison(int j)
    {
        TroopInfo origin = GameData.Troops.At(originIndex);
        return origin != null ? origin.stock[j] : 0;
    }

    public void PlaceKnob(int j)
    {
        AttackRow row = rows[j];
        int g = Garrison(j);
        if (row == null || row.knob == null || g <= 0)
            return;
        Vector3 p = row.knob.transform.localPosition;
        row.knob.transform.localPosition = new Vector3(KnobMinX + chosen[j] * (KnobMaxX - KnobMinX) / g, p.y, p.z);
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }

    public void OnKnob(AuiButton button)
    {
        if (button == null)
            return;
        draggedRow = button.tag;
        knobStart = button.transform.localPosition;
    }

    // The count of a slot of garrison g for a knob at local x.
    public static int ValueAt(float x, int g)
    {
        float clamped = Mathf.Clamp(x, KnobMinX, KnobMaxX);
        return Mathf.Min((int)((clamped - KnobMinX) / (KnobMaxX - KnobMinX) * (g + 1)), g);
    }

    public void Tick()
    {
        if (AuiButton.messageLock || AuiButton.popupLock)
            return;
        Camera camera = confirmButton != null ? confirmButton.camera : null;
        if (Input.GetMouseButtonDown(0))
        {
            dragging = true;
            if (camera != null)
                dragStart = camera.ScreenToWorldPoint(Input.mousePosition);
        }
        else if (Input.GetMouseButtonUp(0))
        {
            dragging = false;
            draggedRow = -1;
        }
        if (!dragging || draggedRow < 0 || draggedRow >= rows.Length || camera == null)
            return;
        Vector3 w = camera.ScreenToWorldPoint(Input.mousePosition);
        if (w.x == dragStart.x)
            return;
        float x = Mathf.Clamp(knobStart.x + (w.x - dragStart.x), KnobMinX, KnobMaxX);
        int value = ValueAt(x, Garrison(draggedRow));
        AttackRow row = rows[draggedRow];
        if (row != null && row.chosenText != null)
            row.chosenText.text = Number(value);
        chosen[draggedRow] = value;
        if (row != null && row.knob != null)
            row.knob.transform.localPosition = new Vector3(x, knobStart.y, knobStart.z);
        if (totalText != null)
            totalText.text = Number(Total());
    }

    public void OnConfirm(AuiButton button)
    {
        CastleAI.AIOrder attack = GameData.CastleBrain.pending;
        if (attack.active)
        {
            string name = attack.to != null ? attack.to.troopName : "";
            SceneBase.ShowMessage(UIText.AttackUnderWay.Replace(UIText.Placeholder, name), 2);
            return;
        }
        int total = Total();
        if (total <= 0)
        {
            SceneBase.ShowMessage(UIText.NoTroopsChosen, 2);
            return;
        }
        if (total > MaxTroops)
        {
            SceneBase.ShowMessage(UIText.TooManyTroops, 2);
            return;
        }
        HomeState home = GameData.Home;
        int cost = GameData.Balance.tableValue0;
        if (home.energy < cost)
        {
            // A question: it waits for its answer rather than closing by itself.
            SceneBase.ShowMessageButtonsFlagged(UIText.NotEnoughEnergy, 1, false, s_Question, OnEnergyAnswer);
            return;
        }
        TroopInfo origin = GameData.Troops.At(originIndex);
        TroopInfo target = GameData.Troops.At(targetIndex);
        if (origin == null || target == null)
            return;
        home.energy = Mathf.Max(home.energy - cost, 0);
        var setup = new DataRowA();
        setup.attacker = origin;
        setup.defender = target;
        for (int j = 0; j < 5; ++j)
        {
            int sent = Mathf.Min(chosen[j], origin.stock[j]);
            setup.attackTroops[j] = sent;
            origin.stock[j] -= sent;
            setup.defendTroops[j] = target.stock[j];
            target.stock[j] = 0;
        }
        setup.playerAttacks = true;
        GameData.Current = setup;
        Hide();
        GameBootstrap.battleMode = 1;
        SceneBase.LoadLevelWithLoadingScreen(GameLiterals.MainLevel, 2);
    }

    public void OnEnergyAnswer(MessageView.MsgButton pressed)
    {
        if (pressed == MessageView.MsgButton.Button0 && worldMap != null)
            worldMap.OpenEnergyStore(null);
    }

    public void OnClose(AuiButton button)
    {
        if (worldMap != null)
            worldMap.CancelSelection();
        Hide();
    }
}

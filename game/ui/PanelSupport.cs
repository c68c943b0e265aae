using System.Globalization;
using TovakEngine;

// What the territory panels share: opening and closing under the panel lock with a named refresh
// routine, the shortage questions and their answers, paying energy, and the texts of numbers and
// durations (always in the invariant culture, whatever the host's language).
public static class PanelSupport
{
    public static readonly MessageView.MsgButton[] Question = { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 };

    // Activates the panel's tree under the panel lock and (re)starts its routine; none for no routine.
    public static void Open(MonoBehaviour panel, string routine)
    {
        panel.gameObject.SetActiveRecursively(true);
        AuiButton.panelLock = true;
        if (routine != null)
        {
            panel.StopCoroutine(routine);
            panel.StartCoroutine(routine);
        }
    }

    public static void Close(MonoBehaviour panel, string routine)
    {
        if (routine != null)
            panel.StopCoroutine(routine);
        panel.gameObject.SetActiveRecursively(false);
        AuiButton.panelLock = false;
    }

    // Every button gets the panel-lock pass and its callback; missing ones are skipped.
    public static void Connect(AuiButton[] buttons, AuiButtonCallback[] callbacks)
    {
        for (int i = 0; i < buttons.Length && i < callbacks.Length; ++i)
            if (buttons[i] != null)
            {
                buttons[i].passPanelLock = true;
                buttons[i].onClick = callbacks[i];
            }
    }

    // The row part of that name below a row object, or none.
    public static T Part<T>(Transform row, string name) where T : Component
    {
        Transform child = row != null ? row.Find(name) : null;
        return child != null ? child.GetComponent(typeof(T)) as T : null;
    }

    public static void AskGoldStore(MsgButtonCallback answer)
    {
        SceneBase.ShowMessageButtons(UIText.NotEnoughGold, 0, Question, answer);
    }

    public static void AskGemStore(MsgButtonCallback answer)
    {
        SceneBase.ShowMessageButtons(UIText.NotEnoughGems, 0, Question, answer);
    }

    // The energy question stays until answered; the panel under it stays open.
    public static void AskEnergyStore(MsgButtonCallback answer)
    {
        SceneBase.ShowMessageButtonsFlagged(UIText.NotEnoughEnergy, 1, false, Question, answer);
    }

    public static bool Affirmative(MessageView.MsgButton answer)
    {
        return answer == MessageView.MsgButton.Button0;
    }

    // Answer 0 to a gold or gem question: the panel closes, then the currency store opens.
    public static void StoreAnswer(MessageView.MsgButton answer, ActionCallback closePanel, CampaignScene scene)
    {
        if (!Affirmative(answer))
            return;
        closePanel();
        OpenCurrencyStore(scene);
    }

    // Answer 0 to the energy question: the energy store opens over the panel.
    public static void EnergyAnswer(MessageView.MsgButton answer, WorldMap map)
    {
        if (Affirmative(answer))
            OpenEnergyStore(map);
    }

    // The world map on the panel's parent object, or none.
    public static WorldMap ParentMap(Component panel)
    {
        Transform parent = panel.transform.parent;
        return parent != null ? parent.gameObject.GetComponent(typeof(WorldMap)) as WorldMap : null;
    }

    public static void OpenEnergyStore(WorldMap map)
    {
        if (map != null)
            map.OpenEnergyStore(null);
    }

    public static void OpenCurrencyStore(CampaignScene scene)
    {
        if (scene != null && scene.currencyStore != null)
            scene.currencyStore.Open();
    }

    public static CampaignScene SceneOf(WorldMap map)
    {
        return map != null ? map.scene : null;
    }

    // Energy never drops below 0.
    public static void PayEnergy(int cost)
    {
        HomeState home = GameData.Home;
        home.energy -= cost;
        if (home.energy < 0)
            home.energy = 0;
    }

    public static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    public static string Number(float value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    // The hours truncated, then whole days and the hours left over.
    public static string Duration(float hours)
    {
        int h = (int)hours;
        return GameData.Calendar.FormatDuration(h / 24, h % 24);
    }

    // A time-left template with the duration at its placeholder.
    public static string TimeLeft(string template, float hours)
    {
        return (template ?? "").Replace(UIText.Placeholder, Duration(hours));
    }

    // The day word of a count of days: plural above 1.
    public static string DayWord(float days)
    {
        return days > 1f ? UIText.Days : UIText.Day;
    }

    // A number of days, the separator and the day word.
    public static string DaysText(int days)
    {
        return Number(days) + GameLiterals.DaysSeparator + DayWord(days);
    }

    public static void SetText(TextMesh text, string value)
    {
        if (text != null)
            text.text = value;
    }

    public static void SetActive(GameObject target, bool active)
    {
        if (target != null)
            target.SetActiveRecursively(active);
    }

    // A damaged save or table: one log line instead of an exception.
    public static void LogRefused(string what)
    {
        Debug.LogWarningObject(GameLiterals.TerritoryRowRefusedLine + what);
    }

    // The level row of that index, or none outside the table.
    public static TroopStat LevelRow(int row)
    {
        TroopStat[] rows = TroopInfo.levelRows;
        return row >= 0 && row < rows.Length ? rows[row] : null;
    }

    public static TroopText SkillRow(int slot)
    {
        TroopText[] rows = TroopInfo.skillRows;
        return slot >= 0 && slot < rows.Length ? rows[slot] : null;
    }

    public static TextMesh At(TextMesh[] texts, int i)
    {
        return texts != null && i >= 0 && i < texts.Length ? texts[i] : null;
    }

    public static string At(string[] texts, int i)
    {
        return texts != null && i >= 0 && i < texts.Length && texts[i] != null ? texts[i] : "";
    }

    // The player's unit type of that slot, or none outside the table.
    public static UnitStats BaseUnit(int slot)
    {
        DictionaryTable units = GameData.UnitsA;
        return slot >= 0 && slot < 5 && slot < units.records.Count ? units.records[slot] : null;
    }

    public static void SetCaptions(TextMesh[] texts, params string[] captions)
    {
        for (int i = 0; i < captions.Length; ++i)
            SetText(At(texts, i), captions[i]);
    }

    // The slider knobs of rows 0 to 4: each passes the panel lock and reports its row as its tag.
    public static void ConnectKnobs(AuiButton[] knobs, AuiButtonCallback pressed)
    {
        for (int j = 0; j < knobs.Length; ++j)
            if (knobs[j] != null)
            {
                knobs[j].passPanelLock = true;
                knobs[j].tag = j;
                knobs[j].onClick = pressed;
            }
    }

    // A knob press completes on release when it is shorter than the button's hold time; such a
    // late completion must not leave the knob selected for the next touch, so only a held press
    // selects it.
    public static bool KnobPressHeld()
    {
        return Input.GetMouseButton(0);
    }

    // One frame of a slider drag on the camera's world points: a touch going down starts the
    // drag at its point, a release ends it and drops the selected knob. True, with the knob's new
    // local x within [minX, maxX], while a selected knob is dragged and the pointer has left the
    // point where it went down.
    public static bool DragStep(Camera camera, ref bool dragging, ref int selectedSlot, ref Vector3 downPoint, Vector3 knobStart,
                                float minX, float maxX, out float x)
    {
        x = knobStart.x;
        if (Input.GetMouseButtonDown(0))
        {
            dragging = true;
            if (camera != null)
                downPoint = camera.ScreenToWorldPoint(Input.mousePosition);
        }
        else if (Input.GetMouseButtonUp(0))
        {
            dragging = false;
            selectedSlot = -1;
        }
        if (!dragging || selectedSlot < 0 || camera == null)
            return false;
        Vector3 p = camera.ScreenToWorldPoint(Input.mousePosition);
        if (p.x == downPoint.x)
            return false;
        x = Mathf.Clamp(knobStart.x + (p.x - downPoint.x), minX, maxX);
        return true;
    }
}

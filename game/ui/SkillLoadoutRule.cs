using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// What both skill panels read and change of the player's skills: a tab's skill ids, each
// skill's level, the record of a skill at a level, and the tab's loadout places (a skill is in
// the loadout when a place holds its id, -1 is a free place, adding takes the first free place,
// and the places never grow or shrink). Levels and ids come from saved data, so anything out of
// range reads as the nearest sound value instead of indexing into another skill's records.
public static class SkillLoadoutRule
{
    public const int SlotsPerTab = 5;
    public const int MaxLevel = SkillTable.Steps;
    public const int SkillCount = SkillTable.Groups;

    // Skill id `slot` of the tab; -1 for a slot outside the tab or an id outside the table's skills.
    public static int SkillId(int tab, int slot)
    {
        int[][] ids = SkillTable.CategoryIds;
        if (ids == null || tab < 0 || tab >= ids.Length || ids[tab] == null || slot < 0 || slot >= ids[tab].Length)
            return -1;
        int s = ids[tab][slot];
        return s >= 0 && s < SkillCount ? s : -1;
    }

    // The logged form of a skill id the table does not hold.
    public static string BadIdLine(int tab, int slot)
    {
        return GameLiterals.SkillIdOutOfRangeLine + tab.ToString(CultureInfo.InvariantCulture) + " " +
               slot.ToString(CultureInfo.InvariantCulture);
    }

    // The player's level of skill s, read as 0 (not learned) to 5.
    public static int Level(int s)
    {
        int[] levels = GameData.Home.skills != null ? GameData.Home.skills.counters : null;
        if (levels == null || s < 0 || s >= levels.Length)
            return 0;
        return System.Math.Min(System.Math.Max(levels[s], 0), MaxLevel);
    }

    public static void SetLevel(int s, int level)
    {
        int[] levels = GameData.Home.skills != null ? GameData.Home.skills.counters : null;
        if (levels != null && s >= 0 && s < levels.Length)
            levels[s] = level;
    }

    // The record of skill s at level 1 to 5 (index 5 s + level - 1); none outside s's own five.
    public static SkillEntry Record(int s, int level)
    {
        if (s < 0 || s >= SkillCount || level < 1 || level > MaxLevel)
            return null;
        int index = MaxLevel * s + level - 1;
        SkillEntry[] entries = SkillTable.Entries;
        return entries != null && index < entries.Length ? entries[index] : null;
    }

    // The tab's places; none when a damaged save lacks them, which counts as a full loadout.
    static int[] Places(int tab)
    {
        int[][] picks = GameData.Home.skillPicks;
        return picks != null && tab >= 0 && tab < picks.Length ? picks[tab] : null;
    }

    public static bool InLoadout(int tab, int s)
    {
        int[] places = Places(tab);
        return places != null && s >= 0 && System.Array.IndexOf(places, s) >= 0;
    }

    // Skill s into the first free place; false when it is there already or no place is free.
    public static bool Add(int tab, int s)
    {
        int[] places = Places(tab);
        if (places == null || s < 0 || InLoadout(tab, s))
            return false;
        int free = System.Array.IndexOf(places, -1);
        if (free < 0)
            return false;
        places[free] = s;
        return true;
    }

    // Skill s out of its first place, which becomes free; false when it is not in the loadout.
    public static bool Remove(int tab, int s)
    {
        int[] places = Places(tab);
        int at = places != null && s >= 0 ? System.Array.IndexOf(places, s) : -1;
        if (at < 0)
            return false;
        places[at] = -1;
        return true;
    }

    // Tab button i shows state 1 for the current tab, else 0.
    public static void ShowTabStates(List<AuiButton> tabs, int tab)
    {
        for (int i = 0; i < tabs.Count; ++i)
            if (tabs[i] != null)
                tabs[i].Refresh(i == tab ? 1 : 0);
    }

    // Every tab button tagged with its tab and wired.
    public static void WireTabs(List<AuiButton> tabs, AuiButtonCallback onTab)
    {
        for (int i = 0; i < tabs.Count; ++i)
            if (tabs[i] != null)
            {
                tabs[i].onClick = onTab;
                tabs[i].tag = i;
            }
    }

    static void Activate(Component text, bool on)
    {
        if (text != null)
            text.gameObject.active = on;
    }

    static void Show(SpriteView view, bool on)
    {
        if (view != null)
            view.SetState(on);
    }

    // The detail of a skill record: name, level, required player level, price with the currency
    // icon at the record's currency, and its stat rows.
    public static void ShowRecord(SkillEntry record, TextMesh name, TextMesh level, TextMesh requirement, TextMesh price,
                                  SpriteView currency, IList<TextMesh> labels, IList<TextMesh> values)
    {
        if (name != null)
            name.text = record.Col1;
        if (level != null)
            level.text = GameLiterals.HeroLevelPrefix + record.Col2.ToString(CultureInfo.InvariantCulture);
        if (requirement != null)
            requirement.text = UIText.RequiredLevel.Replace(UIText.Placeholder, record.Col3.ToString(CultureInfo.InvariantCulture));
        Activate(name, true);
        Activate(level, true);
        Activate(requirement, true);
        Activate(price, true);
        Show(currency, true);
        if (price != null)
            price.text = record.Col17.ToString(CultureInfo.InvariantCulture);
        if (currency != null)
            currency.Refresh(record.Col16);
        FillStatRows(record, labels, values);
    }

    // Every detail text off and the frame, currency icon, action button and its label hidden.
    public static void HideRecord(TextMesh name, TextMesh level, TextMesh requirement, TextMesh price, SpriteView currency,
                                  IList<TextMesh> labels, IList<TextMesh> values, SpriteView frame, SpriteView button,
                                  SpriteView label)
    {
        Activate(name, false);
        Activate(requirement, false);
        Activate(level, false);
        PartStatRows.Clear(labels, values);
        Activate(price, false);
        Show(frame, false);
        Show(currency, false);
        Show(button, false);
        Show(label, false);
    }

    static string Int(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    // The record's non-zero stats from the first row on, while rows are left.
    public static void FillStatRows(SkillEntry r, IList<TextMesh> labels, IList<TextMesh> values)
    {
        PartStatRows.Clear(labels, values);
        if (r == null)
            return;
        string prefix = GameLiterals.PartStatPrefix;
        var rows = new[] {
            new { on = r.Col4 != 0, label = ItemText.Label0, value = prefix + Int(r.Col4) },
            new { on = r.Col5 != 0, label = ItemText.Label10, value = prefix + Int(r.Col5) },
            new { on = r.Col6 != 0, label = ItemText.Label8, value = prefix + Int(r.Col6) },
            new { on = r.Col7 != 0f, label = ItemText.Label2, value = PartStatRows.Number(r.Col7) + GameLiterals.SkillPowerSuffix },
            new { on = r.Col13 != 0, label = ItemText.Label1, value = GameLiterals.SkillCostPrefix + Int(r.Col13) },
            new { on = r.Col14 != 0f, label = ItemText.Label3, value = PartStatRows.Number(r.Col14) },
            new { on = r.Col15 != 0f, label = ItemText.Label15, value = PartStatRows.Number(r.Col15) },
        };
        int next = 0;
        foreach (var row in rows)
            if (row.on && !PartStatRows.Put(labels, values, ref next, row.label, row.value))
                break;
    }
}

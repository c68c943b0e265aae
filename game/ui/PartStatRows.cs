using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The detail rows of a part's stats (label, value) shared by the hero panel, the parts shop and
// the parts storage: only non-zero stats, in the panels' visiting order, while rows are left.
public static class PartStatRows
{
    // Stats 0 to 5, then 8 and 9 (their labels depend on the part id), then 6 and 7.
    static readonly int[] s_Order = { 0, 1, 2, 3, 4, 5, 8, 9, 6, 7 };

    // Consumables (ids from here on) label stats 8 and 9 as restored amounts.
    const int kConsumableIds = 400;

    public static string Label(int stat, int partId)
    {
        bool consumable = partId >= kConsumableIds;
        switch (stat)
        {
        case 0: return ItemText.Label0;
        case 1: return ItemText.Label8;
        case 2: return ItemText.Label4;
        case 3: return ItemText.Label5;
        case 4: return ItemText.Label6;
        case 5: return ItemText.Label9;
        case 6: return ItemText.Label12;
        case 7: return ItemText.Label16;
        case 8: return consumable ? ItemText.Label10 : ItemText.Label14;
        default: return consumable ? ItemText.Label1 : ItemText.Label17;
        }
    }

    // The general format of single-precision numbers, whatever the device's language.
    public static string Number(float value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    public static string Value(int stat, float value)
    {
        if (stat == 6)
        {
            // A fraction shown in percent, scaled in double precision (0.1f would give 10.0000002).
            float percent = (float)((double)value * 100.0);
            return (value > 0f ? GameLiterals.PartStatPrefix : "") + Number(percent) + GameLiterals.PartPercentSuffix;
        }
        if (stat == 7)
            return Number(value) + ItemText.Label13;
        return GameLiterals.PartStatPrefix + Number(value);
    }

    static void Show(IList<TextMesh> texts, int row, bool on)
    {
        if (texts != null && row < texts.Count && texts[row] != null)
            texts[row].gameObject.active = on;
    }

    // Every row hidden; the row count is the labels'.
    public static void Clear(IList<TextMesh> labels, IList<TextMesh> values)
    {
        int rows = labels != null ? labels.Count : 0;
        for (int row = 0; row < rows; ++row)
        {
            Show(labels, row, false);
            Show(values, row, false);
        }
    }

    // The next row shows the label and value; false, showing nothing, when no row is left.
    public static bool Put(IList<TextMesh> labels, IList<TextMesh> values, ref int next, string label, string value)
    {
        if (labels == null || next >= labels.Count)
            return false;
        if (labels[next] != null)
            labels[next].text = label;
        if (values != null && next < values.Count && values[next] != null)
            values[next].text = value;
        Show(labels, next, true);
        Show(values, next, true);
        ++next;
        return true;
    }

    // Every row hidden, then the part's non-zero stats from row 0 on.
    public static void Fill(PartRecord part, IList<TextMesh> labels, IList<TextMesh> values)
    {
        Clear(labels, values);
        if (part == null || part.stats == null)
            return;
        int next = 0;
        foreach (int stat in s_Order)
        {
            float value = part.stats.Value(stat);
            if (value != 0f && !Put(labels, values, ref next, Label(stat, part.id), Value(stat, value)))
                break;
        }
    }
}

using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// A rival template of the template table.
public class RivalTemplate
{
    public float percentA = 100.0f;
    public float percentB = 100.0f;
    public float percentC = 100.0f;
    public float percentD = 100.0f;
    public float factorE = 1.0f;
    public float factorF = 0.0f;
    public float factorG = 1.0f;
    public int countH = 10;
}

// One rival: built from a template against the profile, optionally attached to a territory, worn
// down step by step until it leaves.
public class Rival
{
    public int[] codesA;
    public int[] codesB;
    // The territory it is attached to; -1 none.
    public int troop = -1;
    public int template;
    public int level = 1;
    public int statA = 60;
    public int endurance = 60;
    public int statB = 1;
    public int statBExtra = 1;
    public int profileValue1 = 1;
    public int statC = 1;
    public int profileValue2 = 1;
    public int statD;
    public int profileValue3;
    public float factorE;
    public float factorF;
    public float factorG;
    // Steps left until the next wear-down.
    public float timer;

    public string Label()
    {
        return GameLiterals.RivalLabelStart + level.ToString(CultureInfo.InvariantCulture) + GameLiterals.RivalLabelMiddle +
               ItemText.KindNames[template];
    }
}

// The game's rivals, generated against the profile and worn down by the daily step; saved with
// the game.
public class RivalList
{
    public List<Rival> rivals = new List<Rival>();
    public static RivalTemplate[] Templates = new RivalTemplate[0];

    // The array is replaced only after the last row.
    public void LoadTemplates()
    {
        var rows = new List<RivalTemplate>();
        GameTable.Read(GameLiterals.RivalTemplateTable, columns => {
            var row = new RivalTemplate();
            row.percentA = GameTable.Real(columns, 1);
            row.percentB = GameTable.Real(columns, 2);
            row.percentC = GameTable.Real(columns, 3);
            row.percentD = GameTable.Real(columns, 4);
            row.factorE = GameTable.Real(columns, 6);
            row.factorF = GameTable.Real(columns, 7);
            row.factorG = GameTable.Real(columns, 8);
            row.countH = GameTable.Int(columns, 9);
            rows.Add(row);
        });
        Templates = rows.ToArray();
    }

    static int Scaled(float value, float percent, int r, int d)
    {
        return (int)(float)((float)(value * (float)(percent + r * d)) / 100f);
    }

    // A new rival against the profile (not added to the list); twelve draws in a fixed order.
    public Rival Generate()
    {
        UnitStats p = GameData.Profile;
        BalanceConstants balance = GameData.Balance;
        var rival = new Rival();
        int t = Random.RandomRangeIntFront(0, 3);
        rival.template = t;
        RivalTemplate template = Templates[t];
        int level = p.level + Random.RandomRangeIntFront(-2, 3);
        rival.level = level < 1 ? 1 : level > 99 ? 99 : level;
        int d = rival.level - p.level;
        rival.statA = Scaled(p.baseValue1, template.percentA, Random.RandomRangeIntFront(0, 4), d);
        rival.endurance = balance.rivalEndurance;
        rival.statB = Scaled(p.GetAttack(), template.percentB, Random.RandomRangeIntFront(0, 4), d);
        rival.statBExtra = 0;
        rival.profileValue1 = p.GetPower();
        rival.statC = Scaled(p.GetSkill(), template.percentC, Random.RandomRangeIntFront(0, 4), d);
        rival.profileValue2 = p.GetGuard();
        rival.codesA = new int[3];
        for (int i = 0; i < 3; ++i)
            rival.codesA[i] = 200 + 10 * i + Random.RandomRangeIntFront(0, 7);
        rival.codesB = new int[3];
        for (int i = 0; i < 3; ++i)
            rival.codesB[i] = 100 + 10 * i + Random.RandomRangeIntFront(0, 7);
        rival.statD = Scaled(p.GetMaxLife(), template.percentD, Random.RandomRangeIntFront(0, 4), d);
        rival.profileValue3 = p.GetCritical();
        rival.factorE = template.factorE;
        rival.factorF = template.factorF;
        rival.factorG = template.factorG;
        rival.timer = balance.rivalStepInterval;
        return rival;
    }

    public void RemoveById(int troop)
    {
        for (int i = 0; i < rivals.Count; ++i)
            if (rivals[i].troop == troop)
            {
                rivals.RemoveAt(i);
                return;
            }
    }

    public static int ProfileScore()
    {
        return 5 * GameData.Profile.level + 15 * GameData.Profile.baseValue1;
    }

    TroopInfo AttachedTroop(Rival rival)
    {
        TroopInfo[] troops = GameData.Troops.troops;
        return rival.troop >= 0 && rival.troop < troops.Length ? troops[rival.troop] : null;
    }

    // The news of a rival, its label in place of the name placeholder; with the territory's name
    // in the title and after the text when it is attached.
    void Post(Rival rival, int category, int level, string titleTemplate, string textTemplate)
    {
        string label = rival.Label();
        string title = titleTemplate.Replace(UIText.Placeholder, label);
        string text = textTemplate.Replace(UIText.Placeholder, label);
        TroopInfo troop = AttachedTroop(rival);
        if (troop != null)
        {
            title = title.Replace(UIText.Placeholder2, troop.troopName);
            text = text + GameLiterals.RivalTroopStart + troop.troopName + GameLiterals.RivalTroopEnd;
        }
        GameData.Messages.Add(category, level, title, text);
    }

    public void DailyStep()
    {
        BalanceConstants balance = GameData.Balance;
        var leaving = new List<Rival>();
        foreach (Rival rival in rivals)
        {
            rival.timer -= 1.0f;
            if (rival.timer > 0.0f)
                continue;
            rival.endurance -= balance.rivalWear;
            if (rival.endurance < 0)
                rival.endurance = 0;
            rival.timer = balance.rivalStepInterval;
            if (rival.endurance < balance.rivalLeaveThreshold)
            {
                Post(rival, 5, 2, UIText.RivalLeaveTitle, UIText.RivalLeaveText);
                TroopInfo troop = AttachedTroop(rival);
                if (troop != null)
                    troop.assignedRival = null;
                leaving.Add(rival);
            }
            else if (rival.endurance < balance.rivalLeaveThreshold + 2 * balance.rivalWear)
                Post(rival, 9, 1, UIText.RivalWarnTitle, UIText.RivalWarnText);
        }
        foreach (Rival rival in leaving)
            rivals.Remove(rival);
    }

    static string Index(int i)
    {
        return i.ToString(CultureInfo.InvariantCulture);
    }

    public void Save()
    {
        SaveEntry group = SaveData.SetInt(null, GameLiterals.RivalsSaveKey, rivals.Count);
        string[] keys = GameLiterals.RivalSaveKeys;
        for (int i = 0; i < rivals.Count; ++i)
        {
            Rival r = rivals[i];
            SaveEntry e = SaveData.SetString(group, Index(i), "");
            int k = 0;
            SaveData.SetInt(e, keys[k++], r.troop);
            SaveData.SetInt(e, keys[k++], r.template);
            SaveData.SetInt(e, keys[k++], r.level);
            SaveData.SetInt(e, keys[k++], r.statA);
            SaveData.SetInt(e, keys[k++], r.endurance);
            SaveData.SetInt(e, keys[k++], r.statB);
            SaveData.SetInt(e, keys[k++], r.statBExtra);
            SaveData.SetInt(e, keys[k++], r.profileValue1);
            SaveData.SetInt(e, keys[k++], r.statC);
            SaveData.SetInt(e, keys[k++], r.profileValue2);
            SaveData.SetIntList(e, keys[k++], r.codesA ?? new int[3]);
            SaveData.SetIntList(e, keys[k++], r.codesB ?? new int[3]);
            SaveData.SetInt(e, keys[k++], r.statD);
            SaveData.SetInt(e, keys[k++], r.profileValue3);
            SaveData.SetFloat(e, keys[k++], r.factorE);
            SaveData.SetFloat(e, keys[k++], r.factorF);
            SaveData.SetFloat(e, keys[k++], r.factorG);
            SaveData.SetFloat(e, keys[k++], r.timer);
        }
    }

    // A rival saved with a territory outside the table comes back unattached and one with a
    // template outside the three with template 0, each with one log line: the game could not
    // start from such a save otherwise.
    public void Restore()
    {
        rivals.Clear();
        int count = 0;
        SaveEntry group = null;
        if (!SaveData.GetInt(null, GameLiterals.RivalsSaveKey, ref count, ref group))
            return;
        string[] keys = GameLiterals.RivalSaveKeys;
        TroopInfo[] troops = GameData.Troops.troops;
        List<SaveEntry> entries = SaveData.IndexedEntries(group, count);
        for (int i = 0; i < entries.Count; ++i)
        {
            SaveEntry e = entries[i];
            var r = new Rival { codesA = new int[3], codesB = new int[3] };
            SaveEntry found = null;
            int k = 0;
            SaveData.GetInt(e, keys[k++], ref r.troop, ref found);
            SaveData.GetInt(e, keys[k++], ref r.template, ref found);
            SaveData.GetInt(e, keys[k++], ref r.level, ref found);
            SaveData.GetInt(e, keys[k++], ref r.statA, ref found);
            SaveData.GetInt(e, keys[k++], ref r.endurance, ref found);
            SaveData.GetInt(e, keys[k++], ref r.statB, ref found);
            SaveData.GetInt(e, keys[k++], ref r.statBExtra, ref found);
            SaveData.GetInt(e, keys[k++], ref r.profileValue1, ref found);
            SaveData.GetInt(e, keys[k++], ref r.statC, ref found);
            SaveData.GetInt(e, keys[k++], ref r.profileValue2, ref found);
            SaveData.GetIntList(e, keys[k++], r.codesA, ref found);
            SaveData.GetIntList(e, keys[k++], r.codesB, ref found);
            SaveData.GetInt(e, keys[k++], ref r.statD, ref found);
            SaveData.GetInt(e, keys[k++], ref r.profileValue3, ref found);
            SaveData.GetFloat(e, keys[k++], ref r.factorE, ref found);
            SaveData.GetFloat(e, keys[k++], ref r.factorF, ref found);
            SaveData.GetFloat(e, keys[k++], ref r.factorG, ref found);
            SaveData.GetFloat(e, keys[k++], ref r.timer, ref found);
            if (r.template < 0 || r.template >= ItemText.KindNames.Length)
            {
                Debug.LogWarningObject(GameLiterals.RivalTemplateRefusedLine + Index(i));
                r.template = 0;
            }
            if (r.troop > -1)
            {
                TroopInfo troop = r.troop < troops.Length ? troops[r.troop] : null;
                if (troop != null)
                    troop.assignedRival = r;
                else
                {
                    Debug.LogWarningObject(GameLiterals.RivalTroopRefusedLine + Index(i));
                    r.troop = -1;
                }
            }
            rivals.Add(r);
        }
    }
}

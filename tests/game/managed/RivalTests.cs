using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// Rivals generated against the profile from scripted draws, worn down day by day, saved and
// restored.
public static class RivalTests
{
    static void Templates()
    {
        RivalList.Templates = new[] {
            new RivalTemplate { percentA = 100, percentB = 110, percentC = 90, percentD = 100, factorE = 1.5f },
            new RivalTemplate { percentA = 50, percentB = 60, percentC = 70, percentD = 80, factorF = 2.5f },
            new RivalTemplate(),
        };
    }

    // Draws as queued values: t, the level offset + 2, r for A, B and C, the six code draws, r for D.
    static void Queue(params int[] draws)
    {
        Host.ClearQueue();
        foreach (int k in draws)
            Host.QueueInt(k);
    }

    static void World()
    {
        Templates();
        GameData.Balance = new BalanceConstants();
        GameData.Messages = new MessageLog();
        GameData.Calendar = new GameCalendar();
        var table = new TroopTable();
        for (int i = 0; i < TroopTable.TroopCount; ++i)
            table.troops[i] = new TroopInfo { tableIndex = i, troopName = "Post " + i };
        GameData.Troops = table;
        GameData.Rivals = new RivalList();
    }

    [GameTest]
    public static void GenerationScalesTheProfileByTwelveDraws()
    {
        World();
        var levels = new[] {
            new { profile = 1, offsets = new[] { 1, 1, 1, 2, 3 } },
            new { profile = 99, offsets = new[] { 97, 98, 99, 99, 99 } },
        };
        foreach (var c in levels)
            for (int k = 0; k < 5; ++k)
            {
                GameData.Profile = new UnitStats { level = c.profile, baseValue1 = 10 };
                Queue(0, k, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
                Check.Equal(c.offsets[k], GameData.Rivals.Generate().level, "level " + c.profile + " offset " + (k - 2));
                Check.Equal(null, Host.TakeFailure(), "draws");
            }

        // d = 0: the profile's values times the template's percents, truncated.
        GameData.Profile = new UnitStats { level = 5, baseValue1 = 33, baseAttack = 7, baseSkill = 9, baseLife = 95,
                                           basePower = 4, baseGuard = 6, baseCritical = 3 };
        UnitStats p = GameData.Profile;
        Queue(0, 2, 3, 3, 3, 0, 0, 0, 0, 0, 0, 3);
        Rival even = GameData.Rivals.Generate();
        Check.That(even.statA == 33 && even.statB == (int)(p.GetAttack() * 110f / 100f) && even.statC == (int)(p.GetSkill() * 90f / 100f) &&
                   even.statD == p.GetMaxLife(), "d = 0");
        Check.That(even.endurance == 60 && even.statBExtra == 0 && even.profileValue1 == 4 && even.profileValue2 == 6 &&
                   even.profileValue3 == 3 && even.factorE == 1.5f && even.timer == 30f && even.troop == -1, "the fixed values");

        // Distinct draws prove their order: template 1, offset +1 (d = 1), r = 3, 1, 2, codes, r = 3.
        Queue(1, 3, 3, 1, 2, 4, 5, 6, 0, 1, 2, 3);
        Rival r = GameData.Rivals.Generate();
        Check.Equal(null, Host.TakeFailure(), "twelve draws");
        Check.That(r.template == 1 && r.level == 6, "template and level");
        Check.Equal((int)(33 * (50f + 3) / 100f), r.statA, "stat A with r 3");
        Check.Equal((int)(p.GetAttack() * (60f + 1) / 100f), r.statB, "stat B with r 1");
        Check.Equal((int)(p.GetSkill() * (70f + 2) / 100f), r.statC, "stat C with r 2");
        Check.Equal((int)(p.GetMaxLife() * (80f + 3) / 100f), r.statD, "stat D with r 3");
        Check.Equal("204, 215, 226 / 100, 111, 122",
                    string.Join(", ", System.Array.ConvertAll(r.codesA, n => n.ToString())) + " / " +
                    string.Join(", ", System.Array.ConvertAll(r.codesB, n => n.ToString())), "codes");
        Check.Equal(2.5f, r.factorF, "the template's factors");
        Check.Equal(GameLiterals.RivalLabelStart + "6" + GameLiterals.RivalLabelMiddle + ItemText.KindNames[1], r.Label(), "label");
        Check.Equal(5 * 5 + 15 * 33, RivalList.ProfileScore(), "profile score");
        Host.ClearQueue();
    }

    [GameTest]
    public static void RivalsWearDownWarnAndLeave()
    {
        string[] texts = { UIText.RivalLeaveTitle, UIText.RivalLeaveText, UIText.RivalWarnTitle, UIText.RivalWarnText };
        UIText.RivalLeaveTitle = UIText.Placeholder + " leaves " + UIText.Placeholder2;
        UIText.RivalLeaveText = UIText.Placeholder + " left";
        UIText.RivalWarnTitle = "warn " + UIText.Placeholder;
        UIText.RivalWarnText = "soon " + UIText.Placeholder;
        try
        {
            foreach (bool attached in new[] { false, true })
            {
                World();
                var rival = new Rival { level = 3, timer = 30f, troop = attached ? 4 : -1 };
                GameData.Rivals.rivals.Add(rival);
                var other = new Rival { timer = 1f, endurance = 100 };
                GameData.Rivals.rivals.Add(other);
                if (attached)
                    GameData.Troops.troops[4].assignedRival = rival;
                var events = new List<string>();
                for (int step = 1; step <= 150; ++step)
                {
                    int before = GameData.Messages.lines.Count;
                    GameData.Rivals.DailyStep();
                    if (step == 1)
                        Check.Equal(95, other.endurance, "timer 1.0 wears on the next step");
                    for (int i = before; i < GameData.Messages.lines.Count; ++i)
                        events.Add(step + ":" + rival.endurance + ":" + GameData.Messages.lines[i].category + "/" +
                                   GameData.Messages.lines[i].level);
                }
                Check.Equal("90:45:9/1, 120:40:9/1, 150:35:5/2", string.Join(", ", events.ToArray()), "attached " + attached);
                Check.That(GameData.Rivals.rivals.Count == 1 && GameData.Rivals.rivals[0] == other, "the leaver is removed");
                MessageLine leave = GameData.Messages.Last();
                string label = rival.Label();
                Check.Equal(attached ? label + " leaves Post 4" : label + " leaves " + UIText.Placeholder2, leave.title, "title");
                Check.Equal(attached ? label + " left" + GameLiterals.RivalTroopStart + "Post 4" + GameLiterals.RivalTroopEnd
                                     : label + " left", leave.text, "text");
                Check.That(GameData.Troops.troops[4].assignedRival == null, "no rival left on the territory");
            }
            World();
            GameData.Rivals.rivals.Add(new Rival { timer = 2f });
            GameData.Rivals.DailyStep();
            Check.Equal(60, GameData.Rivals.rivals[0].endurance, "timer 2.0: not yet");
            GameData.Rivals.DailyStep();
            Check.Equal(55, GameData.Rivals.rivals[0].endurance, "timer 2.0: on the second step");
        }
        finally
        {
            UIText.RivalLeaveTitle = texts[0];
            UIText.RivalLeaveText = texts[1];
            UIText.RivalWarnTitle = texts[2];
            UIText.RivalWarnText = texts[3];
        }
    }

    [GameTest]
    public static void SavedRivalsReattachAndBadIndicesComeBackUnattached()
    {
        World();
        SaveData.root = new SaveEntry();
        var attached = new Rival { troop = 7, template = 2, level = 4, statA = 61, endurance = 52, statB = 9, statBExtra = 2,
                                   profileValue1 = 3, statC = 5, profileValue2 = 6, codesA = new[] { 201, 212, 223 },
                                   codesB = new[] { 104, 115, 126 }, statD = 140, profileValue3 = 7, factorE = 1.1f / 3f,
                                   factorF = 0.5f, factorG = 2f, timer = 13f };
        GameData.Rivals.rivals.Add(attached);
        GameData.Rivals.rivals.Add(new Rival { troop = 77, template = 9, codesA = new int[3], codesB = new int[3] });
        GameData.Rivals.Save();
        SaveData.Save();
        World();
        var lines = new List<string>();
        Application.SetLogHandler((message, stack, type) => {
            if (message.StartsWith("rivals:"))
                lines.Add(message);
        });
        var steps = new List<string>();
        GameData.onStep = steps.Add;
        try
        {
            GameData.RestoreAll();
        }
        finally
        {
            Application.SetLogHandler(null);
            GameData.onStep = null;
        }
        List<Rival> back = GameData.Rivals.rivals;
        Check.Equal(2, back.Count, "both rivals");
        Rival a = back[0];
        Check.That(a.troop == 7 && a.template == 2 && a.level == 4 && a.statA == 61 && a.endurance == 52 && a.statB == 9 &&
                   a.statBExtra == 2 && a.profileValue1 == 3 && a.statC == 5 && a.profileValue2 == 6 && a.statD == 140 &&
                   a.profileValue3 == 7 && a.factorE == 1.1f / 3f && a.factorF == 0.5f && a.factorG == 2f && a.timer == 13f,
                   "every value");
        Check.That(a.codesA[2] == 223 && a.codesB[0] == 104, "the codes");
        Check.That(GameData.Troops.troops[7].assignedRival == a, "re-attached");
        Check.That(back[1].troop == -1 && back[1].template == 0, "troop 77 unattached, template 9 is 0");
        Check.Equal(2, lines.Count, "one line each: " + string.Join(" | ", lines.ToArray()));
        Check.That(lines[0].StartsWith(GameLiterals.RivalTemplateRefusedLine) &&
                   lines[1].StartsWith(GameLiterals.RivalTroopRefusedLine), "the lines");
        Check.Equal("Texts.Restore", steps[steps.Count - 1], "the later restore groups still ran");
    }
}

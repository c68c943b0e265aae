using System.Collections.Generic;
using TovakEngine;

// A month of the world on the demo tables: territory 0 held by the player with a gain, a skill, a
// level-up training and an attached rival, event plan 0 in force, the calendar advanced in 0.2 s
// steps with the stage progress ticked every step, the daily steps run on each new day in the
// campaign's order, offered stages begun and completed ones claimed; every news line printed as it
// comes.
public static class WorldTranscriptTests
{
    static string Line(MessageLine line)
    {
        return "news: day " + line.day + " hour " + line.hour + " [" + line.category + "/" + line.level + "] " + line.text;
    }

    [GameTest]
    public static void AMonthOfTheWorld()
    {
        UIText.Load(TextLanguage.English);
        GameData.LoadAll();
        TroopInfo[] troops = GameData.Troops.troops;
        TroopInfo home = troops[0];
        home.kind = 0;
        home.StartGain(new[] { 5, 5, 0, 0, 0 });
        home.StartSkill(0);
        home.level = 1;
        home.StartLevelUp();
        Rival rival = GameData.Rivals.Generate();
        rival.troop = 0;
        home.assignedRival = rival;
        GameData.Rivals.rivals.Add(rival);
        GameData.Texts.Select(0);

        int days = (int)GameData.Balance.incomePeriodDays + 1;
        var news = new List<string>();
        int shown = 0;
        while (GameData.Calendar.day < days)
        {
            bool newDay;
            GameData.Calendar.Advance(0.2f, out newDay);
            if (newDay)
            {
                foreach (TroopInfo troop in troops)
                    troop.DayTick();
                GameData.Rivals.DailyStep();
                GameData.Texts.DailyStep();
            }
            GameData.Progress.Tick(newDay);
            if (GameData.Progress.state == StageProgress.Offered)
                GameData.Progress.Begin();
            bool levelled;
            if (GameData.Progress.state == StageProgress.Completed)
                GameData.Progress.Claim(out levelled);
            List<MessageLine> lines = GameData.Messages.lines;
            for (; shown < lines.Count; ++shown)
            {
                news.Add(Line(lines[shown]));
                Debug.LogObjectToString(news[news.Count - 1]);
            }
        }
        MessageLog log = GameData.Messages;
        string end = "world: day " + GameData.Calendar.day + " hour " + GameData.Calendar.hour + ", " + log.lines.Count +
                     " news (" + log.newLineCount + " new), " + GameData.Rivals.rivals.Count + " rivals, stage " +
                     GameData.Progress.cursor + ", plan " + GameData.Texts.entryIndex +
                     (GameData.Texts.active ? " active" : " inactive");
        Debug.LogObjectToString(end);
        Check.That(end.StartsWith("world: day " + days + " hour 0, "), end);
        string all = string.Join("\n", news.ToArray());
        Check.That(all.Contains("news: day " + (int)GameData.Balance.gainDays + " hour 0 [4/0] "), "the gain line: " + all);
        Check.That(all.Contains("news: day 2 hour 1 [0/0] "), "the skill line (2 days, on the 49th tick): " + all);
        Check.That(all.Contains("news: day 30 hour 1 [1/0] "), "the income line on tick 721: " + all);
        Check.Equal(1, GameData.Rivals.rivals.Count, "the rival stays a month");
        Check.That(end.EndsWith(", plan 0 active"), end);
        Check.That(all.Contains("[0/1] " + UIText.StageCompletedNews), "a stage completed: " + all);
        Check.That(all.Contains("[1/0] " + home.troopName + " paid "), "the income's text: " + all);
        int events = 0;
        foreach (string line in news)
            if (line.Contains(" [6/1] ") || line.Contains(" [7/1] "))
                ++events;
        // An event every 2 to 5 days over 31 days.
        Check.That(events >= 6 && events <= 15, events + " events: " + all);
    }
}

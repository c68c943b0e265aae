using System.Globalization;

// The game calendar: day and hour of the campaign, advanced by the seconds of play the caller
// passes while it is not paused. Every new hour runs the territories' hourly tick and the army
// roster's hourly step; a new day is reported to the caller, which runs the daily steps.
public class GameCalendar
{
    public int day;
    public int hour;
    public float secondsPerDay = 30.0f;
    public float secondsPerHour = 1.25f;
    // Set by scenes and panels while they show menus; never saved.
    public bool paused;
    public float elapsed;

    // Told each hourly step's name as it starts (tests record the order through it).
    public static System.Action<string> onHourStep;

    public void Reset()
    {
        day = 0;
        hour = 0;
        elapsed = 0.0f;
    }

    public void Load()
    {
        Reset();
        float perDay = secondsPerDay;
        bool read = GameTable.Read(GameLiterals.BalanceTable, columns => {
            if (columns[0].ToLower(CultureInfo.InvariantCulture).Trim() == GameLiterals.SecondsPerDayKey)
                perDay = GameTable.Real(columns, 1);
        });
        if (!read)
            return;
        secondsPerDay = perDay;
        secondsPerHour = secondsPerDay / 24.0f;
    }

    // One hour a call at most, however much time has gathered.
    public void Advance(float seconds, out bool newDay)
    {
        newDay = false;
        if (paused)
            return;
        elapsed += seconds;
        if (elapsed < secondsPerHour)
            return;
        hour += 1;
        elapsed -= secondsPerHour;
        if (hour >= 24)
        {
            hour = 0;
            day += 1;
            newDay = true;
        }
        foreach (TroopInfo troop in GameData.Troops.troops)
        {
            // A table not loaded yet has empty slots.
            if (troop == null)
                continue;
            if (onHourStep != null)
                onHourStep("HourTick " + troop.tableIndex.ToString(CultureInfo.InvariantCulture));
            troop.HourTick();
        }
        if (onHourStep != null)
            onHourStep("Roster.HourlyStep");
        GameData.Roster.HourlyStep();
    }

    public double DaysSince(int d, int h)
    {
        return (day + hour / 24.0) - (d + h / 24.0);
    }

    public double HoursSince(int d, int h)
    {
        return DaysSince(d, h) * 24.0;
    }

    // "2 days 1 hour": each figure, the separator and its unit word, the figures apart by the
    // separator; nothing after the last.
    public string FormatDuration(int d, int h)
    {
        string text = DurationPart(d, UIText.Day, UIText.Days);
        string hours = DurationPart(h, UIText.Hour, UIText.Hours);
        if (text.Length > 0 && hours.Length > 0)
            text += GameLiterals.DurationSeparator;
        return text + hours;
    }

    static string DurationPart(int n, string one, string many)
    {
        if (n <= 0)
            return "";
        return n.ToString(CultureInfo.InvariantCulture) + GameLiterals.DurationSeparator + (n > 1 ? many : one);
    }

    // Years of 360 days, months of 30.
    public string FormatDate(double t, int extra)
    {
        int year = (int)(t / 360);
        int month = (int)((t - year * 360) / 30);
        int dayOfMonth = (int)(t - year * 360 - month * 30);
        return string.Format(CultureInfo.InvariantCulture, GameLiterals.DateFormat, month + 1, dayOfMonth + 1, year + 1, extra);
    }

    public void Save()
    {
        SaveEntry group = SaveData.SetString(null, GameLiterals.CalendarSaveKey, "");
        SaveData.SetInt(group, GameLiterals.CalendarDayKey, day);
        SaveData.SetInt(group, GameLiterals.CalendarHourKey, hour);
    }

    public void Restore()
    {
        string text = null;
        SaveEntry group = null;
        if (!SaveData.GetString(null, GameLiterals.CalendarSaveKey, ref text, ref group))
            return;
        SaveEntry found = null;
        SaveData.GetInt(group, GameLiterals.CalendarDayKey, ref day, ref found);
        SaveData.GetInt(group, GameLiterals.CalendarHourKey, ref hour, ref found);
    }
}

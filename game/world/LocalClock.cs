using System;

// The device's local clock, the one clock of the time checker and the home state's regeneration.
// Tests replace it; times are compared as they are, with no time-zone conversion.
public static class LocalClock
{
    public static Func<DateTime> source = () => DateTime.Now;

    public static DateTime Now
    {
        get { return source(); }
    }
}

using System;

// Marks a public static test method of a game test class; the runners call them in declaration order.
[AttributeUsage(AttributeTargets.Method)]
public sealed class GameTestAttribute : Attribute
{
}

// A failed check: the test ends with this message.
public sealed class CheckFailed : Exception
{
    public CheckFailed(string message) : base(message) { }
}

public static class Check
{
    public static void That(bool condition, string what)
    {
        if (!condition)
            throw new CheckFailed(what);
    }

    public static void Equal<T>(T expected, T actual, string what)
    {
        if (!Equals(expected, actual))
            throw new CheckFailed(what + ": expected <" + expected + ">, got <" + actual + ">");
    }

    // Within a thousandth in every component (screen mappings round).
    public static void Near(TovakEngine.Vector3 expected, TovakEngine.Vector3 actual, string what)
    {
        if (TovakEngine.Mathf.Abs(expected.x - actual.x) > 1e-3f || TovakEngine.Mathf.Abs(expected.y - actual.y) > 1e-3f ||
            TovakEngine.Mathf.Abs(expected.z - actual.z) > 1e-3f)
            throw new CheckFailed(what + ": expected <" + expected + ">, got <" + actual + ">");
    }
}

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
}

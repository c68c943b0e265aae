using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Reflection;
using TovakEngine;
using TovakGameTests;

// Runs the [GameTest] methods of the classes named by "--tests CLASS[,CLASS]" (only NAME with
// "--test NAME") in declaration order, one after the other: a void method at once, an IEnumerator
// method as a coroutine of the runner (null waits a frame, WaitForSeconds game time, a nested
// IEnumerator runs to its end), across the level loads of tests. After each test the objects it made are destroyed, the time
// scale is 1 again, the button locks are open and the random queue is empty. Prints
// "FAIL <Class>.<Method>: <message>" per failure, then "N passed, N failed", and ends the run.
public class GameTestRunner : MonoBehaviour
{
    const float kVirtualLimit = 600f;
    // A guard against a test that hangs, so the run still names it before ctest's limit of 900 s
    // for the class ends the process; not a bound on speed: on a loaded machine a test's frames
    // take far longer than the game time they cover.
    const double kRealLimit = 840.0;

    int m_Passed;
    int m_Failed;

    // The runner of a level a test loads again stands down for the one already running.
    static GameTestRunner s_Running;

    void Start()
    {
        if (s_Running != null)
        {
            Destroy(gameObject);
            return;
        }
        s_Running = this;
        // Tests load levels: the runner and its queue go on in the loaded one.
        DontDestroyOnLoad(gameObject);
        StartCoroutine(RunAll());
    }

    static string OptionValue(string[] arguments, string option)
    {
        for (int i = 0; i + 1 < arguments.Length; ++i)
            if (arguments[i] == option)
                return arguments[i + 1];
        return null;
    }

    static string Describe(Exception exception)
    {
        while (exception is TargetInvocationException && exception.InnerException != null)
            exception = exception.InnerException;
        if (exception is CheckFailed)
            return exception.Message;
        // The innermost frame says where a plain fault came from.
        string trace = exception.StackTrace;
        string at = "";
        if (!string.IsNullOrEmpty(trace))
        {
            string first = trace.Split('\n')[0].Trim();
            if (first.Length > 0)
                at = " (" + first + ")";
        }
        return exception.GetType().Name + ": " + exception.Message + at;
    }

    void Report(string test, string failure)
    {
        if (failure == null)
        {
            ++m_Passed;
            return;
        }
        ++m_Failed;
        Console.WriteLine("FAIL " + test + ": " + failure);
    }

    static List<MethodInfo> TestsOf(Type type, string only)
    {
        var tests = new List<MethodInfo>();
        foreach (MethodInfo method in type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.DeclaredOnly))
            if (method.IsDefined(typeof(GameTestAttribute), false) && method.GetParameters().Length == 0 &&
                (only == null || method.Name == only))
                tests.Add(method);
        tests.Sort((a, b) => a.MetadataToken.CompareTo(b.MetadataToken));
        return tests;
    }

    IEnumerator RunAll()
    {
        string[] arguments = Host.Arguments();
        string classes = OptionValue(arguments, "--tests");
        string only = OptionValue(arguments, "--test");
        if (string.IsNullOrEmpty(classes))
            Report("GameTestRunner", "no --tests CLASS[,CLASS] given");
        else
            foreach (string name in classes.Split(','))
            {
                Type type = typeof(GameTestRunner).Assembly.GetType(name.Trim());
                if (type == null)
                {
                    Report(name, "no such test class");
                    continue;
                }
                List<MethodInfo> tests = TestsOf(type, only);
                if (tests.Count == 0)
                    Report(name, only == null ? "no [GameTest] methods" : "no [GameTest] method " + only);
                foreach (MethodInfo test in tests)
                    yield return StartCoroutine(RunOne(type.Name + "." + test.Name, test));
            }
        Console.WriteLine(m_Passed + " passed, " + m_Failed + " failed");
        Host.End(m_Failed);
    }

    IEnumerator RunOne(string name, MethodInfo test)
    {
        var before = new HashSet<int>();
        foreach (TovakEngine.Object found in TovakEngine.Object.FindObjectsOfType(typeof(GameObject)))
            before.Add(found.GetInstanceID());
        Host.TakeFailure();
        string failure = null;
        var watch = Stopwatch.StartNew();
        float start = Time.realtimeSinceStartup;
        IEnumerator routine = null;
        try
        {
            routine = test.Invoke(null, null) as IEnumerator;
        }
        catch (Exception exception)
        {
            failure = Describe(exception);
        }
        var stack = new Stack<IEnumerator>();
        if (failure == null && routine != null)
            stack.Push(routine);
        while (stack.Count > 0)
        {
            if (Time.realtimeSinceStartup - start > kVirtualLimit || watch.Elapsed.TotalSeconds > kRealLimit)
            {
                failure = "timed out";
                break;
            }
            object current = null;
            bool moved;
            try
            {
                moved = stack.Peek().MoveNext();
                if (moved)
                    current = stack.Peek().Current;
            }
            catch (Exception exception)
            {
                failure = Describe(exception);
                break;
            }
            if (!moved)
            {
                stack.Pop();
                continue;
            }
            if (current is IEnumerator)
            {
                stack.Push((IEnumerator)current);
                continue;
            }
            if (current is WaitForSeconds)
            {
                float until = Time.time + SecondsOf((WaitForSeconds)current);
                while (Time.time < until && Time.realtimeSinceStartup - start <= kVirtualLimit &&
                       watch.Elapsed.TotalSeconds <= kRealLimit)
                    yield return null;
                continue;
            }
            yield return current;
        }
        string hostFailure = Host.TakeFailure();
        if (failure == null)
            failure = hostFailure;
        Report(name, failure);

        foreach (TovakEngine.Object found in TovakEngine.Object.FindObjectsOfType(typeof(GameObject)))
            if (!before.Contains(found.GetInstanceID()))
                TovakEngine.Object.Destroy(found);
        Time.timeScale = 1f;
        AuiButton.panelLock = false;
        AuiButton.popupLock = false;
        AuiButton.messageLock = false;
        Host.ClearQueue();
        // The destroyed objects are gone by the next frame.
        yield return null;
    }

    static readonly FieldInfo s_Seconds =
        typeof(WaitForSeconds).GetField("m_Seconds", BindingFlags.NonPublic | BindingFlags.Instance);

    static float SecondsOf(WaitForSeconds wait)
    {
        return (float)s_Seconds.GetValue(wait);
    }
}

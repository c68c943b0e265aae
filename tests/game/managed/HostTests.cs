using System.Collections;
using TovakEngine;
using TovakGameTests;

// The script test host: its random queue, scripted touches and keys, the editor flag and the
// virtual clock the runner's frames run on.
public static class HostTests
{
    [GameTest]
    public static void TheRandomQueueServesCallsBeforeTheSeed()
    {
        Host.QueueInt(3);
        Check.Equal(8, Random.Range(5, 10), "queued 3 on (5, 10)");
        Host.QueueFloat(0.5f);
        Check.Equal(1.5f, Random.Range(1f, 2f), "queued 0.5 on (1, 2)");
        // An empty range takes nothing from the queue.
        Host.QueueInt(2);
        Check.Equal(5, Random.Range(5, 5), "(5, 5)");
        Check.Equal(2, Random.Range(0, 10), "the value waited for the next call");
        Host.QueueFloat(1f);
        Check.Equal(4f, Random.Range(2f, 4f), "queued 1 on (2, 4)");

        // Empty: the seeded sequence, as without a queue.
        Random.seed = 1234;
        int first = Random.Range(0, 1000);
        float second = Random.Range(0f, 1f);
        Random.seed = 1234;
        Host.QueueInt(0);
        Host.ClearQueue();
        Check.Equal(first, Random.Range(0, 1000), "seeded int");
        Check.Equal(second, Random.Range(0f, 1f), "seeded float");
        Check.Equal(null, Host.TakeFailure(), "no failure");
    }

    [GameTest]
    public static void AQueuedValueTheCallCannotTakeIsAFailure()
    {
        Host.QueueInt(7);
        Check.Equal(0, Random.Range(0, 5), "the range's start is returned");
        string failure = Host.TakeFailure();
        Check.That(failure != null && failure.Contains("7") && failure.Contains("0..4"), "reported: " + failure);
        Host.QueueInt(1);
        Random.Range(0f, 1f);
        Check.That(Host.TakeFailure() != null, "an int queued for a float call");
        Host.QueueFloat(1.5f);
        Random.Range(0f, 1f);
        Check.That(Host.TakeFailure() != null, "a float above 1");
    }

    [GameTest]
    public static IEnumerator TwoTouchesAreSeenTogetherAndReleasedApart()
    {
        Host.Touch(0, 0, 100f, 100f);
        Host.Touch(1, 0, 300f, 40f);
        yield return null;
        Check.Equal(2, Input.touchCount, "two touches down");
        Check.Equal(new Vector2(100f, 540f), Input.GetTouch(0).position, "first, y up in pixels");
        Check.Equal(new Vector2(300f, 600f), Input.GetTouch(1).position, "second");
        Check.That(Input.GetMouseButton(0), "a finger down is the mouse button");
        Host.Touch(0, 3, 100f, 100f);
        yield return null;
        yield return null;
        Check.Equal(1, Input.touchCount, "one left");
        Check.Equal(new Vector2(300f, 600f), Input.GetTouch(0).position, "the second stays");
        Check.Equal(new Vector3(300f, 600f, 0f), Input.mousePosition, "the mouse is at the finger left");
        Host.Touch(1, 3, 300f, 40f);
        yield return null;
        yield return null;
        Check.Equal(0, Input.touchCount, "none left");
    }

    [GameTest]
    public static IEnumerator AKeyDownIsSeenInExactlyOneFrame()
    {
        const int space = (int)KeyCode.Space;
        Host.Key(space, true);
        yield return null;
        Check.That(Input.GetKeyDownIntFront(space), "down in its frame");
        yield return null;
        Check.That(!Input.GetKeyDownIntFront(space), "not down in the next");
        Check.That(Input.GetKeyIntFront(space), "still held");
        Host.Key(space, false);
        yield return null;
        Check.That(!Input.GetKeyIntFront(space), "released");
    }

    [GameTest]
    public static void TheEditorFlagIsTheHosts()
    {
        Check.That(!Application.isEditor, "false until set");
        Host.SetEditor(true);
        Check.That(Application.isEditor, "set");
        Host.SetEditor(false);
        Check.That(!Application.isEditor, "cleared");
    }

    [GameTest]
    public static IEnumerator FramesAreAThirtiethOfASecondAlsoAtTimeScaleZero()
    {
        yield return null;
        float real = Time.realtimeSinceStartup;
        int frame = Time.frameCount;
        yield return null;
        Check.That(Mathf.Abs(Time.deltaTime - 1f / 30f) < 1e-4f, "delta " + Time.deltaTime);
        Check.That(Mathf.Abs(Time.realtimeSinceStartup - real - 1f / 30f) < 1e-4f, "real time a frame");
        Time.timeScale = 0f;
        float time = Time.time;
        real = Time.realtimeSinceStartup;
        for (int i = 0; i < 3; ++i)
            yield return null;
        Check.Equal(time, Time.time, "game time stands");
        Check.That(Mathf.Abs(Time.realtimeSinceStartup - real - 0.1f) < 1e-3f, "real time goes on: " +
                   (Time.realtimeSinceStartup - real));
        Time.timeScale = 1f;
        frame = Time.frameCount;
        yield return new WaitForSeconds(1f);
        int frames = Time.frameCount - frame;
        Check.That(frames >= 29 && frames <= 31, "a second is 30 frames: " + frames);
    }
}

// Fails on purpose: a ctest case checks that the run ends with status 1 and its FAIL lines.
public static class HostFailureTests
{
    [GameTest]
    public static void ACheckFails()
    {
        Check.Equal(1, 2, "one is two");
    }

    [GameTest]
    public static void AQueuedValueOutsideTheRangeFails()
    {
        Host.QueueInt(7);
        Random.Range(0, 5);
    }

    [GameTest]
    public static IEnumerator ACoroutineThrows()
    {
        yield return null;
        throw new System.InvalidOperationException("thrown after a frame");
    }

    [GameTest]
    public static IEnumerator RunsPastTheVirtualLimit()
    {
        yield return new WaitForSeconds(700f);
    }

    [GameTest]
    public static void Passes()
    {
    }
}

// What one test leaves behind, the runner clears before the next.
public static class RunnerTests
{
    [GameTest]
    public static void LeavesThingsBehind()
    {
        new GameObject("Leftover");
        Time.timeScale = 0f;
        AuiButton.panelLock = true;
        AuiButton.popupLock = true;
        AuiButton.messageLock = true;
        Host.QueueInt(5);
    }

    [GameTest]
    public static void FindsThemCleared()
    {
        Check.That(GameObject.Find("Leftover") == null, "the object is destroyed");
        Check.Equal(1f, Time.timeScale, "time scale");
        Check.That(!AuiButton.panelLock && !AuiButton.popupLock && !AuiButton.messageLock, "locks open");
        Random.seed = 99;
        int seeded = Random.Range(0, 1000);
        Random.seed = 99;
        Check.Equal(seeded, Random.Range(0, 1000), "the queue is empty");
        Check.That(GameObject.Find("Test Runner") != null, "the level's own objects stay");
    }
}

using System.Collections;
using TovakEngine;
using TovakGameTests;

// Buttons and touch input: press timing, locks, hit rectangles and the recursive setters.
public static class ButtonTests
{
    static int s_Clicks;

    static AuiButton Counted(string name, float x, float y)
    {
        AuiButton button = SpriteFixtures.Button(name, x, y, 100f, 50f);
        button.onClick = b => ++s_Clicks;
        return button;
    }

    static IEnumerator WithInput(AuiButton button)
    {
        s_Clicks = 0;
        new GameObject("Touch Input").AddComponent(typeof(TouchInput));
        // The button and the input start.
        yield return null;
        Check.That(AuiButton.all.Contains(button), "the button is registered");
    }

    [GameTest]
    public static IEnumerator APressReleasedWithinATenthFiresOnceOnRelease()
    {
        AuiButton button = Counted("Quick", 0f, 0f);
        yield return WithInput(button);
        SpriteFixtures.Touch(0, 0, 10f, 5f);
        yield return null;
        Check.That(button.pressed && button.state == 1, "pressed look");
        SpriteFixtures.Touch(0, 3, 10f, 5f);
        yield return null;
        Check.Equal(1, s_Clicks, "fired on release");
        Check.Equal(0, button.state, "normal look again");
        yield return new WaitForSeconds(0.3f);
        Check.Equal(1, s_Clicks, "the press routine fires nothing more");
    }

    [GameTest]
    public static IEnumerator AHeldPressFiresAfterATenthAndAFrame()
    {
        AuiButton button = Counted("Held", 0f, 0f);
        yield return WithInput(button);
        SpriteFixtures.Touch(0, 0, 0f, 0f);
        yield return null;
        float pressed = Time.time;
        int frames = 0;
        while (s_Clicks == 0 && frames < 30)
        {
            yield return null;
            ++frames;
        }
        Check.Equal(1, s_Clicks, "fired while held");
        // 0.1 s of 1/30 s frames, then one frame more.
        Check.That(Time.time - pressed > 0.1f && frames <= 5, "after " + frames + " frames");
        SpriteFixtures.Touch(0, 3, 0f, 0f);
        yield return SpriteFixtures.Frames(3);
        Check.Equal(1, s_Clicks, "the release does nothing");
    }

    [GameTest]
    public static IEnumerator AtTimeScaleZeroAHeldPressFiresOnRealTime()
    {
        AuiButton button = Counted("Paused", 0f, 0f);
        yield return WithInput(button);
        Time.timeScale = 0f;
        SpriteFixtures.Touch(0, 0, 0f, 0f);
        yield return null;
        Check.That(button.waitingRealTime, "waiting on real time");
        yield return SpriteFixtures.Frames(2);
        Check.Equal(0, s_Clicks, "not before a tenth of a second");
        yield return SpriteFixtures.Frames(3);
        Check.Equal(1, s_Clicks, "fired after more than a tenth of real time");
        Check.That(!button.waitingRealTime, "done waiting");
        SpriteFixtures.Touch(0, 3, 0f, 0f);
        yield return null;
        Check.Equal(1, s_Clicks, "exactly once");
    }

    [GameTest]
    public static IEnumerator AReleaseOutsideStillFires()
    {
        AuiButton button = Counted("Dragged", 0f, 0f);
        yield return WithInput(button);
        SpriteFixtures.Touch(0, 0, 0f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 1, 300f, 200f);
        yield return null;
        SpriteFixtures.Touch(0, 3, 300f, 200f);
        yield return null;
        Check.Equal(1, s_Clicks, "fired where the pointer left");
    }

    [GameTest]
    public static IEnumerator OfOverlappingButtonsTheEarlierStartedWins()
    {
        AuiButton first = Counted("First", 0f, 0f);
        yield return WithInput(first);
        AuiButton second = Counted("Second", 20f, 0f);
        int firstClicks = 0;
        first.onClick = b => ++firstClicks;
        yield return null;
        SpriteFixtures.Touch(0, 0, 30f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 3, 30f, 0f);
        yield return null;
        Check.Equal(1, firstClicks, "the first started takes it");
        Check.Equal(0, s_Clicks, "the second none");
        Check.That(!second.pressed, "the second never pressed");
        Check.That(TouchInput.IsOverButton(480f + 65f, 320f), "over the second alone");
        Check.That(!TouchInput.IsOverButton(480f + 80f, 320f), "past both");
    }

    // A panel's button drawn over a menu button takes the press, also when it started later; under
    // a lock it passes, the locked one in front of it does not hide it. The probe names that button.
    [GameTest]
    public static IEnumerator ThePressGoesToTheTopMostButtonTheLocksLetThrough()
    {
        AuiButton menu = Counted("Menu Button", 0f, 0f);
        yield return WithInput(menu);
        AuiButton apply = Counted("Apply", 10f, 0f);
        apply.transform.position = new Vector3(10f, 0f, -20f);
        apply.passMessageLock = true;
        int menuClicks = 0;
        menu.onClick = b => ++menuClicks;
        yield return null;
        Check.That(GameProbe.ButtonAt(new Vector3(480f + 20f, 320f, 0f)) == apply, "the probe names the front button");
        SpriteFixtures.Touch(0, 0, 20f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 3, 20f, 0f);
        yield return null;
        Check.Equal(1, s_Clicks, "the front button takes it");
        Check.Equal(0, menuClicks, "the one underneath none");

        // Under the message lock the front one is locked out: the one behind that passes takes it.
        AuiButton.messageLock = true;
        try
        {
            apply.passMessageLock = false;
            menu.passMessageLock = true;
            Check.That(GameProbe.ButtonAt(new Vector3(480f + 20f, 320f, 0f)) == menu, "the probe names the one behind");
            SpriteFixtures.Touch(0, 0, 20f, 0f);
            yield return null;
            SpriteFixtures.Touch(0, 3, 20f, 0f);
            yield return null;
            Check.Equal(1, menuClicks, "the one the lock lets through takes it");
            menu.passMessageLock = false;
            Check.That(GameProbe.ButtonAt(new Vector3(480f + 20f, 320f, 0f)) == null, "all locked: none");
        }
        finally
        {
            AuiButton.messageLock = false;
        }
    }

    [GameTest]
    public static IEnumerator EdgesHitAndAnInactiveButtonSwallowsThePress()
    {
        AuiButton button = Counted("Edges", 0f, 0f);
        yield return null;
        Check.Near(new Vector3(430f, 295f, 0f), button.screenMin, "lower corner");
        Check.Near(new Vector3(530f, 345f, 0f), button.screenMax, "upper corner");
        Check.That(button.TryPress(new Vector3(530f, 345f, 0f)), "the upper edge hits");
        button.pressed = false;
        Check.That(button.TryPress(new Vector3(430f, 295f, 0f)), "the lower edge hits");
        button.pressed = false;
        Check.That(!button.TryPress(new Vector3(530.5f, 320f, 0f)), "just outside misses");
        button.gameObject.active = false;
        Check.That(button.TryPress(new Vector3(480f, 320f, 0f)), "an inactive button takes the press");
        Check.That(!button.pressed, "without pressing");
        button.gameObject.active = true;
    }

    [GameTest]
    public static IEnumerator EachLockLetsOnlyItsPassFlagsThrough()
    {
        AuiButton button = Counted("Locked", 0f, 0f);
        yield return null;
        // Lock (panel, popup, message) x pass flag (none, panel, popup, message) → accepted.
        bool[,,] accepted = {
            { { false, true, true, true } },
            { { false, false, true, true } },
            { { false, false, false, true } },
        };
        for (int lockIndex = 0; lockIndex < 3; ++lockIndex)
            for (int pass = 0; pass < 4; ++pass)
            {
                AuiButton.panelLock = lockIndex == 0;
                AuiButton.popupLock = lockIndex == 1;
                AuiButton.messageLock = lockIndex == 2;
                button.passPanelLock = pass == 1;
                button.passPopupLock = pass == 2;
                button.passMessageLock = pass == 3;
                bool took = button.TryPress(new Vector3(480f, 320f, 0f));
                button.pressed = false;
                Check.Equal(accepted[lockIndex, 0, pass], took, "lock " + lockIndex + ", pass flag " + pass);
            }
    }

    [GameTest]
    public static IEnumerator TheHitRectangleScalesItsCornersByTheLossyScale()
    {
        AuiButton button = Counted("Scaled", 0f, 0f);
        button.transform.localScale = new Vector3(2f, 1f, 1f);
        yield return null;
        // Half size (50, 25): the lower corner by x (2), the upper by y (1).
        Check.Near(new Vector3(380f, 270f, 0f), button.screenMin, "lower corner");
        Check.Near(new Vector3(530f, 345f, 0f), button.screenMax, "upper corner");
    }

    [GameTest]
    public static IEnumerator RecursiveSettersVisitDescendantsOnly()
    {
        // A sprite's start clears its object's children: the hierarchy is hung below once started.
        AuiButton root = Counted("Root", 0f, 0f);
        yield return null;
        AuiButton child = Counted("Child", 200f, 0f);
        var middle = new GameObject("Plain Middle");
        middle.transform.parent = root.transform;
        child.transform.parent = middle.transform;
        yield return null;
        AuiButton.SetEnabledRecursive(root.transform, false);
        Check.That(root.enabled, "the root's own button is left");
        Check.That(!child.enabled, "a grandchild through a plain object is disabled");
        AuiButton.SetPassPopupLockRecursive(root.transform);
        Check.That(child.passPopupLock && !root.passPopupLock, "pass flag below only");
        Camera other = Camera.main;
        AuiButton.SetCameraRecursive(root.transform, other);
        Check.That(child.camera == other && root.camera != other, "camera below only");
    }

    [GameTest]
    public static IEnumerator AOneStateButtonIsNeverRegisteredAndADestroyedOneLeaves()
    {
        AuiButton single = SpriteFixtures.Button("Single", 0f, 0f, 10f, 10f);
        single.materials = SpriteFixtures.States(10f, 10f, Color.white);
        AuiButton gone = Counted("Gone", 0f, 100f);
        yield return null;
        Check.That(!AuiButton.all.Contains(single), "one state: not registered");
        Check.That(AuiButton.all.Contains(gone), "two states: registered");
        Object.Destroy(gone.gameObject);
        yield return null;
        Check.That(!AuiButton.all.Contains(gone), "destroyed: gone from the list");
    }
}

using System.Collections;
using TovakEngine;

// The linear mover, the billboard and the frame-rate read-out on the host's frames of 1/30 s.
public static class SceneEffectsTests
{
    static LinearMover Mover(string name, Vector3 start, Vector3 target, float speed, float delay)
    {
        var mover = (LinearMover)new GameObject(name).AddComponent(typeof(LinearMover));
        mover.startPosition = start;
        mover.targetPosition = target;
        mover.speed = speed;
        mover.delay = delay;
        return mover;
    }

    [GameTest]
    public static IEnumerator ADelayedSlideLandsExactlyOnItsTargetAndKeepsItsObject()
    {
        foreach (bool destroyWhenDone in new[] { false, true })
        {
            string what = destroyWhenDone ? "destroying: " : "keeping: ";
            LinearMover mover = Mover("Slide", Vector3.zero, new Vector3(400f, 0f, 0f), 6000f, 0.3f);
            mover.destroyWhenDone = destroyWhenDone;
            GameObject moved = mover.gameObject;
            moved.transform.localPosition = new Vector3(-7f, 3f, 0f);
            mover.Begin();
            int frames = 0;
            while (moved.transform.localPosition == new Vector3(-7f, 3f, 0f) && frames < 60)
            {
                ++frames;
                yield return null;
            }
            // 0.3 s is nine frames of 1/30 s.
            Check.That(mover.elapsed >= 0.3f && frames >= 8 && frames <= 10,
                       what + "the first step comes on the frame the delay ends: frame " + frames + ", " + mover.elapsed + " s");
            Check.Near(new Vector3(200f, 0f, 0f), moved.transform.localPosition, what + "one frame's step");
            yield return null;
            Check.Equal(new Vector3(400f, 0f, 0f), moved.transform.localPosition, what + "exactly on the target");
            yield return null;
            Check.That(moved != null, what + "the object stays");
            Check.Equal(new Vector3(400f, 0f, 0f), moved.transform.localPosition, what + "no overshoot afterwards");
            if (destroyWhenDone)
                Check.That(moved.GetComponent(typeof(LinearMover)) == null, "the behaviour alone is destroyed");
            else
            {
                Check.That(!mover.moving && !mover.enabled, "a finished mover is idle and disabled");
                mover.startPosition = new Vector3(400f, 0f, 0f);
                mover.targetPosition = new Vector3(400f, 100f, 0f);
                mover.delay = 0f;
                mover.Begin();
                Check.That(mover.moving && mover.enabled, "and starts again");
                yield return null;
                Check.Equal(new Vector3(400f, 100f, 0f), moved.transform.localPosition, "the second move");
            }
        }
    }

    [GameTest]
    public static IEnumerator NoSpeedOrNoDistanceNeverMoves()
    {
        LinearMover still = Mover("Still", Vector3.zero, new Vector3(50f, 0f, 0f), 0f, 0f);
        LinearMover nowhere = Mover("Nowhere", new Vector3(5f, 5f, 5f), new Vector3(5f, 5f, 5f), 10f, 0f);
        foreach (LinearMover mover in new[] { still, nowhere })
        {
            mover.transform.localPosition = new Vector3(1f, 2f, 3f);
            mover.Begin();
        }
        yield return SpriteFixtures.Frames(3);
        foreach (LinearMover mover in new[] { still, nowhere })
        {
            Check.That(!mover.moving, mover.name + " never moves");
            Check.Equal(new Vector3(1f, 2f, 3f), mover.transform.localPosition, mover.name + " keeps its place");
        }
    }

    [GameTest]
    public static IEnumerator ABillboardFacesTheMainCameraAndAYawOnlyOneStaysUpright()
    {
        Transform view = Camera.main.transform;
        Vector3 kept = view.position;
        Quaternion keptRotation = view.rotation;
        view.position = new Vector3(0f, 30f, -10f);
        try
        {
            var full = (Billboard)new GameObject("Full Board").AddComponent(typeof(Billboard));
            var upright = (Billboard)new GameObject("Upright Board").AddComponent(typeof(Billboard));
            upright.yawOnly = true;
            // The prefab may name the camera: its transform is found then too.
            full.viewCamera = Camera.main;
            yield return SpriteFixtures.Frames(2);
            Vector3 toCamera = (view.position - full.transform.position).normalized;
            Check.Near(toCamera, full.transform.forward, "the full board looks at the camera");
            Check.Near(new Vector3(0f, 0f, -1f), upright.transform.forward, "the upright board turns about y only");
            Check.Near(Vector3.up, upright.transform.up, "and stays upright");
        }
        finally
        {
            view.position = kept;
            view.rotation = keptRotation;
        }
    }

    [GameTest]
    public static IEnumerator TheFrameRateShowsZeroInTheFirstSecond()
    {
        var counter = (FrameRateCounter)new GameObject("Rate").AddComponent(typeof(FrameRateCounter));
        yield return SpriteFixtures.Frames(25);
        Check.That(counter.passCount > 0f, "interface passes are counted");
        Check.Equal(0f, counter.shownRate, "0 during the first second");
        yield return SpriteFixtures.Frames(10);
        Check.That(counter.shownRate >= 30f, "the passes of the first second, at least one a frame: " + counter.shownRate);
    }
}

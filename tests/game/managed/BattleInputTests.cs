using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// Battle input over a camera looking straight down at the origin from 10 up (the screen's centre
// is the origin, 960 x 640 pixels), the player's unit on a layer-9 ground; touches scripted.
public static class BattleInputTests
{
    class Field
    {
        public UnitBuilder builder;
        public BattleInput input;
        public CameraRig rig;
        public BattleUnit hero;
        public Camera view;
    }

    static Field Make()
    {
        GameData.UnitsA = new DictionaryTable();
        GameData.UnitsA.records.Add(new UnitStats());
        GameData.UnitsB = new DictionaryTable();
        GameData.UnitsB.records.Add(new UnitStats());
        var field = new Field();
        BoxCollider box = BattleFixtures.Ground();
        var viewObject = new GameObject("Test View");
        field.view = (Camera)viewObject.AddComponent(typeof(Camera));
        field.view.fieldOfView = 45f;
        viewObject.transform.position = new Vector3(0f, 10f, 0f);
        viewObject.transform.rotation = Quaternion.Euler(90f, 0f, 0f);
        var battlefield = new GameObject("Battlefield");
        field.builder = (UnitBuilder)battlefield.AddComponent(typeof(UnitBuilder));
        field.builder.unitPrefabs[0] = BattleFixtures.UnitPrefab("Troop");
        field.builder.kindTwoPrefabs[0] = BattleFixtures.UnitPrefab("Worker");
        field.builder.kindThreePrefabs[0] = BattleFixtures.UnitPrefab("Raider");
        field.hero = field.builder.BuildAt(new Vector3(-15f, 0f, -8f), 3, 0).owner;
        field.hero.model.walkSpeed = 1f;
        field.hero.groundCollider = box;
        field.hero.targetColliders = field.builder.colliders;
        field.rig = (CameraRig)battlefield.AddComponent(typeof(CameraRig));
        field.input = (BattleInput)battlefield.AddComponent(typeof(BattleInput));
        field.input.Setup(field.hero);
        field.input.mainCamera = field.view;
        return field;
    }

    // Host touches take y down from the top; the screen's centre is the origin below the camera.
    static void Touch(int finger, int phase, float x, float y)
    {
        Host.Touch(finger, phase, 480f + x, 320f - y);
    }

    static IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    // (press frames, pixels moved at the second frame) -> a tap orders the walk, a drag turns.
    [GameTest]
    public static IEnumerator PressesEndAsTapsOrDrags()
    {
        Field field = Make();
        var rows = new[] {
            new { what = "press and release in one frame", frames = 0, moved = 0f, tap = true },
            new { what = "25 px, held past 0.1 s", frames = 5, moved = 25f, tap = false },
            new { what = "a 1-s press moving 10 px", frames = 30, moved = 10f, tap = true },
        };
        for (int r = 0; r < rows.Length; ++r)
        {
            var row = rows[r];
            field.hero.Stop();
            field.hero.statePending = false;
            field.hero.moveTarget = Vector3.zero;
            float yaw = field.rig.yaw;
            // A point of the ground a few units from the origin.
            Touch(0, 0, 40f, 0f);
            if (row.frames == 0)
                Touch(0, 3, 40f, 0f);
            yield return null;
            for (int f = 0; f < row.frames; ++f)
            {
                Touch(0, 1, 40f + row.moved, 0f);
                yield return null;
                if (f == 0)
                    Check.That(field.input.tapCandidate, row.what + ": still a tap candidate within 0.1 s");
            }
            if (row.frames > 0)
                Touch(0, 3, 40f + row.moved, 0f);
            yield return Frames(2);
            bool walked = field.hero.moveTarget != Vector3.zero;
            Check.Equal(row.tap, walked, row.what + ": tap");
            Check.Equal(!row.tap, field.rig.yaw != yaw, row.what + ": camera turned");
            if (row.tap)
                Check.That(field.hero.moveTarget.x > 0.5f && Mathf.Abs(field.hero.moveTarget.z) < 0.5f &&
                               field.hero.moveTarget.y == field.hero.transform.localPosition.y,
                           row.what + ": walks to the tapped ground point at its own height " + field.hero.moveTarget);
        }
        Check.Equal(12.5f, field.rig.yaw, "half the 25-px drag");
    }

    [GameTest]
    public static IEnumerator LocksAndBlockedRectsStopTaps()
    {
        Field field = Make();
        // The HUD camera is the level's interface camera, found by its name.
        GameObject hud = GameObject.Find(BattleInput.HudCameraName);
        if (hud == null)
        {
            hud = new GameObject(BattleInput.HudCameraName);
            hud.AddComponent(typeof(Camera));
            hud.transform.position = new Vector3(0f, 0f, -10f);
        }
        Camera hudCamera = hud.camera;
        hudCamera.orthographic = true;
        hudCamera.orthographicSize = 320f;
        field.input.Setup(field.hero);
        field.input.mainCamera = field.view;
        Check.That(field.input.GetHudCamera() == hudCamera, "the HUD camera by name");
        field.input.AddBlockedRect(new Rect(0f, -10f, 100f, 20f));
        // tap x -> blocked
        var rows = new[] { new { x = 50f, blocked = true }, new { x = 100f, blocked = false } };
        foreach (var row in rows)
        {
            field.hero.moveTarget = Vector3.zero;
            Touch(0, 0, row.x, 0f);
            Touch(0, 3, row.x, 0f);
            yield return Frames(2);
            Check.Equal(row.blocked, field.hero.moveTarget == Vector3.zero, "a tap at x " + row.x + " blocked");
        }
        field.input.ClearBlockedRects();
        // A selection whose unit is no longer the target: the marker follow would clear it.
        BattleUnit other = field.builder.BuildAt(new Vector3(10f, 0f, 10f), 1, 0).owner;
        foreach (int lockIndex in new[] { 0, 1, 2 })
        {
            AuiButton.panelLock = lockIndex == 0;
            AuiButton.popupLock = lockIndex == 1;
            AuiButton.messageLock = lockIndex == 2;
            field.input.selectedTarget = other.model;
            field.hero.moveTarget = Vector3.zero;
            Touch(0, 0, 50f, 0f);
            Touch(0, 3, 50f, 0f);
            yield return Frames(2);
            Check.That(field.hero.moveTarget == Vector3.zero, "lock " + lockIndex + " blocks taps");
            float yaw = field.rig.yaw;
            Touch(0, 0, 50f, 0f);
            yield return null;
            for (int f = 0; f < 5; ++f)
            {
                Touch(0, 1, 50f + 10f * (f + 1), 0f);
                yield return null;
            }
            Touch(0, 3, 100f, 0f);
            yield return Frames(2);
            Check.That(field.rig.yaw == yaw && field.hero.moveTarget == Vector3.zero, "lock " + lockIndex + " blocks drags");
            float view = field.view.fieldOfView;
            Touch(0, 0, -100f, 0f);
            Touch(1, 0, 100f, 0f);
            yield return null;
            Touch(0, 1, -200f, 0f);
            Touch(1, 1, 200f, 0f);
            yield return Frames(2);
            Touch(0, 3, -200f, 0f);
            Touch(1, 3, 200f, 0f);
            yield return Frames(2);
            Check.That(field.view.fieldOfView == view && !field.input.pinching, "lock " + lockIndex + " blocks pinches");
            Check.That(field.input.selectedTarget == other.model, "lock " + lockIndex + " stops the marker follow");
        }
        AuiButton.panelLock = AuiButton.popupLock = AuiButton.messageLock = false;
        yield return null;
        Check.That(field.input.selectedTarget == null, "unlocked, the marker follow clears the stale selection");
        field.input.SetInputEnabled(false);
        Touch(0, 0, 50f, 0f);
        Touch(0, 3, 50f, 0f);
        yield return Frames(2);
        Check.That(field.hero.moveTarget == Vector3.zero, "disabled input");
    }

    [GameTest]
    public static IEnumerator TwoFingersOnlyZoomWithinThirtyToSixty()
    {
        Field field = Make();
        Touch(0, 0, -100f, 0f);
        Touch(1, 0, 100f, 0f);
        yield return null;
        Check.That(field.input.pinching && field.input.pinchStartDistance == 200f, "a pinch starts at 200 px");
        // Apart to 400 px: every frame halves the field of view until the clamp.
        Touch(0, 1, -200f, 0f);
        Touch(1, 1, 200f, 0f);
        yield return null;
        Check.Equal(30f, field.view.fieldOfView, "45 x 200 / 400, clamped to 30");
        Touch(0, 1, -50f, 0f);
        Touch(1, 1, 50f, 0f);
        yield return Frames(3);
        Check.Equal(60f, field.view.fieldOfView, "held closer: it creeps to 60");
        Touch(0, 1, 0f, 0f);
        Touch(1, 1, 0f, 0f);
        yield return Frames(2);
        Check.Equal(60f, field.view.fieldOfView, "coincident fingers change nothing");
        Check.That(field.hero.moveTarget == Vector3.zero && field.rig.yaw == 0f, "no tap, no turn");
        Touch(0, 3, 0f, 0f);
        Touch(1, 3, 0f, 0f);
        yield return Frames(2);
        Check.That(!field.input.pinching, "the pinch ends");
    }

    [GameTest]
    public static IEnumerator ThePickWalkTakesKindsOneAndTwo()
    {
        Field field = Make();
        UnitBuilder builder = field.builder;
        // Listed first, under the centre: a kind-3 unit, then a kind-1 unit beneath it.
        BattleUnit raider = builder.BuildAt(new Vector3(0f, 0f, 0f), 3, 0).owner;
        BattleUnit troop = builder.BuildAt(new Vector3(0f, 0f, 0f), 1, 0).owner;
        raider.transform.position = new Vector3(0f, 2f, 0f);
        troop.side = 1;
        var calls = new List<UnitCharactor>();
        field.input.targetMode = reached => calls.Add(reached);
        Touch(0, 0, 0f, 0f);
        Touch(0, 3, 0f, 0f);
        yield return Frames(2);
        Check.That(field.hero.target == troop && field.input.selectedTarget == troop.model,
                   "the kind-1 unit later in the list is picked");
        Check.That(field.input.markerOther == null || field.input.markerOther.active, "its marker shows");

        field.hero.ClearTarget();
        yield return Frames(2);
        Check.That(field.input.selectedTarget == null, "the marker is cleared when the target changes");

        troop.model.selectable = false;
        field.hero.moveTarget = Vector3.zero;
        Touch(0, 0, 0f, 0f);
        Touch(0, 3, 0f, 0f);
        yield return Frames(2);
        Check.That(field.hero.target == null && field.hero.moveTarget == Vector3.zero,
                   "a model that cannot be selected stops the walk");

        builder.colliders.Insert(0, null);
        var own = (BoxCollider)field.input.gameObject.AddComponent(typeof(BoxCollider));
        own.size = new Vector3(50f, 0.1f, 50f);
        builder.colliders.Insert(1, own);
        troop.model.selectable = true;
        Touch(0, 0, 0f, 0f);
        Touch(0, 3, 0f, 0f);
        yield return Frames(2);
        Check.That(field.hero.target == null && field.hero.moveTarget == Vector3.zero,
                   "an empty entry is passed over; the input's own collider stops the walk");
    }
}

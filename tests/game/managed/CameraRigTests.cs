using System.Collections;
using TovakEngine;

// The battle camera rig on a pivot holding "BattleCamera": offsets, turns with and without the
// x limit, following the target.
public static class CameraRigTests
{
    static CameraRig Rig(out Transform pivot, out Transform camera)
    {
        pivot = new GameObject("BattleCameraPivot").transform;
        var cameraObject = new GameObject(CameraRig.CameraName);
        cameraObject.AddComponent(typeof(Camera));
        camera = cameraObject.transform;
        camera.parent = pivot;
        return (CameraRig)new GameObject("Battlefield").AddComponent(typeof(CameraRig));
    }

    static float Yaw(Transform pivot)
    {
        return pivot.rotation.eulerAngles.y;
    }

    static void Near(float expected, float actual, string what)
    {
        Check.Near(new Vector3(expected, 0f, 0f), new Vector3(actual, 0f, 0f), what);
    }

    [GameTest]
    public static void AttachPlacesThePivotAndTheScaledOffset()
    {
        Transform pivot;
        Transform camera;
        CameraRig rig = Rig(out pivot, out camera);
        Check.Equal(1.0f, rig.zoomScale, "zoom at construction");
        rig.Rotate(10f);
        rig.Pitch(5f);
        Check.That(rig.yaw == 10f && rig.pitch == 5f && pivot.rotation == Quaternion.identity,
                   "before attach only the angles change");
        rig.Follow();

        var target = new GameObject("Hero").transform;
        target.position = new Vector3(4f, 0f, -3f);
        rig.SetOffsetX(2f);
        rig.SetHeightOffset(2f);
        rig.SetZoomScale(1.5f);
        rig.areaMin = new Vector3(-1f, -1f, -1f);
        rig.areaMax = new Vector3(1f, 1f, 1f);
        rig.Attach(target);
        Check.That(rig.target == target && rig.pivot == pivot && rig.rigCamera == camera.camera, "attached");
        Check.Near(target.position, pivot.position, "pivot on the target");
        Check.Near(new Vector3(3f, 12f, 7.5f), camera.localPosition, "(2, 8, 5) x 1.5");
        Check.That(rig.areaMin == new Vector3(-1f, -1f, -1f) && rig.areaMax == new Vector3(1f, 1f, 1f),
                   "no area: the corners stay");

        var ground = new GameObject("Ground");
        var box = (BoxCollider)ground.AddComponent(typeof(BoxCollider));
        box.size = new Vector3(40f, 1f, 20f);
        ground.transform.position = new Vector3(0f, -0.5f, 0f);
        rig.AttachInArea(target, box);
        Check.Near(new Vector3(-12f, -1f, -4.5f), rig.areaMin, "lower corner inset");
        Check.Near(new Vector3(12f, 0f, 4.5f), rig.areaMax, "upper corner inset");

        target.position = new Vector3(-2f, 0f, 1f);
        rig.Follow();
        Check.Near(target.position, pivot.position, "following");
    }

    [GameTest]
    public static void PitchIsClampedAndTheLimitRefusesTurns()
    {
        Transform pivot;
        Transform camera;
        CameraRig rig = Rig(out pivot, out camera);
        rig.Attach(new GameObject("Hero").transform);
        rig.Pitch(100f);
        Check.Equal(30f, rig.pitch, "clamped above");
        rig.Pitch(-100f);
        Check.Equal(-25f, rig.pitch, "clamped below");
        rig.Pitch(25f);
        Check.Equal(0f, rig.pitch, "level again");

        // Camera x = 5 sin(yaw) around a pivot at the origin.
        rig.Rotate(-30f);
        Near(330f, Yaw(pivot), "no limit: the turn applies");
        rig.SetXLimit(2f);
        rig.Rotate(60f);
        Near(30f, Yaw(pivot), "clear of the limit");
        rig.Rotate(-60f);
        Near(30f, Yaw(pivot), "below the limit: the rotation is put back");
        Check.Equal(-30f, rig.yaw, "the yaw keeps the turn");
        rig.Rotate(90f);
        Near(60f, Yaw(pivot), "the next turn builds on the kept yaw");
        rig.Pitch(10f);
        Check.That(rig.pitch == 10f && pivot.rotation.eulerAngles.x > 9.9f, "pitch under the limit");
        rig.ClearXLimit();
        rig.Rotate(-120f);
        Near(300f, Yaw(pivot), "limit cleared");
    }

    [GameTest]
    public static void FollowTurnsByWholeDegreesUntilClearOrOneTurn()
    {
        Transform pivot;
        Transform camera;
        CameraRig rig = Rig(out pivot, out camera);
        rig.Attach(new GameObject("Hero").transform);
        rig.SetXLimit(2f);
        rig.Follow();
        // 5 sin(yaw) >= 2 first at 24 degrees.
        Check.Equal(24f, rig.yaw, "turned to the first whole degree clear of the limit");
        Near(24f, Yaw(pivot), "the pivot takes it");

        rig.SetXLimit(10f);
        rig.Follow();
        Check.Equal(24f + 360f, rig.yaw, "one full turn, then it gives up");
        Near(24f, Yaw(pivot), "the last restored rotation");
    }

    [GameTest]
    public static IEnumerator WithoutItsCameraTheRigStaysInert()
    {
        var rig = (CameraRig)new GameObject("Battlefield").AddComponent(typeof(CameraRig));
        yield return null;
        rig.Attach(new GameObject("Hero").transform);
        rig.Rotate(5f);
        rig.Follow();
        Check.That(rig.pivot == null && rig.rigCamera == null && rig.yaw == 5f, "inert, no exception");
    }
}

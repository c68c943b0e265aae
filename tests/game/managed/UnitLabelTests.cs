using System.Collections;
using TovakEngine;

// The unit labels over a battle camera at (0, 10, -20) looking along +z and an orthographic
// interface camera of 640 units' height, with box targets 1 high.
public static class UnitLabelTests
{
    static UnitLabelBoard Board(bool cameras)
    {
        var holder = new GameObject("Label Pool");
        var board = (UnitLabelBoard)holder.AddComponent(typeof(UnitLabelBoard));
        var template = new GameObject("Label");
        template.transform.parent = holder.transform;
        template.AddComponent(typeof(MeshRenderer));
        board.labelTemplate = (TextMesh)template.AddComponent(typeof(TextMesh));
        board.labelTemplate.font = Resources.GetBuiltinResource(typeof(Font), "Arial.ttf") as Font;
        if (cameras)
        {
            var battle = new GameObject("Battle View");
            battle.transform.position = new Vector3(0f, 10f, -20f);
            board.battleCamera = (Camera)battle.AddComponent(typeof(Camera));
            var ui = new GameObject("Interface View");
            ui.transform.position = new Vector3(0f, 0f, -10f);
            board.interfaceCamera = (Camera)ui.AddComponent(typeof(Camera));
            board.interfaceCamera.orthographic = true;
            board.interfaceCamera.orthographicSize = 320f;
        }
        board.Init();
        return board;
    }

    static BoxCollider Target(Vector3 at)
    {
        var unit = new GameObject("Labelled");
        unit.transform.position = at;
        return (BoxCollider)unit.AddComponent(typeof(BoxCollider));
    }

    static int Active(UnitLabelBoard board)
    {
        int n = 0;
        foreach (UnitLabel slot in board.entries)
            if (slot.active)
                ++n;
        return n;
    }

    [GameTest]
    public static void TwentySlotsAndOnlyWithBothCameras()
    {
        UnitLabelBoard none = Board(false);
        none.AddLabel(Target(Vector3.zero), "a");
        Check.Equal(0, Active(none), "without cameras a request is ignored");
        UnitLabelBoard board = Board(true);
        Check.That(UnitLabelBoard.instance == board && !board.labelTemplate.gameObject.active, "the last pool, template off");
        for (int k = 0; k < 21; ++k)
            board.AddLabel(Target(new Vector3(k, 0f, 0f)), "unit " + k);
        Check.Equal(20, Active(board), "the 21st request is ignored");
        Check.Equal("unit 19", board.entries[19].label.text, "slots fill in order");
        Object.DestroyImmediate(board.gameObject);
        Check.That(UnitLabelBoard.Live() == null, "a destroyed pool counts as none");
    }

    [GameTest]
    public static IEnumerator LabelsFollowHideBehindTheCameraAndFreeWithTheirUnit()
    {
        UnitLabelBoard board = Board(true);
        BoxCollider target = Target(new Vector3(0f, 0f, 10f));
        board.AddLabel(target, "hero");
        UnitLabel slot = board.entries[0];
        yield return null;
        Check.That(slot.label.gameObject.active, "shown in front of the camera");
        Check.Equal(target.bounds.max.y, slot.point.y, "the point is on the body's top");
        Vector3 s = board.battleCamera.WorldToScreenPoint(slot.point);
        Vector3 u = board.interfaceCamera.ScreenToWorldPoint(s);
        Check.Near(new Vector3(u.x, u.y + 20f, s.z / 5f), slot.label.transform.localPosition, "raised 20, depth by distance");
        target.transform.position = new Vector3(0f, 0f, -40f);
        yield return null;
        Check.That(!slot.label.gameObject.active && slot.active, "behind the camera: hidden, still attached");
        target.transform.position = new Vector3(0f, 0f, 10f);
        yield return null;
        Check.That(slot.label.gameObject.active, "back in front: shown again");
        Object.Destroy(target.gameObject);
        yield return null;
        yield return null;
        Check.That(!slot.active && !slot.label.gameObject.active, "a destroyed unit frees and hides its slot");
    }
}

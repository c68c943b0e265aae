using TovakEngine;

// The weapon trail on a fixture rig: a root with a model, an arm bone whose 0.5-s clip moves its
// local x from 0 to 1 at a constant rate, and the trail points (0, 0, 1) and (0, 0, 2) under it.
public static class MeshStripTests
{
    static MeshStrip Rig(int[] attackCounts, params string[] clipNames)
    {
        var root = new GameObject("Trail Rig");
        root.transform.position = new Vector3(3f, 0.5f, -2f);
        var model = (UnitCharactor)root.AddComponent(typeof(UnitCharactor));
        model.variantCounts = new int[13];
        for (int s = 0; s < 3; ++s)
            model.variantCounts[6 + s] = attackCounts[s];
        model.weaponKind = 1;
        var arm = new GameObject("Arm");
        arm.transform.parent = root.transform;
        arm.transform.localPosition = Vector3.zero;
        var strip = (MeshStrip)arm.AddComponent(typeof(MeshStrip));
        string[] points = { "TrailA", "TrailB" };
        for (int i = 0; i < 2; ++i)
        {
            var point = new GameObject(points[i]);
            point.transform.parent = arm.transform;
            point.transform.localPosition = new Vector3(0f, 0f, 1f + i);
        }
        if (clipNames.Length > 0)
        {
            var animation = (Animation)root.AddComponent(typeof(Animation));
            foreach (string name in clipNames)
            {
                var clip = new AnimationClip();
                clip.SetCurve("Arm", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0f, 0f, 0.5f, 1f));
                animation.AddClip(clip, name);
            }
        }
        return strip;
    }

    static UnitCharactor ModelOf(MeshStrip strip)
    {
        return (UnitCharactor)strip.transform.root.GetComponent(typeof(UnitCharactor));
    }

    // How many of the ten pairs lie on (a, b).
    static int PairsEqualTo(Vector3[] vertices, Vector3 a, Vector3 b)
    {
        int n = 0;
        for (int i = 0; i < 10; ++i)
            if ((vertices[2 * i] - a).sqrMagnitude < 1e-8f && (vertices[2 * i + 1] - b).sqrMagnitude < 1e-8f)
                ++n;
        return n;
    }

    [GameTest]
    public static void TheRibbonKeepsItsLayoutAndStepsPositionsOnly()
    {
        MeshStrip strip = Rig(new[] { 1, 0, 0 });
        strip.Init();
        Mesh mesh = strip.mesh;
        Vector2[] uv = mesh.uv;
        int[] triangles = mesh.triangles;
        Check.Equal(20, uv.Length, "uv count");
        for (int i = 0; i < 10; ++i)
        {
            Check.Near(new Vector3(i / 9f, 0f, 0f), new Vector3(uv[2 * i].x, uv[2 * i].y, 0f), "uv " + 2 * i);
            Check.Near(new Vector3(i / 9f, 1f, 0f), new Vector3(uv[2 * i + 1].x, uv[2 * i + 1].y, 0f), "uv " + (2 * i + 1));
        }
        Check.Equal(1f / 9f, uv[2].x, "a real division");
        Check.Equal(54, triangles.Length, "index count");
        for (int q = 0; q < 9; ++q)
        {
            int[] quad = { 2 * q, 2 * q + 1, 2 * q + 2, 2 * q + 1, 2 * q + 3, 2 * q + 2 };
            for (int j = 0; j < 6; ++j)
                Check.Equal(quad[j], triangles[6 * q + j], "quad " + q + " index " + j);
        }
        Check.Near(new Vector3(0f, 0f, 1f), mesh.vertices[19], "an odd initial vertex");
        Check.Near(new Vector3(0f, 1f, 0f), mesh.bounds.center, "bounds around the trail object");
        Check.Near(new Vector3(6f, 6f, 6f), mesh.bounds.size, "bounds size");
        Check.That(strip.trailObject.transform.parent == strip.transform.root, "the trail under the root");

        Transform arm = strip.transform;
        Vector3 origin = strip.trailTransform.position;
        strip.SetEmitting(true);
        Check.That(strip.trailObject.active && strip.IsEmitting(), "on");
        Vector3 a0 = new Vector3(0f, 0f, 1f);
        Vector3 b0 = new Vector3(0f, 0f, 2f);
        Check.Equal(10, PairsEqualTo(mesh.vertices, a0, b0), "all pairs on the live pair");
        Check.Equal(9, strip.filled, "filled after a reset");

        arm.localPosition = new Vector3(0.5f, 0f, 0f);
        Vector3 a1 = strip.pointA.position - origin;
        Vector3 b1 = strip.pointB.position - origin;
        strip.Step();
        Vector3[] v = mesh.vertices;
        Check.Near(a1, v[0], "the new head");
        Check.Near(b1, v[1], "the new head's B");
        Check.Near(b0, v[3], "the old head in slot 1");
        Check.Equal(10, strip.filled, "filled after a step");

        arm.localPosition = new Vector3(1f, 0f, 0f);
        Vector3 a2 = strip.pointA.position - origin;
        Vector3 b2 = strip.pointB.position - origin;
        float t0 = strip.time;
        strip.Tick(0.05f);
        Check.Equal(5, PairsEqualTo(mesh.vertices, a2, b2), "a 0.05-s frame makes five steps");
        Check.Near(new Vector3(t0 + 0.05f, 0f, 0f), new Vector3(strip.time, 0f, 0f), "and ends at its own time");
        arm.localPosition = new Vector3(2f, 0f, 0f);
        strip.Tick(0.02f);
        Check.Equal(1, PairsEqualTo(mesh.vertices, strip.pointA.position - origin, strip.pointB.position - origin),
                    "a 0.02-s frame makes one");
        Check.Equal(5, PairsEqualTo(mesh.vertices, a2, b2), "shifting the others toward the tail");
        Check.Near(a1, mesh.vertices[12], "the first step's pair in slot 6");
        Check.Near(new Vector3(0f, 0f, 1f), mesh.vertices[14], "the reset's pair behind it");
        Check.Equal(20, mesh.vertexCount, "twenty vertices throughout");

        strip.SetEmitting(false);
        Check.That(!strip.trailObject.active && !strip.IsEmitting(), "off");
        strip.Tick(0.02f);
        Check.Equal(0f, strip.time, "no steps while off");
    }

    [GameTest]
    public static void BakeSamplesTheAttackClipsInTheRootsSpace()
    {
        foreach (float turn in new[] { 0f, 90f, 37f })
        {
            MeshStrip strip = Rig(new[] { 1, 0, 0 }, "Blade_Attack");
            Transform root = strip.transform.root;
            root.rotation = Quaternion.Euler(0f, turn, 0f);
            UnitCharactor model = ModelOf(strip);
            strip.Bake(model);
            string what = "turned " + turn;
            Check.Equal(1, strip.sampleSets.Length, what + ": one set");
            MeshStripSamples set = strip.sampleSets[0];
            Check.Equal(133, set.pointBSamples.Length, what + ": samples of a 0.5-s clip");
            Check.Equal(133, set.pointASamples.Length, what + ": as many of A");
            for (int i = 0; i < 133; ++i)
            {
                Vector3 b = set.pointBSamples[i];
                Vector3 expected = new Vector3(0.0075f * i, 0f, 2f);
                Check.That((b - expected).magnitude < 1e-4f, what + ": sample " + i + " of B is " + b);
            }
            Check.Near(new Vector3(0.0075f * 132, 0f, 1f), set.pointASamples[132], what + ": the last of A");
            Check.That(strip.trailTransform.parent == root, what + ": the trail under the model");
            // Each sample is exactly the root matrix's product with the point's offset.
            var animation = (Animation)root.GetComponent(typeof(Animation));
            AnimationState state = animation["Blade_Attack"];
            Vector3 origin = strip.trailTransform.position;
            for (int i = 0; i < 133; i += 11)
            {
                state.time = i * MeshStrip.SampleSeconds;
                animation.Sample();
                Matrix4x4 toRoot = root.worldToLocalMatrix;
                Check.Equal(toRoot.MultiplyVector(strip.pointA.position - origin), set.pointASamples[i], what + ": A " + i);
                Check.Equal(toRoot.MultiplyVector(strip.pointB.position - origin), set.pointBSamples[i], what + ": B " + i);
            }
        }
    }

    static void CheckSameSets(MeshStrip expected, MeshStrip actual, string what)
    {
        Check.Equal(expected.sampleSets.Length, actual.sampleSets.Length, what + ": slots");
        for (int k = 0; k < expected.sampleSets.Length; ++k)
        {
            MeshStripSamples e = expected.sampleSets[k], a = actual.sampleSets[k];
            Check.Equal(e == null, a == null, what + ": slot " + k + " empty or not");
            if (e == null || a == null)
                continue;
            Check.Equal(e.pointASamples.Length, a.pointASamples.Length, what + ": samples of A in slot " + k);
            Check.Equal(e.pointBSamples.Length, a.pointBSamples.Length, what + ": samples of B in slot " + k);
            for (int i = 0; i < e.pointASamples.Length; ++i)
            {
                Check.Equal(e.pointASamples[i], a.pointASamples[i], what + ": A " + i + " in slot " + k);
                Check.Equal(e.pointBSamples[i], a.pointBSamples[i], what + ": B " + i + " in slot " + k);
            }
        }
    }

    // A strip baked again (as a pooled weapon is) holds what a strip baked once holds: every
    // sample rewritten, a slot whose clip went away emptied, a changed slot count followed.
    [GameTest]
    public static void ABakeAgainGivesWhatAFirstBakeGives()
    {
        MeshStrip again = Rig(new[] { 2, 0, 1 }, "Blade_Attack_v1", "Blade_Attack_v2", "Blade_Third");
        again.Bake(ModelOf(again));
        ((Animation)again.transform.root.GetComponent(typeof(Animation))).RemoveClip("Blade_Attack_v2");
        again.transform.root.rotation = Quaternion.Euler(0f, 90f, 0f);
        again.Bake(ModelOf(again));
        MeshStrip once = Rig(new[] { 2, 0, 1 }, "Blade_Attack_v1", "Blade_Third");
        once.transform.root.rotation = Quaternion.Euler(0f, 90f, 0f);
        once.Bake(ModelOf(once));
        CheckSameSets(once, again, "turned, one clip fewer");

        ModelOf(again).variantCounts[8] = 0;
        again.transform.root.rotation = Quaternion.Euler(0f, 30f, 0f);
        again.Bake(ModelOf(again));
        MeshStrip fewer = Rig(new[] { 2, 0, 0 }, "Blade_Attack_v1");
        fewer.transform.root.rotation = Quaternion.Euler(0f, 30f, 0f);
        fewer.Bake(ModelOf(fewer));
        CheckSameSets(fewer, again, "fewer slots");
    }

    [GameTest]
    public static void AVariantWithoutAClipKeepsItsSlotAndShowsNoTrail()
    {
        MeshStrip strip = Rig(new[] { 2, 0, 1 }, "Blade_Attack_v1", "Blade_Third");
        UnitCharactor model = ModelOf(strip);
        strip.Bake(model);
        Check.Equal(3, strip.sampleSets.Length, "slots");
        Check.That(strip.sampleSets[0] != null && strip.sampleSets[1] == null && strip.sampleSets[2] != null,
                   "filled, empty, filled");

        model.animState = 6;
        model.variant = 1;
        strip.SetEmitting(true);
        Check.Equal(10, PairsEqualTo(strip.mesh.vertices, Vector3.zero, Vector3.zero), "collapsed to the origin");
        strip.Tick(0.02f);
        Check.That(!strip.trailObject.active && strip.IsEmitting(), "the first step ends it");

        model.animState = 8;
        model.variant = 0;
        strip.SetEmitting(true);
        Vector3 start = strip.sampleSets[2].pointBSamples[0];
        Check.Equal(10, PairsEqualTo(strip.mesh.vertices, strip.sampleSets[2].pointASamples[0], start), "on sample 0");
        for (int frame = 0; frame < 86; ++frame)
            strip.Tick(0.023f);
        Check.That(strip.trailObject.active, "still replaying at 1.978 s");
        Check.Near(strip.sampleSets[2].pointBSamples[131], strip.mesh.vertices[1], "the head on sample 131");
        strip.Tick(0.023f);
        Check.That(!strip.trailObject.active && strip.IsEmitting(), "past the end: hidden, still emitting");
        Check.Equal(0f, strip.time, "and reset");
    }

    [GameTest]
    public static void TheCurrentSetFollowsStateAndVariant()
    {
        MeshStrip strip = Rig(new[] { 2, 3, 1 });
        Check.Equal(0, strip.CurrentSetIndex(), "no model");
        UnitCharactor model = ModelOf(strip);
        strip.model = model;
        // state, variant -> set
        int[,] cases = { { 6, 1, 1 }, { 7, 2, 4 }, { 8, 0, 5 }, { 0, 1, 0 } };
        for (int c = 0; c < cases.GetLength(0); ++c)
        {
            model.animState = cases[c, 0];
            model.variant = cases[c, 1];
            Check.Equal(cases[c, 2], strip.CurrentSetIndex(), "state " + cases[c, 0] + " variant " + cases[c, 1]);
        }
    }

    [GameTest]
    public static void AStripWithoutPointsOrClipsStaysDark()
    {
        var bare = new GameObject("Bare Weapon");
        var strip = (MeshStrip)bare.AddComponent(typeof(MeshStrip));
        var model = (UnitCharactor)new GameObject("Bare Model").AddComponent(typeof(UnitCharactor));
        model.variantCounts = new int[13];
        model.variantCounts[6] = 1;
        strip.Bake(model);
        Check.That(strip.initialized && strip.trailObject == null && strip.sampleSets == null, "nothing made");
        strip.SetEmitting(true);
        strip.Tick(0.05f);
        Check.That(strip.trailObject == null, "nothing shown");

        MeshStrip unanimated = Rig(new[] { 2, 0, 0 });
        unanimated.Bake(ModelOf(unanimated));
        Check.That(unanimated.sampleSets.Length == 2 && unanimated.sampleSets[0] == null && unanimated.sampleSets[1] == null,
                   "a model without an animation bakes empty slots");
    }
}

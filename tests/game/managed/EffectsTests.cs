using System.Collections;
using TovakEngine;

// The curve tables, the unit's effects (the bundle's effect prefabs), the appearance variants and
// the mounting of parts from a pool of fixture prefabs.
public static class EffectsTests
{
    static string Text(float[] values)
    {
        var parts = new string[values.Length];
        for (int i = 0; i < values.Length; ++i)
            parts[i] = values[i].ToString("R", System.Globalization.CultureInfo.InvariantCulture);
        return "{" + string.Join(", ", parts) + "}";
    }

    [GameTest]
    public static void LookupReadsTheTableOfTheKind()
    {
        // kind, row, band, mode, column -> values (null: raises)
        object[][] cases = {
            new object[] { 0, 9, 1, 1, 4, new[] { 1.0f, 1.5f, 2.0f } },
            new object[] { 0, 9, 3, 0, 6, new[] { 1.0f, 1.375f, 2.0f } },
            new object[] { 0, 9, 2, 0, 6, new[] { 1.0f } },
            new object[] { 0, 9, 2, 0, 5, new[] { 0.25f, 0.375f, 0.5f, 0.625f, 0.75f } },
            new object[] { 0, 9, 1, 1, 5, null },
            new object[] { 1, 16, 9, 2, 1, new[] { CurveTables.ModelTable1[16][3] } },
            new object[] { 1, 17, 9, 0, 0, null },
            new object[] { 2, 0, 0, 0, 0, new[] { 0f } },
            new object[] { 3, 3, 9, 9, 1, new[] { 1.375f } },
            new object[] { 4, 1, 9, 9, 0, new[] { 0.37f, 0.38f } },
        };
        foreach (object[] c in cases)
        {
            string what = "lookup (" + c[0] + ", " + c[1] + ", " + c[2] + ", " + c[3] + ", " + c[4] + ")";
            var expected = (float[])c[5];
            float[] got = null;
            bool raised = false;
            try
            {
                got = CurveTables.Lookup((int)c[0], (int)c[1], (int)c[2], (int)c[3], (int)c[4]);
            }
            catch (System.IndexOutOfRangeException)
            {
                raised = true;
            }
            Check.Equal(expected == null, raised, what + " raises");
            if (expected != null)
                Check.Equal(Text(expected), Text(got), what);
        }
        foreach (float[] row in CurveTables.ModelTable1)
            Check.Equal("{0.5, 0.625, 0.75, 0.875}", Text(row), "kind-1 hit times");
        float[] copy = CurveTables.Lookup(0, 0, 1, 0, 6);
        copy[0] = 99f;
        Check.Equal(1.0f, CurveTables.Lookup(0, 0, 1, 0, 6)[0], "kind 0 hands out copies");
        Check.That(CurveTables.Lookup(4, 1, 0, 0, 0) == CurveTables.Lookup(4, 1, 0, 0, 0), "kind 4 hands out the row");
    }

    static EffectAnimator Effects()
    {
        var unit = new GameObject("Effect Unit");
        var effects = (EffectAnimator)unit.AddComponent(typeof(EffectAnimator));
        effects.Attach(unit.transform);
        return effects;
    }

    [GameTest]
    public static void AttachMakesBothSetsInactiveUnderTheParent()
    {
        EffectAnimator effects = Effects();
        Check.Equal(15, effects.effectsA.Length, "set A");
        Check.Equal(2, effects.effectsB.Length, "set B");
        Transform parent = effects.transform;
        Check.Equal(17, parent.childCount, "children");
        for (int i = 0; i < 17; ++i)
        {
            GameObject effect = i < 15 ? effects.effectsA[i] : effects.effectsB[i - 15];
            string name = i < 15 ? EffectAnimator.EffectNamesA[i] : EffectAnimator.EffectNamesB[i - 15];
            Check.That(effect != null && effect.transform == parent.GetChild(i), name + " in name order");
            Check.That(effect.name.StartsWith(name), name + " is its prefab's copy");
            Check.That(!effect.active, name + " inactive");
            Check.That(effect.GetComponent(typeof(AnimationSpeedSetter)) != null, name + " slowed");
        }
    }

    [GameTest]
    public static IEnumerator AnEffectShowsForFourTimesItsClip()
    {
        EffectAnimator effects = Effects();
        GameObject effect = effects.effectsA[0];
        yield return null;
        effects.PlayA(0);
        Check.That(effect.active, "shown");
        yield return new WaitForSeconds(1.9f);
        Check.That(effect.active, "still shown at 1.9 s");
        yield return new WaitForSeconds(0.11f);
        Check.That(!effect.active, "hidden at 2 s");

        effects.PlayB(1);
        yield return new WaitForSeconds(1.0f);
        effects.PlayB(1);
        yield return new WaitForSeconds(1.01f);
        Check.That(!effects.effectsB[1].active, "the first play's wait hides a replay too");
        effects.PlayA(2);
        effects.PlayB(0);
        effects.HideAll();
        Check.That(!effects.effectsA[2].active && !effects.effectsB[0].active, "all hidden");
    }

    [GameTest]
    public static void AMissingEffectLeavesItsSlotEmpty()
    {
        string saved = EffectAnimator.EffectNamesA[3];
        EffectAnimator.EffectNamesA[3] = "NoSuchEffect";
        EffectAnimator effects;
        try
        {
            effects = Effects();
        }
        finally
        {
            EffectAnimator.EffectNamesA[3] = saved;
        }
        Check.That(effects.effectsA[3] == null, "an empty slot");
        Check.That(effects.effectsA[4] != null && effects.effectsB[1] != null, "the later names still load");
        Check.Equal(16, effects.transform.childCount, "the others made");
        effects.PlayA(3);
        effects.HideAll();
        // An object without a clip is left as it is.
        GameObject plain = new GameObject("Plain Effect");
        effects.effectsA[3] = plain;
        effects.PlayA(3);
        Check.That(plain.active, "a plain object stays as it was");
    }

    static AttachmentSpawner Spawner(bool withPoints)
    {
        var unit = new GameObject("Spawner Unit");
        var spawner = (AttachmentSpawner)unit.AddComponent(typeof(AttachmentSpawner));
        foreach (string group in new[] { "Head", "Body", "Cape" })
            for (int k = 1; k <= 3; ++k)
                new GameObject("var_" + group + "_" + k).transform.parent = unit.transform;
        if (withPoints)
        {
            var arm = new GameObject("Arm");
            arm.transform.parent = unit.transform;
            arm.transform.localPosition = new Vector3(1f, 1f, 0f);
            foreach (string point in new[] { "MountA", "MountB" })
            {
                var made = new GameObject(point);
                made.transform.parent = arm.transform;
                made.transform.localPosition = new Vector3(0f, point == "MountA" ? 0.5f : -0.5f, 0f);
            }
            var back = new GameObject("MountC");
            back.transform.parent = unit.transform;
            back.transform.localRotation = Quaternion.Euler(0f, 90f, 0f);
        }
        return spawner;
    }

    static string Shown(AttachmentSpawner spawner, int group)
    {
        string shown = "";
        for (int k = 1; k <= 3; ++k)
            shown += spawner.transform.Find(AttachmentSpawner.VariantName(group, k)).gameObject.active ? "1" : "0";
        return shown;
    }

    [GameTest]
    public static void VariantsShowOneChildOfTheirGroup()
    {
        AttachmentSpawner spawner = Spawner(false);
        spawner.ShowVariants(0, 0, 0);
        spawner.ShowVariant(1, 2);
        Check.Equal("001", Shown(spawner, 1), "only var_Body_3");
        Check.Equal("100", Shown(spawner, 0), "the head group untouched");
        spawner.ShowVariant(2, 9);
        Check.Equal("000", Shown(spawner, 2), "index 9 hides all");
        Check.Equal(9, spawner.GetVariant2(), "and is stored");
        spawner.ShowVariantById(0, 999);
        Check.Equal("100", Shown(spawner, 0), "an unknown id changes nothing");
        Check.Equal(0, spawner.GetVariant0(), "nor the stored one");
        spawner.ShowVariantById(0, 201);
        Check.Equal("010", Shown(spawner, 0), "id 201 is slot 1");
        spawner.transform.Find("var_Body_1").gameObject.active = true;
        spawner.transform.Find("var_Head_3").gameObject.active = true;
        spawner.RefreshVariants();
        Check.Equal("010 001 000", Shown(spawner, 0) + " " + Shown(spawner, 1) + " " + Shown(spawner, 2),
                    "the stored variants again");
    }

    [GameTest]
    public static void FindChildSearchesDepthFirstFromTheRoot()
    {
        var root = new GameObject("Root");
        var a = new GameObject("A");
        var a1 = new GameObject("Twin");
        var b = new GameObject("Twin");
        a.transform.parent = root.transform;
        a1.transform.parent = a.transform;
        b.transform.parent = root.transform;
        Check.That(AttachmentSpawner.FindChild(root.transform, "Root") == root.transform, "the root itself");
        Check.That(AttachmentSpawner.FindChild(root.transform, "Twin") == a1.transform, "the deeper first child wins");
        Check.That(AttachmentSpawner.FindChild(root.transform, "None") == null, "absent");
    }

    // A pool over fixture prefabs (inactive, as assets are): the weapon 100 with a trail and
    // turned by (10, 20, 30), and its companion.
    static PrefabPool Pool()
    {
        var weapon = new GameObject("Fixture Weapon");
        weapon.AddComponent(typeof(MeshStrip));
        weapon.transform.localRotation = Quaternion.Euler(10f, 20f, 30f);
        foreach (string point in new[] { "TrailA", "TrailB" })
            new GameObject(point).transform.parent = weapon.transform;
        var shield = new GameObject("Fixture Shield");
        weapon.SetActiveRecursively(false);
        shield.SetActiveRecursively(false);
        var pool = (PrefabPool)new GameObject("Fixture Pool").AddComponent(typeof(PrefabPool));
        pool.partPrefabs = new GameObject[27];
        pool.secondPrefabs = new GameObject[9];
        pool.partPrefabs[System.Array.IndexOf(PrefabPool.partIds, 100)] = weapon;
        pool.secondPrefabs[System.Array.IndexOf(PrefabPool.partIds, 100)] = shield;
        return pool;
    }

    static bool SameRotation(Quaternion expected, Quaternion actual)
    {
        return Mathf.Abs(Quaternion.Dot(expected, actual)) > 0.9999f;
    }

    [GameTest]
    public static IEnumerator MountPlacesItemsByKind()
    {
        PrefabPool pool = Pool();
        Vector3 e = Quaternion.Euler(10f, 20f, 30f).eulerAngles;
        // kind -> parent of mountA, parent of mountB ("" none), rotations of A and B
        object[][] cases = {
            new object[] { 1, "MountA", "MountB", Quaternion.Euler(e), Quaternion.Euler(e) },
            new object[] { 2, "MountC", "MountB", Quaternion.Euler(e.x, e.y + 180f, e.z + 180f),
                           Quaternion.Euler(e.x + 180f, e.y + 180f, e.z) },
            new object[] { 3, "MountC", "", Quaternion.Euler(e), Quaternion.identity },
            new object[] { 5, "", "", Quaternion.identity, Quaternion.identity },
        };
        foreach (object[] c in cases)
        {
            AttachmentSpawner spawner = Spawner(true);
            int kind = (int)c[0];
            spawner.Mount(pool, kind, 100);
            string what = "kind " + kind;
            foreach (int slot in new[] { 0, 1 })
            {
                GameObject item = slot == 0 ? spawner.mountA : spawner.mountB;
                string parent = (string)c[1 + slot];
                string which = what + (slot == 0 ? " mount A" : " mount B");
                Check.Equal(parent.Length > 0, item != null, which + " made");
                if (item == null)
                    continue;
                Check.Equal(parent, item.transform.parent.name, which + " parent");
                Check.Near(Vector3.zero, item.transform.localPosition, which + " position");
                Check.That(SameRotation((Quaternion)c[3 + slot], item.transform.localRotation), which + " rotation");
                MeshStrip part = slot == 0 ? spawner.mountPartA : spawner.mountPartB;
                Check.Equal(item.GetComponent(typeof(MeshStrip)) != null, part != null, which + " trail part");
            }
            if (kind == 2)
                Check.That(!SameRotation(spawner.mountA.transform.localRotation, spawner.mountB.transform.localRotation),
                           "kind 2's copies differ");
        }

        AttachmentSpawner again = Spawner(true);
        again.Mount(pool, 2, 100);
        GameObject first = again.mountA;
        GameObject second = again.mountB;
        Check.That(first.GetComponent(typeof(AnimationSpeedSetter)) != null, "the item is slowed");
        again.mountPartA.Init();
        GameObject trail = again.mountPartA.trailObject;
        Check.That(trail != null && trail.transform.parent == again.transform, "the trail under the unit");
        again.Mount(pool, 1, 100);
        Check.That(again.mountA != null && again.mountB != null, "the new items");
        yield return null;
        Check.That(first == null && second == null, "the first items are gone");
        Check.That(trail == null, "and the first weapon's trail");

        again.Mount(pool, 1, 555);
        Check.That(again.mountA == null && again.mountB == null && again.mountPartA == null && again.mountPartB == null,
                   "a pool answering none mounts nothing");
        again.Mount(null, 1, 100);
        Check.That(again.mountA == null && again.mountB == null, "nor does no pool");

        AttachmentSpawner bare = Spawner(false);
        bare.Mount(pool, 3, 100);
        Check.That(bare.mountA != null && bare.mountA.transform.parent == null, "no mount point: the item stays put");
    }
}

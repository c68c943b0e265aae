using System.Collections;
using TovakEngine;

// The unit builder's set-up of built objects, its registry order, the model's states, clip names,
// timers and sounds, and the animation speed setter. Prefabs are made by the tests.
public static class UnitBuilderTests
{
    static AnimationClip Clip(float seconds)
    {
        var clip = new AnimationClip();
        clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0f, 0f, seconds, 0f));
        return clip;
    }

    // A prefab of a 2 x 1 x 2 box whose centre lies at its pivot, with body, model, unit and the
    // named clips.
    static GameObject Prefab(string name, params string[] clips)
    {
        var prefab = new GameObject(name);
        var box = (BoxCollider)prefab.AddComponent(typeof(BoxCollider));
        box.size = new Vector3(2f, 1f, 2f);
        box.center = Vector3.zero;
        prefab.AddComponent(typeof(Rigidbody));
        prefab.AddComponent(typeof(UnitCharactor));
        prefab.AddComponent(typeof(BattleUnit));
        if (clips.Length > 0)
        {
            var animation = (Animation)prefab.AddComponent(typeof(Animation));
            foreach (string clip in clips)
                animation.AddClip(Clip(0.5f), clip);
        }
        var child = new GameObject(name + " Part");
        child.transform.parent = prefab.transform;
        prefab.transform.position = new Vector3(0f, -500f, 0f);
        return prefab;
    }

    static UnitBuilder Builder()
    {
        GameData.Parts.Load();
        var builder = (UnitBuilder)new GameObject("Builder").AddComponent(typeof(UnitBuilder));
        builder.basePrefab = Prefab("Base");
        builder.kindTwoPrefabs[0] = Prefab("Worker");
        builder.variantOnePrefabs[0] = Prefab("Tower");
        builder.shadowPrefab = new GameObject("Shadow");
        return builder;
    }

    [GameTest]
    public static void BuildsStandOnTheGroundWithTheirTierCollider()
    {
        int tier = DeviceProfile.qualityTier;
        try
        {
            UnitBuilder builder = Builder();
            foreach (int t in new[] { 0, 2 })
            {
                DeviceProfile.qualityTier = t;
                // kind, variant
                int[,] cases = { { 0, 0 }, { 2, 0 }, { 1, 1 } };
                for (int c = 0; c < cases.GetLength(0); ++c)
                {
                    int kind = cases[c, 0];
                    bool variant = cases[c, 1] == 1;
                    string what = "tier " + t + " kind " + kind + (variant ? " variant" : "");
                    UnitCharactor model = builder.Build(new Vector3(3f, 5f, -2f), kind, variant, 0);
                    Check.That(model != null, what + " is built");
                    GameObject built = model.gameObject;
                    Check.Near(new Vector3(3f, 0f, -2f), built.transform.position, what + " at height 0");
                    if (t == 0 && !variant)
                    {
                        var capsule = built.GetComponent(typeof(CapsuleCollider)) as CapsuleCollider;
                        Check.That(capsule != null && builder.colliders[builder.colliders.Count - 1] == capsule,
                                   what + " has a capsule, registered");
                        Check.Near(new Vector3(1.4142f, 2.8284f, 1.3642f), new Vector3(capsule.radius, capsule.height, capsule.center.y),
                                   what + " capsule");
                    }
                    else
                    {
                        var box = built.GetComponent(typeof(BoxCollider)) as BoxCollider;
                        Check.That(box != null, what + " keeps its box");
                        Check.Near(new Vector3(0f, 0.51f, 0f), box.center, what + " box raised");
                    }
                    Rigidbody body = built.rigidbody;
                    Check.Equal(kind == 2 || variant ? 126 : 116, (int)body.constraints, what + " constraints");
                    Check.Equal(10f, body.drag, what + " drag");
                    Check.Equal(1, (int)body.collisionDetectionMode, what + " continuous");
                    Check.Equal(!variant && t != 0, built.transform.Find("Shadow(Clone)") != null, what + " shadow");
                    Check.Equal(variant, built.GetComponent(typeof(AnimationSpeedSetter)) == null, what + " speed setter");
                    int layer = variant ? built.layer : LayerConstants.Layer3;
                    Check.Equal(layer, built.transform.GetChild(0).gameObject.layer, what + " layer");
                    Check.Equal(variant, model.isStructure, what + " structure");
                    Check.That(model.owner != null && model.owner.model == model, what + " wired to its unit");
                    Check.That(builder.models[builder.models.Count - 1] == model, what + " registered");
                }
            }
            Check.That(builder.Build(Vector3.zero, 2, false, 9) == null, "an index past the array");
            Check.That(builder.Build(Vector3.zero, 3, false, 0) == null, "a kind not loaded");
            Check.That(builder.BuildByType(Vector3.zero, 2, 0) == null, "kind 2 by type");
            Check.That(builder.BuildByType(Vector3.zero, 1, 999) == null, "an unknown type id");
        }
        finally
        {
            DeviceProfile.qualityTier = tier;
        }
    }

    [GameTest]
    public static void TheStaticTablesMatchTheUnitTable()
    {
        Check.Equal(17, UnitBuilder.UnitTypeIds.Length, "kind-1 slots");
        Check.Equal(196, UnitBuilder.UnitTypeIds[0], "first side-1 id");
        Check.Equal(212, UnitBuilder.UnitTypeIds[16], "last side-1 id");
        Check.Equal(5, UnitBuilder.KindThreeTypeIds[4], "last side-0 id");
        // The bundle's own unit table: the kind-1 slots are its side-1 ids and the kind-3 slots its
        // side-0 ids, each in the table's order.
        foreach (int side in new[] { 0, 1 })
        {
            var units = new DictionaryTable();
            units.Load(side);
            int[] slots = side == 1 ? UnitBuilder.UnitTypeIds : UnitBuilder.KindThreeTypeIds;
            Check.Equal(slots.Length, units.records.Count, "side " + side + " rows");
            for (int i = 0; i < units.records.Count && i < slots.Length; ++i)
                Check.Equal(units.records[i].unitId, slots[i], "side " + side + " slot " + i);
        }
        foreach (int[] table in new[] { UnitBuilder.KindTable0, UnitBuilder.KindTable1, UnitBuilder.KindTable2,
                                        UnitBuilder.KindTable3, UnitBuilder.KindTable4, UnitBuilder.VariantKindTable })
            Check.Equal(13, table.Length, "13 states");
    }

    // The test bundle's unit fixture holds Troop196, Troop200 and Troop201, the first prefab of
    // every other kind and variant set, Worker0, the hero and the shadow.
    static UnitBuilder Loaded(int mode, bool playerAttacks)
    {
        var record = new DataRowA();
        record.playerAttacks = playerAttacks;
        record.defender = new TroopInfo();
        record.attacker = new TroopInfo();
        // The side flag picks the defender's list when the player attacks.
        TroopInfo listed = playerAttacks ? record.defender : record.attacker;
        TroopInfo other = playerAttacks ? record.attacker : record.defender;
        listed.unitIds = new[] { 196, 200, 0, 0, 0 };
        other.unitIds = new[] { 201, 0, 0, 0, 0 };
        var builder = (UnitBuilder)new GameObject("Loading Builder").AddComponent(typeof(UnitBuilder));
        DataRowA saved = GameData.Current;
        GameData.Current = record;
        try
        {
            builder.LoadPrefabs(mode);
        }
        finally
        {
            GameData.Current = saved;
        }
        return builder;
    }

    [GameTest]
    public static void EachModeLoadsItsKindsAndTheListedUnitsOnly()
    {
        foreach (bool attacks in new[] { true, false })
        {
            string what = attacks ? "attacking: " : "defending: ";
            UnitBuilder battle = Loaded(1, attacks);
            Check.That(battle.basePrefab != null && battle.shadowPrefab != null, what + "base and shadow");
            Check.That(battle.unitPrefabs[0] != null && battle.unitPrefabs[0].name == "Troop196", what + "listed 196");
            Check.That(battle.unitPrefabs[4] != null, what + "listed 200");
            Check.That(battle.unitPrefabs[5] == null, what + "201 is in the other army's list only");
            Check.That(battle.kindThreePrefabs[0] != null && battle.kindFourPrefabs[0] != null, what + "kinds 3 and 4");
            Check.Equal(attacks, battle.variantOnePrefabs[0] != null, what + "the kind-1 variant set");
            Check.Equal(!attacks, battle.variantThreePrefabs[0] != null, what + "the kind-3 variant set");
            Check.That(battle.kindTwoPrefabs[0] == null, what + "no kind 2");
        }
        foreach (int mode in new[] { 0, 2 })
        {
            UnitBuilder home = Loaded(mode, true);
            string what = "mode " + mode + ": ";
            Check.That(home.basePrefab != null && home.shadowPrefab != null, what + "base and shadow");
            Check.That(home.kindTwoPrefabs[0] != null, what + "kind 2");
            Check.That(home.unitPrefabs[0] == null && home.kindThreePrefabs[0] == null && home.kindFourPrefabs[0] == null &&
                       home.variantOnePrefabs[0] == null && home.variantThreePrefabs[0] == null,
                       what + "no battle kinds");
        }
    }

    [GameTest]
    public static void NearestOfKindSortsByDistanceKeepingRegistryOrderOnTies()
    {
        UnitBuilder builder = Builder();
        Check.Equal(0, builder.NearestOfKind(Vector3.zero, 2).Length, "an empty registry");
        UnitCharactor far = builder.BuildAt(new Vector3(5f, 0f, 0f), 2, 0);
        UnitCharactor tieA = builder.BuildAt(new Vector3(0f, 0f, 2f), 2, 0);
        builder.BuildBase(new Vector3(0.5f, 0f, 0f));
        UnitCharactor tieB = builder.BuildAt(new Vector3(2f, 0f, 0f), 2, 0);
        UnitCharactor[] nearest = builder.NearestOfKind(Vector3.zero, 2);
        Check.Equal(3, nearest.Length, "only kind 2");
        Check.That(nearest[0] == tieA && nearest[1] == tieB && nearest[2] == far, "ties in registry order");
        builder.Remove(tieA);
        Check.Equal(builder.models.Count, builder.colliders.Count, "the registries stay parallel");
        Check.Equal(2, builder.NearestOfKind(Vector3.zero, 2).Length, "a removed model is gone");
    }

    // The search as it was first written (a list insertion per model), which the scratch-list
    // search must match.
    static UnitCharactor[] ReferenceNearest(UnitBuilder builder, Vector3 point, int kind)
    {
        var found = new System.Collections.Generic.List<UnitCharactor>();
        var distances = new System.Collections.Generic.List<float>();
        foreach (UnitCharactor model in builder.models)
        {
            if (model == null || model.kind != kind)
                continue;
            float d = Vector3.Distance(point, model.transform.position);
            int at = distances.FindIndex(stored => stored > d);
            if (at < 0)
            {
                found.Add(model);
                distances.Add(d);
            }
            else
            {
                found.Insert(at, model);
                distances.Insert(at, d);
            }
        }
        return found.ToArray();
    }

    [GameTest]
    public static IEnumerator NearestOfKindMatchesTheListSearch()
    {
        UnitBuilder builder = Builder();
        var random = new System.Random(5);
        var gone = new System.Collections.Generic.List<UnitCharactor>();
        // Grid positions make many ties; a few models far away, one at a non-finite place, some
        // destroyed and a null entry in the registry.
        for (int i = 0; i < 60; ++i)
        {
            var position = new Vector3(random.Next(-3, 4), 0f, random.Next(-3, 4));
            if (i % 17 == 0)
                position.x = 1e30f;
            UnitCharactor model = builder.BuildAt(position, i % 3 == 0 ? 0 : 2, 0);
            Check.That(model != null, "model " + i + " built");
            if (i % 11 == 5)
                gone.Add(model);
        }
        builder.models[builder.models.Count - 1].transform.position = new Vector3(float.NaN, 0f, 0f);
        foreach (UnitCharactor model in gone)
            Object.Destroy(model.gameObject);
        yield return null;
        builder.models.Insert(7, null);
        builder.colliders.Insert(7, null);
        var points = new[] { Vector3.zero, new Vector3(2.5f, 0f, -1f), new Vector3(float.NaN, 0f, 0f), new Vector3(0f, 0f, 1e30f) };
        foreach (int kind in new[] { 0, 1, 2, 3 })
            foreach (Vector3 point in points)
            {
                string what = "kind " + kind + " from " + point + ": ";
                UnitCharactor[] expected = ReferenceNearest(builder, point, kind);
                UnitCharactor[] actual = builder.NearestOfKind(point, kind);
                Check.Equal(expected.Length, actual.Length, what + "count");
                for (int i = 0; i < expected.Length && i < actual.Length; ++i)
                    Check.That((object)expected[i] == (object)actual[i], what + "entry " + i);
            }
    }

    [GameTest]
    public static IEnumerator AModelDestroyedElsewhereIsSkipped()
    {
        UnitBuilder builder = Builder();
        UnitCharactor gone = builder.BuildAt(new Vector3(1f, 0f, 0f), 2, 0);
        builder.BuildAt(new Vector3(2f, 0f, 0f), 2, 0);
        Object.Destroy(gone.gameObject);
        yield return null;
        Check.Equal(2, builder.models.Count, "it stays registered");
        Check.Equal(1, builder.NearestOfKind(Vector3.zero, 2).Length, "but is not listed");
    }

    static UnitCharactor Model(int[] counts, params string[] clips)
    {
        GameData.Parts.Load();
        GameObject gameObject = Prefab("Model", clips);
        var model = (UnitCharactor)gameObject.GetComponent(typeof(UnitCharactor));
        model.variantCounts = counts;
        return model;
    }

    [GameTest]
    public static void ActionsMapToStatesAndMissingClipsFallBackToIdle()
    {
        //                      0  1  2  3  4  5  6  7  8  9 10 11 12
        int[] counts = new[] { 1, 0, 1, 0, 1, 1, 3, 2, 1, 1, 1, 1, 0 };
        UnitCharactor model = Model(counts);
        // action, move variant, attack type, attack variant -> state, variant
        int[,] cases = {
            { 0, 1, 0, 0, 0, 0 }, { 1, 1, 0, 0, 2, 0 }, { 2, 0, 0, 0, 9, 0 }, { 2, 1, 0, 0, 4, 0 },
            { 2, 2, 0, 0, 5, 0 }, { 3, 1, 1, 5, 7, 1 }, { 3, 1, 2, 0, 8, 0 }, { 4, 1, 0, 0, 9, 0 },
            { 5, 1, 0, 0, 10, 0 }, { 6, 1, 0, 0, 11, 0 }, { 7, 1, 0, 0, 0, 0 },
        };
        for (int c = 0; c < cases.GetLength(0); ++c)
        {
            model.moveVariant = cases[c, 1];
            model.SetAttack(cases[c, 2], cases[c, 3]);
            model.SetAction(cases[c, 0]);
            string what = "action " + cases[c, 0] + " move " + cases[c, 1] + " attack " + cases[c, 2];
            Check.Equal(cases[c, 4], model.animState, what + " state");
            Check.Equal(cases[c, 5], model.variant, what + " variant");
        }
        Check.Equal(0, model.action, "action 7 without clips resets the action");
        model.SetAction(9);
        Check.Equal(0, model.animState, "an unknown action keeps the state");
    }

    [GameTest]
    public static void ClipNamesCarryWeaponStateAndVariant()
    {
        UnitCharactor model = Model(new[] { 1, 0, 1, 0, 1, 1, 3, 0, 0, 1, 1, 0, 0 });
        model.weaponKind = 1;
        Check.Equal("Blade_Idle", model.GetAnimationName(0, 0), "one variant, no suffix");
        Check.Equal("Blade_Attack_v1", model.GetAnimationName(6, 0), "variant 0 of three");
        Check.Equal("Blade_Attack_v3", model.GetAnimationName(6, 7), "clamped to the last");
        Check.Equal("Blade_Attack_v1", model.GetAnimationName(6, -1), "never _v0");
        Check.Equal("", model.GetAnimationName(1, 0), "no clips");
        model.weaponKind = 4;
        Check.Equal("Run", model.GetAnimationName(4, 0), "weapon kind 4: the state alone");
        model.weaponKind = 0;
        Check.Equal("Walk", model.GetAnimationName(5, 0), "weapon kind 0: the state alone");
    }

    [GameTest]
    public static IEnumerator AOneShotWaitsFourTimesItsClipAndTheIdleFidgetReturns()
    {
        UnitCharactor model = Model(new[] { 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 }, "Idle", "IdleFidget", "Hit");
        model.SetAction(4);
        Check.Equal(2f, model.clipWait, "a 0.5 s clip waits 2 s");
        TovakGameTests.Host.QueueInt(1);
        model.SetAction(0);
        yield return new WaitForSeconds(2.9f);
        Check.Equal(0, model.animState, "idle until the fidget's 3 s");
        yield return new WaitForSeconds(0.2f);
        Check.Equal(1, model.animState, "the fidget after 0 at 3 s");
        yield return new WaitForSeconds(2.1f);
        Check.Equal(0, model.animState, "back to idle after its clip wait");
    }

    [GameTest]
    public static void TheSameEquipmentTwiceMountsOnce()
    {
        UnitCharactor model = Model(new[] { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
        var spawner = (AttachmentSpawner)model.gameObject.AddComponent(typeof(AttachmentSpawner));
        var pool = (PrefabPool)model.gameObject.AddComponent(typeof(PrefabPool));
        var weapon = new GameObject("Equipment Weapon");
        weapon.SetActiveRecursively(false);
        pool.partPrefabs[System.Array.IndexOf(PrefabPool.partIds, 100)] = weapon;
        model.prefabPool = pool;
        model.SetEquipment(3, 100);
        GameObject mounted = spawner.mountA;
        Check.That(mounted != null, "mounted");
        model.SetEquipment(3, 100);
        Check.That(spawner.mountA == mounted, "mounted once");
        model.SetEquipment(2, 100);
        Check.That(spawner.mountA != mounted && spawner.mountB != null, "another weapon mounts again");
    }

    [GameTest]
    public static void SoundsFollowKindIdAndWeapon()
    {
        UnitCharactor model = Model(new[] { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 });
        // kind, id, weapon, structure -> attack (voice, index), death (voice, index), hit (voice, index); -1 none
        int[,] cases = {
            { 1, 5, 4, 0, 1, 18, 1, 24, 1, 43 },
            { 1, 8, 4, 0, 1, 16, 1, 27, 1, 44 },
            { 1, 16, 4, 0, 1, 17, 1, 35, 1, 44 },
            { 3, 2, 4, 0, 1, 2, 1, 7, -1, -1 },
            { 4, 1, 4, 0, 1, 38, 1, 39, -1, -1 },
            { 2, 0, 0, 0, -1, -1, -1, -1, -1, -1 },
            { 0, 0, 1, 0, -1, -1, 0, 43, -1, -1 },
            { 1, 0, 4, 1, 1, 10, 0, 25, 1, 42 },
        };
        for (int c = 0; c < cases.GetLength(0); ++c)
        {
            model.kind = cases[c, 0];
            model.id = cases[c, 1];
            model.weaponKind = cases[c, 2];
            model.isStructure = cases[c, 3] == 1;
            string what = "kind " + model.kind + " id " + model.id + (model.isStructure ? " structure" : "");
            bool voice;
            int index;
            float delay;
            bool any = model.ChooseAttackSound(out voice, out index, out delay);
            Check.Equal(cases[c, 5], any ? index : -1, what + " attack");
            if (any)
                Check.Equal(cases[c, 4] == 1, voice, what + " attack list");
            any = model.ChooseDeathSound(out voice, out index);
            Check.Equal(cases[c, 7], any ? index : -1, what + " death");
            if (any)
                Check.Equal(cases[c, 6] == 1, voice, what + " death list");
            any = model.ChooseHitSound(out voice, out index);
            Check.Equal(cases[c, 9], any ? index : -1, what + " hit");
        }
        model.kind = 3;
        model.id = 3;
        model.isStructure = false;
        bool v;
        int i;
        float d;
        model.ChooseAttackSound(out v, out i, out d);
        Check.Near(new Vector3(1.175f, 0f, 0f), new Vector3(d, 0f, 0f), "kind 3 waits for its first hit less 0.2 s");
        var hero = (BattleUnit)model.gameObject.GetComponent(typeof(BattleUnit));
        model.owner = hero;
        hero.isPlayerSide = true;
        model.kind = 0;
        model.weaponKind = 2;
        Check.That(model.ChooseAttackSound(out v, out i, out d) && !v && i == 7, "the hero's spear: effect 7");
    }

    [GameTest]
    public static IEnumerator TheSpeedSetterSlowsClipsPresentAtStart()
    {
        GameObject root = Prefab("Slowed", "Idle");
        GameObject child = Prefab("Slowed Child", "Idle");
        child.transform.parent = root.transform;
        root.AddComponent(typeof(AnimationSpeedSetter));
        yield return null;
        var animation = (Animation)root.GetComponent(typeof(Animation));
        animation.AddClip(Clip(0.5f), "Late");
        Check.Equal(0.25f, animation["Idle"].speed, "the object's clip");
        Check.Equal(0.25f, ((Animation)child.GetComponent(typeof(Animation)))["Idle"].speed, "a child's clip");
        Check.Equal(1f, animation["Late"].speed, "a clip added later");
    }
}

using System.Collections.Generic;
using TovakEngine;

// The world content of the bundles that run the game: every prefab the
// unit builder names builds and carries every clip its model can ask for, the scenery the stage
// records and territories use loads with both lightmaps and its ground, the text factory finds
// every font and material, the effects, traps, prop and marker load with their animations, and
// the registry loads and restores the complete demo data without a line. It runs on the world
// demo's bundle and on the game's own.
public static class WorldContentTests
{
    static UnitBuilder LoadedBuilder(int mode, bool playerAttacks)
    {
        var record = new DataRowA();
        record.playerAttacks = playerAttacks;
        record.defender = new TroopInfo();
        record.attacker = new TroopInfo();
        record.defender.unitIds = (int[])UnitBuilder.UnitTypeIds.Clone();
        record.attacker.unitIds = (int[])UnitBuilder.UnitTypeIds.Clone();
        var builder = (UnitBuilder)new GameObject("Content Builder").AddComponent(typeof(UnitBuilder));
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

    // Every state and variant of the model's table names a clip of its animation.
    static void CheckClips(UnitCharactor model, string what)
    {
        Animation animation = model.FindAnimation();
        Check.That(animation != null, what + ": an animation");
        int states = model.variantCounts.Length;
        for (int state = 0; state < states; ++state)
            for (int v = 0; v < model.variantCounts[state]; ++v)
            {
                string name = model.GetAnimationName(state, v);
                Check.That(animation[name] != null, what + ": the clip " + name);
            }
    }

    static void BuildAll(UnitBuilder builder, int kind, bool variant, int count, List<GameObject> made)
    {
        for (int index = 0; index < count; ++index)
        {
            UnitCharactor model = builder.Build(new Vector3(3f * index, 0f, 0f), kind, variant, index);
            string what = "kind " + kind + (variant ? " variant " : " ") + index;
            Check.That(model != null, what + " builds");
            made.Add(model.gameObject);
            CheckClips(model, what);
        }
    }

    [GameTest]
    public static void EveryPrefabKindBuildsInBothModesWithEveryClipItsModelAsksFor()
    {
        // The hero mounts its weapon from the part catalogue: the game's data loaded as the main
        // level loads it (the world demo's boot script has loaded it already; the game bundle's
        // boot level has not).
        GameBootstrap.EnsureStarted();
        var made = new List<GameObject>();
        try
        {
            UnitBuilder home = LoadedBuilder(0, true);
            UnitCharactor hero = home.BuildBase(Vector3.zero);
            Check.That(hero != null, "the hero builds");
            made.Add(hero.gameObject);
            // The hero's clips for each of the three weapons it can carry.
            for (int weapon = 1; weapon <= 3; ++weapon)
            {
                hero.weaponKind = weapon;
                CheckClips(hero, "the hero with weapon " + weapon);
            }
            Check.That(hero.FindAnimation()["Blade_Cheer"] != null, "the home scene's cheer");
            BuildAll(home, 2, false, UnitBuilder.KindTwoSlots, made);

            UnitBuilder attack = LoadedBuilder(1, true);
            BuildAll(attack, 1, false, UnitBuilder.UnitSlots, made);
            BuildAll(attack, 3, false, UnitBuilder.KindThreeSlots, made);
            BuildAll(attack, 4, false, UnitBuilder.KindFourSlots, made);
            BuildAll(attack, 1, true, UnitBuilder.VariantSlots, made);
            UnitBuilder defence = LoadedBuilder(1, false);
            BuildAll(defence, 3, true, UnitBuilder.VariantSlots, made);
            made.Add(home.gameObject);
            made.Add(attack.gameObject);
            made.Add(defence.gameObject);
        }
        finally
        {
            foreach (GameObject gone in made)
                Object.Destroy(gone);
        }
    }

    static void DestroyClone(string name)
    {
        GameObject clone = GameObject.Find(name + "(Clone)");
        if (clone != null)
            Object.DestroyImmediate(clone);
    }

    // The world demo's level holds no lightmaps: the main level's two placeholder entries stand in.
    [GameTest]
    public static void EverySceneryInUseLoadsWithBothLightmapsAndItsGround()
    {
        LightmapData[] saved = LightmapSettings.lightmaps;
        var uses = new List<int[]>();
        BattleRecord town = BattleField.LoadStageRecord(0);
        BattleRecord battle = BattleField.LoadStageRecord(1);
        uses.Add(new[] { town.sceneryId, town.sceneryVariant, 0, 1 });
        foreach (TroopInfo troop in GameData.Troops.troops)
            for (int side = 0; side < 2; ++side)
                for (int section = 1; section <= 3; ++section)
                    uses.Add(new[] { battle.sceneryId, troop.extraValue, side, section });
        try
        {
            var seen = new HashSet<string>();
            foreach (int[] use in uses)
            {
                var kind = (SceneKind)use[0];
                string what = kind + " " + use[1] + " side " + use[2] + " section " + use[3];
                if (!seen.Add(what))
                    continue;
                LightmapSettings.lightmaps = new[] { new LightmapData(), new LightmapData() };
                GameObject scene = LightmapSwitcher.LoadScenery(kind, use[1], use[2], use[3]);
                Check.That(scene != null, what + ": the scene");
                LightmapData[] installed = LightmapSettings.lightmaps;
                Check.That(installed[0].lightmap != null &&
                           installed[0].lightmap.name == LightmapSwitcher.SceneLightmapName(kind, use[1]),
                           what + ": the scene's lightmap in slot 0");
                if (kind == SceneKind.Field)
                    Check.That(installed[1].lightmap != null &&
                               installed[1].lightmap.name == LightmapSwitcher.SecondLightmapName(use[2], use[3]),
                               what + ": the fortress lightmap in slot 1");
                Collider ground = LightmapSwitcher.GetChildCollider(scene);
                Check.That(ground != null, what + ": the ground collider");
                Check.Equal(9, ground.gameObject.layer, what + ": the ground layer");
                Check.That(Mathf.Abs(ground.bounds.max.y) < 0.01f, what + ": the ground's top at y 0");
                Object.DestroyImmediate(scene);
                DestroyClone(LightmapSwitcher.ExtraPartName(kind, use[1]));
                DestroyClone(LightmapSwitcher.SecondPartName(use[2], use[3]));
            }
        }
        finally
        {
            LightmapSettings.lightmaps = saved;
        }
    }

    [GameTest]
    public static void EveryTextFactoryCombinationFindsItsFontAndMaterial()
    {
        foreach (TextFace face in System.Enum.GetValues(typeof(TextFace)))
            foreach (TextSize size in System.Enum.GetValues(typeof(TextSize)))
            {
                Check.That(TextFactory.LoadFont(face, size) != null, TextFactory.FontName(face, size));
                foreach (TextStyle style in System.Enum.GetValues(typeof(TextStyle)))
                    Check.That(TextFactory.LoadMaterial(face, size, style) != null,
                               TextFactory.MaterialName(face, size, style));
            }
    }

    static void CheckAnimated(string folder, string name, bool below)
    {
        var prefab = AssetLoader.Load(folder, name, typeof(GameObject)) as GameObject;
        Check.That(prefab != null, folder + "/" + name + " loads");
        // The prop plays every animation on it and below it.
        Animation[] found = below ? prefab.GetComponentsInChildren<Animation>(true) : null;
        Component animation = below ? (found.Length > 0 ? found[0] : null) : prefab.GetComponent(typeof(Animation));
        Check.That(animation != null, folder + "/" + name + ": its animation");
        if (!below)
            Check.That(((Animation)animation).clip != null, folder + "/" + name + ": its default clip");
    }

    [GameTest]
    public static void EveryEffectTrapPropAndMarkerLoadsWithItsAnimation()
    {
        foreach (string name in EffectAnimator.EffectNamesA)
            CheckAnimated(GameLiterals.EffectPrefabFolder, name, false);
        foreach (string name in EffectAnimator.EffectNamesB)
            CheckAnimated(GameLiterals.EffectPrefabFolder, name, false);
        foreach (string name in BoobyTrap.EffectNames)
            CheckAnimated(GameLiterals.TrapPrefabFolder, name, false);
        foreach (string name in BoobyTrap.TrapNames)
            Check.That(AssetLoader.Load(GameLiterals.TrapPrefabFolder, name, typeof(GameObject)) != null, name + " loads");
        CheckAnimated(GameLiterals.EffectPrefabFolder, GameLiterals.PropPrefabName, true);
        CheckAnimated(GameLiterals.EffectPrefabFolder, BattleInput.MarkerPrefabName, false);
    }

    [GameTest]
    public static void LoadAllThenRestoreAllLogNothing()
    {
        var lines = new List<string>();
        Application.SetLogHandler((message, stack, type) => lines.Add(type + ": " + message));
        try
        {
            GameData.LoadAll();
            GameData.RestoreAll();
        }
        finally
        {
            Application.SetLogHandler(null);
        }
        Check.Equal(0, lines.Count, lines.Count > 0 ? "first line: " + lines[0] : "no lines");
    }
}

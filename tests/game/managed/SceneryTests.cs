using System;
using System.Collections;
using TovakEngine;

// The battle scenery against the test bundle's scenery prefabs and lightmaps (solid red for the
// scenes' slot 0, green for the enemy fortress of section 3).
public static class SceneryTests
{
    static LightmapData[] Slots(int count)
    {
        var slots = new LightmapData[count];
        for (int i = 0; i < count; ++i)
            slots[i] = new LightmapData();
        return slots;
    }

    // Scene roots whose name starts with the prefix.
    static int Roots(string prefix)
    {
        int count = 0;
        foreach (Transform t in TovakEngine.Object.FindObjectsOfType(typeof(Transform)))
            if (t.parent == null && t.name.StartsWith(prefix))
                ++count;
        return count;
    }

    static string TextureName(Texture2D texture)
    {
        return texture != null ? texture.name : "none";
    }

    [GameTest]
    public static void NamesFollowKindVariantSideAndSection()
    {
        var cases = new[] {
            new { kind = SceneKind.Town, variant = 0, side = 0, section = 1, scene = "Scene_Town00",
                  light = "LM_Scene_Town00-00", part = "Fort_0_00", partLight = "LM_Fort_Player_0_00" },
            new { kind = SceneKind.Field, variant = 12, side = 1, section = 2, scene = "Scene_Field12",
                  light = "LM_Scene_Field12-00", part = "Fort_1_01", partLight = "LM_Fort_Enemy_0_01" },
            new { kind = SceneKind.Field, variant = 0, side = 2, section = 3, scene = "Scene_Field00",
                  light = "LM_Scene_Field00-00", part = "Fort_2_02", partLight = "LM_Fort_0_02" },
            new { kind = SceneKind.Town, variant = 12, side = 0, section = 3, scene = "Scene_Town12",
                  light = "LM_Scene_Town12-00", part = "Fort_0_02", partLight = "LM_Fort_Player_0_02" },
        };
        foreach (var c in cases)
        {
            string what = c.kind + " " + c.variant + " " + c.side + " " + c.section;
            Check.Equal(c.scene, LightmapSwitcher.SceneName(c.kind, c.variant), what);
            Check.Equal(c.light, LightmapSwitcher.SceneLightmapName(c.kind, c.variant), what);
            Check.Equal(c.scene + "_Extra", LightmapSwitcher.ExtraPartName(c.kind, c.variant), what);
            Check.Equal(c.part, LightmapSwitcher.SecondPartName(c.side, c.section), what);
            Check.Equal(c.partLight, LightmapSwitcher.SecondLightmapName(c.side, c.section), what);
        }
    }

    [GameTest]
    public static void ATownInstallsSlotZeroOnlyAndTouchesNoRenderer()
    {
        LightmapSettings.lightmaps = Slots(2);
        var prefab = (GameObject)Resources.Load("Prefabs/Scenes/Scene_Town00", typeof(GameObject));
        GameObject town = LightmapSwitcher.LoadScenery(SceneKind.Town, 0, 1, 3);
        Check.Equal("Scene_Town00(Clone)", town.name, "the clone is the result");
        Check.Equal(prefab.renderer.lightmapIndex, town.renderer.lightmapIndex, "no lightmap index written");
        Check.Equal(0, Roots("Fort_") + Roots("Scene_Town00_Extra"), "one instantiation");
        LightmapData[] installed = LightmapSettings.lightmaps;
        Check.Equal(2, installed.Length, "the array keeps its length");
        Check.Equal("LM_Scene_Town00-00", TextureName(installed[0].lightmap), "far");
        Check.Equal("LM_Scene_Town00-00", TextureName(installed[0].indirectLightmap), "near");
        Check.Equal("none", TextureName(installed[1].lightmap), "slot 1 untouched");

        // A variant without its lightmap leaves the record empty.
        LightmapSwitcher.LoadScenery(SceneKind.Town, 1, 0, 1);
        installed = LightmapSettings.lightmaps;
        Check.That(installed[0].lightmap == null && installed[0].indirectLightmap == null, "a missing lightmap");

        LightmapSettings.lightmaps = Slots(0);
        try
        {
            LightmapSwitcher.LoadScenery(SceneKind.Town, 0, 0, 1);
            Check.That(false, "an empty array raises");
        }
        catch (IndexOutOfRangeException)
        {
        }
        try
        {
            LightmapSwitcher.LoadScenery(SceneKind.Town, 7, 0, 1);
            Check.That(false, "a missing prefab raises");
        }
        catch (CheckFailed)
        {
            throw;
        }
        catch (Exception)
        {
        }
    }

    [GameTest]
    public static void AFieldAddsTheFortressOnSlotOneAndTheExtraPartOnTheHighTier()
    {
        int tier = DeviceProfile.qualityTier;
        try
        {
            DeviceProfile.qualityTier = 1;
            LightmapSettings.lightmaps = Slots(2);
            GameObject field = LightmapSwitcher.LoadScenery(SceneKind.Field, 1, 1, 3);
            Check.Equal("Scene_Field01(Clone)", field.name, "the clone is the scene");
            Check.Equal(0, Roots("Scene_Field01_Extra"), "no extra part below the high tier");
            Check.Equal(1, Roots("Fort_1_02"), "the fortress part");
            GameObject fort = GameObject.Find("Fort_1_02(Clone)");
            Renderer[] renderers = fort.GetComponentsInChildren<Renderer>(true);
            Check.Equal(3, renderers.Length, "root, nested and disabled renderers");
            foreach (Renderer r in renderers)
                Check.Equal(1, r.lightmapIndex, "slot 1: " + r.name);
            foreach (Transform t in fort.GetComponentsInChildren<Transform>(true))
                Check.That(t.GetComponent(typeof(AnimationSpeedSetter)) != null, "the clip speed on " + t.name);
            Check.That(field.renderer.lightmapIndex != 1, "the scene keeps its index");
            LightmapData[] installed = LightmapSettings.lightmaps;
            Check.Equal("LM_Scene_Field01-00", TextureName(installed[0].lightmap), "slot 0");
            Check.Equal("LM_Fort_Enemy_0_02", TextureName(installed[1].lightmap), "slot 1 far");
            Check.Equal("LM_Fort_Enemy_0_02", TextureName(installed[1].indirectLightmap), "slot 1 near");

            DeviceProfile.qualityTier = 2;
            LightmapSwitcher.LoadScenery(SceneKind.Field, 1, 0, 3);
            Check.Equal(1, Roots("Scene_Field01_Extra"), "the extra part on the high tier");
            Check.That(LightmapSettings.lightmaps[1].lightmap == null, "the player side's lightmap is missing");
        }
        finally
        {
            DeviceProfile.qualityTier = tier;
        }
    }

    [GameTest]
    public static void AOneEntryArrayFailsTheFieldAfterBothPartsAndInstallsNothing()
    {
        var marker = (Texture2D)Resources.Load("Lightmaps/LM_Scene_Town00-00", typeof(Texture2D));
        LightmapData[] one = Slots(1);
        one[0].lightmap = marker;
        LightmapSettings.lightmaps = one;
        try
        {
            LightmapSwitcher.LoadScenery(SceneKind.Field, 1, 1, 3);
            Check.That(false, "raises");
        }
        catch (IndexOutOfRangeException)
        {
        }
        Check.Equal(1, Roots("Scene_Field01(Clone)"), "the scene was made");
        Check.Equal(1, Roots("Fort_1_02(Clone)"), "the fortress was made");
        Check.Equal("LM_Scene_Town00-00", TextureName(LightmapSettings.lightmaps[0].lightmap), "not installed");
    }

    [GameTest]
    public static void TheChildColliderIsTheNamedChildsOwn()
    {
        var bare = new GameObject("Bare Scenery");
        Check.That(LightmapSwitcher.GetChildCollider(bare) == null, "no child");
        var plain = new GameObject("Plain Scenery");
        new GameObject("Ground").transform.parent = plain.transform;
        Check.That(LightmapSwitcher.GetChildCollider(plain) == null, "a child without a collider");
        LightmapSettings.lightmaps = Slots(1);
        GameObject town = LightmapSwitcher.LoadScenery(SceneKind.Town, 0, 0, 1);
        Collider ground = LightmapSwitcher.GetChildCollider(town);
        Check.That(ground != null && ground.name == "Ground" && ground.transform.parent == town.transform,
                   "the ground's collider");
    }

    const string LightmapOnlyShader =
        "Shader \"Tests/Lightmap Only\" {\n" +
        "  SubShader {\n" +
        "    Pass {\n" +
        "      Tags { \"LightMode\" = \"VertexLM\" }\n" +
        "      BindChannels { Bind \"vertex\", vertex Bind \"texcoord1\", texcoord0 }\n" +
        "      SetTexture [tovak_Lightmap] { combine texture }\n" +
        "    }\n" +
        "  }\n" +
        "}\n";

    // The fortress draws in its slot-1 lightmap's green; the scene, which keeps its own index,
    // draws nothing through a lightmap-only shader.
    [GameTest]
    public static IEnumerator TheFortressDrawsWithTheSecondLightmap()
    {
        var eye = new GameObject("Scenery Test Camera");
        var camera = (Camera)eye.AddComponent(typeof(Camera));
        camera.orthographic = true;
        camera.orthographicSize = 4f;
        camera.depth = 50f;
        camera.clearFlags = CameraClearFlags.SolidColor;
        camera.backgroundColor = Color.black;
        eye.transform.position = new Vector3(0f, 0f, -10f);
        LightmapSettings.lightmaps = Slots(2);
        GameObject field = LightmapSwitcher.LoadScenery(SceneKind.Field, 1, 1, 3);
        GameObject fort = GameObject.Find("Fort_1_02(Clone)");
        var material = new Material(LightmapOnlyShader);
        foreach (Renderer r in fort.GetComponentsInChildren<Renderer>(true))
            r.sharedMaterial = material;
        field.renderer.sharedMaterial = material;
        fort.transform.position = new Vector3(2f, 0f, 0f);
        fort.transform.localScale = new Vector3(2f, 2f, 1f);
        field.transform.position = new Vector3(-2f, 0f, 0f);
        field.transform.localScale = new Vector3(2f, 2f, 1f);
        yield return new WaitForEndOfFrame();
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        float unit = h / 8f;
        Color atFort = shot.GetPixel((int)(w / 2 + 2f * unit), h / 2);
        Color atField = shot.GetPixel((int)(w / 2 - 2f * unit), h / 2);
        Check.That(atFort.g > 0.8f && atFort.r < 0.2f, "the fortress in slot 1's green: " + atFort);
        Check.That(atField.r < 0.2f && atField.g < 0.2f, "the scene draws no lightmap pass: " + atField);
    }
}

using System;
using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The main level as the game bundle holds it (built with the game-tests assembly): its objects,
// the panel prefabs both controllers load, the world map's markers on the territory table, and
// a frame of each mode that is neither one colour nor the other mode's.
public static class MainLevelContentTests
{
    // Each interface prefab with the component its root carries (the extra panel carries none).
    static readonly Dictionary<string, Type> s_Components = new Dictionary<string, Type> {
        { GameLiterals.TopBarPrefab, typeof(TopBar) }, { GameLiterals.HeroPanelPrefab, typeof(HeroPanel) },
        { GameLiterals.SkillLoadoutPrefab, typeof(SkillLoadoutPanel) }, { GameLiterals.PartShopPrefab, typeof(PartShopPanel) },
        { GameLiterals.PartStoragePrefab, typeof(PartStoragePanel) }, { GameLiterals.SkillTrainingPrefab, typeof(SkillTrainingPanel) },
        { GameLiterals.GuideBalloonPrefab, typeof(ToastLabel) }, { GameLiterals.UnitUpgradePrefab, typeof(UnitUpgradePanel) },
        { GameLiterals.LeaderListPrefab, typeof(LeaderList) }, { GameLiterals.NewsListPrefab, typeof(NewsListPopup) },
        { GameLiterals.RewardPopupPrefab, typeof(RewardPopup) }, { GameLiterals.EventPopupPrefab, typeof(CampaignEventPopup) },
        { GameLiterals.ExtraPanelPrefab, null }, { GameLiterals.PauseMenuPrefab, typeof(PauseMenu) },
        { GameLiterals.SettingsPanelPrefab, typeof(SettingsPanel) }, { GameLiterals.PictureGuidePrefab, typeof(PictureGuide) },
        { GameLiterals.FirstRunGuidePrefab, typeof(FirstRunGuide) }, { GameLiterals.AttackAlertPrefab, typeof(MapHeader) },
        { GameLiterals.WorldMapPrefab, typeof(WorldMap) }, { GameLiterals.CurrencyStorePrefab, typeof(CurrencyStorePanel) },
        { GameLiterals.EnergyStorePrefab, typeof(StorePanel) }, { GameLiterals.OrderBoardPrefab, typeof(OrderBoard) },
        { GameLiterals.QuizBoardPrefab, typeof(QuizBoard) }, { GameLiterals.OfferPanelPrefab, typeof(BulkBoostPanel) },
        { GameLiterals.HeroGaugePrefab, typeof(HeroGaugePanel) }, { GameLiterals.StatusStripPrefab, typeof(BattleStatusBar) },
        { GameLiterals.QuickBarPrefab, typeof(QuickBar) }, { GameLiterals.InfoPagePrefab, typeof(InfoPage) },
        { GameLiterals.ResultPanelPrefab, typeof(ResultPanel) }, { GameLiterals.StartBannerPrefab, typeof(BattleStartBanner) },
        { GameLiterals.LinkPanelPrefab, typeof(LinkPanel) },
    };

    static GameObject LoadPrefab(string name)
    {
        return AssetLoader.Load(GameLiterals.UiPrefabFolder, name, typeof(GameObject)) as GameObject;
    }

    public static IEnumerator LoadMainLevel(int mode)
    {
        // The boot level loads the title at start: let that load land first, or it would replace ours.
        for (int wait = 0; wait < 1800 && (Application.isLoadingLevel || Application.loadedLevelName != GameLiterals.TitleLevel) &&
                           Application.loadedLevelName != GameLiterals.MainLevel;
             ++wait)
            yield return null;
        yield return SpriteFixtures.Frames(2);
        GameBootstrap.battleMode = mode;
        Application.LoadLevelAsyncByName(GameLiterals.MainLevel);
        int frames = 0;
        // The load runs on its own thread: the bound is generous for a loaded machine.
        while ((Application.loadedLevelName != GameLiterals.MainLevel || Application.isLoadingLevel) && frames < 1800)
        {
            ++frames;
            yield return null;
        }
        Check.Equal(GameLiterals.MainLevel, Application.loadedLevelName, "the main level");
        yield return SpriteFixtures.Frames(10);
    }

    // The frame as it was drawn; a few pixels read over a grid say whether it is one colour.
    static Color[] Grab()
    {
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        var samples = new List<Color>();
        for (int y = 8; y < h; y += h / 12)
            for (int x = 8; x < w; x += w / 16)
                samples.Add(shot.GetPixel(x, y));
        return samples.ToArray();
    }

    static bool Differ(Color a, Color b)
    {
        return Mathf.Abs(a.r - b.r) + Mathf.Abs(a.g - b.g) + Mathf.Abs(a.b - b.b) > 0.06f;
    }

    static bool OneColour(Color[] frame)
    {
        foreach (Color c in frame)
            if (Differ(c, frame[0]))
                return false;
        return true;
    }

    static int Differences(Color[] a, Color[] b)
    {
        int count = 0;
        for (int i = 0; i < a.Length && i < b.Length; ++i)
            if (Differ(a[i], b[i]))
                ++count;
        return count;
    }

    // One prefab per attachable part, a second one per style-1 part.
    static void CheckPartPrefabs(int[] ids, string[] seconds)
    {
        foreach (int id in ids)
            if (id >= 0)
                Check.That(AssetLoader.Load(GameLiterals.PartPrefabFolder, PrefabPool.namePrefix + id, typeof(GameObject)) != null,
                           "Prefabs/Parts: the part prefab " + id + " exists");
        foreach (string second in seconds)
            if (second != "")
                Check.That(AssetLoader.Load(GameLiterals.PartPrefabFolder, second, typeof(GameObject)) != null,
                           "Prefabs/Parts: the second prefab " + second + " exists");
        // A style-1 part mounts its second prefab too.
        GameData.Parts.Load();
        for (int i = 0; i < ids.Length && i < seconds.Length; ++i)
        {
            PartRecord part = ids[i] >= 0 ? GameData.Parts.Find(0, ids[i]) : null;
            Check.That(ids[i] < 0 || part != null, "Parts: the part place " + i + " is a catalogue part of kind 0");
            if (part != null && part.classA == 1)
                Check.That(seconds[i] != "", "PrefabPool: the style-1 part " + ids[i] + " has a second prefab");
        }
    }

    // Markers on the map and apart, so a tap picks one; the map centres on territory 0, and the
    // scripted taps reach territory 1 300 units to its right.
    public static void CheckTerritoryPositions(Vector2[] points)
    {
        for (int i = 0; i < points.Length; ++i)
        {
            Vector2 p = points[i];
            Check.That(Mathf.Abs(p.x) <= 1900f && Mathf.Abs(p.y) <= 900f, "Troops: territory " + i + " on the map");
            for (int j = i + 1; j < points.Length; ++j)
                Check.That((p - points[j]).magnitude >= 60f, "Troops: territories " + i + " and " + j + " 60 units apart");
        }
        Check.That(Mathf.Abs(points[0].x) <= 1568f && Mathf.Abs(points[0].y) <= 704f, "Troops: territory 0 within the centring range");
        Check.That(points.Length > 1 && points[1] == points[0] + new Vector2(300f, 0f), "Troops: territory 1 300 units right of 0");
        bool near = false;
        for (int j = 1; j < points.Length; ++j)
            near |= (points[j] - points[0]).magnitude <= 500f;
        Check.That(near, "Troops: territory 0 within 500 units of another");
    }

    static string FailureOf(Action check)
    {
        try
        {
            check();
        }
        catch (CheckFailed e)
        {
            return e.Message;
        }
        return "";
    }

    // Each rule refuses its fault, naming where and what.
    [GameTest]
    public static IEnumerator EachRuleRefusesItsFault()
    {
        var spriteParent = new GameObject("Panel");
        var icon = new GameObject("icon");
        icon.transform.parent = spriteParent.transform;
        var view = (SpriteView)icon.AddComponent(typeof(SpriteView));
        view.materials = new Material[] { new Material(Shader.Find(GameLiterals.SpriteShaderName)) };
        new GameObject("mark").transform.parent = icon.transform;

        // A panel holding one button of these states, not started, and its parent.
        System.Func<string, Material[], AuiButton> lonePanel = (name, states) => {
            var made = new GameObject(name);
            made.transform.parent = new GameObject("Panel").transform;
            var madeButton = (AuiButton)made.AddComponent(typeof(AuiButton));
            madeButton.materials = states;
            madeButton.enabled = false;
            return madeButton;
        };
        GameObject buttonParent =
            lonePanel("okButton", new Material[] { new Material(Shader.Find(GameLiterals.SpriteShaderName)) }).transform.parent.gameObject;

        // Two plain states (fill and border only) and no caption beside it.
        GameObject plainParent = lonePanel("closeButton", SpriteFixtures.States(40f, 40f, Color.blue, Color.red)).transform.parent.gameObject;

        // A caption under a plain label sprite nearer the camera, as the storage's sell button had it.
        GameObject hiddenParent = lonePanel("sellButton", SpriteFixtures.States(160f, 48f, Color.blue, Color.red)).transform.parent.gameObject;
        var hiddenCaption = new GameObject("sellButtonCaption");
        hiddenCaption.transform.parent = hiddenParent.transform;
        hiddenCaption.transform.position = new Vector3(0f, 0f, -0.5f);
        ((TextMesh)hiddenCaption.AddComponent(typeof(TextMesh))).text = "Sell";
        var cover = new GameObject("sellLabel");
        cover.transform.parent = hiddenParent.transform;
        cover.transform.position = new Vector3(0f, 0f, -1f);
        ((SpriteView)cover.AddComponent(typeof(SpriteView))).materials = SpriteFixtures.States(140f, 30f, Color.green, Color.yellow);

        // States of three colours and no shape: a fill, a border and a stripe across the middle.
        var striped = new Texture2D(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                striped.SetPixel(x, y, x < 2 || y < 2 || x >= 30 || y >= 30 ? Color.gray : y >= 12 && y < 20 ? Color.red : Color.white);
        striped.Apply();
        Material[] stripedStates = SpriteFixtures.States(160f, 48f, Color.blue, Color.red);
        foreach (Material m in stripedStates)
            m.mainTexture = striped;
        GameObject blockParent = lonePanel("equipButton", stripedStates).transform.parent.gameObject;

        var cameraParent = new GameObject("Panel");
        var preview = new GameObject("previewCamera");
        preview.transform.parent = cameraParent.transform;
        var camera = (Camera)preview.AddComponent(typeof(Camera));
        camera.cullingMask = 1;
        camera.enabled = false;

        var resultParent = new GameObject("Panel");
        var result = (ResultPanel)resultParent.AddComponent(typeof(ResultPanel));
        var gain = new GameObject("gain0");
        gain.transform.parent = resultParent.transform;
        var gainText = (TextMesh)gain.AddComponent(typeof(TextMesh));
        var shipped = (ResultPanel)LoadPrefab(GameLiterals.ResultPanelPrefab).GetComponent(typeof(ResultPanel));
        gainText.font = shipped.gainTexts[0].font;
        result.gainTexts = new[] { gainText };
        result.winMaterial = new Material(Shader.Find(GameLiterals.SpriteShaderName));
        result.winMaterial.mainTexture = new Texture2D(4, 4);
        result.winMaterial.name = "sprite";

        var spread = new[] { new Vector2(0f, 0f), new Vector2(300f, 0f), new Vector2(340f, 0f) };
        var rows = new[] {
            new { what = "a sprite with a child", check = (Action)(() => CheckPrefabRules("HeroPanel", spriteParent)),
                  expected = "HeroPanel: Panel/icon: a sprite holds no children" },
            new { what = "a one-state button", check = (Action)(() => CheckPrefabRules("OrderBoard", buttonParent)),
                  expected = "OrderBoard: Panel/okButton: a button has two or more states" },
            new { what = "a button of plain states with nothing over it", check = (Action)(() => CheckPrefabRules("OrderBoard", plainParent)),
                  expected = "OrderBoard: Panel/closeButton: a button carries a label or an icon" },
            new { what = "a caption hidden under a plain label", check = (Action)(() => CheckPrefabRules("PartStoragePanel", hiddenParent)),
                  expected = "PartStoragePanel: Panel/sellButton: a button carries a label or an icon" },
            new { what = "a button of three-colour states without a shape", check = (Action)(() => CheckPrefabRules("SkillLoadoutPanel", blockParent)),
                  expected = "SkillLoadoutPanel: Panel/equipButton: a button carries a label or an icon" },
            new { what = "a preview camera culling layer 0", check = (Action)(() => CheckPrefabRules("HeroPanel", cameraParent)),
                  expected = "HeroPanel: Panel/previewCamera: a preview camera culls only its layer" },
            new { what = "a gain material of a sprite", check = (Action)(() => CheckPrefabRules("ResultPanel", resultParent)),
                  expected = "ResultPanel: Panel: the gain material " },
            new { what = "a missing part prefab", check = (Action)(() => CheckPartPrefabs(new[] { 100, 999 }, new string[0])),
                  expected = "Prefabs/Parts: the part prefab 999 exists" },
            new { what = "two territories 40 units apart", check = (Action)(() => CheckTerritoryPositions(spread)),
                  expected = "Troops: territories 1 and 2 60 units apart" },
        };
        foreach (var row in rows)
        {
            string failure = FailureOf(row.check);
            Check.That(failure.StartsWith(row.expected), row.what + ": " + failure);
        }
        foreach (GameObject made in new[] { spriteParent, buttonParent, plainParent, hiddenParent, blockParent, cameraParent, resultParent })
            TovakEngine.Object.Destroy(made);
        // The copies it measures must outlive the frame: let those go first.
        yield return null;

        // A text too small for the small screen, and a caption wider than its 80-unit button.
        var textParent = new GameObject("Panel");
        System.Func<string, Type, Component> part = (name, type) => {
            var made = new GameObject(name);
            made.transform.parent = textParent.transform;
            return made.AddComponent(type);
        };
        var smallText = (TextMesh)part("note", typeof(TextMesh));
        smallText.font = shipped.gainTexts[0].font;
        smallText.characterSize = 8f;
        var wideButton = (AuiButton)part("okButton", typeof(AuiButton));
        wideButton.materials = SpriteFixtures.States(80f, 40f, Color.blue, Color.red);
        wideButton.enabled = false;
        var captionText = (TextMesh)part("okCaption", typeof(TextMesh));
        captionText.font = shipped.gainTexts[0].font;
        captionText.characterSize = 12f;
        captionText.text = "A caption far too long";
        // A caption narrower than its 84-unit button but running into its border.
        var linkButton = (AuiButton)part("linkButton", typeof(AuiButton));
        linkButton.transform.position = new Vector3(300f, 0f, 0f);
        linkButton.materials = SpriteFixtures.States(84f, 32f, Color.blue, Color.red);
        linkButton.enabled = false;
        var linkCaption = (TextMesh)part("linkCaption", typeof(TextMesh));
        linkCaption.transform.position = new Vector3(300f, 0f, -0.5f);
        linkCaption.font = shipped.gainTexts[0].font;
        linkCaption.characterSize = 11.25f;
        linkCaption.text = "Support";
        var faults = new List<string>();
        yield return CheckCaptions("OrderBoard", textParent, faults);
        Check.That(faults.Count == 3 && faults[0] == "OrderBoard: Panel/note: size 8 under 11" &&
                       faults[1].StartsWith("OrderBoard: Panel/okCaption over okButton: \"A caption far too long\" is ") &&
                       faults[2].StartsWith("OrderBoard: Panel/linkCaption over linkButton: \"Support\" is "),
                   "a small text, a cut caption and one over a border: " + string.Join(" | ", faults.ToArray()));
        TovakEngine.Object.Destroy(textParent);
        yield return null;
    }

    static Color[] s_TownFrame;

    // The scene's objects carrying the component (the loaded prefab asset left out).
    static int CountInScene(Type type, string prefab)
    {
        GameObject asset = LoadPrefab(prefab);
        int count = 0;
        foreach (TovakEngine.Object found in TovakEngine.Object.FindObjectsOfTypeIncludingAssets(type))
        {
            var component = (Component)found;
            if (asset == null || component.gameObject.GetInstanceID() != asset.GetInstanceID())
                ++count;
        }
        return count;
    }

    // The pause menu and the settings panel stand in the level once each, not doubled by the
    // set-up, which finds them and closes them (the combat's does so once it is built; here the
    // test does it when they are still open).
    static void CheckPlacedPanels()
    {
        foreach (string placed in new[] { GameLiterals.PauseMenuPrefab, GameLiterals.SettingsPanelPrefab })
        {
            Type type = s_Components[placed];
            Check.Equal(1, CountInScene(type, placed), "one " + placed + " in the level");
            GameObject found = GameObject.Find(placed);
            if (found != null)
                found.SetActiveRecursively(false);
        }
    }

    [GameTest]
    public static IEnumerator EveryPanelPrefabLoadsWithItsComponent()
    {
        var names = new List<string>(GameLiterals.CampaignPanelPrefabs);
        names.AddRange(GameLiterals.CombatPanelPrefabs);
        Check.Equal(24, GameLiterals.CampaignPanelPrefabs.Length, "the campaign's panels");
        Check.Equal(12, GameLiterals.CombatPanelPrefabs.Length, "the combat's panels");
        foreach (string name in names)
        {
            GameObject prefab = LoadPrefab(name);
            Check.That(prefab != null, "the prefab " + name);
            Check.Equal(name, prefab.name, "the root is named after the prefab");
            Type type = s_Components[name];
            if (type != null)
                Check.That(prefab.GetComponent(type) != null, name + " carries " + type.Name);
        }
        var pool = AssetLoader.Load(GameLiterals.LabelPoolFolder, GameLiterals.LabelPoolName, typeof(GameObject)) as GameObject;
        Check.That(pool != null && pool.GetComponent(typeof(UnitLabelBoard)) != null, "the label pool");
        Check.That(AssetLoader.Load(GameLiterals.BoardMarkerFolder, GameLiterals.BoardMarkerName, typeof(GameObject)) != null,
                   "the board marker");
        var markerMaterials = new List<string>(OrderBoard.markerMaterialNames);
        markerMaterials.AddRange(QuizBoard.markerMaterialNames);
        Check.Equal(5, markerMaterials.Count, "five marker materials");
        foreach (string name in markerMaterials)
            Check.That(AssetLoader.Load(GameLiterals.MarkerMaterialFolder, name, typeof(Material)) != null, "the material " + name);
        CheckPartPrefabs(PrefabPool.partIds, PrefabPool.secondNames);
        Check.Equal(27, PrefabPool.partIds.Length, "27 part places");
        Check.Equal(9, PrefabPool.secondNames.Length, "9 second places");
        yield return null;
    }

    // Fields the controllers or the panels' own code fill at run time (or that stay empty by
    // design): the content leaves them unset.
    static readonly HashSet<string> s_FilledAtRunTime = new HashSet<string> {
        "scene", "worldMap", "territoryPanel", "heroUnit", "previewModel", "leader", "candidate", "territory",
        "requester", "markers", "uiCamera", "onClick", "camera", "timeChecker", "currencyStore", "storagePanel",
        "shopPanel", "input", "guideCamera", "touchInput", "combatScene", "campaignScene", "hero", "unused",
        "battlefield", "selectedPart", "workingCopy", "target", "rowTemplate", "rows", "rowViews", "entries",
        "slotButtons", "equippedMarks", "countTexts", "countBadges", "statNameTexts", "statValueTexts", "slotIconsA",
        "slotIconsB", "slotIconC", "slotIconD", "slotIconE", "stackCountTexts", "stackCountBadges", "unitRows",
        "slotRows", "eventCallbacks", "lineAges", "selectionFrame", "movedTransform", "attackSetup", "movementPanel",
        "notice", "territoryPanel", "boostPopup", "leaderList", "keySpriteA", "keySpriteB", "normalMaterial",
        "highlightMaterial", "rowObject", "timerTexts", "offerButtons", "ownMaterials", "glowMaterial", "materials",
        "lineTexts", "lineBacks", "kindMaterials", "markerMaterials", "marker", "cards", "digits", "interfaceCamera",
        "battleCamera",
    };

    static string PathIn(Transform root, Transform t)
    {
        string path = t.name;
        for (Transform p = t.parent; p != null && p != root.parent; p = p.parent)
            path = p.name + "/" + path;
        return path;
    }

    // The result panel hands its win and lose materials to the gain texts' renderers: they must
    // draw the texts' own font, or every glyph shows as a block of another picture.
    static void CheckGainMaterials(string where, ResultPanel panel)
    {
        foreach (Material m in new[] { panel.winMaterial, panel.loseMaterial })
            foreach (TextMesh text in panel.gainTexts)
                if (m != null && text != null && text.font != null && text.font.material != null)
                    Check.That(m.mainTexture == text.font.material.mainTexture,
                               where + "the gain material " + m.name + " draws the gain texts' font");
    }

    static readonly Dictionary<int, bool> s_Icons = new Dictionary<int, bool>();

    static bool ApartBytes(Color32 a, Color32 b)
    {
        return System.Math.Abs(a.r - b.r) + System.Math.Abs(a.g - b.g) + System.Math.Abs(a.b - b.b) + System.Math.Abs(a.a - b.a) > 90;
    }

    // A state with an icon: inside the border band of its picture, a shape apart from the fill (the
    // commonest colour there) that leaves gaps in its own box, as glyphs or a figure do. A plain
    // block has none, however many colours it has: its fill, its border and any stripe or inner
    // block of a third colour each fill their box.
    public static bool HasIcon(Material material)
    {
        var texture = material != null ? material.mainTexture as Texture2D : null;
        if (texture == null)
            return false;
        bool icon;
        if (s_Icons.TryGetValue(texture.GetInstanceID(), out icon))
            return icon;
        int w = texture.width, h = texture.height, band = Mathf.Max(2, Mathf.Min(w, h) / 10);
        Color32[] pixels = texture.GetPixels32();
        var counts = new Dictionary<int, int>();
        int commonest = 0, most = 0;
        for (int y = band; y < h - band; ++y)
            for (int x = band; x < w - band; ++x)
            {
                Color32 c = pixels[y * w + x];
                int key = (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | c.a >> 4;
                int n = counts.ContainsKey(key) ? counts[key] + 1 : 1;
                counts[key] = n;
                if (n > most)
                {
                    most = n;
                    commonest = y * w + x;
                }
            }
        int marks = 0, x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = band; y < h - band; ++y)
            for (int x = band; x < w - band; ++x)
                if (ApartBytes(pixels[y * w + x], pixels[commonest]))
                {
                    ++marks;
                    x0 = Mathf.Min(x0, x);
                    y0 = Mathf.Min(y0, y);
                    x1 = Mathf.Max(x1, x);
                    y1 = Mathf.Max(y1, y);
                }
        int box = marks > 0 ? (x1 - x0 + 1) * (y1 - y0 + 1) : 0;
        icon = marks >= 4 && x1 > x0 && y1 > y0 && marks < box * 0.85f;
        s_Icons[texture.GetInstanceID()] = icon;
        return icon;
    }

    // Whether the state's picture is drawn over its centre (a frame's outline leaves it clear).
    static bool OpaqueAtCentre(Material material)
    {
        var texture = material != null ? material.mainTexture as Texture2D : null;
        return texture == null || texture.GetPixel(texture.width / 2, texture.height / 2).a > 0.5f;
    }

    // The sprite's rectangle in the prefab: its state's design size about its position.
    static Rect Area(SpriteView sprite)
    {
        Material first = sprite.materials != null && sprite.materials.Length > 0 ? sprite.materials[0] : null;
        Color layout = first != null ? first.GetColor(GameLiterals.SpriteLayoutB) : Color.clear;
        Vector3 scale = sprite.transform.lossyScale, p = sprite.transform.position;
        float w = layout.b * Mathf.Abs(scale.x), h = layout.a * Mathf.Abs(scale.y);
        return new Rect(p.x - w * 0.5f, p.y - h * 0.5f, w, h);
    }

    // The part of the prefab a button belongs to: its nearest holder with a behaviour of its own (a
    // panel or a popup), or the prefab's root. Popups stacked in one prefab are never shown together.
    static Transform PanelOf(Component button, GameObject root)
    {
        for (Transform t = button.transform.parent; t != null && t != root.transform; t = t.parent)
            foreach (Component c in t.GetComponents(typeof(MonoBehaviour)))
                if (!(c is SpriteView))
                    return t;
        return root.transform;
    }

    // Whether a sprite of the panel lies over the point nearer the interface camera (a smaller z),
    // opaque there: what is drawn under it is hidden. A sprite hidden at the start (a template, a
    // cooldown, a mark) is drawn only at times and hides nothing here.
    static bool Covered(Component shown, Vector3 at, Transform panel)
    {
        foreach (Component found in panel.GetComponentsInChildren(typeof(SpriteView), true))
        {
            var sprite = (SpriteView)found;
            if (sprite == shown || !sprite.shown || sprite.transform.position.z >= at.z || sprite.materials == null ||
                sprite.materials.Length == 0 || !OpaqueAtCentre(sprite.materials[0]))
                continue;
            if (Area(sprite).Contains(new Vector2(at.x, at.y)))
                return true;
        }
        return false;
    }

    // A button says what it does: a state with an icon, or a text mesh or a sprite with an icon
    // lying over it (a sprite holds no children, so its caption is a neighbour), and not hidden
    // under a sprite nearer the camera.
    static bool Labelled(SpriteView button, GameObject root)
    {
        Transform panel = PanelOf(button, root);
        foreach (Material m in button.materials)
            if (HasIcon(m) && !Covered(button, button.transform.position, panel))
                return true;
        Rect area = Area(button);
        foreach (Component found in panel.GetComponentsInChildren(typeof(Component), true))
        {
            if (found == button || !(found is TextMesh || (found is SpriteView && !(found is AuiButton))))
                continue;
            Vector3 at = found.transform.position;
            if (!area.Contains(new Vector2(at.x, at.y)) || Covered(found, at, panel))
                continue;
            if (found is TextMesh)
                return true;
            foreach (Material m in ((SpriteView)found).materials)
                if (HasIcon(m))
                    return true;
        }
        return false;
    }

    // The rules every interface prefab keeps, each failure naming the prefab, the object path and
    // the rule: sprites hold no children of their own and have a state, buttons two or more, the
    // components' object references are set unless filled at run time.
    static void CheckPrefabRules(string prefab, GameObject root)
    {
        foreach (Component found in root.GetComponentsInChildren(typeof(Component), true))
        {
            string where = prefab + ": " + PathIn(root.transform, found.transform) + ": ";
            var sprite = found as SpriteView;
            if (sprite != null)
            {
                Check.That(sprite.transform.childCount == 0, where + "a sprite holds no children");
                Check.That(sprite.materials != null && sprite.materials.Length >= 1, where + "a sprite has a state");
                foreach (Material m in sprite.materials)
                    Check.That(m != null, where + "every state has its material");
                if (sprite is AuiButton)
                {
                    Check.That(sprite.materials.Length >= 2, where + "a button has two or more states");
                    Check.That(Labelled(sprite, root), where + "a button carries a label or an icon (a state with an " +
                                                           "icon, or a text mesh or a sprite with an icon over it, not hidden)");
                }
            }
            var camera = found as Camera;
            if (camera != null && prefab != GameLiterals.WorldMapPrefab)
            {
                int layer = prefab == GameLiterals.HeroPanelPrefab ? 14 : 15;
                Check.Equal(1 << layer, camera.cullingMask, where + "a preview camera culls only its layer");
                Check.That(camera.depth > 1f && camera.clearFlags == CameraClearFlags.Depth,
                           where + "a preview camera draws over the interface, clearing depth only");
            }
            var result = found as ResultPanel;
            if (result != null)
                CheckGainMaterials(where, result);
            // The ticker hands its kind materials to its lines' renderers, as the result panel does.
            var ticker = found as NewsTicker;
            if (ticker != null)
                foreach (Material m in ticker.kindMaterials)
                    foreach (TextMesh text in ticker.lineTexts)
                        if (m != null && text != null && text.font != null && text.font.material != null)
                            Check.That(m.mainTexture == text.font.material.mainTexture,
                                       where + "the kind material " + m.name + " draws the news lines' font");
            if (!(found is MonoBehaviour) || found is SpriteView)
                continue;
            foreach (System.Reflection.FieldInfo field in found.GetType().GetFields())
            {
                if (field.IsStatic || s_FilledAtRunTime.Contains(field.Name) || field.DeclaringType.Namespace == "TovakEngine")
                    continue;
                object value = field.GetValue(found);
                if (typeof(TovakEngine.Object).IsAssignableFrom(field.FieldType))
                    Check.That((TovakEngine.Object)value != null, where + found.GetType().Name + "." + field.Name + " is set");
                else if (field.FieldType.IsArray && typeof(TovakEngine.Object).IsAssignableFrom(field.FieldType.GetElementType()))
                    foreach (object element in (Array)value)
                        Check.That((TovakEngine.Object)element != null,
                                   where + found.GetType().Name + "." + field.Name + " has every element set");
            }
        }
    }

    // The smallest text a panel shows, in design units of character size: its capitals are 6
    // pixels tall on the 480 x 320 screen, where a design unit is half a pixel.
    public const float SmallestText = 11f;

    static float DrawnSize(TextMesh text)
    {
        return text.characterSize * Mathf.Abs(text.transform.lossyScale.y);
    }

    // The width a caption has inside a button's border: the family's picture, stretched over the
    // button, keeps a border of a sixteenth of its width on either side; two units of room are left
    // beside it.
    static float InnerWidth(float buttonWidth)
    {
        return buttonWidth * 0.875f - 4f;
    }

    // Every text of the panel is readable on the small screen: of the smallest text size or more;
    // and each caption lying over a button is not cut: as drawn (a copy measured on its own) inside
    // the button's width. Every fault is listed, naming the prefab, the object and the sizes.
    public static IEnumerator CheckCaptions(string prefab, GameObject root, List<string> faults)
    {
        foreach (Component found in root.GetComponentsInChildren(typeof(TextMesh), true))
            if (DrawnSize((TextMesh)found) < SmallestText)
                faults.Add(prefab + ": " + PathIn(root.transform, found.transform) + ": size " + DrawnSize((TextMesh)found) +
                           " under " + SmallestText);
        var copies = new List<KeyValuePair<TextMesh, Rect>>();
        var names = new List<string>();
        foreach (Component found in root.GetComponentsInChildren(typeof(AuiButton), true))
        {
            var button = (AuiButton)found;
            Rect area = Area(button);
            foreach (Component text in root.GetComponentsInChildren(typeof(TextMesh), true))
            {
                Vector3 at = text.transform.position;
                var caption = (TextMesh)text;
                if (!area.Contains(new Vector2(at.x, at.y)) || string.IsNullOrEmpty(caption.text))
                    continue;
                float size = DrawnSize(caption);
                string where = prefab + ": " + PathIn(root.transform, caption.transform) + " over " + button.name;
                var copy = new GameObject("Caption Measure");
                var shown = (MeshRenderer)copy.AddComponent(typeof(MeshRenderer));
                var measured = (TextMesh)copy.AddComponent(typeof(TextMesh));
                if (caption.font != null)
                    shown.sharedMaterial = caption.font.material;
                measured.font = caption.font;
                measured.characterSize = size;
                measured.anchor = TextAnchor.MiddleCenter;
                measured.text = caption.text;
                copies.Add(new KeyValuePair<TextMesh, Rect>(measured, area));
                names.Add(where);
            }
        }
        yield return null;
        for (int i = 0; i < copies.Count; ++i)
        {
            float width = copies[i].Key.renderer.bounds.size.x;
            if (width > InnerWidth(copies[i].Value.width))
                faults.Add(names[i] + ": \"" + copies[i].Key.text + "\" is " + width + " wide on a button of " + copies[i].Value.width);
            TovakEngine.Object.Destroy(copies[i].Key.gameObject);
        }
    }

    // The interface texts of a loaded level (and of the prefabs it has loaded) keep the panels' rules:
    // every text on the interface layer of the smallest size or more, every caption inside its button.
    public static IEnumerator CheckLevelTexts(string level)
    {
        var roots = new List<Transform>();
        foreach (TovakEngine.Object found in TovakEngine.Object.FindObjectsOfTypeIncludingAssets(typeof(TextMesh)))
        {
            Transform root = ((TextMesh)found).transform.root;
            if (((TextMesh)found).gameObject.layer == 8 && !roots.Contains(root))
                roots.Add(root);
        }
        var faults = new List<string>();
        foreach (Transform root in roots)
            yield return CheckCaptions(level, root.gameObject, faults);
        // A prefab and its copy in the level give the same faults: each is listed once.
        var listed = new List<string>();
        foreach (string fault in faults)
            if (!listed.Contains(fault))
                listed.Add(fault);
        Check.That(listed.Count == 0, level + ": interface texts readable and captions not cut: " + string.Join(" | ", listed.ToArray()));
    }

    [GameTest]
    public static IEnumerator ThePrefabsKeepTheContentRules()
    {
        var names = new List<string>(GameLiterals.CampaignPanelPrefabs);
        names.AddRange(GameLiterals.CombatPanelPrefabs);
        foreach (string name in names)
            CheckPrefabRules(name, LoadPrefab(name));
        var captionFaults = new List<string>();
        foreach (string name in names)
            yield return CheckCaptions(name, LoadPrefab(name), captionFaults);
        foreach (string fault in captionFaults)
            System.Console.WriteLine("caption: " + fault);
        Check.That(captionFaults.Count == 0, "texts readable and button captions not cut: " + captionFaults.Count + " faults, the first " +
                                                 (captionFaults.Count > 0 ? captionFaults[0] : ""));
        CheckPrefabRules(GameLiterals.LabelPoolName, LoadPrefab(GameLiterals.LabelPoolName));
        // The state counts the panels read.
        var map = (WorldMap)LoadPrefab(GameLiterals.WorldMapPrefab).GetComponent(typeof(WorldMap));
        MapMarker marker = map.markerPrototype;
        Check.Equal(5, marker.movementPips.Length, "WorldMap: MapMarker: five movement pips");
        foreach (SpriteView pip in marker.movementPips)
            Check.Equal(2, pip.materials.Length, "WorldMap: MapMarker: a pip has two states");
        Check.Equal(2, marker.highlights.Length, "WorldMap: MapMarker: two highlights");
        foreach (SpriteView digit in map.energyDigits.digits)
            Check.Equal(10, digit.materials.Length, "WorldMap: energyDigits: ten digit states");
        Check.Equal(3, map.energyDigits.digits.Length, "WorldMap: energyDigits: three digits");
        // The ten territory panels are the map's children, in the map's order.
        Component[] panels = { map.attackSetup, map.movePanel, map.scoutPopup, map.territoryPanel, map.recruitPanel,
                               map.buildingsPanel, map.trainPanel, map.notice, map.supportPopup, map.leaderPanel };
        int previous = -1;
        foreach (Component panel in panels)
        {
            Check.That(panel.transform.parent == map.transform, "WorldMap: " + panel.name + " is the map's child");
            int index = -1;
            for (int i = 0; i < map.transform.childCount; ++i)
                if (map.transform.GetChild(i) == panel.transform)
                    index = i;
            Check.That(index > previous, "WorldMap: " + panel.name + " in the map's order");
            previous = index;
        }
        var quick = (QuickBar)LoadPrefab(GameLiterals.QuickBarPrefab).GetComponent(typeof(QuickBar));
        Check.Equal(4, quick.itemIcons[0].materials.Length, "QuickBar: item icons of four states");
        Check.Equal(15, quick.skillIcons[0].materials.Length, "QuickBar: skill icons of fifteen states");
        Check.Equal(8, quick.skillCooldowns[0].materials.Length, "QuickBar: cooldowns of eight states");
        var storage = (PartStoragePanel)LoadPrefab(GameLiterals.PartStoragePrefab).GetComponent(typeof(PartStoragePanel));
        Check.That(storage.slotButtons.Count == 8 && storage.countBadges.Count == 8 && storage.pageButtons.Count == 3 &&
                       storage.statNameTexts.Count >= 3 && storage.statValueTexts.Count == storage.statNameTexts.Count &&
                       storage.currencyIcon.materials.Length >= 2 && storage.closeButton != null,
                   "PartStoragePanel: 8 slots and badges, 3 page buttons, stat rows, a currency icon, a close button");
        var loadout = (SkillLoadoutPanel)LoadPrefab(GameLiterals.SkillLoadoutPrefab).GetComponent(typeof(SkillLoadoutPanel));
        var training = (SkillTrainingPanel)LoadPrefab(GameLiterals.SkillTrainingPrefab).GetComponent(typeof(SkillTrainingPanel));
        Check.That(loadout.slotButtons.Count == 5 && loadout.levelTexts.Count == 5 && loadout.equippedMarks.Count == 5 &&
                       loadout.tabButtons.Count == 3 && loadout.template.materials.Length == 15 && loadout.statNameTexts.Count == 7 &&
                       loadout.equipState.materials.Length == 2 && loadout.currencyIcon.materials.Length >= 2,
                   "SkillLoadoutPanel: 5 slots, level texts and marks, 3 tabs, 15 skill icons, 7 stat rows, a 2-state equip sprite");
        Check.That(training.slotButtons.Count == 5 && training.levelTexts.Count == 5 && training.tabButtons.Count == 3 &&
                       training.template.materials.Length == 15 && training.maxTemplate != null && training.statNameTexts.Count == 7 &&
                       training.closeButton != null && training.currencyIcon.materials.Length >= 2,
                   "SkillTrainingPanel: 5 slots and level texts, 3 tabs, 15 skill icons, a max mark, 7 stat rows, a close button");
        var result = (ResultPanel)LoadPrefab(GameLiterals.ResultPanelPrefab).GetComponent(typeof(ResultPanel));
        Check.Equal(2, result.resultTitle.materials.Length, "ResultPanel: a two-state title");
        var reward = (RewardPopup)LoadPrefab(GameLiterals.RewardPopupPrefab).GetComponent(typeof(RewardPopup));
        foreach (SpriteView card in reward.cards)
            Check.That(card.materials.Length == 3 && card.GetComponent(typeof(LinearMover)) != null,
                       "RewardPopup: three-state cards with a mover");
        var order = (OrderBoard)LoadPrefab(GameLiterals.OrderBoardPrefab).GetComponent(typeof(OrderBoard));
        Check.That(order.statusIcon.materials.Length == 3 && order.bonusIcon.materials.Length == 2,
                   "OrderBoard: a three-state status and a two-state bonus icon");
        var quiz = (QuizBoard)LoadPrefab(GameLiterals.QuizBoardPrefab).GetComponent(typeof(QuizBoard));
        Check.Equal(9, quiz.levelPips.Length, "QuizBoard: nine pips");
        var alert = (MapHeader)LoadPrefab(GameLiterals.AttackAlertPrefab).GetComponent(typeof(MapHeader));
        Check.Equal(3, alert.levelSprite.materials.Length, "MapHeader: a three-state level sprite");
        // A new player's map wakes only when the review rises on day 0: the text period is positive,
        // and the plan table holds the four reward tiers.
        GameBootstrap.EnsureStarted();
        Check.That(GameData.Balance.textPeriodDays > 0f, "Balance: the text period is positive");
        Check.Equal(4, EventScheduler.entries.Length, "EventPlans: four reward tiers");
        yield return null;
    }

    // The world map prefab as the builder wrote it, instantiated: its own set-up clones the marker
    // prototype onto every territory of the table, each one inside the map's range and no two
    // within 60 units, so a tap picks one marker.
    [GameTest]
    public static IEnumerator TheWorldMapPlacesAMarkerAtEveryTerritory()
    {
        GameBootstrap.EnsureStarted();
        var map = (GameObject)TovakEngine.Object.Instantiate(LoadPrefab(GameLiterals.WorldMapPrefab));
        var world = (WorldMap)map.GetComponent(typeof(WorldMap));
        Check.That(world.markerPrototype != null && world.mapRoot != null, "the marker prototype and the map layer");
        Check.Equal(5, world.headerButtons.Length, "five header buttons");
        Check.Equal(45, world.markerPrototype.namePlate.materials.Length, "a name plate state per territory");
        Check.Equal(6, world.markerPrototype.ownerLevelIcon.materials.Length, "six owner-level states");
        Check.Equal(6, world.markerPrototype.moveArrows.Length, "six move arrows");
        Check.That(world.mapRoot.Find("MapMarker") != null, "the prototype under the map layer");
        // The map's start places the markers.
        yield return null;
        TroopInfo[] troops = GameData.Troops.troops;
        Check.Equal(45, troops.Length, "45 territories");
        Check.That(world.markers != null && world.markers.Length == troops.Length, "a marker per territory");
        var seen = new List<MapMarker>();
        var points = new Vector2[troops.Length];
        for (int i = 0; i < troops.Length; ++i)
        {
            MapMarker marker = world.markers[i];
            Check.That(marker != null && !seen.Contains(marker), "marker " + i + " is a marker of its own");
            seen.Add(marker);
            Check.That(marker.transform.parent == world.mapRoot, "marker " + i + " on the map layer");
            Check.Equal(i, marker.index, "marker " + i + "'s territory index");
            Vector3 at = marker.transform.localPosition;
            Check.That(at.x == troops[i].mapX && at.y == troops[i].mapY, "marker " + i + " at its territory");
            points[i] = new Vector2(at.x, at.y);
        }
        Check.That(world.markers[0] == world.markerPrototype, "the prototype serves territory 0");
        CheckTerritoryPositions(points);
        TovakEngine.Object.Destroy(map);
        yield return null;
    }

    static bool Apart(Color a, Color b)
    {
        return Mathf.Abs(a.r - b.r) + Mathf.Abs(a.g - b.g) + Mathf.Abs(a.b - b.b) > 0.25f;
    }

    // The screen rectangle of a renderer's bounds.
    static Rect OnScreen(Bounds b)
    {
        float x0 = float.MaxValue, y0 = float.MaxValue, x1 = float.MinValue, y1 = float.MinValue;
        for (int corner = 0; corner < 8; ++corner)
        {
            Vector3 p = Camera.main.WorldToScreenPoint(new Vector3((corner & 1) != 0 ? b.max.x : b.min.x,
                                                                   (corner & 2) != 0 ? b.max.y : b.min.y,
                                                                   (corner & 4) != 0 ? b.max.z : b.min.z));
            x0 = Mathf.Min(x0, p.x);
            y0 = Mathf.Min(y0, p.y);
            x1 = Mathf.Max(x1, p.x);
            y1 = Mathf.Max(y1, p.y);
        }
        return Rect.MinMaxRect(x0, y0, x1, y1);
    }

    // The town as drawn: the ground is the commonest colour of the frame's lower third; each
    // building in view stands out from it where its centre falls; the order board's marker is a
    // sign of 30 design units or more a side, apart from the ground, with a dark mark on it.
    static void CheckTownFrame(CampaignScene scene, BattleField field)
    {
        Texture2D shot = FrameShots.Take("town");
        int w = shot.width, h = shot.height;
        var counts = new Dictionary<int, int>();
        var colours = new Dictionary<int, Color>();
        for (int y = 0; y < h / 3; y += 4)
            for (int x = 0; x < w; x += 4)
            {
                Color c = shot.GetPixel(x, y);
                int key = Mathf.RoundToInt(c.r * 15f) * 256 + Mathf.RoundToInt(c.g * 15f) * 16 + Mathf.RoundToInt(c.b * 15f);
                counts[key] = counts.ContainsKey(key) ? counts[key] + 1 : 1;
                colours[key] = c;
            }
        int commonest = -1;
        foreach (KeyValuePair<int, int> entry in counts)
            if (commonest < 0 || entry.Value > counts[commonest])
                commonest = entry.Key;
        Color ground = colours[commonest];
        // The top bar and the header's figures cover the upper 110 design units.
        float top = h * (1f - 110f / 640f);
        int inView = 0;
        foreach (BattleUnit unit in field.placedUnits)
        {
            if (unit == null || unit.model == null || unit.model.kind != 2)
                continue;
            Bounds b = unit.collider != null ? unit.collider.bounds : unit.renderer.bounds;
            Vector3 p = Camera.main.WorldToScreenPoint(b.center);
            if (p.z <= 0f || p.x < 3f || p.x > w - 3f || p.y < 3f || p.y > top)
                continue;
            ++inView;
            int apart = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (Apart(shot.GetPixel((int)p.x + dx, (int)p.y + dy), ground))
                        ++apart;
            Check.That(apart >= 13, "Town: building type " + unit.model.id + " at " + p + " stands out from the ground " + ground +
                                        " (" + apart + " of 25 pixels)");
        }
        Check.That(inView >= 3, "Town: three buildings or more in view (" + inView + ")");
        GameObject marker = scene.orderBoard != null ? scene.orderBoard.marker : null;
        Check.That(marker != null && marker.active, "Town: the order board's marker is shown");
        Rect sign = OnScreen(marker.renderer.bounds);
        Check.That(sign.width >= 30f * w / 960f && sign.height >= 30f * h / 640f,
                   "Town: the order marker is a sign, not a sliver (" + sign + " on " + w + " x " + h + ")");
        int signPixels = 0, ink = 0;
        for (int y = Mathf.Max(0, (int)sign.yMin); y < Mathf.Min(h, (int)sign.yMax); ++y)
            for (int x = Mathf.Max(0, (int)sign.xMin); x < Mathf.Min(w, (int)sign.xMax); ++x)
            {
                Color c = shot.GetPixel(x, y);
                if (FrameShots.Luminance(c) < 0.03f)
                    ++ink;
                else if (Apart(c, ground))
                    ++signPixels;
            }
        TovakEngine.Object.Destroy(shot);
        Check.That(signPixels > FrameShots.Scaled(400) && ink > FrameShots.Scaled(60),
                   "Town: the order marker stands out from the ground with a dark mark on it (" + signPixels + " sign pixels, " + ink + " ink pixels)");
    }

    // The town view: the two scene-placed panels are there once, active, the nine buildings of
    // types 0 to 8 and the hero stand on the ground, and the campaign controller is the one enabled.
    [GameTest]
    public static IEnumerator TheCampaignModeBuildsTheTown()
    {
        GameBootstrap.EnsureStarted();
        // A returning player: the first territory is the player's, so no opening battle is prepared.
        GameData.Troops.troops[0].kind = 0;
        GameData.SaveAll();
        yield return LoadMainLevel(0);
        GameObject field = GameObject.Find(GameLiterals.BattlefieldName);
        Check.That(field != null, "the battlefield object");
        Check.That(((CampaignScene)field.GetComponent(typeof(CampaignScene))).enabled, "the campaign controller runs");
        Check.That(!((CombatScene)field.GetComponent(typeof(CombatScene))).enabled, "the combat controller does not");
        CheckPlacedPanels();
        var battleField = (BattleField)field.GetComponent(typeof(BattleField));
        var types = new List<int>();
        foreach (BattleUnit unit in battleField.placedUnits)
            if (unit != null && unit.model != null && unit.model.kind == 2)
                types.Add(unit.model.id);
        types.Sort();
        Check.Equal("0,1,2,3,4,5,6,7,8", string.Join(",", types.ConvertAll(t => t.ToString()).ToArray()),
                    "nine buildings, each type once");
        Check.That(battleField.heroModel != null, "the hero");
        yield return new WaitForEndOfFrame();
        CheckTownFrame((CampaignScene)field.GetComponent(typeof(CampaignScene)), battleField);
        s_TownFrame = Grab();
        Check.That(!OneColour(s_TownFrame), "the town frame is not one colour");
    }

    // A battle: two armies deploy, the combat controller is the one enabled, and its frame is not
    // the town's.
    [GameTest]
    public static IEnumerator TheBattleModeDeploysTwoArmies()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo own = GameData.Troops.troops[0];
        own.kind = 0;
        var battle = new DataRowA();
        battle.playerAttacks = true;
        battle.attacker = own;
        battle.defender = GameData.Troops.troops[1];
        for (int i = 0; i < 5; ++i)
        {
            battle.attackTroops[i] = 2;
            battle.defendTroops[i] = 2;
        }
        GameData.Current = battle;
        yield return LoadMainLevel(1);
        CheckPlacedPanels();
        GameObject field = GameObject.Find(GameLiterals.BattlefieldName);
        Check.That(((CombatScene)field.GetComponent(typeof(CombatScene))).enabled, "the combat controller runs");
        Check.That(!((CampaignScene)field.GetComponent(typeof(CampaignScene))).enabled, "the campaign controller does not");
        int[] sides = new int[2];
        foreach (TovakEngine.Object found in TovakEngine.Object.FindObjectsOfType(typeof(BattleUnit)))
        {
            var unit = (BattleUnit)found;
            if (unit.model != null && unit.model.kind != 2 && unit.side >= 0 && unit.side <= 1 && !unit.dead)
                ++sides[unit.side];
        }
        Check.That(sides[0] > 1 && sides[1] > 1, "two armies: " + sides[0] + " and " + sides[1]);
        yield return new WaitForEndOfFrame();
        Color[] battleFrame = Grab();
        Check.That(!OneColour(battleFrame), "the battle frame is not one colour");
        if (s_TownFrame != null)
            Check.That(Differences(s_TownFrame, battleFrame) > 10, "the battle frame differs from the town's");
    }
}

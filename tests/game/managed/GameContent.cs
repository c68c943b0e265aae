using Type = System.Type;
using Enum = System.Enum;
using Action3 = System.Action<string, string, System.Type>;
using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The game bundle's own content as the player loads it (build/GameWithTests: the game's levels
// with the test runner in the boot level): every registry name loads with its type, every
// scene keeps the content rules and draws a frame of more than one colour, the title's objects
// are wired as described, the message box and the loading screen behave on the real prefabs,
// and the main level's prefabs, markers and town record keep their rules.
// A failure names the asset or the object path and the rule.
public static class GameContent
{
    static string PathOf(Transform transform)
    {
        string path = transform.name;
        for (Transform parent = transform.parent; parent != null; parent = parent.parent)
            path = parent.name + "/" + path;
        return path;
    }

    // The runner removes what a test made, the loaded level's objects too: each test loads its
    // level (the first finds the title the boot level loads).
    static IEnumerator Load(string level)
    {
        if (Application.loadedLevelName != level)
            Application.LoadLevelByName(level);
        yield return UntilLoaded(level);
    }

    static IEnumerator UntilLoaded(string level)
    {
        int frames = 0;
        while ((Application.isLoadingLevel || Application.loadedLevelName != level) && frames < 600)
        {
            ++frames;
            yield return null;
        }
        Check.Equal(level, Application.loadedLevelName, "the level loaded");
        // The scene's behaviours start in its first frame.
        yield return SpriteFixtures.Frames(2);
    }

    // Every sprite of the loaded level and of the loaded prefabs: states on the sprite shader,
    // buttons of 2 states or more, no child but the sprite's own quad.
    static void CheckSprites()
    {
        foreach (Object found in Object.FindObjectsOfTypeIncludingAssets(typeof(SpriteView)))
        {
            var sprite = (SpriteView)found;
            string path = PathOf(sprite.transform);
            Check.That(sprite.materials != null && sprite.materials.Length > 0, path + ": a sprite has states");
            for (int k = 0; k < sprite.materials.Length; ++k)
            {
                Material material = sprite.materials[k];
                Check.That(material != null && material.shader != null && material.shader.name == GameLiterals.SpriteShaderName,
                           path + ": state " + k + " is on the sprite shader");
            }
            if (sprite is AuiButton)
                Check.That(sprite.materials.Length >= 2, path + ": a button has 2 or more states");
            Transform own = sprite.transform;
            for (int i = 0; i < own.childCount; ++i)
                Check.Equal(sprite.name + GameLiterals.SpriteQuadSuffix, own.GetChild(i).name,
                            path + ": a sprite holds only its quad");
        }
    }

    // One controller with its TouchInput and one UI camera, which every active button maps through.
    static void CheckScene(string level)
    {
        Object[] controllers = Object.FindObjectsOfType(typeof(SceneBase));
        Check.Equal(1, controllers.Length, level + ": one scene controller");
        Object[] touches = Object.FindObjectsOfType(typeof(TouchInput));
        Check.Equal(1, touches.Length, level + ": one TouchInput");
        Check.That(((TouchInput)touches[0]).gameObject == ((SceneBase)controllers[0]).gameObject,
                   level + ": the TouchInput beside the controller");
        Camera uiCamera = null;
        int cameras = 0;
        foreach (Object found in Object.FindObjectsOfType(typeof(Camera)))
            if (found.name == GameLiterals.UiCameraName)
            {
                uiCamera = (Camera)found;
                ++cameras;
            }
        Check.Equal(1, cameras, level + ": one " + GameLiterals.UiCameraName);
        Check.That(uiCamera.orthographic && uiCamera.orthographicSize == 320f && uiCamera.depth == 1f &&
                       uiCamera.cullingMask == 1 << 8,
                   level + ": the UI camera shows the 960 x 640 design screen's layer 8 over the main camera");
        Check.That(Camera.main != null && Camera.main.depth == 0f, level + ": a main camera below it");
        foreach (Object found in Object.FindObjectsOfType(typeof(AuiButton)))
            Check.That(((AuiButton)found).camera == uiCamera, PathOf(((AuiButton)found).transform) + ": mapped through the UI camera");
        CheckSprites();
    }

    static float Luminance(Color c)
    {
        return FrameShots.Luminance(c);
    }

    static float Contrast(Color a, Color b)
    {
        return FrameShots.Contrast(a, b);
    }

    // The drawn frame's pixels inside a rectangle of the design screen that the test takes for
    // text; the frame is kept as NAME-WxH.png.
    static IEnumerator CountTextPixels(string name, Rect design, System.Func<Color, bool> ink, int[] count)
    {
        yield return new WaitForEndOfFrame();
        Texture2D shot = FrameShots.Take(name);
        count[0] = FrameShots.Count(shot, design, ink);
        Object.Destroy(shot);
    }

    // A copy of the interface prefab, shown through the interface camera (its start runs next frame).
    static GameObject Open(string prefab, Camera ui)
    {
        var copy = (GameObject)Object.Instantiate(AssetLoader.Load(GameLiterals.UiPrefabFolder, prefab, typeof(GameObject)));
        copy.SetActiveRecursively(true);
        AuiButton.SetCameraRecursive(copy.transform, ui);
        return copy;
    }

    static bool Dark(Color c)
    {
        return Luminance(c) < 0.06f;
    }

    // The frame drawn is more than one colour.
    static IEnumerator CheckFrame(string level)
    {
        yield return new WaitForEndOfFrame();
        int w = Screen.width, h = Screen.height;
        Texture2D shot = FrameShots.Take(level);
        Color first = shot.GetPixel(0, 0);
        int different = 0;
        // The same 60 x 40 grid on every screen size.
        for (int y = 0; y < h; y += h / 40)
            for (int x = 0; x < w; x += w / 60)
            {
                Color c = shot.GetPixel(x, y);
                if (Mathf.Abs(c.r - first.r) + Mathf.Abs(c.g - first.g) + Mathf.Abs(c.b - first.b) > 0.1f)
                    ++different;
            }
        Object.Destroy(shot);
        Check.That(different > 20, level + ": the frame shows more than one colour (" + different + " samples differ)");
    }

    [GameTest]
    public static IEnumerator TheTitleHoldsItsObjectsAsDescribed()
    {
        yield return UntilLoaded(GameLiterals.TitleLevel);
        var title = (TitleScene)Object.FindObjectOfType(typeof(TitleScene));
        Check.That(title != null && title.name == "Title", "the controller on Title");
        Check.That(title.splash == GameObject.Find("Splash"), "splash");
        Check.Equal("Menu", title.menuRoot.name, "menu root");
        string[] names = { "Start", "Settings", "Pictures", "Fourth" };
        AuiButton[] buttons = { title.button1, title.button2, title.button3, title.button4 };
        for (int i = 0; i < 4; ++i)
        {
            Check.That(buttons[i] != null && buttons[i].transform.parent == title.menuRoot.transform, "button " + (i + 1) + " in the menu");
            Check.Equal(names[i], buttons[i].name, "button " + (i + 1));
            Check.Equal(2, buttons[i].materials.Length, names[i] + ": two states");
        }
        SettingsPanel settings = title.settingsPanel;
        Check.Equal("Settings Panel", settings.name, "settings panel");
        Check.That(settings.applyButton.name == "Apply" && settings.cancelButton.name == "Cancel", "apply and cancel");
        Check.That(settings.applyButton.passMessageLock && settings.cancelButton.passMessageLock, "they pass the message lock");
        Check.That(settings.soundKnob.name == "Sound Knob" && settings.musicKnob.name == "Music Knob", "the knobs");
        Check.Equal(3, settings.qualityButtons.Count, "three quality buttons");
        Check.Equal(3, settings.qualityLabels.Count, "three quality labels");
        Check.Equal(2, settings.sizeButtons.Count, "two size buttons");
        Check.Equal(2, settings.sizeLabels.Count, "two size labels");
        for (int k = 0; k < 3; ++k)
            Check.Equal(k, settings.qualityButtons[k].tag, "quality button " + k + "'s tier");
        for (int k = 0; k < 2; ++k)
            Check.Equal(k, settings.sizeButtons[k].tag, "size button " + k + "'s size");
        PictureGuide guide = title.picturePanel;
        Check.That(guide.closeButton != null && guide.closeButton.passMessageLock, "the guide's close button passes the message lock");
        Check.That(guide.display != null && guide.display.renderer != null &&
                       guide.display.renderer.sharedMaterial.mainTexture != null,
                   "the guide's display shows a page");
        Check.That(title.featureObject != null && title.featureObject.name == "Feature", "feature object");
        Check.That(!settings.gameObject.active && !guide.gameObject.active, "both panels closed");
        // After the splash (0.5 s and about a second of fade) the menu shows, its buttons
        // registered in start order; the fourth, hidden on this device platform, never starts.
        yield return SpriteFixtures.Frames(60);
        int last = -1;
        for (int i = 0; i < 3; ++i)
        {
            int at = AuiButton.all.IndexOf(buttons[i]);
            Check.That(at > last, names[i] + " registered after the buttons before it");
            last = at;
        }
        Check.That(!buttons[3].gameObject.active && !AuiButton.all.Contains(buttons[3]), "the fourth hidden");
        // The game's name over the menu, light on the dark backdrop; the splash's name dark on its
        // fill, at 4.5 : 1 or more by relative luminance.
        var count = new int[1];
        yield return CountTextPixels("title", new Rect(-240f, 120f, 480f, 60f), c => Luminance(c) > 0.6f, count);
        Check.That(count[0] > FrameShots.Scaled(100), "Title: the game's name shows over the menu (" + count[0] + " light pixels)");
        var splash = title.splash.renderer.sharedMaterial;
        var splashTexture = (Texture2D)splash.mainTexture;
        Color32[] pixels = splashTexture.GetPixels32();
        Color fill = (Color)pixels[splashTexture.width * splashTexture.height / 4 + splashTexture.width / 8] * splash.color;
        Color ink = fill;
        foreach (Color32 p in pixels)
            if (Luminance((Color)p * splash.color) < Luminance(ink))
                ink = (Color)p * splash.color;
        Check.That(Contrast(fill, ink) >= 4.5f, "Title: the splash text's contrast " + Contrast(fill, ink) + " : 1");
        CheckScene(GameLiterals.TitleLevel);
        yield return MainLevelContentTests.CheckLevelTexts(GameLiterals.TitleLevel);
        yield return CheckFrame(GameLiterals.TitleLevel);
    }

    [GameTest]
    public static IEnumerator TheMessageBoxPlacesTwoButtonsAtFiveAndTwoHundredTwo()
    {
        Application.LoadLevelByName(GameLiterals.TitleLevel);
        yield return UntilLoaded(GameLiterals.TitleLevel);
        MessageView box = SceneBase.CurrentMessageView();
        Check.That(box != null && box.name == GameLiterals.MessageBoxObjectName, "the scene's message box");
        MessageView.MsgButton answer = MessageView.MsgButton.Button3;
        SceneBase.ShowMessageButtons("Two buttons", 1, new[] { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 },
                                     b => answer = b);
        yield return null;
        Check.That(box.isOpen && AuiButton.messageLock, "open with the message lock");
        Check.Equal(5f, box.buttons[0].transform.position.x, "button 0's x");
        Check.Equal(202f, box.buttons[1].transform.position.x, "button 1's x");
        Check.That(box.buttons[0].gameObject.active && box.buttons[1].gameObject.active &&
                       !box.buttons[2].gameObject.active && !box.buttons[3].gameObject.active,
                   "only the two shown");
        Check.That(box.buttons[0].passMessageLock && box.buttons[1].passMessageLock, "they pass the message lock");
        Check.Equal(1, box.icon.state, "the icon's state");
        // Pressing button 1 (design (202, y)) answers it and closes the box.
        Vector3 at = box.buttons[1].transform.position;
        AuiButton pressed = box.buttons[1];
        yield return PromoFixtures.Tap(at.x, at.y);
        yield return null;
        Check.Equal(MessageView.MsgButton.Button1, answer,
                    "the answer (button registered " + AuiButton.all.Contains(pressed) + ", camera " +
                        (pressed.camera != null ? pressed.camera.name : "none") + ", rect " + pressed.screenMin + " " + pressed.screenMax + ")");
        Check.That(!box.isOpen && !AuiButton.messageLock, "closed");
    }

    [GameTest]
    public static IEnumerator EveryRegistryNameLoadsWithItsType()
    {
        var missing = new List<string>();
        Action3 need = (folder, name, type) => {
            Object found = AssetLoader.Load(folder, name, type);
            if (found == null || !type.IsInstanceOfType(found))
                missing.Add(folder + GameLiterals.Separator + name + " (" + type.Name + ")");
        };
        need(GameLiterals.SpriteMeshFolder, GameLiterals.SpriteMeshName, typeof(Mesh));
        Check.That(Shader.Find(GameLiterals.SpriteShaderName) != null, GameLiterals.SpriteShaderName + " is found");
        need(GameLiterals.UiPrefabFolder, GameLiterals.MessageBoxPrefab, typeof(GameObject));
        need(GameLiterals.UiPrefabFolder, GameLiterals.LoadingScreenPrefab, typeof(GameObject));
        // The 110 clips: 53 unit sounds and 45 game sounds by member name, 12 musics.
        int clips = 0;
        foreach (string name in Enum.GetNames(typeof(UnitSound)))
        {
            need(GameLiterals.UnitSoundFolder, name, typeof(AudioClip));
            ++clips;
        }
        foreach (string name in Enum.GetNames(typeof(GameSound)))
        {
            need(GameLiterals.GameSoundFolder, name, typeof(AudioClip));
            ++clips;
        }
        var musics = new List<string> { GameLiterals.TitleMusicName, GameLiterals.MapMusicName, GameLiterals.TownMusicName,
                                        GameLiterals.RewardMusicName };
        for (int k = 1; k <= GameLiterals.BattleMusicCount; ++k)
            musics.Add(GameLiterals.BattleMusicPrefix + k);
        foreach (string name in musics)
        {
            need(GameLiterals.MusicFolder, name, typeof(AudioClip));
            var clip = AssetLoader.Load(GameLiterals.MusicFolder, name, typeof(AudioClip)) as AudioClip;
            Check.That(clip == null || clip.length > 7.9f, name + " lasts 8 s");
            ++clips;
        }
        Check.Equal(110, clips, "clips named by the registry");
        var sound = AssetLoader.Load(GameLiterals.GameSoundFolder, Enum.GetNames(typeof(GameSound))[0], typeof(AudioClip)) as AudioClip;
        Check.That(sound != null && sound.length > 0.29f, "an effect has its 0.3 s");
        // The font sets of the languages from 2 on.
        foreach (string font in GameLiterals.FontNames)
            if (!(Resources.Load(font, typeof(Font)) is Font))
                missing.Add(font + " (Font)");
        foreach (string prefix in GameLiterals.FontMaterialPrefixes)
            foreach (string name in GameLiterals.FontMaterialNames)
                if (!(Resources.Load(prefix + name, typeof(Material)) is Material))
                    missing.Add(prefix + name + " (Material)");
        // The picture guide's pages of the default language.
        for (int page = 1; page <= GameLiterals.GuidePageCount; ++page)
            need(GameLiterals.GuideFolder,
                 GameLiterals.GuidePagePrefix + page.ToString(GameLiterals.GuideNumberFormat) + GameLiterals.GuideLanguageSeparator +
                     GameLiterals.LanguageNames[GameLiterals.DefaultLanguage],
                 typeof(Texture));
        Check.That(missing.Count == 0, "every registry name loads with its type; missing: " + string.Join(", ", missing.ToArray()));
        yield return null;
    }

    [GameTest]
    public static IEnumerator StartLeadsToHomeBehindALoadingScreenThatGoesHalfASecondLater()
    {
        Application.LoadLevelByName(GameLiterals.TitleLevel);
        yield return UntilLoaded(GameLiterals.TitleLevel);
        yield return PromoFixtures.Tap(0f, -100f);
        Check.That(LoadingScreen.current != null, "the loading screen shows");
        GameObject screen = LoadingScreen.current;
        int frames = 0;
        while ((Application.isLoadingLevel || Application.loadedLevelName != GameLiterals.HomeLevel) && frames < 600)
        {
            ++frames;
            yield return null;
        }
        Check.Equal(GameLiterals.HomeLevel, Application.loadedLevelName, "the home level");
        yield return SpriteFixtures.Frames(12);
        Check.That(screen != null, "still shown 0.4 s after the load");
        yield return SpriteFixtures.Frames(6);
        Check.That(screen == null && LoadingScreen.current == null, "gone 0.6 s after the load");
        var home = (HomeScene)Object.FindObjectOfType(typeof(HomeScene));
        Check.Equal(7, new[] { home.titleButton, home.newGameButton, home.confirmNameButton, home.cancelNameButton,
                               home.enterButton, home.deleteButton, home.skipNoticeButton }.Length, "seven buttons");
        Check.That(home.nameButtons.Length == 6 && home.nameTexts.Length == 6, "six name candidates");
        for (int i = 0; i < 6; ++i)
            Check.That(home.nameTexts[i].text.Length > 0 && home.nameTexts[i].text.IndexOf('/') < 0,
                       "name text " + i + " holds a candidate");
        Check.That(home.units != null && home.units.Length == 3 && home.units[0] != null && home.units[0].transform.parent == home.stand,
                   "three display units on the stand");
        RankingPanel ranking = home.rankingPanel;
        Check.That(ranking != null && !ranking.gameObject.active, "the ranking panel, closed");
        Check.That(ranking.rowTemplate != null && ranking.rowTemplate.transform.childCount == 4, "the row template's four columns");
        for (int i = 0; i < 4; ++i)
            Check.Equal(GameLiterals.RankingColumnNames[i], ranking.rowTemplate.transform.GetChild(i).name, "column " + (i + 1));
        Check.That(ranking.normalMaterial != null && ranking.highlightMaterial != null, "the row materials");
        Check.That(ranking.closeButton != null && ranking.prevButton != null && ranking.nextButton != null &&
                       ranking.topButton != null && ranking.myRankButton != null && ranking.keySpriteA != null &&
                       ranking.keySpriteB != null && ranking.statusText != null,
                   "five buttons, two key sprites, the status text");
        // The camera frames the three display units: every corner of their drawn bounds inside the
        // screen and below the top bar (its lower edge 110 design units under the top).
        Camera eye = Camera.main;
        float barBottom = Screen.height * (1f - 110f / 640f);
        foreach (BattleUnit unit in home.units)
            foreach (Component found in unit.GetComponentsInChildren(typeof(Renderer)))
            {
                Bounds b = ((Renderer)found).bounds;
                for (int corner = 0; corner < 8; ++corner)
                {
                    Vector3 c = new Vector3((corner & 1) != 0 ? b.max.x : b.min.x, (corner & 2) != 0 ? b.max.y : b.min.y,
                                            (corner & 4) != 0 ? b.max.z : b.min.z);
                    Vector3 p = eye.WorldToScreenPoint(c);
                    Check.That(p.x >= 0f && p.x <= Screen.width && p.y >= 0f && p.y <= barBottom,
                               "Home: " + found.name + " of " + unit.name + " is framed below the top bar (" + p + ")");
                }
            }
        CheckScene(GameLiterals.HomeLevel);
        yield return MainLevelContentTests.CheckLevelTexts(GameLiterals.HomeLevel);
        yield return CheckFrame(GameLiterals.HomeLevel);
    }

    // The main level's content rules (the refusal table, the panel prefabs with their components,
    // wiring and state counts, the territories where the world map places its markers), then the
    // town's stage record: each building type 0 to 8 placed once.
    [GameTest]
    public static IEnumerator TheMainLevelContentKeepsItsRules()
    {
        yield return MainLevelContentTests.EachRuleRefusesItsFault();
        yield return MainLevelContentTests.EveryPanelPrefabLoadsWithItsComponent();
        yield return MainLevelContentTests.ThePrefabsKeepTheContentRules();
        // The markers stand at the territory table's points (placed without instantiating the
        // map here: its buttons would start with no interface camera in this level).
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = GameData.Troops.troops;
        Check.Equal(45, troops.Length, "Troops: 45 territories");
        var points = new Vector2[troops.Length];
        for (int i = 0; i < troops.Length; ++i)
            points[i] = new Vector2(troops[i].mapX, troops[i].mapY);
        MainLevelContentTests.CheckTerritoryPositions(points);
        // Drags over the drawer or the map notice do not move the map: both stay clear of the
        // centre and of the point 300 units to its right, where the first two territories lie.
        var mapPrefab = AssetLoader.Load(GameLiterals.UiPrefabFolder, GameLiterals.WorldMapPrefab, typeof(GameObject)) as GameObject;
        var map = (WorldMap)mapPrefab.GetComponent(typeof(WorldMap));
        foreach (GameObject part in new[] { map.drawer, map.notice.gameObject })
        {
            var copy = (GameObject)Object.Instantiate(part);
            Rect shown = WorldMap.ShownRect(copy);
            // Edges count as inside, as they do for the map's drag test.
            System.Func<float, float, bool> covers = (x, y) => x >= shown.xMin && x <= shown.xMax && y >= shown.yMin && y <= shown.yMax;
            Check.That(!covers(0f, 0f) && !covers(300f, 0f),
                       "WorldMap: " + part.name + ": its rectangle " + shown + " stays clear of (0, 0) and (300, 0)");
            Object.Destroy(copy);
        }
        BattleRecord town = BattleField.LoadStageRecord(0);
        Check.That(town != null, "StageRecords: the town's record");
        var placed = new int[9];
        for (int i = 0; i < town.placementCount; ++i)
        {
            StagePlacement p = town.placements[i];
            if (p == null || p.kind != 2)
                continue;
            Check.That(p.typeId >= 0 && p.typeId < placed.Length, "StageRecords: town row " + i + ": building type " + p.typeId + " is 0 to 8");
            ++placed[p.typeId];
        }
        for (int type = 0; type < placed.Length; ++type)
            Check.Equal(1, placed[type], "StageRecords: town building type " + type + " placed once");
    }

    [GameTest]
    public static IEnumerator TheStoryLevelHoldsItsPages()
    {
        yield return Load(GameLiterals.StoryLevel);
        var story = (StoryScene)Object.FindObjectOfType(typeof(StoryScene));
        Check.That(story.page1 != null && story.page2 != null && story.page3 != null && story.page4 != null, "four pages");
        Check.That(story.textBox1.transform.parent == story.page1.transform && story.textBox2.transform.parent == story.page3.transform,
                   "text box 1 on page 1, text box 2 on page 3");
        Check.That(story.text1 != null && story.text2 != null && story.text3 != null && story.text4 != null, "four texts");
        Check.Equal(4, story.tapAnimation.materials.Length, "the tap animation's four frames");
        Check.That(story.tapSprite != null && story.button1 != null && story.button2 != null, "tap sprite and two buttons");
        // The tap sprite's state places its quad (A) and sizes it (B): the tap target over
        // -75..70 x -140..38 is a 145 x 178 state at (-2.5, -51) on an object at the origin.
        story.tapSprite.Refresh(0);
        Transform quad = story.tapSprite.transform.Find(story.tapSprite.name + GameLiterals.SpriteQuadSuffix);
        Check.That(quad != null, "the tap sprite's quad");
        Check.Equal(new Vector3(-2.5f, -51f, 0f), quad.localPosition, "quad at (A.x, A.y)");
        Check.Equal(new Vector3(145f, 178f, 1f), quad.localScale, "quad scaled (A.z, A.w)");
        Check.Equal(new Vector3(145f, 178f, 1f), story.tapSprite.size, "size (B.z, B.w)");
        Vector3 centre = quad.position;
        Check.Near(new Vector3(-75f, -140f, 0f), new Vector3(centre.x - 72.5f, centre.y - 89f, 0f), "the target's lower corner");
        Check.Near(new Vector3(70f, 38f, 0f), new Vector3(centre.x + 72.5f, centre.y + 89f, 0f), "the target's upper corner");
        CheckScene(GameLiterals.StoryLevel);
        yield return MainLevelContentTests.CheckLevelTexts(GameLiterals.StoryLevel);
        yield return CheckFrame(GameLiterals.StoryLevel);
        // Once its box has slid in, the first page's text reads light on the box.
        for (int frames = 0; frames < 600 && story.textBox1.transform.localPosition.y < 0f; ++frames)
            yield return null;
        Check.Equal(0f, story.textBox1.transform.localPosition.y, "Story: the text box slid in");
        var count = new int[1];
        yield return CountTextPixels("story-text", new Rect(-300f, -215f, 600f, 30f), c => Luminance(c) > 0.6f, count);
        Check.That(count[0] > FrameShots.Scaled(150), "Story: the first page's text reads (" + count[0] + " light pixels)");
    }

    // The result panel on the real prefab, drawn: the title spells the outcome in dark ink on its
    // light bar, each gain's caption stands left of its value, and the relabelled link buttons
    // carry their captions.
    [GameTest]
    public static IEnumerator TheResultPanelSpellsItsOutcomeAndCaptionsItsGains()
    {
        yield return Load(GameLiterals.TitleLevel);
        var prefab = AssetLoader.Load(GameLiterals.UiPrefabFolder, GameLiterals.ResultPanelPrefab, typeof(GameObject)) as GameObject;
        var copy = (GameObject)Object.Instantiate(prefab);
        var panel = (ResultPanel)copy.GetComponent(typeof(ResultPanel));
        AuiButton.SetCameraRecursive(copy.transform, GameObject.Find(GameLiterals.UiCameraName).camera);
        var count = new int[1];
        foreach (bool won in new[] { true, false })
        {
            panel.ShowResult(true, won, 5, 12f, 30, 0, won ? 2 : 0, 50);
            yield return CountTextPixels("result-" + (won ? "won" : "lost"), new Rect(-120f, 178f, 240f, 24f), Dark, count);
            Check.That(count[0] > FrameShots.Scaled(30), "ResultPanel: the title of a " + (won ? "won" : "lost") + " battle is written (" + count[0] + " ink pixels)");
            yield return CountTextPixels("result-" + (won ? "won" : "lost"), new Rect(-240f, 10f, 120f, 60f), Dark, count);
            Check.That(count[0] > FrameShots.Scaled(30), "ResultPanel: the picture says something of the outcome (" + count[0] + " ink pixels)");
            for (int i = 0; i < 4; ++i)
            {
                yield return CountTextPixels("result-" + (won ? "won" : "lost"), new Rect(20f, 10f - 35f * i - 12f, 100f, 24f), Dark, count);
                Check.That(count[0] > FrameShots.Scaled(10), "ResultPanel: gain " + i + " has its caption (" + count[0] + " ink pixels)");
            }
        }
        panel.Close();
        Object.Destroy(copy);
        var link = (GameObject)Object.Instantiate(
            AssetLoader.Load(GameLiterals.UiPrefabFolder, GameLiterals.LinkPanelPrefab, typeof(GameObject)));
        link.SetActiveRecursively(true);
        yield return null;
        foreach (string name in new[] { "button1", "button2", "button3" })
        {
            Transform button = link.transform.Find(name);
            Vector3 p = button.position;
            yield return CountTextPixels("link-panel", new Rect(p.x - 30f, p.y - 10f, 60f, 20f), Dark, count);
            Check.That(count[0] > FrameShots.Scaled(10), "LinkPanel: " + name + " carries its caption (" + count[0] + " ink pixels)");
        }
        Object.Destroy(link);
    }

    // The label sprites laid over the panels' action buttons (the storage's sell, the loadout's
    // equip, ...), drawn on the real prefabs: each state spells its word in dark ink, so the caption
    // they cover is not missed.
    [GameTest]
    public static IEnumerator TheActionButtonsLabelsAreWritten()
    {
        // Loaded afresh: the runner removed the last test's level objects, the interface camera too.
        Application.LoadLevelByName(GameLiterals.TitleLevel);
        yield return UntilLoaded(GameLiterals.TitleLevel);
        Camera ui = GameObject.Find(GameLiterals.UiCameraName).camera;
        var labels = new[] {
            new { prefab = GameLiterals.PartStoragePrefab, field = "sellLabel" },
            new { prefab = GameLiterals.SkillLoadoutPrefab, field = "equipState" },
            new { prefab = GameLiterals.SkillTrainingPrefab, field = "trainLabel" },
            new { prefab = GameLiterals.HeroPanelPrefab, field = "equipLabel" },
            new { prefab = GameLiterals.PartShopPrefab, field = "buyLabel" },
            new { prefab = GameLiterals.PartShopPrefab, field = "previewLabel" },
            new { prefab = GameLiterals.OrderBoardPrefab, field = "acceptLabel" },
            new { prefab = GameLiterals.OrderBoardPrefab, field = "actionLabel" },
        };
        var count = new int[1];
        foreach (var row in labels)
        {
            GameObject copy = Open(row.prefab, ui);
            // The panel's start hides its detail first.
            yield return null;
            Component panel = null;
            foreach (Component c in copy.GetComponents(typeof(MonoBehaviour)))
                if (c.GetType().GetField(row.field) != null)
                    panel = c;
            var label = (SpriteView)panel.GetType().GetField(row.field).GetValue(panel);
            var textures = new List<Texture>();
            for (int state = 0; state < label.materials.Length; ++state)
            {
                label.shown = true;
                label.Refresh(state);
                if (!textures.Contains(label.materials[state].mainTexture))
                    textures.Add(label.materials[state].mainTexture);
                Vector3 p = label.transform.position;
                yield return CountTextPixels(row.prefab + "-" + row.field + "-" + state, new Rect(p.x - 60f, p.y - 10f, 120f, 20f), Dark, count);
                Check.That(count[0] > FrameShots.Scaled(40), row.prefab + ": " + row.field + " state " + state + " is written (" + count[0] + " ink pixels)");
            }
            // The loadout's label says whether the press takes the skill in or out; the order's, cancel or claim.
            if (row.field == "equipState" || row.field == "actionLabel")
                Check.That(textures.Count >= 2, row.prefab + ": " + row.field + " shows more than one word");
            Object.Destroy(copy);
            yield return null;
        }
        // The hero panel's item slot, empty, says what it holds.
        GameObject hero = Open(GameLiterals.HeroPanelPrefab, ui);
        yield return null;
        Vector3 slot = hero.transform.Find("slotBack8").position;
        yield return CountTextPixels("hero-empty-slot", new Rect(slot.x - 25f, slot.y - 8f, 50f, 16f), c => Luminance(c) > 0.6f, count);
        Check.That(count[0] > FrameShots.Scaled(20), "HeroPanel: the empty item slot is captioned (" + count[0] + " light pixels)");
        Object.Destroy(hero);
        // The buildings panel's slots name their buildings, light on the slot, built or not.
        var mapPrefab = AssetLoader.Load(GameLiterals.UiPrefabFolder, GameLiterals.WorldMapPrefab, typeof(GameObject)) as GameObject;
        var buildings = (GameObject)Object.Instantiate(((WorldMap)mapPrefab.GetComponent(typeof(WorldMap))).buildingsPanel.gameObject);
        buildings.SetActiveRecursively(true);
        AuiButton.SetCameraRecursive(buildings.transform, ui);
        yield return null;
        for (int i = 0; i < 7; ++i)
        {
            var icon = (SpriteView)buildings.transform.Find("slot" + i + "/icon").GetComponent(typeof(SpriteView));
            foreach (int state in new[] { 0, 1 })
            {
                icon.Refresh(state);
                Vector3 at = icon.transform.position;
                yield return CountTextPixels("buildings-" + state, new Rect(at.x - 35f, at.y - 8f, 70f, 16f), c => Luminance(c) > 0.6f, count);
                Check.That(count[0] > FrameShots.Scaled(20), "BuildingsPanel: slot " + i + " in state " + state + " names its building (" + count[0] + " light pixels)");
            }
        }
        Object.Destroy(buildings);
    }
    // The pages' and tabs' captions read in both states, dark on the family's light fill, the
    // current one too (its second state): at 4.5 : 1 or more by relative luminance, the darkest
    // pixel of the caption against the commonest one around it.
    [GameTest]
    public static IEnumerator TheSelectedAndUnselectedTabsRead()
    {
        Application.LoadLevelByName(GameLiterals.TitleLevel);
        yield return UntilLoaded(GameLiterals.TitleLevel);
        Camera ui = GameObject.Find(GameLiterals.UiCameraName).camera;
        var tabs = new[] {
            new { prefab = GameLiterals.HeroPanelPrefab, button = "pageButton0" },
            new { prefab = GameLiterals.SkillLoadoutPrefab, button = "tabButton0" },
        };
        foreach (var row in tabs)
        {
            GameObject copy = Open(row.prefab, ui);
            yield return null;
            var button = (AuiButton)copy.transform.Find(row.button).GetComponent(typeof(AuiButton));
            foreach (int state in new[] { 0, 1 })
            {
                button.Refresh(state);
                yield return new WaitForEndOfFrame();
                string name = row.prefab + "-" + row.button + "-" + state;
                Texture2D shot = FrameShots.Take(name);
                Vector3 p = button.transform.position;
                Color fill, ink;
                FrameShots.FillAndInk(shot, new Rect(p.x - 32f, p.y - 10f, 64f, 20f), out fill, out ink);
                Object.Destroy(shot);
                float contrast = Contrast(fill, ink);
                Check.That(contrast >= 4.5f, name + ": the caption's contrast " + contrast + " : 1 (fill " + fill + ", ink " + ink + ")");
            }
            Object.Destroy(copy);
            yield return null;
        }
    }

    // The labels drawn into the weapon slots' and the part icons' pictures stand as tall as the
    // panels' smallest text: the first letters of "Weapon" and of "Leather" (no descenders) span 12
    // design units or more, 6 pixels on the 480 x 320 screen.
    [GameTest]
    public static IEnumerator TheWeaponAndPartLabelsStandAtTheSmallestTextSize()
    {
        Application.LoadLevelByName(GameLiterals.TitleLevel);
        yield return UntilLoaded(GameLiterals.TitleLevel);
        GameObject hero = Open(GameLiterals.HeroPanelPrefab, GameObject.Find(GameLiterals.UiCameraName).camera);
        yield return null;
        yield return new WaitForEndOfFrame();
        Texture2D shot = FrameShots.Take("hero-labels");
        foreach (string name in new[] { "weaponSlot1", "anchor3" })
        {
            Vector3 p = hero.transform.Find(name).position;
            int rows = FrameShots.InkRows(shot, new Rect(p.x - 27f, p.y - 20f, 20f, 40f));
            int least = Mathf.RoundToInt(12f * Screen.height / 640f);
            Check.That(rows >= least, "HeroPanel: the label at " + name + " is " + rows + " pixels tall, under " + least);
        }
        Object.Destroy(shot);
        Object.Destroy(hero);
    }
}

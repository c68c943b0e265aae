using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The campaign on the game bundle's main level (built with the game tests): the two views with
// their music for a new player, the map's input for a returning one, a game day's save and a
// planned attack that ends in the defence battle's load.
public static class CampaignRunTests
{
    // A campaign under way: the first territory is the player's, so no opening battle comes first.
    static void Campaign(bool newPlayer)
    {
        GameBootstrap.EnsureStarted();
        GameData.Troops.troops[0].kind = 0;
        GameData.Home.homeFlag = newPlayer;
        GameData.Current = null;
        GameData.CastleBrain.announced.Clear();
        GameData.CastleBrain.pending.Clear();
        GameData.Texts.reviewDue = false;
        GameData.Texts.eventPending = false;
        DeviceProfile.musicVolume = 100;
        DeviceProfile.largeScreen = false;
    }

    static IEnumerator LoadMainLevel()
    {
        GameBootstrap.battleMode = 0;
        Application.LoadLevelAsyncByName(GameLiterals.MainLevel);
        for (int frames = 0; frames < 300; ++frames)
        {
            if (Application.loadedLevelName == GameLiterals.MainLevel && !Application.isLoadingLevel && Scene() != null &&
                Scene().mapMusic != null)
                yield break;
            yield return null;
        }
        Check.That(false, "the campaign's set-up ran on the main level");
    }

    static CampaignScene Scene()
    {
        return Object.FindObjectOfType(typeof(CampaignScene)) as CampaignScene;
    }

    static bool Near(float expected, float actual)
    {
        return Mathf.Abs(expected - actual) < 1e-3f;
    }

    // Not one colour over a grid of the frame.
    static bool Drawn()
    {
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        Color first = shot.GetPixel(8, 8);
        for (int y = 8; y < h; y += h / 12)
            for (int x = 8; x < w; x += w / 16)
            {
                Color c = shot.GetPixel(x, y);
                if (Mathf.Abs(c.r - first.r) + Mathf.Abs(c.g - first.g) + Mathf.Abs(c.b - first.b) > 0.06f)
                    return true;
            }
        return false;
    }

    [GameTest]
    public static IEnumerator ANewPlayerSeesTheMapThenTheTown()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(true);
        yield return LoadMainLevel();
        CampaignScene scene = Scene();
        Check.That(scene.mapView && scene.worldMap != null && scene.worldMap.gameObject.active, "set-up ends in the map view");
        Check.That(Near(0.991f, scene.mapMusic.volume) && scene.mapMusic.isPlaying, "the map music plays at 0.991");
        Check.That(scene.townMusic.volume == 1f && scene.rewardMusic.volume == 1f && !scene.townMusic.isPlaying &&
                       !scene.rewardMusic.isPlaying, "the town and reward musics wait at 1.0");
        TroopInfo[] troops = GameData.Troops.troops;
        Check.Equal(45, scene.worldMap.markers.Length, "45 markers");
        for (int i = 0; i < troops.Length; ++i)
        {
            Vector3 at = scene.worldMap.markers[i].transform.localPosition;
            Check.That(at.x == troops[i].mapX && at.y == troops[i].mapY, "marker " + i + " at its territory");
        }
        yield return null;
        yield return null;
        Check.That(!scene.mapView && Near(0.991f, scene.townMusic.volume) && scene.townMusic.isPlaying && !scene.mapMusic.isPlaying,
                   "a frame later the town with its music");
        scene.OnViewButton(scene.topBar.mapButton);
        Check.That(scene.mapView && scene.worldMap.gameObject.active, "the map button brings the map back");
    }

    static IEnumerator Drag(float x0, float x1)
    {
        SpriteFixtures.Touch(0, 0, x0, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 1, x1, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 3, x1, 0f);
        yield return null;
        yield return null;
    }

    // After a drag to the end: the map's edge on that side lies on the screen's edge, and the
    // screen's outer column there (between the header and the drawer) is the map's, no pixel of
    // a camera's clear colour.
    static IEnumerator CheckMapEdge(WorldMap map, string name, bool leftEdge)
    {
        yield return new WaitForEndOfFrame();
        Texture2D shot = FrameShots.Take(name);
        Camera ui = GameObject.Find(GameLiterals.UiCameraName).camera;
        Bounds b = map.mapRoot.Find("mapSprite").renderer.bounds;
        float edge = ui.WorldToScreenPoint(leftEdge ? b.min : b.max).x;
        Check.That(Mathf.Abs(edge - (leftEdge ? 0f : Screen.width)) <= 1f,
                   "Map: its " + (leftEdge ? "left" : "right") + " edge at the screen's edge (x " + edge + " of " + Screen.width + ")");
        var clears = new List<Color>();
        foreach (Object found in Object.FindObjectsOfType(typeof(Camera)))
            if (((Camera)found).clearFlags == CameraClearFlags.SolidColor)
                clears.Add(((Camera)found).backgroundColor);
        // The map's own colour: its picture's middle texel in its tint.
        Material look = map.mapRoot.Find("mapSprite").renderer.sharedMaterial;
        var picture = (Texture2D)look.mainTexture;
        Color fill = picture.GetPixel(picture.width / 2, picture.height / 2) * look.color;
        int x = leftEdge ? 0 : Screen.width - 1, cleared = 0, rows = 0, mapColoured = 0;
        for (int y = FrameShots.PixelY(-70f); y < FrameShots.PixelY(200f); ++y, ++rows)
        {
            Color c = shot.GetPixel(x, y);
            foreach (Color clear in clears)
                if (Mathf.Abs(c.r - clear.r) + Mathf.Abs(c.g - clear.g) + Mathf.Abs(c.b - clear.b) < 0.03f)
                    ++cleared;
            if (Mathf.Abs(c.r - fill.r) + Mathf.Abs(c.g - fill.g) + Mathf.Abs(c.b - fill.b) < 0.08f)
                ++mapColoured;
        }
        Object.Destroy(shot);
        string side = leftEdge ? "left" : "right";
        Check.Equal(0, cleared, "Map: pixels of the clear colour in the screen's " + side + " column");
        Check.That(mapColoured * 10 >= rows * 9, "Map: the screen's " + side + " column shows the map's fill " + fill + " (" + mapColoured +
                                                      " of " + rows + " pixels)");
    }

    [GameTest]
    public static IEnumerator AReturningPlayerDragsPinchesAndReadsTheBadge()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(false);
        yield return LoadMainLevel();
        yield return SpriteFixtures.Frames(5);
        CampaignScene scene = Scene();
        WorldMap map = scene.worldMap;
        Check.That(Drawn(), "the map view is drawn");
        for (int i = 0; i < 3; ++i)
            yield return Drag(150f, 470f);
        Check.Equal(1568f, map.mapRoot.position.x, "the drag stops at x 1568");
        yield return CheckMapEdge(map, "map-dragged-right", true);
        for (int i = 0; i < 11; ++i)
            yield return Drag(470f, 150f);
        Check.Equal(-1568f, map.mapRoot.position.x, "the drag back stops at x -1568");
        yield return CheckMapEdge(map, "map-dragged-left", false);
        for (int i = 0; i < 11; ++i)
            yield return Drag(150f, 470f);

        SpriteFixtures.Touch(0, 0, -100f, 0f);
        SpriteFixtures.Touch(1, 0, 100f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 1, -70f, 0f);
        SpriteFixtures.Touch(1, 1, 70f, 0f);
        yield return null;
        yield return null;
        Check.That(map.zooming, "a pinch zooms out");
        SpriteFixtures.Touch(0, 3, -70f, 0f);
        SpriteFixtures.Touch(1, 3, 70f, 0f);
        yield return SpriteFixtures.Frames(8);
        Check.That(!map.zooming && map.scale == 0.5f, "at 0.5 after 0.25 s");

        GameData.Messages.newLineCount = 150;
        yield return new WaitForSeconds(0.6f);
        Check.Equal("99", map.newsBadge.text, "the badge over 150 unread");
    }

    static int SavedDay()
    {
        var tree = new SaveEntry();
        SaveData.ReadEntry(SaveData.DecryptText(PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot))), tree);
        string text = null;
        SaveEntry group = null;
        SaveEntry found = null;
        int day = -1;
        if (SaveData.GetString(tree, GameLiterals.CalendarSaveKey, ref text, ref group))
            SaveData.GetInt(group, GameLiterals.CalendarDayKey, ref day, ref found);
        return day;
    }

    // The level draws slower than its virtual time runs, so a game day lasts 4.8 s here (an hour
    // a clock step); the constants' 30 s day is the clock tests'.
    [GameTest]
    public static IEnumerator ADaySavesAndAPlannedAttackLaunchesTheDefence()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(false);
        GameCalendar calendar = GameData.Calendar;
        float perDay = calendar.secondsPerDay, perHour = calendar.secondsPerHour;
        calendar.secondsPerDay = 4.8f;
        calendar.secondsPerHour = 0.2f;
        calendar.Reset();
        yield return LoadMainLevel();
        string before = PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot));
        for (float t = 0f; t < 6f && GameData.Calendar.day == 0; t += Time.deltaTime)
            yield return null;
        Check.Equal(1, GameData.Calendar.day, "a day passed");
        Check.That(PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot)) != before && SavedDay() == 1,
                   "the day's save holds day 1");

        // A troop's neighbours include the troop itself.
        TroopInfo own = null, enemy = null;
        foreach (TroopInfo troop in GameData.Troops.troops)
            foreach (TroopInfo neighbour in troop.neighbours)
                if (own == null && troop.kind == 0 && neighbour != troop)
                {
                    own = troop;
                    enemy = neighbour;
                }
        Check.That(own != null, "the player holds a troop with a neighbour");
        enemy.kind = 1;
        CastleAI brain = GameData.CastleBrain;
        brain.announced.from = enemy;
        brain.announced.to = own;
        brain.announced.active = true;
        int lines = GameData.Messages.lines.Count;
        for (float t = 0f; t < 6f && GameData.Calendar.day == 1; t += Time.deltaTime)
            yield return null;
        calendar.secondsPerDay = perDay;
        calendar.secondsPerHour = perHour;
        MessageView box = SceneBase.CurrentMessageView();
        string text = UIText.AttackPlanned.Replace(UIText.Placeholder, own.troopName);
        Check.That(box != null && box.isOpen && box.text.text == text, "the box tells of the planned attack");
        Check.Equal(lines + 1, GameData.Messages.lines.Count, "one news line");
        for (float t = 0f; t < 15f && GameBootstrap.battleMode == 0; t += Time.deltaTime)
            yield return null;
        Check.Equal(1, GameBootstrap.battleMode, "the defence is launched");
        for (int frames = 0; frames < 300 && (Application.isLoadingLevel || Object.FindObjectOfType(typeof(CombatScene)) == null ||
                                              !((CombatScene)Object.FindObjectOfType(typeof(CombatScene))).enabled); ++frames)
            yield return null;
        var combat = (CombatScene)Object.FindObjectOfType(typeof(CombatScene));
        Check.That(combat != null && combat.enabled && GameData.Current != null && GameData.Current.defender == own &&
                       !GameData.Current.playerAttacks, "the main level again, in a defence battle");
    }
}

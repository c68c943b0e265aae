using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The world map of the campaign fixture on the 960 x 640 interface camera (design point = world
// point): markers, bounds, drags and taps by scripted touches, pinches and the zoom, the drawer,
// the header and the centring.
public static class WorldMapTests
{
    static int[] s_Kinds;

    static IEnumerator Open()
    {
        GameBootstrap.EnsureStarted();
        GameData.Home.homeFlag = false;
        GameData.Current = null;
        DeviceProfile.largeScreen = false;
        TroopInfo[] troops = GameData.Troops.troops;
        s_Kinds = new int[troops.Length];
        for (int i = 0; i < troops.Length; ++i)
            s_Kinds[i] = troops[i].kind;
        CampaignFixtures.UsePrefabs();
        CampaignScene scene = CampaignFixtures.Scene(false);
        yield return null;
        yield return null;
        yield return null;
        s_Map = scene.worldMap;
        s_Map.mapRoot.position = Vector3.zero;
    }

    static WorldMap s_Map;

    static IEnumerator Close()
    {
        TroopInfo[] troops = GameData.Troops.troops;
        for (int i = 0; i < troops.Length; ++i)
            troops[i].kind = s_Kinds[i];
        DeviceProfile.largeScreen = true;
        yield return CampaignFixtures.TearDown(s_Map.scene);
    }

    static IEnumerator Drag(float x0, float y0, float x1, float y1)
    {
        SpriteFixtures.Touch(0, 0, x0, y0);
        yield return null;
        SpriteFixtures.Touch(0, 1, x1, y1);
        yield return null;
        SpriteFixtures.Touch(0, 3, x1, y1);
        yield return null;
        yield return null;
    }

    [GameTest]
    public static IEnumerator MarkersBoundsAndRectsAfterSetUp()
    {
        yield return Open();
        WorldMap map = s_Map;
        TroopInfo[] troops = GameData.Troops.troops;
        Check.Equal(45, map.markers.Length, "one marker per territory");
        Check.That(map.markers[0] == map.markerPrototype, "element 0 is the prototype");
        for (int i = 0; i < map.markers.Length; ++i)
        {
            MapMarker marker = map.markers[i];
            Check.That(marker.index == i && marker.transform.parent == map.markerPrototype.transform.parent, "marker " + i + " placed");
            Check.Near(new Vector3(troops[i].mapX, troops[i].mapY, -1f), marker.transform.localPosition, "marker " + i + " at its territory");
        }
        Check.That(map.halfRangeX == 1568f && map.halfRangeY == 704f, "bounds at scale 1.0");
        Rect strip = new Rect(-480f, 256f, 960f, 64f);
        Check.That(map.noDragRects.Length == 4 && map.noDragRects[0] == strip && map.noDragRects[3] == strip,
                   "the header strip first and last");
        Check.Equal(new Rect(-150f, -286f, 300f, 100f), map.noDragRects[1], "the drawer's rectangle");
        Check.Equal(new Rect(250f, -275f, 100f, 50f), map.noDragRects[2], "the notice's rectangle");
        Check.That(map.drawerButton.tag == 1 && map.drawerButton.onClick == (AuiButtonCallback)map.OnDrawerButton, "the drawer's button");
        Check.That(map.headerButtons[0].onClick == (AuiButtonCallback)map.OpenEnergyStore &&
                       map.headerButtons[1].onClick == (AuiButtonCallback)map.OpenUnitUpgrade &&
                       map.headerButtons[2].onClick == (AuiButtonCallback)map.OpenLeaderList &&
                       map.headerButtons[3].onClick == (AuiButtonCallback)map.OpenCurrencyStore &&
                       map.headerButtons[4].onClick == (AuiButtonCallback)map.OpenNews,
                   "the header buttons in order");
        Check.That(map.buildingsPanel.worldMap == map && map.territoryPanel.markers == map.markers &&
                       map.territoryPanel.scene == map.scene && !map.territoryPanel.gameObject.active,
                   "the panels given the map, markers and scene, and closed");
        map.scale = 0.5f;
        map.UpdateScrollBounds();
        Check.That(map.halfRangeX == 544f && map.halfRangeY == 192f, "bounds at scale 0.5");
        map.scale = 1f;
        map.UpdateScrollBounds();

        // The header: the badge stops at 99; the gauge has no NaN for a damaged maximum.
        GameData.Messages.newLineCount = 150;
        GameData.Home.energy = 50;
        GameData.Home.energyMaximum = 0;
        yield return new WaitForSeconds(0.6f);
        Check.Equal("99", map.newsBadge.text, "150 unread show 99");
        Check.That(map.energyGauge.ownMaterials && map.energyGauge.uvRect.width == 0f, "no maximum: an empty gauge");
        // energy, maximum -> width
        int[][] gauges = { new[] { 50, 100, 50 }, new[] { 150, 100, 100 }, new[] { -5, 100, 0 }, new[] { 5, -1, 0 } };
        foreach (int[] g in gauges)
            Check.Equal(g[2] / 100f, WorldMap.GaugeFill(g[0], g[1]), "gauge " + g[0] + "/" + g[1]);
        GameData.Messages.newLineCount = 0;
        GameData.Home.energyMaximum = 100;
        yield return Close();
    }

    [GameTest]
    public static IEnumerator CentringFollowsTheTerritoriesAndTheLastBattle()
    {
        yield return Open();
        WorldMap map = s_Map;
        TroopInfo[] troops = GameData.Troops.troops;
        System.Func<int, Vector3> at = i => new Vector3(Mathf.Clamp(-troops[i].mapX, -1568f, 1568f),
                                                        Mathf.Clamp(-troops[i].mapY, -704f, 704f), 0f);
        map.CenterOnTerritory(5);
        Check.Near(at(5), map.mapRoot.position, "centred on territory 5");
        map.CenterOn(5000f, -5000f);
        Check.Near(new Vector3(1568f, -704f, 0f), map.mapRoot.position, "clamped to the bounds");
        map.scale = 0.5f;
        map.UpdateScrollBounds();
        map.CenterOn(400f, 100f);
        Check.Near(new Vector3(200f, 50f, 0f), map.mapRoot.position, "scaled by the map's scale");
        map.scale = 1f;
        map.UpdateScrollBounds();

        foreach (TroopInfo troop in troops)
            troop.kind = 1;
        map.mapRoot.position = new Vector3(7f, 7f, 0f);
        map.CenterOnLastOwnTerritory();
        Check.Near(new Vector3(7f, 7f, 0f), map.mapRoot.position, "no own territory: nothing");
        troops[3].kind = 0;
        troops[7].kind = 0;
        map.CenterOnLastOwnTerritory();
        Check.Near(at(7), map.mapRoot.position, "the last own territory");

        // won, player attacks -> territory centred on (attacker 2, defender 9)
        object[][] cases = { new object[] { true, true, 9 }, new object[] { false, true, 2 }, new object[] { false, false, 9 },
                             new object[] { true, false, 9 } };
        foreach (object[] c in cases)
        {
            var battle = new DataRowA();
            battle.attacker = troops[2];
            battle.defender = troops[9];
            battle.won = (bool)c[0];
            battle.playerAttacks = (bool)c[1];
            battle.returnPending = true;
            GameData.Current = battle;
            map.mapRoot.position = Vector3.zero;
            map.CenterOnBattleTerritory();
            Check.Near(at((int)c[2]), map.mapRoot.position, "won " + c[0] + ", attacking " + c[1]);
            Check.That(!battle.returnPending, "the return is taken");
            map.mapRoot.position = Vector3.zero;
            map.CenterOnBattleTerritory();
            Check.Near(Vector3.zero, map.mapRoot.position, "only once");
        }
        GameData.Current.attacker = null;
        GameData.Current.returnPending = true;
        map.CenterOnBattleTerritory();
        Check.That(map.mapRoot.position == Vector3.zero && GameData.Current.returnPending, "an incomplete setup does nothing");
        GameData.Current = null;
        yield return Close();
    }

    [GameTest]
    public static IEnumerator DragsStopAtTheBoundsAndTapsPickTheFirstMarker()
    {
        yield return Open();
        WorldMap map = s_Map;
        Transform layer = map.mapRoot;
        var tapped = new List<int>();
        WorldMap.tapHook = marker => tapped.Add(marker.index);

        layer.position = new Vector3(1000f, 500f, 0f);
        yield return Drag(-400f, -200f, 400f, 250f);
        Check.Near(new Vector3(1568f, 704f, 0f), layer.position, "a drag stops at x 1568 and y 704");
        yield return Drag(400f, 200f, -400f, -250f);
        Check.Near(new Vector3(768f, 254f, 0f), layer.position, "and follows the pointer inside them");

        layer.position = Vector3.zero;
        // The rectangles hold their edges (the camera's mapping of a touch is not exact to the
        // last bit, so the edges are tested on the rectangles themselves).
        // x, y -> inside
        float[][] edges = { new[] { -480f, 256f, 1f }, new[] { 480f, 320f, 1f }, new[] { 0f, 255.99f, 0f },
                            new[] { 480.01f, 300f, 0f }, new[] { -150f, -286f, 1f }, new[] { 150f, -186f, 1f },
                            new[] { 150.01f, -236f, 0f } };
        foreach (float[] e in edges)
            Check.Equal(e[2] == 1f, map.InNoDragRect(new Vector3(e[0], e[1], 0f)), "(" + e[0] + ", " + e[1] + ") inside");
        // press point -> no drag: the strip, the drawer, the notice
        float[][] still = { new[] { 0f, 257f }, new[] { 0f, 300f }, new[] { 0f, -236f }, new[] { 300f, -250f } };
        foreach (float[] p in still)
        {
            yield return Drag(p[0], p[1], p[0] - 100f, p[1] - 100f);
            Check.Near(Vector3.zero, layer.position, "a press at (" + p[0] + ", " + p[1] + ") does not drag");
        }

        // Two markers within 60 of the tap: the lower index reacts; the others are far off.
        foreach (MapMarker marker in map.markers)
            marker.transform.localPosition = new Vector3(4000f, 4000f, -1f);
        map.markers[4].transform.localPosition = new Vector3(-5f, 0f, -1f);
        map.markers[3].transform.localPosition = new Vector3(40f, 30f, -1f);
        // release travel -> taps
        Check.That(WorldMap.IsTap(Vector3.zero, new Vector3(19.9f, 0f, 5f)) && !WorldMap.IsTap(Vector3.zero, new Vector3(0f, 20f, 0f)),
                   "19.9 is a tap, 20 is not");
        float[][] travels = { new[] { 19.9f, 1f }, new[] { 20.5f, 0f } };
        foreach (float[] t in travels)
        {
            tapped.Clear();
            yield return Drag(0f, 0f, t[0], 0f);
            Check.Equal((int)t[1], tapped.Count, "travel " + t[0]);
            if (tapped.Count > 0)
                Check.Equal(3, tapped[0], "the lower index of the two");
            layer.position = Vector3.zero;
        }
        tapped.Clear();
        yield return Drag(-70f, 0f, -70f, 0f);
        Check.Equal(0, tapped.Count, "60 or more from both markers: no tap");
        yield return Drag(300f, -250f, 300f, -250f);
        Check.Equal(0, tapped.Count, "no tap on the notice");

        // The territory panel and the locks hold the map.
        map.territoryPanel.gameObject.active = true;
        yield return Drag(0f, 0f, 200f, 0f);
        Check.That(layer.position == Vector3.zero && tapped.Count == 0, "not while the territory panel shows");
        map.territoryPanel.gameObject.active = false;
        AuiButton.popupLock = true;
        yield return Drag(0f, 0f, 200f, 0f);
        Check.That(layer.position == Vector3.zero, "not under a popup");
        AuiButton.popupLock = false;
        GameData.Home.homeFlag = true;
        yield return Drag(0f, 0f, 200f, 0f);
        Check.That(layer.position == Vector3.zero, "not while the guide is pending");
        GameData.Home.homeFlag = false;
        yield return Close();
    }

    static IEnumerator Pinch(float from, float to)
    {
        SpriteFixtures.Touch(0, 0, -from / 2f, 0f);
        SpriteFixtures.Touch(1, 0, from / 2f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 1, -to / 2f, 0f);
        SpriteFixtures.Touch(1, 1, to / 2f, 0f);
        yield return null;
        yield return null;
        SpriteFixtures.Touch(0, 3, -to / 2f, 0f);
        SpriteFixtures.Touch(1, 3, to / 2f, 0f);
        yield return null;
        yield return null;
    }

    [GameTest]
    public static IEnumerator PinchesZoomBetweenTheTwoScalesAroundTheCentre()
    {
        yield return Open();
        WorldMap map = s_Map;
        Transform layer = map.mapRoot;
        foreach (MapMarker marker in map.markers)
            marker.transform.localPosition = new Vector3(4000f, 4000f, -1f);
        layer.localPosition = new Vector3(300f, 100f, 0f);
        // the pinch's growth -> whether a zoom starts (at scale 1.0 only shrinking zooms)
        float[][] pinches = { new[] { 1.19f, 0f }, new[] { 0.81f, 0f }, new[] { 1.21f, 0f } };
        foreach (float[] p in pinches)
        {
            yield return Pinch(200f, 200f * p[0]);
            Check.That(!map.zooming && map.scale == 1f, "a pinch of " + p[0] + " does nothing");
        }
        Check.Near(new Vector3(300f, 100f, 0f), layer.localPosition, "nor does it drag");

        SpriteFixtures.Touch(0, 0, -100f, 0f);
        SpriteFixtures.Touch(1, 0, 100f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 1, -79f, 0f);
        SpriteFixtures.Touch(1, 1, 79f, 0f);
        yield return null;
        yield return null;
        Check.That(map.zooming, "0.79 zooms out");
        SpriteFixtures.Touch(0, 3, -79f, 0f);
        SpriteFixtures.Touch(1, 3, 79f, 0f);
        yield return SpriteFixtures.Frames(5);
        Check.That(map.zooming && map.scale > 0.5f, "still zooming after 0.2 s");
        yield return SpriteFixtures.Frames(3);
        Check.That(!map.zooming && map.scale == 0.5f, "at 0.5 after 0.25 s");
        Check.That(map.halfRangeX == 544f && map.halfRangeY == 192f && layer.localScale == new Vector3(0.5f, 0.5f, 1f),
                   "the bounds and the layer's scale follow");
        Check.Near(new Vector3(150f, 50f, 0f), layer.localPosition, "the map point under the centre stays");

        DeviceProfile.largeScreen = true;
        map.ApplyScreenZoom();
        yield return SpriteFixtures.Frames(12);
        Check.That(!map.zooming && map.scale == 1f, "and back to 1.0");
        Vector3 back = layer.localPosition;
        Check.That(Mathf.Abs(back.x - 300f) < 1f && Mathf.Abs(back.y - 100f) < 1f, "within a unit after the round trip: " + back);

        // Hidden mid-zoom: showing the map again ends that zoom at its bound.
        map.ApplyScreenZoom();
        yield return SpriteFixtures.Frames(2);
        map.Hide();
        yield return SpriteFixtures.Frames(10);
        Check.That(map.zooming, "the routine stopped with the map");
        map.Show();
        Check.That(!map.zooming && map.scale == 0.5f && layer.localScale == new Vector3(0.5f, 0.5f, 1f),
                   "the zoom ends at the bound it was heading for");
        Check.Near(new Vector3(150f, 50f, 0f), layer.localPosition, "at half its start");
        Check.That(map.halfRangeX == 544f, "with its bounds");
        yield return Drag(0f, 0f, 50f, 0f);
        Check.Near(new Vector3(200f, 50f, 0f), layer.localPosition, "and the map takes input again");
        yield return Close();
    }

    [GameTest]
    public static IEnumerator TheDrawerSlidesAndMovesItsRectangle()
    {
        yield return Open();
        WorldMap map = s_Map;
        map.OnDrawerButton(map.drawerButton);
        var mover = (LinearMover)map.drawer.GetComponent(typeof(LinearMover));
        Check.That(mover != null && mover.speed == 800f && map.drawerButton.tag == 0, "a mover at 800, tag 0");
        Check.Near(new Vector3(0f, -440f, 0f), mover.targetPosition, "lowered to -440");
        yield return new WaitForSeconds(1.1f);
        Check.Near(new Vector3(0f, -440f, 0f), map.drawer.transform.localPosition, "down");
        Check.Equal(new Rect(-150f, -490f, 300f, 100f), map.noDragRects[1], "its rectangle follows once it stopped");
        map.OnDrawerButton(map.drawerButton);
        Check.That(map.drawerButton.tag == 1, "tag 1");
        yield return new WaitForSeconds(1.1f);
        Check.Near(new Vector3(0f, -236f, 0f), map.drawer.transform.localPosition, "raised to -236");
        Check.Equal(new Rect(-150f, -286f, 300f, 100f), map.noDragRects[1], "and its rectangle");
        yield return Close();
    }
}

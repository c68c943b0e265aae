using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The map's territory panel, attack set-up, energy store and first-run guide on the game bundle's
// main level in campaign mode, with this host's payment service answering.
public static class StoresMainLevelTests
{
    // Territory 0 the player's with (20, 0, 10, 0, 0), its neighbours 1 and 2 the enemy's and
    // unscouted, every other territory the enemy's; 1 lies 300 right of 0, and 2 below between them.
    static void Campaign(bool newPlayer)
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = GameData.Troops.troops;
        foreach (TroopInfo t in troops)
        {
            t.kind = 1;
            t.cooldownActive = false;
            t.dispatchActive = false;
        }
        TroopInfo own = troops[0];
        own.kind = 0;
        int[] stock = { 20, 0, 10, 0, 0 };
        stock.CopyTo(own.stock, 0);
        float[][] places = { new[] { -150f, 60f }, new[] { 150f, 60f }, new[] { 0f, -190f } };
        for (int i = 0; i < 3; ++i)
        {
            troops[i].mapX = places[i][0];
            troops[i].mapY = places[i][1];
            troops[i].neighbours.Clear();
            troops[i].neighbours.Add(troops[i]);
        }
        own.neighbours.Add(troops[1]);
        own.neighbours.Add(troops[2]);
        troops[1].neighbours.Add(own);
        troops[2].neighbours.Add(own);
        GameData.Home.homeFlag = newPlayer;
        GameData.Home.energy = 50;
        GameData.Home.energyMaximum = 120;
        GameData.Current = null;
        GameData.CastleBrain.announced.Clear();
        GameData.CastleBrain.pending.Clear();
        GameData.Texts.reviewDue = false;
        GameData.Texts.eventPending = false;
        DeviceProfile.largeScreen = false;
        GameData.SaveAll();
    }

    static CampaignScene Scene()
    {
        return Object.FindObjectOfType(typeof(CampaignScene)) as CampaignScene;
    }

    static IEnumerator LoadMainLevel()
    {
        GameBootstrap.battleMode = 0;
        Application.LoadLevelAsyncByName(GameLiterals.MainLevel);
        for (int frames = 0; frames < 300; ++frames)
        {
            if (Application.loadedLevelName == GameLiterals.MainLevel && !Application.isLoadingLevel && Scene() != null &&
                Scene().worldMap != null)
                break;
            yield return null;
        }
        Check.That(Scene() != null && Scene().worldMap != null, "the campaign's set-up ran on the main level");
        yield return SpriteFixtures.Frames(3);
        // The set-up centres the own territory, under the drawer: the three markers go to the
        // right half of the screen, clear of the drawer and the notice.
        WorldMap map = Scene().worldMap;
        if (map.markers.Length > 0)
            map.mapRoot.position += new Vector3(120f, 150f, 0f) - map.markers[0].transform.position;
    }

    static IEnumerator Tap(Vector3 world)
    {
        SpriteFixtures.Touch(0, 0, world.x, world.y);
        yield return null;
        SpriteFixtures.Touch(0, 3, world.x, world.y);
        yield return null;
        yield return null;
    }

    static IEnumerator TapMarker(WorldMap map, int index)
    {
        Vector3 at = map.markers[index].transform.position;
        string rects = "";
        foreach (Rect r in map.noDragRects)
            rects += " " + r;
        Check.That(!map.InNoDragRect(at), "marker " + index + " lies outside the no-drag rects at " + at + ":" + rects);
        Check.That(Mathf.Abs(at.x) < 460f && Mathf.Abs(at.y) < 300f, "marker " + index + " on the screen at " + at);
        yield return Tap(at);
    }

    static SaveEntry SavedGroup(string key)
    {
        var tree = new SaveEntry();
        SaveData.ReadEntry(SaveData.DecryptText(PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot))), tree);
        string text = null;
        SaveEntry group = null;
        SaveData.GetString(tree, key, ref text, ref group);
        return group;
    }

    [GameTest]
    public static IEnumerator AnAttackIsSetUpFromTheMapAndLoadsTheBattle()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(false);
        yield return LoadMainLevel();
        CampaignScene scene = Scene();
        WorldMap map = scene.worldMap;
        TerritoryPanel panel = map.territoryPanel;
        Check.That(scene.mapView && !panel.gameObject.active, "the map view");

        yield return TapMarker(map, 1);
        Check.That(panel.gameObject.active && panel.selectedIndex == 1, "marker 1 opens its territory");
        Check.That(panel.garrisonTotalText.text == GameLiterals.HiddenValueMark && panel.attackButton.IsShown(),
                   "the hidden-value mark and the attack action");

        panel.attackButton.onClick(panel.attackButton);
        MapMarker source = map.markers[0];
        Check.That(!panel.gameObject.active && source.isAttackSource && source.attackArrow.gameObject.active &&
                   source.attackTargetIndex == 1, "marker 0 becomes the attack's source with its arrow");
        Check.That(map.notice.gameObject.active && map.notice.text.text == UIText.MapNoticeB, "the notice of kind 1");

        yield return TapMarker(map, 0);
        AttackSetupPopup setup = map.attackSetup;
        Check.That(setup.gameObject.active && setup.totalText.text == "30" && !map.notice.gameObject.active,
                   "the set-up with 30 troops");

        int energy = GameData.Home.energy;
        TroopInfo target = GameData.Troops.troops[1];
        int defenders = target.GetStockTotal();
        setup.confirmButton.onClick(setup.confirmButton);
        Check.Equal(energy - GameData.Balance.tableValue0, GameData.Home.energy, "the attack's energy paid");
        DataRowA battle = GameData.Current;
        Check.That(battle != null && battle.attacker == GameData.Troops.troops[0] && battle.defender == target && battle.playerAttacks,
                   "the battle setup");
        Check.That(target.GetStockTotal() == 0 && battle.attackTroops[0] == 20 && battle.attackTroops[2] == 10, "target emptied");
        int defending = 0;
        foreach (int d in battle.defendTroops)
            defending += d;
        Check.Equal(defenders, defending, "the defenders taken along");
        Check.Equal(1, GameBootstrap.battleMode, "battle mode");
        yield return SpriteFixtures.Frames(5);
    }

    static string Identifier(int item)
    {
        ProductInfo group = ProductCatalog.primaryTable[StoreLib.PurchaseGroup];
        return GameLiterals.ProductIdentifier(group.prefix, group.codes[item]);
    }

    [GameTest]
    public static IEnumerator TheEnergyStoreSellsTheLargerCeiling()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(false);
        string error = Host.ConfigureStore("product " + Identifier(0) + "\ndelay 40\n");
        Check.That(error == null, "store script: " + error);
        Host.StoreCalls();
        yield return LoadMainLevel();
        CampaignScene scene = Scene();
        WorldMap map = scene.worldMap;
        StorePanel store = scene.energyStore;
        map.headerButtons[0].onClick(map.headerButtons[0]);
        Check.That(store.gameObject.active && GameData.Calendar.paused && AuiButton.popupLock, "header button 0: the energy store");
        yield return null;

        int ceiling = GameData.Home.energyMaximum;
        Check.That(store.pricesLoaded && ceiling < store.energyMaxCeiling, "the bundle's prices offer the expansion");
        store.expandButton.onClick(store.expandButton);
        for (int frames = 0; frames < 200 && store.pendingProduct >= 0; ++frames)
            yield return null;
        Check.Equal(ceiling + 100, GameData.Home.energyMaximum, "the ceiling 100 higher");
        int saved = -1;
        SaveEntry entry = null;
        SaveData.GetInt(SavedGroup(GameLiterals.HomeSaveKey), GameLiterals.HomeEnergyMaximumKey, ref saved, ref entry);
        Check.Equal(ceiling + 100, saved, "and saved");
        MessageView box = SceneBase.CurrentMessageView();
        Check.That(box != null && box.isOpen && box.text.text == UIText.EnergyExpanded, "the expansion's notice");

        string[] calls = Host.StoreCalls();
        var shown = string.Join(" ", calls);
        Check.That(calls.Length >= 2 && calls[0] == "_InitStore" && calls[1] == "_BuyItem " + Identifier(0), "init, buy: " + shown);
        int polls = 0;
        foreach (string call in calls)
            if (call == "_CheckTransaction")
                ++polls;
        Check.That(polls >= 3, "polled three or more times: " + shown);
        Check.That(calls[calls.Length - 2] == "_ResultTranscation" && calls[calls.Length - 1] == "_CloseStore", "result, close: " + shown);
        store.Close();
        Check.That(!GameData.Calendar.paused && !AuiButton.popupLock, "closed");
    }

    [GameTest]
    public static IEnumerator TheGuideWalksItsPagesAndEndsTheFirstRun()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(true);
        yield return LoadMainLevel();
        CampaignScene scene = Scene();
        FirstRunGuide guide = scene.firstRunGuide;
        Check.That(guide != null && !guide.gameObject.active, "the guide is made for a new player");
        scene.guideRunning = true;
        guide.Open();
        yield return null;
        Check.Equal(7, guide.pageCount, "seven pages");
        TouchInput buttons = guide.touchInput;
        Check.That(buttons != null && !buttons.acceptInput, "the interface buttons are dead while the guide shows");
        TerritoryPanel panel = scene.worldMap.territoryPanel;
        // The territory shown after leaving each page, -1 for none.
        var shown = new List<string>();
        for (int page = 0; page < 6; ++page)
        {
            Check.Equal(page, guide.currentPage, "on page " + page);
            yield return Tap(guide.tapTargets[page].transform.position);
            shown.Add(panel.gameObject.active ? panel.selectedIndex.ToString() : "-1");
        }
        Check.Equal("-1 -1 0 -1 5 -1", string.Join(" ", shown.ToArray()), "territories 0 and 5 shown on the way");
        Check.That(scene.mapView, "the first page led to the map");
        DeviceProfile.largeScreen = true;
        yield return Tap(guide.tapTargets[6].transform.position);
        Check.That(!guide.gameObject.active && !scene.guideRunning && !GameData.Home.homeFlag, "the guide closed the first run");
        Check.That(buttons.acceptInput, "the buttons are alive again");
        Check.That(scene.worldMap.zooming || scene.worldMap.scale < 1f, "a large screen zooms the map out on the last tap");
        GameData.SaveAll();
        bool flag = true;
        SaveEntry entry = null;
        SaveData.GetBool(SavedGroup(GameLiterals.HomeSaveKey), GameLiterals.HomeFlagKey, ref flag, ref entry);
        Check.That(!flag, "the next save holds the first run as done");
    }
}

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

    static bool Refused(AuiButton b)
    {
        return (AuiButton.messageLock && !b.passMessageLock) ||
               (AuiButton.popupLock && !b.passPopupLock && !b.passMessageLock) ||
               (AuiButton.panelLock && !b.passPanelLock && !b.passPopupLock && !b.passMessageLock);
    }

    // The buttons that would take a press on the middle of b before it: usable and started earlier.
    static string Covering(AuiButton b)
    {
        b.UpdateScreenRect();
        float x = (b.screenMin.x + b.screenMax.x) * 0.5f, y = (b.screenMin.y + b.screenMax.y) * 0.5f;
        var names = new List<string>();
        foreach (AuiButton other in AuiButton.all)
        {
            if (other == b)
                break;
            if (other.IsShown() && other.enabled && other.gameObject.active && !Refused(other) && other.Contains(x, y))
                names.Add(other.transform.parent.name + "/" + other.name);
        }
        return names.Count == 0 ? "nothing" : string.Join(", ", names.ToArray());
    }

    // A real tap on the button's middle, through the scene's touch input.
    static IEnumerator TapButton(AuiButton b)
    {
        Check.That(b.IsShown() && b.enabled && b.gameObject.active, b.name + " can be tapped");
        string covering = Covering(b);
        Check.That(covering == "nothing", b.name + " lies under " + covering);
        yield return GameRunFixtures.Press(b);
        yield return null;
    }

    // The shown digits of a stand apart and all left of b's: the two numbers can be read.
    static bool Readable(DigitDisplay a, DigitDisplay b)
    {
        float right = float.MinValue, left = float.MaxValue;
        foreach (DigitDisplay display in new[] { a, b })
        {
            var xs = new List<float>();
            foreach (SpriteView digit in display.digits)
                if (digit.IsShown() && digit.gameObject.active)
                    xs.Add(digit.transform.position.x);
            xs.Sort();
            for (int i = 1; i < xs.Count; ++i)
                if (xs[i] - xs[i - 1] < DigitWidth(display))
                    return false;
            if (xs.Count == 0)
                return false;
            if (display == a)
                right = xs[xs.Count - 1];
            else
                left = xs[0];
        }
        return left - right >= DigitWidth(a);
    }

    static float DigitWidth(DigitDisplay display)
    {
        return display.digits[0].size.x;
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

        yield return TapButton(panel.attackButton);
        MapMarker source = map.markers[0];
        Check.That(!panel.gameObject.active && source.isAttackSource && source.attackArrow.gameObject.active &&
                   source.attackTargetIndex == 1, "marker 0 becomes the attack's source with its arrow");
        Check.That(map.notice.gameObject.active && map.notice.text.text == UIText.MapNoticeB, "the notice of kind 1");

        yield return TapMarker(map, 0);
        AttackSetupPopup setup = map.attackSetup;
        Check.That(setup.gameObject.active && setup.totalText.text == "30" && !map.notice.gameObject.active,
                   "the set-up with 30 troops");

        // Row 0's real knob dragged full left chooses none of its 20, back full right all of them.
        foreach (float dx in new[] { -300f, 300f })
        {
            Vector3 knob = setup.rows[0].knob.transform.position;
            SpriteFixtures.Touch(0, 0, knob.x, knob.y);
            yield return null;
            // The knob takes the drag once its press completes (held 0.1 s).
            for (int frames = 0; frames < 300 && setup.draggedRow != 0; ++frames)
            {
                SpriteFixtures.Touch(0, 2, knob.x, knob.y);
                yield return null;
            }
            Check.Equal(0, setup.draggedRow, "row 0's knob held");
            SpriteFixtures.Touch(0, 1, knob.x + dx, knob.y);
            yield return null;
            SpriteFixtures.Touch(0, 3, knob.x + dx, knob.y);
            yield return SpriteFixtures.Frames(2);
            Check.Equal(dx < 0f ? "10" : "30", setup.totalText.text, "the total after a drag by " + dx);
        }

        int energy = GameData.Home.energy;
        TroopInfo target = GameData.Troops.troops[1];
        int defenders = target.GetStockTotal();
        yield return TapButton(setup.confirmButton);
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
        yield return TapButton(map.headerButtons[0]);
        Check.That(store.gameObject.active && GameData.Calendar.paused && AuiButton.popupLock, "header button 0: the energy store");
        yield return null;

        // Short of the refill's 10 gems: yes hands over to the currency store.
        HomeState home = GameData.Home;
        home.currencyA = 5;
        yield return TapButton(store.refillButton);
        MessageView question = SceneBase.CurrentMessageView();
        Check.That(question != null && question.isOpen && question.text.text == UIText.NotEnoughGems, "the gem question");
        yield return TapButton(question.buttons[0]);
        Check.That(!store.gameObject.active && scene.currencyStore.gameObject.active && home.energy == 50, "the currency store instead");
        yield return TapButton(scene.currencyStore.closeButton);
        yield return TapButton(map.headerButtons[0]);

        // With 13 gems the refill asks with its price and takes 10 for a full store.
        home.currencyA = 13;
        yield return TapButton(store.refillButton);
        Check.That(question.isOpen && question.text.text.Contains("10"), "the refill question with its price: " + question.text.text);
        yield return TapButton(question.buttons[0]);
        Check.That(home.energy == home.energyMaximum && home.currencyA == 3 && !question.isOpen, "refilled for 10 gems");

        int ceiling = GameData.Home.energyMaximum;
        Check.That(store.pricesLoaded && ceiling < store.energyMaxCeiling, "the bundle's prices offer the expansion");
        Check.That(Readable(store.energyDigits, store.energyMaxDigits), "the store's energy and ceiling stand apart");
        yield return TapButton(store.expandButton);
        Check.Equal(0, store.pendingProduct, "the expansion's purchase started by a tap");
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
            GameObject target = guide.tapTargets[page];
            Check.That(target.active && target.renderer != null && target.renderer.enabled, "page " + page + " shows its target");
            yield return Tap(target.transform.position);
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

    [GameTest]
    public static IEnumerator EachHeaderButtonOpensItsPanelWhenTapped()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(false);
        yield return LoadMainLevel();
        CampaignScene scene = Scene();
        WorldMap map = scene.worldMap;
        // Only the top bar, the header and the drawer answer in the map view: no closed panel's button.
        var usable = new List<string>();
        foreach (AuiButton b in AuiButton.all)
            if (b.IsShown() && b.enabled && b.gameObject.active)
                usable.Add(b.transform.parent.name + "/" + b.name);
        usable.Sort(System.StringComparer.Ordinal);
        Check.Equal("TopBar/heroButton TopBar/itemsButton TopBar/pauseButton TopBar/townButton WorldMap/currencyStoreButton " +
                    "WorldMap/drawerButton WorldMap/energyStoreButton WorldMap/leaderListButton WorldMap/newsButton " +
                    "WorldMap/unitUpgradeButton", string.Join(" ", usable.ToArray()), "the buttons of the map view");
        Check.That(Readable(map.energyDigits, map.energyMaxDigits), "the header's energy and ceiling stand apart");
        GameObject[] panels = { scene.energyStore.gameObject, scene.upgradePanel.gameObject, scene.leaderList.gameObject,
                                scene.currencyStore.gameObject, scene.newsList.gameObject };
        System.Action[] closes = { scene.energyStore.Close, scene.upgradePanel.Close, scene.leaderList.Hide,
                                   scene.currencyStore.Close, scene.newsList.Close };
        for (int i = 0; i < panels.Length; ++i)
        {
            Check.That(!panels[i].active, panels[i].name + " starts closed");
            yield return TapButton(map.headerButtons[i]);
            Check.That(panels[i].active && scene.mapView && map.gameObject.active,
                       "header button " + i + " opens " + panels[i].name + " over the map");
            closes[i]();
            yield return null;
        }
    }

    [GameTest]
    public static IEnumerator TheLeaderListScrollsByADragOnItsBar()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(false);
        List<Rival> rivals = GameData.Rivals.rivals;
        var kept = new List<Rival>(rivals);
        rivals.Clear();
        for (int i = 0; i < 12; ++i)
            rivals.Add(new Rival { troop = i % 3, template = i % 3, level = 1 + i, statA = 10 + i, endurance = 50 });
        yield return LoadMainLevel();
        CampaignScene scene = Scene();
        LeaderList list = scene.leaderList;
        yield return TapButton(scene.worldMap.headerButtons[2]);
        Check.That(list.gameObject.active && list.count == 12 && list.firstIndex == 0, "the list of twelve leaders");

        // Down the bar from the knob to its middle: the first index follows, (169 + 50) / 438 x 8 = 4.
        Vector3 knob = list.scrollKnob.transform.position;
        Check.That(knob.x >= LeaderList.BarMinX, "the knob stands on the bar's drag area at x " + knob.x);
        SpriteFixtures.Touch(0, 0, knob.x, knob.y);
        yield return null;
        for (float y = knob.y; y > -50f; y -= 40f)
        {
            SpriteFixtures.Touch(0, 1, knob.x, Mathf.Max(y, -50f));
            yield return null;
        }
        SpriteFixtures.Touch(0, 1, knob.x, -50f);
        yield return null;
        SpriteFixtures.Touch(0, 3, knob.x, -50f);
        yield return SpriteFixtures.Frames(2);
        var shown = new List<string>();
        foreach (LeaderRow row in list.rows)
            shown.Add(row.IsShown() ? row.gradeText.text : "-");
        Check.Equal("5 6 7 8 9", string.Join(" ", shown.ToArray()), "leaders 4 to 8 in the real rows");
        Check.Near(new Vector3(knob.x, -50f, knob.z), list.scrollKnob.transform.position, "the knob follows the drag");
        LeaderRow first = list.rows[0];
        Check.That(first.rowButton.tag == 4 && first.territoryText.text == GameData.Troops.troops[1].troopName,
                   "the first row is leader 4 with its territory");

        // A tap on that row boosts leader 4 through the real popup: +10 for 5 x 5 + 10 x 14 gold.
        GameData.Home.currencyB = 500;
        GameData.Home.energy = 50;
        Rival leader = rivals[4];
        yield return TapButton(first.rowButton);
        LeaderBoostPopup popup = list.boostPopup;
        Check.That(popup.gameObject.active && popup.costText.text == "165" && popup.amountText.text == "10", "the boost popup for leader 4");
        yield return TapButton(popup.confirmButton);
        Check.That(!popup.gameObject.active && leader.endurance == 60 && first.progressText.text == "60", "boosted by 10");
        Check.Equal(500 - 165, GameData.Home.currencyB, "the gold paid");
        Check.Equal(50 - GameData.Balance.tableValue2, GameData.Home.energy, "the energy paid");
        list.Hide();
        rivals.Clear();
        rivals.AddRange(kept);
    }

    [GameTest]
    public static IEnumerator TheCurrencyStoreCreditsTheTablesPacks()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(false);
        GameData.Home.currencyA = 20;
        GameData.Home.currencyB = 500;
        GameData.SaveAll();
        string error = Host.ConfigureStore("product " + Identifier(1) + "\nproduct " + Identifier(3) + "\n");
        Check.That(error == null, "store script: " + error);
        Host.StoreCalls();
        yield return LoadMainLevel();
        CampaignScene scene = Scene();
        CurrencyStorePanel store = scene.currencyStore;
        yield return TapButton(scene.worldMap.headerButtons[3]);
        Check.That(store.gameObject.active && AuiButton.popupLock && GameData.Calendar.paused, "header button 3: the currency store");
        // The bundle's pack table: pack 0 sells 10 gems, pack 2 sells 120 gold.
        Check.That(store.amountTexts[0].text == GameLiterals.StoreAmountPrefix + "10" &&
                   store.amountTexts[2].text == GameLiterals.StoreAmountPrefix + "120", "the table's amounts on the packs");

        int[][] buys = { new[] { 0, 10 }, new[] { 2, 120 } };
        foreach (int[] buy in buys)
        {
            int k = buy[0];
            int gems = GameData.Home.currencyA, gold = GameData.Home.currencyB;
            yield return TapButton(store.packButtons[k]);
            Check.Equal(k + 1, store.pendingProduct, "pack " + k + ": its purchase under way");
            for (int frames = 0; frames < 200 && store.pendingProduct >= 0; ++frames)
                yield return null;
            Check.Equal(gems + (k < 2 ? buy[1] : 0), GameData.Home.currencyA, "pack " + k + ": gems");
            Check.Equal(gold + (k < 2 ? 0 : buy[1]), GameData.Home.currencyB, "pack " + k + ": gold");
            int saved = -1;
            SaveEntry entry = null;
            SaveData.GetInt(SavedGroup(GameLiterals.HomeSaveKey), GameLiterals.HomeStartKeys[k < 2 ? 0 : 1],
                            ref saved, ref entry);
            Check.Equal(k < 2 ? GameData.Home.currencyA : GameData.Home.currencyB, saved, "pack " + k + ": saved");
            MessageView box = SceneBase.CurrentMessageView();
            string amount = buy[1].ToString();
            string notice = k < 2 ? GameLiterals.GemNoticeWrapper + UIText.GemsAdded.Replace(UIText.Placeholder, amount) + GameLiterals.GemNoticeWrapper
                                  : UIText.GoldAdded.Replace(UIText.Placeholder, amount);
            Check.That(box != null && box.isOpen && box.text.text == notice, "pack " + k + ": the notice " + notice);
            Check.That(store.packButtons[k].enabled && store.closeButton.enabled, "pack " + k + ": the buttons back");
            SceneBase.CloseMessage();
            yield return null;
        }
        string shown = string.Join(" ", Host.StoreCalls());
        Check.That(shown.Contains("_BuyItem " + Identifier(1)) && shown.Contains("_BuyItem " + Identifier(3)), "both bought: " + shown);
        yield return TapButton(store.closeButton);
        Check.That(!store.gameObject.active && !AuiButton.popupLock && !GameData.Calendar.paused, "closed by its button");
    }

    [GameTest]
    public static IEnumerator TheOwnTerritoryRefusesAMoveAndBuysSupport()
    {
        Object.DontDestroyOnLoad(GameObject.Find("Test Runner"));
        Campaign(false);
        TroopInfo own = GameData.Troops.troops[0];
        own.condition = 50;
        GameData.Home.currencyB = 500;
        yield return LoadMainLevel();
        WorldMap map = Scene().worldMap;
        TerritoryPanel panel = map.territoryPanel;
        yield return TapMarker(map, 0);
        Check.That(panel.gameObject.active && panel.selectedIndex == 0 && panel.moveButton.IsShown() && panel.supportButton.IsShown(),
                   "marker 0 opens its own territory with the move and support actions");

        // Both neighbours are the enemy's: nowhere to move, and the panel stays.
        yield return TapButton(panel.moveButton);
        MessageView box = SceneBase.CurrentMessageView();
        Check.That(box != null && box.isOpen && box.text.text == UIText.NoMoveTarget && panel.gameObject.active, "no move target");
        SceneBase.CloseMessage();
        yield return null;

        // The support offers come from the bundle's table: 5 for 10, 12 for 20, 30 for 45 gold.
        SupportPopup support = panel.supportPopup;
        yield return TapButton(panel.supportButton);
        var prices = new List<string>();
        foreach (TextMesh price in support.priceTexts)
            prices.Add(price.text);
        Check.That(support.gameObject.active && support.titleText.text == UIText.SupportTitle && support.nameText.text == own.troopName,
                   "the support popup for territory 0");
        Check.Equal("10 20 45", string.Join(" ", prices.ToArray()), "the table's prices");
        yield return TapButton(support.offerButtons[1]);
        Check.That(!support.gameObject.active && own.condition == 62 && GameData.Home.currencyB == 480, "12 support for 20 gold");
        panel.Close();
    }
}

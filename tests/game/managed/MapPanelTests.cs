using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The map's markers, the territory panel with its support popup, the attack set-up and the map
// notice, and the first-run guide's taps, on fixtures of a few territories.
public static class MapPanelTests
{
    class Map
    {
        public TerritoryPanel panel;
        public SupportPopup support;
        public TroopMovePanel move;
        public AttackSetupPopup attack;
        public MapNoticePopup notice;
        public MapMarker[] markers;
    }

    static MapMarker Marker(GameObject parent, int index, Map map)
    {
        var holder = new GameObject("marker" + index);
        holder.transform.parent = parent.transform;
        var marker = (MapMarker)holder.AddComponent(typeof(MapMarker));
        marker.index = index;
        marker.ownerLevelIcon = CampaignFixtures.Sprite(holder, "ownerLevelIcon", 6);
        var attackArrow = new GameObject("attackArrow");
        attackArrow.transform.parent = holder.transform;
        marker.attackArrow = attackArrow.transform;
        marker.attackArrowSprite = CampaignFixtures.Animator(attackArrow, "sprite");
        marker.moveArrows = new Transform[2];
        for (int i = 0; i < 2; ++i)
            marker.moveArrows[i] = CampaignFixtures.Sprite(holder, "moveArrow" + i, 1).transform;
        var movement = new GameObject("movementArrow");
        movement.transform.parent = holder.transform;
        marker.movementArrow = movement.transform;
        marker.movementPips = new SpriteView[5];
        for (int i = 0; i < 5; ++i)
            marker.movementPips[i] = CampaignFixtures.Sprite(movement, "pip" + i, 2);
        marker.trainingIcon = CampaignFixtures.Sprite(holder, "trainingIcon", 1);
        marker.recruitIcon = CampaignFixtures.Sprite(holder, "recruitIcon", 1);
        marker.constructionIcon = CampaignFixtures.Sprite(holder, "constructionIcon", 1);
        marker.leaderIcon = CampaignFixtures.Sprite(holder, "leaderIcon", 1);
        marker.namePlate = CampaignFixtures.Sprite(holder, "namePlate", 45);
        marker.moveTargetMark = CampaignFixtures.Animator(holder, "moveTargetMark");
        marker.highlights = new[] { CampaignFixtures.Animator(holder, "highlight0"), CampaignFixtures.Animator(holder, "highlight1") };
        marker.territoryPanel = map.panel;
        marker.attackSetup = map.attack;
        marker.movementPanel = map.move;
        marker.notice = map.notice;
        return marker;
    }

    static T Part<T>(GameObject root, string name) where T : Component
    {
        var holder = new GameObject(name);
        holder.transform.parent = root.transform;
        return (T)holder.AddComponent(typeof(T));
    }

    static Map Build(int markerCount)
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Map Fixture"));
        var map = new Map();
        TerritoryPanel panel = map.panel = Part<TerritoryPanel>(root, "TerritoryPanel");
        GameObject p = panel.gameObject;
        panel.closeButton = CampaignFixtures.Button(p, "closeButton", 180f, 230f);
        panel.nameText = CampaignFixtures.Text(p, "nameText", 0f, 220f);
        panel.levelText = CampaignFixtures.Text(p, "levelText", 0f, 190f);
        panel.leaderText = CampaignFixtures.Text(p, "leaderText", 0f, 160f);
        panel.leaderValueText = CampaignFixtures.Text(p, "leaderValueText", 0f, 0f);
        panel.supportValueText = CampaignFixtures.Text(p, "supportValueText", 0f, 0f);
        panel.incomeText = CampaignFixtures.Text(p, "incomeText", 0f, 0f);
        panel.economyText = CampaignFixtures.Text(p, "economyText", 0f, 0f);
        panel.garrisonTotalText = CampaignFixtures.Text(p, "garrisonTotalText", 0f, 0f);
        panel.levelValueText = CampaignFixtures.Text(p, "levelValueText", 0f, 0f);
        panel.timerTexts = new TextMesh[3];
        for (int i = 0; i < 3; ++i)
            panel.timerTexts[i] = CampaignFixtures.Text(p, "timer" + i, 0f, -120f - 20f * i);
        for (int i = 0; i < 5; ++i)
        {
            panel.unitIcons[i] = CampaignFixtures.Sprite(p, "icon" + i, 8);
            panel.emptyIcons[i] = CampaignFixtures.Sprite(p, "empty" + i, 5);
            panel.hiddenIcons[i] = CampaignFixtures.Sprite(p, "hidden" + i, 1);
            panel.unitLevelTexts[i] = CampaignFixtures.Text(p, "levelText" + i, 0f, 0f);
            panel.unitCountTexts[i] = CampaignFixtures.Text(p, "countText" + i, 0f, 0f);
        }
        for (int i = 0; i < 7; ++i)
            panel.captionTexts[i] = CampaignFixtures.Text(p, "caption" + i, 0f, 0f);
        panel.recruitButton = CampaignFixtures.Button(p, "recruitButton", -135f, -190f);
        panel.buildingsButton = CampaignFixtures.Button(p, "buildingsButton", -45f, -190f);
        panel.leaderButton = CampaignFixtures.Button(p, "leaderButton", 45f, -190f);
        panel.leaderButton.transform.localPosition = new Vector3(45f, -190f, 0f);
        panel.moveButton = CampaignFixtures.Button(p, "moveButton", 135f, -190f);
        panel.supportButton = CampaignFixtures.Button(p, "supportButton", -135f, -240f);
        panel.unitUpgradeButton = CampaignFixtures.Button(p, "unitUpgradeButton", -45f, -240f);
        panel.attackButton = CampaignFixtures.Button(p, "attackButton", 45f, -240f);
        panel.scoutButton = CampaignFixtures.Button(p, "scoutButton", 135f, -240f);
        for (int i = 0; i < 6; ++i)
            panel.ownOnlyViews[i] = CampaignFixtures.Sprite(p, "ownOnly" + i, 1);
        panel.attackBackdrop = CampaignFixtures.Sprite(p, "attackBackdrop", 1);
        panel.scoutBackdrop = CampaignFixtures.Sprite(p, "scoutBackdrop", 1);

        SupportPopup support = map.support = Part<SupportPopup>(root, "SupportPopup");
        support.closeButton = CampaignFixtures.Button(support.gameObject, "closeButton", 0f, 0f);
        support.offerButtons = new AuiButton[3];
        for (int k = 0; k < 3; ++k)
        {
            support.offerButtons[k] = CampaignFixtures.Button(support.gameObject, "offer" + k, -100f + 100f * k, 0f);
            support.priceTexts[k] = CampaignFixtures.Text(support.gameObject, "price" + k, -100f + 100f * k, -40f);
        }
        support.nameText = CampaignFixtures.Text(support.gameObject, "nameText", 0f, 100f);
        support.titleText = CampaignFixtures.Text(support.gameObject, "titleText", 0f, 150f);
        support.territoryPanel = panel;
        panel.supportPopup = support;

        map.move = Part<TroopMovePanel>(root, "TroopMovePanel");
        panel.movePanel = map.move;
        map.notice = Part<MapNoticePopup>(root, "MapNoticePopup");
        map.notice.text = CampaignFixtures.Text(map.notice.gameObject, "text", 0f, 0f);

        AttackSetupPopup attack = map.attack = Part<AttackSetupPopup>(root, "AttackSetupPopup");
        GameObject a = attack.gameObject;
        attack.confirmButton = CampaignFixtures.Button(a, "confirmButton", -120f, -220f);
        attack.confirmButton.camera = SpriteFixtures.UiCamera();
        attack.closeButton = CampaignFixtures.Button(a, "closeButton", 320f, 230f);
        attack.originNameText = CampaignFixtures.Text(a, "originNameText", -150f, 210f);
        attack.targetNameText = CampaignFixtures.Text(a, "targetNameText", 150f, 210f);
        attack.energyCostText = CampaignFixtures.Text(a, "energyCostText", 0f, 0f);
        attack.maximumText = CampaignFixtures.Text(a, "maximumText", 0f, 0f);
        attack.totalText = CampaignFixtures.Text(a, "totalText", 0f, 0f);
        for (int i = 0; i < 2; ++i)
            attack.captionTexts[i] = CampaignFixtures.Text(a, "caption" + i, 0f, 0f);
        // The rows as the scene data has them: children found by name.
        for (int j = 0; j < 5; ++j)
        {
            var row = new GameObject("row" + j);
            row.transform.parent = a.transform;
            CampaignFixtures.Sprite(row, "unitIcon", 8);
            CampaignFixtures.Sprite(row, "emptyIcon", 5);
            CampaignFixtures.Text(row, "levelText", -190f, 120f - 60f * j);
            CampaignFixtures.Text(row, "garrisonText", -130f, 120f - 60f * j);
            AuiButton knob = CampaignFixtures.Button(row, "knob", 35f, 120f - 60f * j);
            knob.transform.localPosition = new Vector3(35f, 120f - 60f * j, -2f);
            CampaignFixtures.Text(row, "chosenText", 250f, 120f - 60f * j);
        }

        var layer = new GameObject("mapRoot");
        layer.transform.parent = root.transform;
        map.markers = new MapMarker[markerCount];
        for (int i = 0; i < markerCount; ++i)
            map.markers[i] = Marker(layer, i, map);
        panel.markers = map.markers;
        return map;
    }

    // Territories 0 to 3: 0 and 2 the player's, 1 and 3 the enemy's; 0 borders all of them.
    static TroopInfo[] Troops()
    {
        TroopInfo[] troops = GameData.Troops.troops;
        for (int i = 0; i < 4; ++i)
        {
            TroopInfo t = troops[i];
            t.kind = i % 2;
            t.level = 1;
            t.mapX = 100f * i;
            t.mapY = 0f;
            t.dispatchActive = false;
            t.levelUpActive = false;
            t.gainActive = false;
            t.cooldownActive = false;
            t.assignedRival = null;
            for (int k = 0; k < t.skillStates.Length; ++k)
                t.skillStates[k] = TroopSkillState.None;
            for (int s = 0; s < 5; ++s)
                t.stock[s] = 0;
            t.neighbours.Clear();
            t.neighbours.Add(t);
        }
        for (int i = 1; i < 4; ++i)
        {
            troops[0].neighbours.Add(troops[i]);
            troops[i].neighbours.Add(troops[0]);
        }
        GameData.CastleBrain.pending.Clear();
        return troops;
    }

    static IEnumerator Done()
    {
        GameData.Troops.Load();
        GameData.CastleBrain.pending.Clear();
        SceneBase.CloseMessage();
        yield return CampaignFixtures.TearDown(null);
    }

    [GameTest]
    public static IEnumerator MarkersShowOwnerLevelMovementAndArrows()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        Map map = Build(4);
        yield return null;
        MapMarker marker = map.markers[1];
        Check.That(marker.arrowCount == 2 && marker.namePlate.state == 1, "set-up: the arrows counted, the name plate");

        troops[1].level = 2;
        marker.Refresh();
        Check.Equal(4, marker.ownerLevelIcon.state, "an enemy territory of level 2");

        int[][] pips = { new[] { 5, 36, 2 }, new[] { 5, 12, 4 }, new[] { 5, 48, 1 }, new[] { 5, 0, 5 }, new[] { 4, 60, 1 } };
        foreach (int[] c in pips)
            Check.Equal(c[2], MapMarker.LitPips(c[0], c[1], 2f), c[0] + " pips, " + c[1] + " h left of a 2-day move");
        Check.Equal(5, MapMarker.LitPips(5, 10f, 0f), "no move time: all lit");

        // A move under way: the arrow shows once, the lit pips follow the time left.
        float days = GameData.Balance.dispatchDays;
        GameData.Balance.dispatchDays = 2f;
        TroopInfo own = troops[0];
        own.dispatchActive = true;
        own.dispatchTargetIndex = 2;
        own.dispatchHours = 12f;
        MapMarker source = map.markers[0];
        source.Refresh();
        int lit = 0;
        foreach (SpriteView pip in source.movementPips)
            lit += pip.state;
        Check.That(source.movementArrow.gameObject.active && lit == 4, "the movement arrow with 4 of 5 pips lit, " + lit);
        own.dispatchActive = false;
        source.Refresh();
        Check.That(!source.movementArrow.gameObject.active, "the arrow goes when the move ends");
        GameData.Balance.dispatchDays = days;

        // Arrow angles, modulo 360.
        var from = new TroopInfo();
        var cases = new[] { new { dx = 0f, dy = 1f, z = 90f }, new { dx = 1f, dy = 0f, z = 0f }, new { dx = -1f, dy = 0f, z = 180f },
                            new { dx = 3f, dy = 3f, z = 45f } };
        foreach (var c in cases)
        {
            var to = new TroopInfo { mapX = c.dx, mapY = c.dy };
            float z = ((MapMarker.ArrowAngles(from, to).z % 360f) + 360f) % 360f;
            Check.That(Mathf.Abs(z - c.z) < 0.01f || Mathf.Abs(z - c.z) > 359.99f, "towards (" + c.dx + ", " + c.dy + "): " + z);
        }

        // Status icons.
        troops[2].levelUpActive = true;
        troops[2].skillStates[3] = TroopSkillState.Learning;
        troops[2].assignedRival = new Rival();
        map.markers[2].Refresh();
        Check.That(map.markers[2].trainingIcon.IsShown() && map.markers[2].constructionIcon.IsShown() &&
                   map.markers[2].leaderIcon.IsShown() && !map.markers[2].recruitIcon.IsShown(), "training, construction, leader");

        // More destinations than arrows: two arrows, two marked destinations.
        source.ShowMoveChoices(new[] { 1, 2, 3 });
        Check.That(source.moveArrowsShown && source.moveArrows[0].gameObject.active && source.moveArrows[1].gameObject.active,
                   "both arrows shown");
        Check.That(map.markers[1].moveTargetMark.shown && map.markers[2].moveTargetMark.shown && !map.markers[3].moveTargetMark.shown,
                   "the third destination has no mark");
        source.ResetAll();
        Check.That(!source.moveArrowsShown && !source.moveArrows[0].gameObject.active, "reset");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator TapsFollowTheMarkersMode()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        MessageView view = CampaignFixtures.UseMessageBox();
        Map map = Build(4);
        yield return null;
        map.panel.gameObject.SetActiveRecursively(false);
        map.attack.gameObject.SetActiveRecursively(false);
        map.move.gameObject.SetActiveRecursively(false);

        // An attack source while the enemy's attack runs: the notice only.
        MapMarker own = map.markers[0];
        own.SetAttackSource(1);
        Check.That(own.isAttackSource && own.attackArrow.gameObject.active && own.attackTargetIndex == 1, "an attack source");
        Check.That(map.notice.gameObject.active && map.notice.text.text == UIText.MapNoticeB, "notice kind 1");
        CastleAI.AIOrder pending = GameData.CastleBrain.pending;
        pending.from = troops[3];
        pending.to = troops[2];
        pending.active = true;
        own.OnTap();
        Check.That(view.text.text == UIText.AttackUnderWay.Replace(UIText.Placeholder, troops[2].troopName), "attack under way");
        Check.That(!map.attack.gameObject.active && !own.highlights[0].shown, "no set-up, no highlight");
        view.Close();
        pending.Clear();
        own.OnTap();
        Check.That(map.attack.gameObject.active && map.attack.originIndex == 0 && map.attack.targetIndex == 1, "the set-up (0, 1)");
        Check.That(own.highlights[0].shown && !own.highlights[0].loop, "the own highlight plays once");
        map.attack.Hide();

        // A move target opens the movement panel.
        MapMarker target = map.markers[2];
        target.SetMoveTarget(0);
        Check.Equal(UIText.MapNoticeA, map.notice.text.text, "notice kind 0");
        target.OnTap();
        Check.That(map.move.gameObject.active && map.move.sourceIndex == 0 && map.move.targetIndex == 2, "movement (0, 2)");
        map.move.Close();

        // A plain tap opens the territory panel, but not over an open one.
        MapMarker enemy = map.markers[3];
        enemy.OnTap();
        Check.That(map.panel.gameObject.active && map.panel.selectedIndex == 3 && enemy.highlights[1].shown, "the panel for 3");
        map.markers[1].OnTap();
        Check.That(map.panel.selectedIndex == 3 && !map.markers[1].highlights[1].shown, "a tap while it is open does nothing");
        map.panel.Close();
        yield return Done();
    }

    static string Icons(SpriteView[] views)
    {
        var shown = new List<string>();
        foreach (SpriteView view in views)
            shown.Add(view.IsShown() ? view.state.ToString() : "-");
        return string.Join(" ", shown.ToArray());
    }

    [GameTest]
    public static IEnumerator ThePanelRendersByOwnerAndScouting()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        Map map = Build(4);
        yield return null;
        TerritoryPanel panel = map.panel;
        Check.That(panel.captionTexts[6].text == UIText.TerritoryCaption6 && panel.scoutButton.onClick != null, "set-up");

        // Own, empty: the five empty frames, total 0, own buttons.
        panel.Open(0);
        Check.Equal("0 1 2 3 4", Icons(panel.emptyIcons), "empty frames");
        Check.Equal("- - - - -", Icons(panel.unitIcons), "no units");
        Check.That(panel.garrisonTotalText.text == "0" && panel.levelText.text == GameLiterals.TerritoryLevelPrefix + "1", "total 0");
        Check.That(panel.recruitButton.IsShown() && panel.ownOnlyViews[5].IsShown() && !panel.attackButton.IsShown() &&
                   !panel.scoutButton.IsShown(), "own actions only");

        // Unscouted enemy: hidden marks and slots.
        TroopInfo enemy = troops[1];
        enemy.stock[0] = 20;
        enemy.unitIds[0] = 199;
        enemy.stock[2] = 5;
        enemy.unitIds[2] = 150;
        panel.Open(1);
        Check.Equal("0 0 0 0 0", Icons(panel.hiddenIcons), "hidden slots");
        Check.Equal("- - - - -", Icons(panel.unitIcons), "no units shown");
        TextMesh[] marked = { panel.supportValueText, panel.economyText, panel.garrisonTotalText, panel.levelValueText,
                              panel.incomeText, panel.leaderValueText };
        foreach (TextMesh text in marked)
            Check.Equal(GameLiterals.HiddenValueMark, text.text, text.name);
        Check.That(!panel.unitCountTexts[0].gameObject.active, "no counts");
        Check.That(!panel.recruitButton.IsShown() && panel.attackButton.IsShown() && panel.scoutButton.IsShown(), "enemy actions");
        Check.Near(new Vector3(-55f, -190f, 0f), panel.attackButton.transform.localPosition, "attack left of the leader button");
        Check.Near(new Vector3(145f, -190f, -1f), panel.scoutBackdrop.transform.localPosition, "scout backdrop right of it");

        // Scouted: units by id - 196 (an id below the range shows 0), the not-applicable mark.
        enemy.cooldownActive = true;
        panel.Render();
        Check.Equal("3 - 0 - -", Icons(panel.unitIcons), "unit frames");
        Check.Equal("- - - - -", Icons(panel.hiddenIcons), "nothing hidden");
        Check.That(panel.garrisonTotalText.text == "25" && panel.unitCountTexts[2].text == "5", "counts and total");
        Check.That(panel.incomeText.text == GameLiterals.NotApplicableMark && panel.leaderText.text == "", "not applicable");
        Check.That(panel.economyText.text == enemy.skillPower.ToString(), "the economy shown");

        // The timer lines and their durations.
        string[][] durations = { new[] { "50", GameData.Calendar.FormatDuration(2, 2) }, new[] { "23.9", GameData.Calendar.FormatDuration(0, 23) } };
        foreach (string[] d in durations)
            Check.Equal("c" + GameLiterals.TimerOpening + d[1] + GameLiterals.TimerClosing,
                        TerritoryPanel.TimerLine("c", float.Parse(d[0], System.Globalization.CultureInfo.InvariantCulture)), d[0] + " h");
        enemy.cooldownHours = 50f;
        panel.Open(1);
        yield return null;
        Check.Equal(TerritoryPanel.TimerLine(UIText.ScoutTimeCaption, 50f), panel.timerTexts[0].text, "the scouting line");

        // A training that ends re-renders within 0.2 s.
        TroopInfo own = troops[0];
        own.levelUpActive = true;
        own.levelUpHours = 30f;
        own.skillStates[4] = TroopSkillState.Learning;
        own.skillHours[4] = 5f;
        panel.Open(0);
        yield return null;
        Check.That(panel.timerTexts[1].text == TerritoryPanel.TimerLine(UIText.TrainTimeCaption, 30f) &&
                   panel.timerTexts[2].text.StartsWith(UIText.BuildTimeCaption.Replace(UIText.Placeholder, UIText.BuildingNames[4])),
                   "training and construction lines");
        panel.nameText.text = "stale";
        own.levelUpActive = false;
        yield return new WaitForSeconds(0.25f);
        Check.Equal(own.troopName, panel.nameText.text, "rendered again");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator MoveAttackAndSupportActions()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        MessageView view = CampaignFixtures.UseMessageBox();
        Map map = Build(4);
        yield return null;
        TerritoryPanel panel = map.panel;

        // Movement: a running move opens the movement panel with -1.
        troops[0].dispatchActive = true;
        panel.Open(0);
        panel.OnMoveButton(panel.moveButton);
        Check.That(map.move.gameObject.active && map.move.sourceIndex == 0 && map.move.targetIndex == troops[0].dispatchTargetIndex,
                   "movement panel (0, -1): the running movement's target");
        map.move.Close();
        troops[0].dispatchActive = false;

        // From 2: only 0 borders it, and 0 moving into 2 is no candidate.
        troops[0].dispatchActive = true;
        troops[0].dispatchTargetIndex = 2;
        panel.Open(2);
        panel.OnMoveButton(panel.moveButton);
        Check.That(view.text.text == UIText.NoMoveTarget && panel.gameObject.active, "no candidate: the panel stays");
        Check.That(!map.markers[0].isMoveTarget && !map.markers[2].isMoveTarget, "nothing marked");
        view.Close();
        troops[0].dispatchActive = false;
        panel.OnMoveButton(panel.moveButton);
        Check.That(map.markers[0].isMoveTarget && map.markers[0].moveSourceIndex == 2 && !map.markers[2].isMoveTarget, "0 offered");
        Check.That(map.markers[2].moveArrowsShown && !panel.gameObject.active, "the source shows its arrow, the panel closes");
        map.markers[0].ResetAll();
        map.markers[2].ResetAll();

        // Attack: under way, no own neighbour, and the sources.
        CastleAI.AIOrder pending = GameData.CastleBrain.pending;
        pending.to = troops[0];
        pending.active = true;
        panel.Open(1);
        panel.OnAttackButton(panel.attackButton);
        Check.Equal(UIText.AttackUnderWay.Replace(UIText.Placeholder, troops[0].troopName), view.text.text, "attack under way");
        view.Close();
        pending.Clear();
        troops[0].kind = 1;
        panel.OnAttackButton(panel.attackButton);
        Check.That(view.text.text == UIText.NoOwnNeighbour && panel.gameObject.active, "no own neighbour");
        view.Close();
        troops[0].kind = 0;
        panel.OnAttackButton(panel.attackButton);
        Check.That(map.markers[0].isAttackSource && map.markers[0].attackTargetIndex == 1 && !map.markers[1].isAttackSource,
                   "0 becomes the source");
        Check.That(!panel.gameObject.active, "the panel closes");
        // Opening the panel clears every attack source.
        panel.Open(0);
        Check.That(!map.markers[0].isAttackSource, "cleared on open");

        // Support: 99 + 10, 100 refused, gold short.
        DataRowD[] offers = GameData.SmallRows;
        DataRowD[] kept = (DataRowD[])offers.Clone();
        offers[0] = new DataRowD { A = 10, B = 50 };
        offers[1] = new DataRowD { A = 20, B = 90 };
        offers[2] = new DataRowD { A = 40, B = 160 };
        SupportPopup support = map.support;
        TroopInfo own = troops[0];
        own.condition = 99;
        GameData.Home.currencyB = 100;
        panel.OnSupportButton(panel.supportButton);
        Check.That(support.gameObject.active && AuiButton.panelLock && support.priceTexts[2].text == "160" &&
                   support.titleText.text == UIText.SupportTitle && support.nameText.text == own.troopName, "the popup");
        Check.That(support.offerButtons[1].tag == 1 && support.offerButtons[2].passPanelLock, "offers tagged");
        support.OnOfferButton(support.offerButtons[0]);
        Check.That(own.condition == 109 && GameData.Home.currencyB == 50 && !support.gameObject.active && !AuiButton.panelLock,
                   "99 + 10 = 109, paid, closed");
        support.Open(0);
        support.OnOfferButton(support.offerButtons[0]);
        Check.That(view.text.text == UIText.SupportFull && own.condition == 109, "full");
        view.Close();
        own.condition = 50;
        support.OnOfferButton(support.offerButtons[1]);
        Check.That(view.text.text == UIText.NotEnoughGold && own.condition == 50 && GameData.Home.currencyB == 50, "gold short");
        GameObject holder = CampaignFixtures.Keep(new GameObject("Scene Fixture"));
        var scene = (CampaignScene)holder.AddComponent(typeof(CampaignScene));
        holder.SetActiveRecursively(false);
        scene.currencyStore = StorePanelTests.CurrencyStore();
        panel.scene = scene;
        view.OnButton(MessageView.MsgButton.Button0);
        Check.That(!support.gameObject.active && scene.currencyStore.gameObject.active, "answer 0: the currency store");
        scene.currencyStore.Close();
        System.Array.Copy(kept, offers, kept.Length);
        yield return Done();
    }

    [GameTest]
    public static IEnumerator TheGuideAdvancesOnlyOnItsTargets()
    {
        GameBootstrap.EnsureStarted();
        GameObject root = CampaignFixtures.Keep(new GameObject("Guide Fixture"));
        var guide = (FirstRunGuide)root.AddComponent(typeof(FirstRunGuide));
        guide.pages = new GameObject[3];
        guide.tapTargets = new GameObject[3];
        guide.pageTexts = new TextMesh[3];
        for (int i = 0; i < 3; ++i)
        {
            guide.pages[i] = new GameObject("page" + i);
            guide.pages[i].transform.parent = root.transform;
            guide.tapTargets[i] = new GameObject("tap");
            guide.tapTargets[i].transform.parent = guide.pages[i].transform;
            guide.tapTargets[i].transform.position = new Vector3(-100f + 100f * i, 50f, -1f);
            guide.pageTexts[i] = CampaignFixtures.Text(guide.pages[i], "text", 0f, 200f);
        }
        guide.captionA = CampaignFixtures.Text(root, "captionA", 0f, -250f);
        guide.guideCamera = SpriteFixtures.UiCamera();
        var inputHolder = CampaignFixtures.Keep(new GameObject("Guide Input"));
        guide.input = (BattleInput)inputHolder.AddComponent(typeof(BattleInput));
        GameData.Home.homeFlag = true;
        yield return null;
        Check.That(guide.pageCount == 3 && guide.currentPage == 0 && guide.pages[0].active && !guide.pages[1].active, "page 0");
        Check.That(guide.pageTexts[2].text == UIText.GuidePageTexts[2] && guide.captionA.text == UIText.GuideCaptionA, "texts");

        Check.That(guide.IsOnTarget(new Vector3(-139.9f, 50f, 0f)) && !guide.IsOnTarget(new Vector3(-140f, 50f, 0f)),
                   "39.9 units is on the target, 40 is not");
        guide.input.SetInputEnabled(true);
        yield return null;
        Check.That(!guide.input.inputEnabled, "the touch input is held off every frame");

        // A press 40 units away stays; on the target it moves on; the last one closes.
        SpriteFixtures.Touch(0, 0, -60f, 50f);
        yield return null;
        SpriteFixtures.Touch(0, 3, -60f, 50f);
        yield return null;
        Check.Equal(0, guide.currentPage, "40 units off: stays");
        for (int i = 0; i < 3; ++i)
        {
            float x = -100f + 100f * i;
            SpriteFixtures.Touch(0, 0, x + 10f, 55f);
            yield return null;
            SpriteFixtures.Touch(0, 3, x + 10f, 55f);
            yield return null;
        }
        Check.That(!guide.gameObject.active && !GameData.Home.homeFlag, "closed after the last page, the first run over");
        Check.That(!guide.input.inputEnabled, "the touch input stays off until the next view switch");
        yield return Done();
    }

    // Last: its confirm starts loading the main level, which would replace the scene under a later test.
    [GameTest]
    public static IEnumerator TheAttackSetUpChoosesTroopsAndStartsTheBattle()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        MessageView view = CampaignFixtures.UseMessageBox();
        Map map = Build(4);
        yield return null;
        AttackSetupPopup attack = map.attack;
        Check.That(attack.maximumText.text == "300" && attack.captionTexts[1].text == UIText.AttackCaption1, "set-up texts");
        Check.That(attack.rows[4] != null && attack.rows[4].knob.tag == 4 && attack.rows[4].knob.passPanelLock, "rows bound");

        int[][] values = { new[] { 1245, 10, 5 }, new[] { 2140, 10, 10 }, new[] { 350, 10, 0 }, new[] { 3000, 7, 7 }, new[] { 0, 7, 0 } };
        foreach (int[] v in values)
            Check.Equal(v[2], AttackSetupPopup.ValueAt(v[0] / 10f, v[1]), "x " + v[0] / 10f + " of " + v[1]);

        // (100, 0, 50, 200, 0): 350 preselected, refused.
        TroopInfo origin = troops[0];
        TroopInfo target = troops[1];
        int[] stock = { 100, 0, 50, 200, 0 };
        stock.CopyTo(origin.stock, 0);
        target.stock[0] = 30;
        attack.Show(0, 1);
        Check.That(attack.gameObject.active && AuiButton.panelLock && attack.totalText.text == "350", "350 preselected");
        Check.That(attack.originNameText.text == origin.troopName && attack.targetNameText.text == target.troopName, "names");
        Check.That(attack.rows[1].emptyIcon.IsShown() && attack.rows[1].emptyIcon.state == 1 && !attack.rows[1].knob.IsShown(),
                   "an empty slot shows its empty icon only");
        Check.That(attack.rows[3].unitIcon.state == 3 && Mathf.Abs(attack.rows[3].knob.transform.localPosition.x - 214f) < 1e-3f,
                   "the knob at the right end");
        attack.OnConfirm(attack.confirmButton);
        Check.Equal(UIText.TooManyTroops, view.text.text, "too many");
        view.Close();

        // Dragging slot 3's knob 179 units left: none; under the message lock nothing moves.
        attack.OnKnob(attack.rows[3].knob);
        SpriteFixtures.Touch(0, 0, 0f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 1, -89.5f, 0f);
        yield return null;
        Check.That(attack.chosen[3] == 100 && attack.rows[3].chosenText.text == "100", "half way: 100 of 200");
        AuiButton.messageLock = true;
        SpriteFixtures.Touch(0, 1, -179f, 0f);
        yield return null;
        Check.Equal(100, attack.chosen[3], "under the message lock nothing");
        AuiButton.messageLock = false;
        yield return null;
        Check.That(attack.chosen[3] == 0 && attack.totalText.text == "150", "fully left: 0");
        SpriteFixtures.Touch(0, 3, -179f, 0f);
        yield return null;
        Check.Equal(-1, attack.draggedRow, "released");

        // The attack under way, and no troops.
        attack.chosen = new[] { 0, 0, 0, 0, 0 };
        attack.OnConfirm(attack.confirmButton);
        Check.Equal(UIText.NoTroopsChosen, view.text.text, "none chosen");
        view.Close();
        GameData.CastleBrain.pending.to = troops[2];
        GameData.CastleBrain.pending.active = true;
        attack.OnConfirm(attack.confirmButton);
        Check.Equal(UIText.AttackUnderWay.Replace(UIText.Placeholder, troops[2].troopName), view.text.text, "under way");
        view.Close();
        GameData.CastleBrain.pending.Clear();

        // Short of energy: a question still open 2 s later.
        attack.chosen = new[] { 100, 0, 0, 200, 0 };
        int cost = GameData.Balance.tableValue0;
        GameData.Balance.tableValue0 = 5;
        GameData.Home.energy = 4;
        attack.OnConfirm(attack.confirmButton);
        yield return new WaitForSeconds(2f);
        Check.That(view.isOpen && view.text.text == UIText.NotEnoughEnergy, "the energy question waits");
        view.Close();

        // Exactly 300 with energy: the battle.
        var loads = new List<string>();
        SceneBase.levelLoadHook = (level, kind) => loads.Add(level + " kind " + kind + " mode " + GameBootstrap.battleMode);
        GameData.Home.energy = 12;
        attack.OnConfirm(attack.confirmButton);
        GameData.Balance.tableValue0 = cost;
        DataRowA setup = GameData.Current;
        Check.That(setup != null && setup.attacker == origin && setup.defender == target && setup.playerAttacks, "the battle setup");
        Check.Equal("100 0 0 200 0", string.Join(" ", System.Array.ConvertAll(setup.attackTroops, c => c.ToString())), "sent");
        Check.Equal("0 0 50 0 0", string.Join(" ", System.Array.ConvertAll(origin.stock, c => c.ToString())), "the rest stays");
        Check.That(setup.defendTroops[0] == 30 && target.GetStockTotal() == 0, "the target emptied");
        Check.That(GameData.Home.energy == 7 && !attack.gameObject.active && !AuiButton.panelLock, "energy paid, hidden");
        Check.Equal("Campaign kind 2 mode 1", string.Join(";", loads.ToArray()), "the main level loads");
        GameBootstrap.battleMode = 0;
        GameData.Current = null;
        yield return Done();
    }
}

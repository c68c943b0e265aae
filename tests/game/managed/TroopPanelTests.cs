using System.Collections;
using System.Globalization;
using TovakEngine;
using TovakGameTests;

// The recruitment, troop movement and leader panels of a territory on fixtures under a world map:
// their renders, their checks in order (a refusal changes nothing), the sliders under scripted
// drags and the timers on the game clock.
public static class TroopPanelTests
{
    public class Fixture
    {
        public WorldMap map;
        public CampaignScene scene;
        public RecruitPanel recruit;
        public TroopMovePanel move;
        public LeaderPanel leader;
        public TerritoryPanel territory;
        public MessageView view;
    }

    static T Part<T>(GameObject root, string name) where T : Component
    {
        var holder = new GameObject(name);
        holder.transform.parent = root.transform;
        return (T)holder.AddComponent(typeof(T));
    }

    static GameObject Group(GameObject parent, string name)
    {
        var group = new GameObject(name);
        group.transform.parent = parent.transform;
        return group;
    }

    // Rows "row0" to "row4" as the scene data has them, knobs at local (35, y) on the interface camera.
    static void Rows(GameObject parent, string iconName, bool lockMarks)
    {
        for (int j = 0; j < 5; ++j)
        {
            GameObject row = Group(parent, "row" + j);
            float y = 120f - 60f * j;
            CampaignFixtures.Sprite(row, "unitIcon", 5);
            CampaignFixtures.Sprite(row, iconName, 5);
            CampaignFixtures.Text(row, "levelText", -190f, y);
            CampaignFixtures.Text(row, "garrisonText", -130f, y);
            AuiButton knob = CampaignFixtures.Button(row, "knob", 35f, y);
            knob.transform.localPosition = new Vector3(35f, y, -2f);
            knob.camera = SpriteFixtures.UiCamera();
            CampaignFixtures.Text(row, "amountText", 250f, y);
            if (lockMarks)
                CampaignFixtures.Sprite(row, "lockMark", 1);
        }
    }

    static RecruitPanel Recruit(GameObject root)
    {
        var panel = Part<RecruitPanel>(root, "RecruitPanel");
        GameObject p = panel.gameObject;
        panel.closeButton = CampaignFixtures.Button(p, "closeButton", 320f, 230f);
        panel.nameText = CampaignFixtures.Text(p, "nameText", 0f, 210f);
        panel.capacityText = CampaignFixtures.Text(p, "capacityText", -150f, -170f);
        panel.totalCountText = CampaignFixtures.Text(p, "totalCountText", 0f, -170f);
        panel.totalCostEchoText = CampaignFixtures.Text(p, "totalCostEchoText", 150f, -170f);
        for (int i = 0; i < 3; ++i)
            panel.captionTexts[i] = CampaignFixtures.Text(p, "caption" + i, 0f, 180f);
        panel.slidersGroup = Group(p, "sliders");
        Rows(panel.slidersGroup, "lockedIcon", true);
        panel.startGroup = Group(p, "startGroup");
        panel.recruitButton = CampaignFixtures.Button(panel.startGroup, "recruitButton", -120f, -220f);
        panel.recruitButton.camera = SpriteFixtures.UiCamera();
        panel.energyCostText = CampaignFixtures.Text(panel.startGroup, "energyCostText", 150f, -200f);
        panel.durationText = CampaignFixtures.Text(panel.startGroup, "durationText", 150f, -225f);
        panel.totalCostText = CampaignFixtures.Text(panel.startGroup, "totalCostText", 150f, -250f);
        panel.busyGroup = Group(p, "busyGroup");
        panel.finishButton = CampaignFixtures.Button(panel.busyGroup, "finishButton", -120f, -220f);
        panel.finishCostText = CampaignFixtures.Text(panel.busyGroup, "finishCostText", 150f, -200f);
        panel.timeLeftText = CampaignFixtures.Text(panel.busyGroup, "timeLeftText", 150f, -225f);
        return panel;
    }

    static TroopMovePanel Move(GameObject root, WorldMap map)
    {
        var panel = Part<TroopMovePanel>(root, "TroopMovePanel");
        GameObject p = panel.gameObject;
        panel.closeButton = CampaignFixtures.Button(p, "closeButton", 320f, 230f);
        panel.sourceNameText = CampaignFixtures.Text(p, "sourceNameText", -150f, 210f);
        panel.targetNameText = CampaignFixtures.Text(p, "targetNameText", 150f, 210f);
        panel.capacityText = CampaignFixtures.Text(p, "capacityText", -150f, -170f);
        panel.totalCountText = CampaignFixtures.Text(p, "totalCountText", 0f, -170f);
        for (int i = 0; i < 2; ++i)
            panel.captionTexts[i] = CampaignFixtures.Text(p, "caption" + i, 0f, 180f);
        Rows(p, "emptyIcon", false);
        panel.startGroup = Group(p, "startGroup");
        panel.moveButton = CampaignFixtures.Button(panel.startGroup, "moveButton", -120f, -220f);
        panel.moveButton.camera = SpriteFixtures.UiCamera();
        panel.moveButtonBackdrop = CampaignFixtures.Sprite(panel.startGroup, "moveButtonBackdrop", 1);
        panel.energyCostText = CampaignFixtures.Text(panel.startGroup, "energyCostText", 150f, -200f);
        panel.durationText = CampaignFixtures.Text(panel.startGroup, "durationText", 150f, -225f);
        panel.goldCostText = CampaignFixtures.Text(panel.startGroup, "goldCostText", 150f, -250f);
        panel.busyGroup = Group(p, "busyGroup");
        panel.finishGroup = panel.busyGroup;
        panel.finishButton = CampaignFixtures.Button(panel.busyGroup, "finishButton", 0f, 0f);
        panel.finishCostText = CampaignFixtures.Text(panel.busyGroup, "finishCostText", 150f, -200f);
        panel.timeLeftText = CampaignFixtures.Text(panel.busyGroup, "timeLeftText", 150f, -225f);
        panel.worldMap = map;
        return panel;
    }

    static LeaderPanel Leader(GameObject root, Fixture f)
    {
        var panel = Part<LeaderPanel>(root, "LeaderPanel");
        GameObject p = panel.gameObject;
        panel.closeButton = CampaignFixtures.Button(p, "closeButton", 320f, 220f);
        panel.nameText = CampaignFixtures.Text(p, "nameText", 0f, 210f);
        for (int i = 0; i < 4; ++i)
            panel.captionTexts[i] = CampaignFixtures.Text(p, "caption" + i, -250f, 150f - 30f * i);
        panel.detailsBlock = Group(p, "details");
        panel.portrait = CampaignFixtures.Sprite(panel.detailsBlock, "portrait", 3);
        string[] texts = { "gradeText", "kindNameText", "progressText", "valueText", "statShare1Text", "statShare4Text",
                           "gaugeShare1Text" };
        var made = new TextMesh[texts.Length];
        for (int i = 0; i < texts.Length; ++i)
            made[i] = CampaignFixtures.Text(panel.detailsBlock, texts[i], 60f, 120f - 30f * i);
        panel.gradeText = made[0];
        panel.kindNameText = made[1];
        panel.progressText = made[2];
        panel.valueText = made[3];
        panel.statShare1Text = made[4];
        panel.statShare4Text = made[5];
        panel.gaugeShare1Text = made[6];
        panel.candidatePage = Group(p, "candidatePage");
        panel.hireButton = CampaignFixtures.Button(panel.candidatePage, "hireButton", 0f, -200f);
        panel.hireEnergyText = CampaignFixtures.Text(panel.candidatePage, "hireEnergyText", -150f, -150f);
        panel.hireCostText = CampaignFixtures.Text(panel.candidatePage, "hireCostText", 150f, -150f);
        panel.leaderPage = Group(p, "leaderPage");
        panel.dismissButton = CampaignFixtures.Button(panel.leaderPage, "dismissButton", -120f, -200f);
        panel.boostButton = CampaignFixtures.Button(panel.leaderPage, "boostButton", 120f, -200f);
        panel.boostEnergyText = CampaignFixtures.Text(panel.leaderPage, "boostEnergyText", -150f, -150f);
        panel.boostAmountText = CampaignFixtures.Text(panel.leaderPage, "boostAmountText", 0f, -150f);
        panel.boostCostText = CampaignFixtures.Text(panel.leaderPage, "boostCostText", 150f, -150f);
        panel.emptyPage = Group(p, "emptyPage");
        panel.searchButtons[0] = CampaignFixtures.Button(panel.emptyPage, "searchButton0", -100f, -200f);
        panel.searchButtons[1] = CampaignFixtures.Button(panel.emptyPage, "searchButton1", 100f, -200f);
        panel.searchingPage = Group(p, "searchingPage");
        panel.worldMap = f.map;
        panel.territoryPanel = f.territory;
        return panel;
    }

    // The test's message box with an icon of three states.
    public static MessageView UseMessageBox()
    {
        MessageView view = CampaignFixtures.UseMessageBox();
        view.icon = CampaignFixtures.Sprite(view.gameObject, "icon", 3);
        return view;
    }

    // The panels under a world map whose own start never runs; its scene holds the two stores.
    public static Fixture Build()
    {
        var f = new Fixture();
        CampaignFixtures.Keep(new GameObject("Touch Input")).AddComponent(typeof(TouchInput));
        f.view = UseMessageBox();
        GameObject holder = CampaignFixtures.Keep(new GameObject("Scene Fixture"));
        f.scene = (CampaignScene)holder.AddComponent(typeof(CampaignScene));
        holder.SetActiveRecursively(false);
        f.scene.currencyStore = StorePanelTests.CurrencyStore();
        f.scene.energyStore = StorePanelTests.EnergyStore();
        f.scene.energyStore.gameObject.SetActiveRecursively(false);
        GameObject root = CampaignFixtures.Keep(new GameObject("Map Fixture"));
        f.map = (WorldMap)root.AddComponent(typeof(WorldMap));
        f.map.enabled = false;
        f.map.scene = f.scene;
        f.territory = Part<TerritoryPanel>(root, "TerritoryPanel");
        f.map.notice = Part<MapNoticePopup>(root, "MapNoticePopup");
        f.map.notice.text = CampaignFixtures.Text(f.map.notice.gameObject, "text", 0f, 0f);
        f.recruit = Recruit(root);
        f.move = Move(root, f.map);
        f.leader = Leader(root, f);
        // Every button on the interface camera, so each takes only the touches over it.
        AuiButton.SetCameraRecursive(root.transform, SpriteFixtures.UiCamera());
        // Closed, as the map leaves its panels.
        f.recruit.Close();
        f.move.Close();
        f.leader.Close();
        return f;
    }

    // Territories 0 and 1 the player's, 2 the enemy's, at level 1 with nothing running; 0 has
    // room for 100 recruits.
    public static TroopInfo[] Troops()
    {
        TroopInfo[] troops = GameData.Troops.troops;
        for (int i = 0; i < 3; ++i)
        {
            TroopInfo t = troops[i];
            t.kind = i == 2 ? 1 : 0;
            t.level = 1;
            t.condition = 300;
            t.baseCommand = 0;
            t.assignedRival = null;
            t.gainActive = t.dispatchActive = t.levelUpActive = t.cooldownActive = false;
            for (int k = 0; k < t.skillStates.Length; ++k)
                t.skillStates[k] = TroopSkillState.None;
            for (int s = 0; s < 5; ++s)
            {
                t.stock[s] = 0;
                t.pendingGain[s] = 0;
            }
        }
        for (int s = 0; s < 5; ++s)
            GameData.UnitsA.GetEntry(s).linkId = -1;
        return troops;
    }

    public static void Funds(int gold, int gems, int energy)
    {
        GameData.Home.currencyB = gold;
        GameData.Home.currencyA = gems;
        GameData.Home.energy = energy;
    }

    public static string FundsText()
    {
        HomeState h = GameData.Home;
        return h.currencyB + "/" + h.currencyA + "/" + h.energy;
    }

    static string Stock(TroopInfo t)
    {
        return string.Join(",", System.Array.ConvertAll(t.stock, c => c.ToString()));
    }

    public static IEnumerator Done()
    {
        GameData.Troops.Load();
        GameData.UnitsA = new DictionaryTable();
        GameData.UnitsA.Load(0);
        GameData.Balance.Load();
        GameData.Rivals.rivals.Clear();
        GameData.Home.Load();
        SceneBase.CloseMessage();
        yield return CampaignFixtures.TearDown(null);
    }

    // A press held past the button's hold time, a move to x and the release, on world row y.
    public static IEnumerator Drag(float fromX, float y, float toX, bool release)
    {
        SpriteFixtures.Touch(0, 0, fromX, y);
        yield return SpriteFixtures.Frames(8);
        SpriteFixtures.Touch(0, 1, toX, y);
        yield return SpriteFixtures.Frames(2);
        if (release)
        {
            SpriteFixtures.Touch(0, 3, toX, y);
            yield return SpriteFixtures.Frames(2);
        }
    }

    // A refusal: its text and icon, and nothing changed.
    static void Refused(Fixture f, string text, int icon, string funds, TroopInfo t, string stock, string what)
    {
        Check.That(f.view.isOpen && f.view.text.text == text, what + ": the text " + f.view.text.text);
        Check.Equal(icon, f.view.icon.state, what + ": the icon");
        Check.Equal(funds, FundsText(), what + ": gold, gems and energy kept");
        Check.Equal(stock, Stock(t), what + ": the garrison kept");
        f.view.Close();
    }

    [GameTest]
    public static IEnumerator RecruitmentRendersLocksTimesAndDays()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        Fixture f = Build();
        yield return null;
        RecruitPanel panel = f.recruit;
        TroopInfo t = troops[0];
        // Unit type 1 needs building 1: locked until it is built.
        GameData.UnitsA.GetEntry(1).linkId = 1;
        panel.Open(0);
        Check.That(panel.unitRows[4] != null && panel.unitRows[4].knob.tag == 4 && panel.unitRows[4].knob.passPanelLock &&
                   panel.captionTexts[2].text == UIText.RecruitCaption2, "set-up: rows bound, knobs tagged, captions");
        Check.That(panel.gameObject.active && AuiButton.panelLock && panel.capacity == 100 && panel.capacityText.text == "100",
                   "open with capacity 100");
        RecruitRow locked = panel.unitRows[1];
        Check.That(locked.lockedIcon.IsShown() && locked.lockedIcon.state == 1 && locked.lockMark.IsShown() &&
                   !locked.unitIcon.IsShown() && !locked.knob.IsShown(), "a locked slot: locked icon and mark, no knob");
        RecruitRow free = panel.unitRows[0];
        Check.That(!free.lockedIcon.IsShown() && !free.lockMark.IsShown() && free.unitIcon.IsShown() && free.unitIcon.state == 0 &&
                   free.knob.IsShown() && free.amountText.text == "0", "an open slot");
        panel.counts[1] = 5;
        panel.OnKnobPressed(locked.knob);
        Check.Equal(-1, panel.selectedSlot, "a locked knob is not selected");
        t.skillStates[1] = TroopSkillState.Learned;
        panel.Render();
        Check.That(locked.knob.IsShown() && !locked.lockMark.IsShown() && panel.counts[1] == 0, "built: open, counts cleared");

        // The duration in the invariant culture under any language.
        CultureInfo culture = System.Threading.Thread.CurrentThread.CurrentCulture;
        float days = GameData.Balance.gainDays;
        try
        {
            System.Threading.Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
            GameData.Balance.gainDays = 2.5f;
            panel.Render();
            Check.Equal("2.5" + GameLiterals.DaysSeparator + UIText.Days, panel.durationText.text, "2.5 days");
            GameData.Balance.gainDays = 1f;
            panel.Render();
            Check.Equal("1" + GameLiterals.DaysSeparator + UIText.Day, panel.durationText.text, "1 day");
        }
        finally
        {
            System.Threading.Thread.CurrentThread.CurrentCulture = culture;
            GameData.Balance.gainDays = days;
        }

        // A recruitment under way: the time left, "+n" per slot and the sum; no knob, no price.
        t.gainActive = true;
        t.pendingGain[0] = 30;
        t.pendingGain[3] = 2;
        var left = new[] { new { h = 49.7f, d = 2, r = 1 }, new { h = 23.9f, d = 0, r = 23 }, new { h = 30.9f, d = 1, r = 6 },
                           new { h = 50f, d = 2, r = 2 }, new { h = 0.5f, d = 0, r = 0 } };
        foreach (var c in left)
        {
            t.gainHours = c.h;
            panel.Render();
            Check.Equal(UIText.RecruitTimeLeft.Replace(UIText.Placeholder, GameData.Calendar.FormatDuration(c.d, c.r)),
                        panel.timeLeftText.text, c.h + " h left");
        }
        Check.That(panel.busy && panel.busyGroup.active && !panel.startGroup.active && panel.timeLeftText.gameObject.active,
                   "busy groups");
        Check.That(free.amountText.text == "+30" && panel.unitRows[3].amountText.text == "+2" && panel.unitRows[2].amountText.text == "0" &&
                   panel.totalCountText.text == "32" && !free.knob.IsShown() && panel.finishCostText.text == "", "+30, the sum, no knob");

        // The clock ends it: the routine returns the panel to choosing.
        t.gainHours = 1f;
        t.HourTick();
        yield return new WaitForSeconds(0.6f);
        Check.That(!panel.busy && panel.startGroup.active && !panel.busyGroup.active && free.knob.IsShown() &&
                   t.stock[0] == 30, "the ended recruitment renders idle");

        // A garrison at its limit: the notice over the open panel, and capacity 0 refuses any choice.
        panel.Close();
        t.stock[0] = 100;
        Funds(1000, 0, 50);
        panel.Open(0);
        Check.That(panel.gameObject.active && f.view.isOpen && f.view.text.text == UIText.GarrisonFull && f.view.icon.state == 0,
                   "the garrison-full notice");
        f.view.Close();
        Check.Equal(0, panel.capacity, "capacity 0");
        panel.counts[0] = 1;
        string stock = Stock(t);
        panel.OnRecruitButton(panel.recruitButton);
        Refused(f, UIText.RecruitOverCapacity, 0, "1000/0/50", t, stock, "capacity 0");
        panel.Close();
        Check.That(!panel.gameObject.active && !AuiButton.panelLock, "closed");

        // Damaged data: a building index outside the table locks its row; a level outside the
        // level table closes the panel; neither throws.
        GameData.UnitsA.GetEntry(2).linkId = 9;
        t.stock[0] = 0;
        panel.Open(0);
        Check.That(panel.gameObject.active && panel.unitRows[2].lockMark.IsShown() && !panel.unitRows[2].knob.IsShown(),
                   "building 9: the row is locked");
        panel.Close();
        t.level = 5;
        panel.Open(0);
        Check.That(!panel.gameObject.active && !AuiButton.panelLock, "level 5: the panel closes");
        t.level = 1;
        yield return Done();
    }

    [GameTest]
    public static IEnumerator RecruitmentChecksInOrderAndPaysOnce()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        Fixture f = Build();
        yield return null;
        RecruitPanel panel = f.recruit;
        TroopInfo t = troops[0];
        UnitStats u0 = GameData.UnitsA.GetEntry(0), u1 = GameData.UnitsA.GetEntry(1);
        u0.tableValue16 = 4;
        u1.tableValue16 = 6;
        GameData.Balance.tableValue3 = 7;
        int each0 = 4 + u0.level, each1 = 6 + u1.level;
        int price = 50 * each0 + 50 * each1;
        panel.Open(0);

        // One row per refusal: chosen counts, funds, the message and its icon.
        var refusals = new[] {
            new { a = 0, b = 0, gold = 10000, energy = 50, text = UIText.NoRecruitChosen, icon = 0 },
            new { a = 60, b = 60, gold = 10000, energy = 50, text = UIText.RecruitOverCapacity, icon = 0 },
            new { a = 50, b = 50, gold = price - 1, energy = 50, text = UIText.NotEnoughGold, icon = 0 },
            new { a = 50, b = 50, gold = price, energy = 6, text = UIText.NotEnoughEnergy, icon = 1 },
        };
        foreach (var r in refusals)
        {
            Funds(r.gold, 3, r.energy);
            panel.counts[0] = r.a;
            panel.counts[1] = r.b;
            string funds = FundsText();
            panel.OnRecruitButton(panel.recruitButton);
            Refused(f, r.text, r.icon, funds, t, "0,0,0,0,0", r.a + " + " + r.b + ", " + funds);
            Check.That(!t.gainActive, "nothing started");
        }

        // The gold answer 0 closes the panel, then the currency store opens.
        Funds(price - 1, 3, 50);
        panel.OnRecruitButton(panel.recruitButton);
        f.view.OnButton(MessageView.MsgButton.Button0);
        Check.That(!panel.gameObject.active && f.scene.currencyStore.gameObject.active, "gold: closed, the currency store");
        f.scene.currencyStore.Close();
        // The energy answer 0 opens the energy store over the open panel; answer 1 nothing.
        panel.Open(0);
        panel.counts[0] = panel.counts[1] = 50;
        Funds(price, 3, 6);
        panel.OnRecruitButton(panel.recruitButton);
        f.view.OnButton(MessageView.MsgButton.Button1);
        Check.That(panel.gameObject.active && !f.scene.energyStore.gameObject.active, "energy answer 1: nothing");
        panel.OnRecruitButton(panel.recruitButton);
        f.view.OnButton(MessageView.MsgButton.Button0);
        Check.That(panel.gameObject.active && f.scene.energyStore.gameObject.active, "energy answer 0: the store over the panel");
        f.scene.energyStore.Close();

        // 50 + 50 of 100 at exactly the price and energy: both end at 0.
        Funds(price, 0, 7);
        panel.OnRecruitButton(panel.recruitButton);
        Check.That(!f.view.isOpen && FundsText() == "0/0/0", "paid exactly: " + FundsText());
        Check.That(t.gainActive && t.pendingGain[0] == 50 && t.pendingGain[1] == 50 && panel.busy, "the recruitment runs");
        // With nothing left the finish at once is free.
        panel.OnFinishButton(panel.finishButton);
        Check.That(!t.gainActive && t.stock[0] == 50 && t.stock[1] == 50 && FundsText() == "0/0/0" && !panel.busy,
                   "finished at once for nothing");
        // Pressed again once it ended: nothing changes.
        panel.OnFinishButton(panel.finishButton);
        Check.That(t.stock[0] == 50 && FundsText() == "0/0/0", "a finish with nothing running changes nothing");
        panel.Close();
        yield return Done();
    }

    [GameTest]
    public static IEnumerator RecruitmentSlidersFollowHeldDragsOnly()
    {
        GameBootstrap.EnsureStarted();
        Troops();
        Fixture f = Build();
        yield return null;
        RecruitPanel panel = f.recruit;
        panel.Open(0);
        yield return null;
        float y0 = 120f, y2 = 0f;

        // Half the track: 50 of 100; past the end it stays at 214 and chooses 100.
        yield return Drag(35f, y0, 124.5f, false);
        Check.That(panel.selectedSlot == 0 && panel.counts[0] == 50 && panel.unitRows[0].amountText.text == "+50",
                   "x 124.5: 50, " + panel.counts[0]);
        Check.Equal("50", panel.totalCountText.text, "the total");
        SpriteFixtures.Touch(0, 1, 400f, y0);
        yield return SpriteFixtures.Frames(2);
        Check.That(panel.counts[0] == 100 && Mathf.Abs(panel.unitRows[0].knob.transform.localPosition.x - 214f) < 1e-3f,
                   "past 214: 100 at the end, " + panel.counts[0]);
        SpriteFixtures.Touch(0, 3, 400f, y0);
        yield return SpriteFixtures.Frames(2);
        Check.That(!panel.dragging && panel.selectedSlot == -1, "released");

        // A quick tap on a knob, released before the hold time, then a touch elsewhere: no knob moves.
        SpriteFixtures.Touch(0, 0, 35f, y2);
        yield return null;
        SpriteFixtures.Touch(0, 3, 35f, y2);
        yield return SpriteFixtures.Frames(3);
        SpriteFixtures.Touch(0, 0, -300f, -100f);
        yield return SpriteFixtures.Frames(8);
        SpriteFixtures.Touch(0, 1, -200f, -100f);
        yield return SpriteFixtures.Frames(2);
        Check.That(panel.selectedSlot == -1 && panel.counts[2] == 0 &&
                   Mathf.Abs(panel.unitRows[2].knob.transform.localPosition.x - 35f) < 1e-3f, "the tapped knob stays put");
        SpriteFixtures.Touch(0, 3, -200f, -100f);
        yield return SpriteFixtures.Frames(2);
        // A press that completes without the pointer held (a release after the panel's input step
        // of that frame) selects nothing.
        panel.OnKnobPressed(panel.unitRows[2].knob);
        Check.Equal(-1, panel.selectedSlot, "no knob selected without a held pointer");
        Check.That(RecruitPanel.CountAt(124.5f, 100) == 50 && RecruitPanel.CountAt(34f, 100) == 0 &&
                   RecruitPanel.CountAt(214f, 7) == 7, "counts along the track");
        panel.Close();
        yield return Done();
    }

    [GameTest]
    public static IEnumerator MovementRendersSendsAndFinishes()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        Fixture f = Build();
        yield return null;
        TroopMovePanel panel = f.move;
        TroopInfo s = troops[0], target = troops[1];

        // Without a movement, (source, -1) does nothing at all, not even clearing the map's marking.
        f.map.notice.Show(0);
        panel.Open(0, -1);
        Check.That(!panel.gameObject.active && !AuiButton.panelLock && f.map.notice.gameObject.active,
                   "no movement: nothing opens");

        s.stock[0] = 120;
        s.stock[1] = 120;
        s.stock[2] = 70;
        GameData.Balance.tableValue1 = 4;
        panel.Open(0, 1);
        Check.That(panel.gameObject.active && panel.capacityText.text == "300" && panel.targetNameText.text == target.troopName &&
                   panel.goldCostText.text == "", "open: capacity 300, no gold price");
        Check.That(!f.map.notice.gameObject.active, "opening clears the map's marking");
        f.map.notice.Show(0);
        panel.Close();
        Check.That(!f.map.notice.gameObject.active, "closing clears it too");
        panel.Open(0, 1);
        MoveRow empty = panel.unitRows[3];
        Check.That(empty.emptyIcon.IsShown() && empty.emptyIcon.state == 3 && !empty.unitIcon.IsShown() && !empty.knob.IsShown(),
                   "an empty slot: its empty icon, no knob");
        Check.That(panel.unitRows[0].unitIcon.IsShown() && panel.unitRows[0].knob.IsShown() && panel.unitRows[0].garrisonText.text == "120",
                   "a slot with units");
        float days = GameData.Balance.dispatchDays;
        var words = new[] { new { d = 2.5f, text = "2" + UIText.Days }, new { d = 1f, text = "1" + UIText.Day } };
        foreach (var w in words)
        {
            GameData.Balance.dispatchDays = w.d;
            panel.Render();
            Check.Equal(w.text, panel.durationText.text, w.d + " move days");
        }
        GameData.Balance.dispatchDays = days;

        // 120 + 120 + 70 is too many; short of energy asks for the store; 300 in all goes with 0 gold and gems.
        var refusals = new[] {
            new { c = new[] { 0, 0, 0 }, energy = 10, text = UIText.NoTroopsChosen, icon = 0 },
            new { c = new[] { 120, 120, 70 }, energy = 10, text = UIText.TooManyTroops, icon = 0 },
            new { c = new[] { 120, 120, 60 }, energy = 3, text = UIText.NotEnoughEnergy, icon = 1 },
        };
        foreach (var r in refusals)
        {
            Funds(0, 0, r.energy);
            for (int i = 0; i < 3; ++i)
                panel.counts[i] = r.c[i];
            string funds = FundsText();
            panel.OnMoveButton(panel.moveButton);
            Refused(f, r.text, r.icon, funds, s, "120,120,70,0,0", r.text);
            Check.That(!s.dispatchActive, "nothing sent");
        }
        panel.OnMoveButton(panel.moveButton);
        f.view.OnButton(MessageView.MsgButton.Button0);
        Check.That(panel.gameObject.active && f.scene.energyStore.gameObject.active, "energy answer 0: the store over the panel");
        f.scene.energyStore.Close();
        Funds(0, 0, 4);
        panel.OnMoveButton(panel.moveButton);
        Check.That(s.dispatchActive && FundsText() == "0/0/0" && Stock(s) == "0,0,10,0,0", "300 sent for the energy only");
        Check.That(panel.busy && panel.busyGroup.active && !panel.moveButton.IsShown() && !panel.moveButtonBackdrop.IsShown() &&
                   panel.unitRows[0].amountText.text == "120" && panel.totalCountText.text == "300" && !panel.unitRows[2].knob.IsShown(),
                   "the running movement: its units and their sum");
        Check.Near(panel.moveButton.transform.position, panel.finishGroup.transform.position, "the finish group at the move button");
        Check.Equal(PanelSupport.TimeLeft(UIText.MoveTimeLeft, s.dispatchHours), panel.timeLeftText.text, "the time left");

        // Opened again from the territory panel: the running movement's target.
        panel.Close();
        panel.Open(0, -1);
        Check.That(panel.gameObject.active && panel.targetIndex == 1 && panel.totalCountText.text == "300", "(0, -1) shows the movement");
        // Finished at once for nothing.
        panel.OnFinishButton(panel.finishButton);
        Check.That(!s.dispatchActive && target.stock[0] == 120 && target.stock[2] == 60 && FundsText() == "0/0/0" &&
                   !panel.gameObject.active, "finished at once, closed");
        // Nothing running: the notice, closed.
        panel.Open(0, 1);
        panel.OnFinishButton(panel.finishButton);
        Check.That(f.view.text.text == UIText.NoMovement && !panel.gameObject.active, "no movement: notice and close");
        f.view.Close();
        // The target taken by the enemy meanwhile: the territory panel's notice, closed, nothing arrives.
        s.StartDispatch(new[] { 0, 0, 5, 0, 0 }, 1, target);
        panel.Open(0, -1);
        target.kind = 1;
        panel.OnFinishButton(panel.finishButton);
        Check.That(f.view.text.text == UIText.NoMoveTarget && !panel.gameObject.active && s.dispatchActive && target.stock[2] == 60,
                   "an enemy target: notice and close");
        f.view.Close();
        yield return Done();
    }

    [GameTest]
    public static IEnumerator MovementSliderSpansTheGarrison()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        Fixture f = Build();
        yield return null;
        TroopMovePanel panel = f.move;
        troops[0].stock[0] = 10;
        panel.Open(0, 1);
        yield return null;
        yield return Drag(35f, 120f, 214f, false);
        Check.That(panel.counts[0] == 10 && panel.unitRows[0].amountText.text == "10" && panel.totalCountText.text == "10",
                   "x 214 of 10 units: 10, " + panel.counts[0]);
        SpriteFixtures.Touch(0, 1, 36f, 120f);
        yield return SpriteFixtures.Frames(2);
        Check.Equal(0, panel.counts[0], "back near x 35: 0");
        SpriteFixtures.Touch(0, 3, 36f, 120f);
        yield return SpriteFixtures.Frames(2);
        Check.That(TroopMovePanel.CountAt(124.5f, 10) == 5 && TroopMovePanel.CountAt(300f, 3) == 3, "counts along the track");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator LeaderPagesHireBoostAndDismiss()
    {
        GameBootstrap.EnsureStarted();
        TroopInfo[] troops = Troops();
        Fixture f = Build();
        yield return null;
        LeaderPanel panel = f.leader;
        TroopInfo t = troops[0];
        GameData.Rivals.rivals.Clear();
        GameData.Balance.tableValue2 = 3;
        GameData.Balance.tableValue5 = 5;

        panel.Open(t);
        Check.That(panel.emptyPage.active && !panel.detailsBlock.active && !panel.leaderPage.active &&
                   panel.hireEnergyText.text == "5" && panel.boostEnergyText.text == "3" && panel.captionTexts[3].text == UIText.LeaderCaption3,
                   "no leader: the empty page");
        panel.OnSearchButton(panel.searchButtons[1]);
        Check.That(panel.searchingPage.active && !panel.emptyPage.active, "searching");
        yield return new WaitForSeconds(1.1f);
        Check.That(panel.candidatePage.active && panel.detailsBlock.active && panel.candidate != null &&
                   panel.cost == RivalList.ProfileScore() && panel.hireCostText.text == panel.cost.ToString(), "the candidate page");
        Check.Equal(0, GameData.Rivals.rivals.Count, "a candidate is not in the list");

        // Hire: energy before gold; gold short spends no energy.
        int hire = panel.cost;
        Funds(hire - 1, 0, 5);
        panel.OnHireButton(panel.hireButton);
        Check.That(f.view.text.text == UIText.NotEnoughGold && f.view.icon.state == 0 && FundsText() == (hire - 1) + "/0/5" &&
                   t.assignedRival == null, "gold short, no energy spent");
        f.view.Close();
        Funds(hire, 0, 4);
        panel.OnHireButton(panel.hireButton);
        Check.That(f.view.text.text == UIText.NotEnoughEnergy && f.view.icon.state == 1 && t.assignedRival == null, "energy short");
        f.view.Close();
        Funds(hire, 0, 5);
        Rival hired = panel.candidate;
        panel.OnHireButton(panel.hireButton);
        Check.That(t.assignedRival == hired && hired.troop == 0 && GameData.Rivals.rivals.Count == 1 && FundsText() == "0/0/0",
                   "hired: assigned, in the list, paid");
        Check.That(panel.leaderPage.active && panel.detailsBlock.active, "the leader page");

        // Boost: grade 3, value 7 costs 85; 95 becomes 105, then full.
        hired.level = 3;
        hired.statA = 7;
        hired.endurance = 95;
        panel.Refresh();
        Check.That(panel.cost == 85 && panel.boostCostText.text == "85" && panel.boostAmountText.text == GameLiterals.LeaderBoostPrefix + "10",
                   "cost 85, +10");
        Funds(84, 0, 3);
        panel.OnBoostButton(panel.boostButton);
        Check.That(f.view.text.text == UIText.NotEnoughGold && FundsText() == "84/0/3" && hired.endurance == 95, "boost: gold short");
        f.view.OnButton(MessageView.MsgButton.Button0);
        Check.That(!panel.gameObject.active && f.scene.currencyStore.gameObject.active, "gold answer 0: closed, the currency store");
        f.scene.currencyStore.Close();
        panel.Open(t);
        Funds(85, 0, 2);
        panel.OnBoostButton(panel.boostButton);
        f.view.OnButton(MessageView.MsgButton.Button0);
        Check.That(panel.gameObject.active && f.scene.energyStore.gameObject.active && hired.endurance == 95,
                   "energy answer 0: the store over the panel");
        f.scene.energyStore.Close();
        Funds(85, 0, 3);
        panel.OnBoostButton(panel.boostButton);
        Check.That(hired.endurance == 105 && FundsText() == "0/0/0" && panel.progressText.text == "105", "95 + 10 = 105");
        Funds(1000, 0, 10);
        panel.OnBoostButton(panel.boostButton);
        Check.That(f.view.text.text == UIText.ProgressFull && hired.endurance == 105 && FundsText() == "1000/0/10", "then full");
        f.view.Close();

        // Dismiss: answer 1 keeps the leader, answer 0 removes it.
        panel.OnDismissButton(panel.dismissButton);
        Check.That(f.view.text.text == UIText.DismissQuestion && f.view.icon.state == 1, "the dismissal question");
        f.view.OnButton(MessageView.MsgButton.Button1);
        Check.That(t.assignedRival == hired && GameData.Rivals.rivals.Count == 1, "answer 1 keeps the leader");
        panel.OnDismissButton(panel.dismissButton);
        f.view.OnButton(MessageView.MsgButton.Button0);
        Check.That(t.assignedRival == null && GameData.Rivals.rivals.Count == 0 && panel.emptyPage.active, "answer 0 dismisses");

        // A leader removed elsewhere: the empty page within 0.5 s.
        t.assignedRival = hired;
        panel.Refresh();
        Check.That(panel.leaderPage.active, "the leader again");
        t.assignedRival = null;
        yield return new WaitForSeconds(0.55f);
        Check.That(panel.emptyPage.active && !panel.leaderPage.active, "the watch switched to the empty page");
        panel.Close();
        Check.That(!panel.gameObject.active && !AuiButton.panelLock, "closed");
        yield return Done();
    }
}

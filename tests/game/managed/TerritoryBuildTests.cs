using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The buildings panel, the scouting popup and the training panel under a world map object, with
// the energy and currency stores of an unstarted campaign controller, on the demo tables.
public static class TerritoryBuildTests
{
    class Fixture
    {
        public WorldMap map;
        public BuildingsPanel buildings;
        public ScoutPopup scout;
        public TrainPanel train;
        public TerritoryPanel territory;
        public StorePanel energyStore;
        public CurrencyStorePanel currencyStore;
        public MessageView message;
    }

    static T Part<T>(GameObject parent, string name) where T : Component
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent.transform;
        return (T)holder.AddComponent(typeof(T));
    }

    static GameObject Group(GameObject parent, string name)
    {
        var group = new GameObject(name);
        group.transform.parent = parent.transform;
        return group;
    }

    static AuiButton Button(GameObject parent, string name, float x, float y, int states)
    {
        AuiButton button = CampaignFixtures.Button(parent, name, x, y);
        var colours = new Color[states];
        for (int i = 0; i < states; ++i)
            colours[i] = new Color(0.2f * i, 0.4f, 0.6f, 1f);
        button.materials = SpriteFixtures.States(60f, 40f, colours);
        return button;
    }

    static void BuildingsPart(Fixture f)
    {
        BuildingsPanel b = f.buildings = Part<BuildingsPanel>(f.map.gameObject, "BuildingsPanel");
        GameObject p = b.gameObject;
        b.closeButton = CampaignFixtures.Button(p, "closeButton", 350f, 230f);
        b.nameText = CampaignFixtures.Text(p, "nameText", 0f, 220f);
        b.buildingNameText = CampaignFixtures.Text(p, "buildingNameText", 150f, 120f);
        b.requirementText = CampaignFixtures.Text(p, "requirementText", 150f, 80f);
        b.effectText = CampaignFixtures.Text(p, "effectText", 150f, 40f);
        for (int i = 0; i < 2; ++i)
            b.captionTexts[i] = CampaignFixtures.Text(p, "caption" + i, 0f, 180f);
        // The rows as the prefab has them: children found by name.
        for (int i = 0; i < 7; ++i)
        {
            GameObject row = Group(p, "slot" + i);
            SpriteView icon = CampaignFixtures.Sprite(row, "icon", 2);
            icon.transform.position = new Vector3(-300f + 70f * (i % 4), 100f - 80f * (i / 4), -1f);
            Button(row, "button", -300f + 70f * (i % 4), 100f - 80f * (i / 4), 2);
        }
        b.selectionFrame = CampaignFixtures.Sprite(p, "selectionFrame", 1);
        b.selectionFrame.transform.position = new Vector3(0f, 0f, -2f);
        b.constructionMarker = CampaignFixtures.Animator(p, "constructionMarker");
        for (int i = 0; i < 2; ++i)
            b.trainButtons[i] = Button(p, "trainButton" + i, -250f + 120f * i, -100f, 4);
        b.buildGroup = Group(p, "buildGroup");
        b.buildButton = CampaignFixtures.Button(b.buildGroup, "buildButton", 150f, -220f);
        b.energyCostText = CampaignFixtures.Text(b.buildGroup, "energyCostText", 150f, -100f);
        b.buildTimeText = CampaignFixtures.Text(b.buildGroup, "buildTimeText", 150f, -130f);
        b.goldCostText = CampaignFixtures.Text(b.buildGroup, "goldCostText", 150f, -160f);
        b.finishGroup = Group(p, "finishGroup");
        b.finishGroup.transform.position = new Vector3(0f, 0f, -4f);
        b.finishButton = CampaignFixtures.Button(b.finishGroup, "finishButton", 0f, 0f);
        b.gemCostText = CampaignFixtures.Text(b.finishGroup, "gemCostText", 0f, 60f);
        b.timeLeftText = CampaignFixtures.Text(b.finishGroup, "timeLeftText", 0f, 90f);
    }

    static void TrainPart(Fixture f)
    {
        TrainPanel t = f.train = Part<TrainPanel>(f.map.gameObject, "TrainPanel");
        GameObject p = t.gameObject;
        t.closeButton = CampaignFixtures.Button(p, "closeButton", 350f, 230f);
        t.nameText = CampaignFixtures.Text(p, "nameText", 0f, 220f);
        t.levelSprite = CampaignFixtures.Sprite(p, "levelSprite", 3);
        t.levelText = CampaignFixtures.Text(p, "levelText", -150f, 100f);
        t.nextLevelSprite = CampaignFixtures.Sprite(p, "nextLevelSprite", 3);
        t.nextLevelText = CampaignFixtures.Text(p, "nextLevelText", 150f, 100f);
        for (int i = 0; i < 4; ++i)
        {
            t.currentValueTexts[i] = CampaignFixtures.Text(p, "current" + i, -150f, 50f - 25f * i);
            t.nextValueTexts[i] = CampaignFixtures.Text(p, "next" + i, 150f, 50f - 25f * i);
            t.captionTexts[i] = CampaignFixtures.Text(p, "caption" + i, 0f, 50f - 25f * i);
        }
        t.startGroup = Group(p, "startGroup");
        t.startButton = CampaignFixtures.Button(t.startGroup, "startButton", -120f, -200f);
        t.energyCostText = CampaignFixtures.Text(t.startGroup, "energyCostText", 120f, -180f);
        t.goldCostText = CampaignFixtures.Text(t.startGroup, "goldCostText", 120f, -205f);
        t.durationText = CampaignFixtures.Text(t.startGroup, "durationText", 120f, -230f);
        t.finishGroup = Group(p, "finishGroup");
        t.finishButton = CampaignFixtures.Button(t.finishGroup, "finishButton", -120f, -200f);
        t.gemCostText = CampaignFixtures.Text(t.finishGroup, "gemCostText", 120f, -180f);
        t.timerText = CampaignFixtures.Text(t.finishGroup, "timerText", 120f, -205f);
        t.spinner = CampaignFixtures.Animator(t.finishGroup, "spinner");
        t.buttonMarker = Group(p, "buttonMarker");
        t.buttonMarker.transform.position = new Vector3(0f, 0f, -3f);
    }

    // The map's Start closes every panel; the controller stays unstarted, only its stores are used.
    static IEnumerator Build(Fixture f)
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("WorldMap"));
        f.map = (WorldMap)root.AddComponent(typeof(WorldMap));
        BuildingsPart(f);
        TrainPart(f);
        f.territory = Part<TerritoryPanel>(root, "TerritoryPanel");
        f.scout = Part<ScoutPopup>(root, "ScoutPopup");
        GameObject s = f.scout.gameObject;
        f.scout.confirmButton = CampaignFixtures.Button(s, "confirmButton", -100f, -100f);
        f.scout.closeButton = CampaignFixtures.Button(s, "closeButton", 100f, -100f);
        f.scout.questionText = CampaignFixtures.Text(s, "questionText", 0f, 80f);
        f.scout.captionText = CampaignFixtures.Text(s, "captionText", 0f, 120f);
        f.scout.goldCostText = CampaignFixtures.Text(s, "goldCostText", 0f, 0f);
        f.scout.energyCostText = CampaignFixtures.Text(s, "energyCostText", 0f, -30f);
        f.scout.territoryPanel = f.territory;
        f.map.buildingsPanel = f.buildings;
        f.map.trainPanel = f.train;
        f.map.scoutPopup = f.scout;
        f.map.territoryPanel = f.territory;
        GameObject controller = CampaignFixtures.Keep(new GameObject("Unstarted Controller"));
        controller.active = false;
        CampaignScene scene = (CampaignScene)controller.AddComponent(typeof(CampaignScene));
        f.energyStore = StorePanelTests.EnergyStore();
        f.currencyStore = f.energyStore.currencyStore;
        f.energyStore.gameObject.SetActiveRecursively(false);
        scene.energyStore = f.energyStore;
        scene.currencyStore = f.currencyStore;
        f.map.scene = scene;
        f.message = CampaignFixtures.UseMessageBox();
        f.message.icon = CampaignFixtures.Sprite(f.message.gameObject, "icon", 3);
        yield return null;
        yield return null;
    }

    // Territory 0 the player's at level 1 with nothing built, 1 enemy-held; the purse as given.
    static TroopInfo Own(int gold, int gems, int energy)
    {
        TroopInfo[] troops = GameData.Troops.troops;
        foreach (TroopInfo t in new[] { troops[0], troops[1] })
        {
            t.level = 1;
            t.levelUpActive = false;
            t.cooldownActive = false;
            for (int k = 0; k < t.skillStates.Length; ++k)
            {
                t.skillStates[k] = TroopSkillState.None;
                t.skillHours[k] = 0f;
            }
        }
        troops[0].kind = 0;
        troops[1].kind = 1;
        Purse(gold, gems, energy);
        return troops[0];
    }

    static void Purse(int gold, int gems, int energy)
    {
        GameData.Home.currencyB = gold;
        GameData.Home.currencyA = gems;
        GameData.Home.energy = energy;
    }

    static string PurseText()
    {
        HomeState h = GameData.Home;
        return h.currencyB + "/" + h.currencyA + "/" + h.energy;
    }

    static string States(TroopInfo t)
    {
        var states = new List<string>();
        foreach (TroopSkillState s in t.skillStates)
            states.Add(((int)s).ToString());
        return string.Join("", states.ToArray());
    }

    static IEnumerator Done(Fixture f)
    {
        SceneBase.CloseMessage();
        GameData.Troops.Load();
        if (f.energyStore != null)
            f.energyStore.Close();
        if (f.currencyStore != null)
            f.currencyStore.Close();
        yield return CampaignFixtures.TearDown(null);
    }

    static string Days(int n)
    {
        return n + GameLiterals.DaysSeparator + (n > 1 ? UIText.Days : UIText.Day);
    }

    [GameTest]
    public static IEnumerator BuildingsRenderTheSlotsAndTheSelection()
    {
        GameBootstrap.EnsureStarted();
        var f = new Fixture();
        TroopInfo t = Own(1000, 10, 30);
        yield return Build(f);
        BuildingsPanel b = f.buildings;
        Check.That(!b.gameObject.active, "the map's start closes the panel");
        t.skillStates[2] = TroopSkillState.Learned;
        t.skillStates[4] = TroopSkillState.Learning;
        t.skillHours[4] = 49.7f;
        b.selectedSlot = 4;
        // The first opening comes before the panel's start: it sets itself up.
        b.Open(0);
        Check.That(b.captionTexts[1].text == UIText.BuildingsCaption1 && b.slotRows[6].button.tag == 6 && b.slotRows[3].button.passPanelLock,
                   "set-up: captions, rows found by name with their tags and pass flags");
        Vector3 finishAt = b.finishGroup.transform.position;
        Check.That(finishAt.x == 150f && finishAt.y == -220f && finishAt.z == -4f, "the finish group at the build button, its own z: " + finishAt);
        Check.That(b.gameObject.active && AuiButton.panelLock && b.nameText.text == t.troopName, "open under the panel lock");
        var frames = new List<string>();
        foreach (BuildingSlotRow row in b.slotRows)
            frames.Add(row.icon.state.ToString());
        Check.Equal("1101011", string.Join("", frames.ToArray()), "icon frames: 1 unbuilt, 0 otherwise");
        Vector3 icon = b.slotRows[4].icon.transform.position;
        Vector3 marker = b.constructionMarker.transform.position;
        Check.That(b.constructionUnderWay && b.constructionMarker.IsShown() && b.constructionMarker.playing && b.constructionMarker.loop,
                   "the marker loops over the construction");
        Check.That(marker.x == icon.x && marker.y == icon.y && marker.z == icon.z - 1f, "the marker at the icon, z - 1: " + marker);
        Check.That(!b.buildGroup.active && b.finishGroup.active, "a construction shows the finish controls");
        Check.Equal(UIText.BuildTimeLeft.Replace(UIText.Placeholder, GameData.Calendar.FormatDuration(2, 1)), b.timeLeftText.text, "49.7 h left");
        Check.Equal(PanelSupport.Number(TroopInfo.skillRows[4].skillValue8), b.gemCostText.text, "the gem price");
        Vector3 frame = b.selectionFrame.transform.position;
        Vector3 button = b.slotRows[4].button.transform.position;
        Check.That(frame.x == button.x && frame.y == button.y, "the selection frame on the slot's button");

        // Time-left truncation: the hours are cut before days and hours are taken.
        var left = new[] { new { h = 49.7f, d = 2, r = 1 }, new { h = 23.9f, d = 0, r = 23 }, new { h = 30.9f, d = 1, r = 6 },
                           new { h = 50f, d = 2, r = 2 }, new { h = 0.5f, d = 0, r = 0 } };
        foreach (var c in left)
            Check.Equal(GameData.Calendar.FormatDuration(c.d, c.r), PanelSupport.Duration(c.h), c.h + " hours");
        Check.Equal("", PanelSupport.Duration(0.5f), "half an hour is the empty duration");

        // An unbuilt slot while another is under construction: costs, but no build controls.
        b.SelectSlot(0);
        TroopText d0 = TroopInfo.skillRows[0];
        Check.That(!b.buildGroup.active && !b.finishGroup.active, "no build controls while a construction runs");
        Check.That(b.energyCostText.text == PanelSupport.Number(GameData.Balance.tableValue4) &&
                   b.goldCostText.text == PanelSupport.Number(d0.skillValue7) && b.buildTimeText.text == Days(d0.skillValue6),
                   "slot 0's costs: " + b.energyCostText.text + " " + b.goldCostText.text + " " + b.buildTimeText.text);
        t.skillStates[4] = TroopSkillState.None;
        b.Render();
        Check.That(b.buildGroup.active && !b.finishGroup.active && !b.constructionUnderWay && !b.constructionMarker.IsShown(),
                   "nothing under construction: build controls, no marker");
        b.SelectSlot(2);
        Check.That(!b.buildGroup.active && !b.finishGroup.active, "a built slot shows neither group");

        // The day word, and the requirement and effect lines.
        int days = d0.skillValue6;
        d0.skillValue6 = 1;
        b.SelectSlot(0);
        Check.Equal(Days(1), b.buildTimeText.text, "one build day");
        d0.skillValue6 = days;
        string requirement = UIText.RequirementCaption + GameLiterals.CaptionSeparator + "1" + GameLiterals.ValueClosing;
        Check.Equal(requirement, b.requirementText.text, "no required building: nothing appended");
        Check.Equal(UIText.IncomeCaption + GameLiterals.CaptionSeparator + PanelSupport.Number(d0.skillValue4) + GameLiterals.ValueClosing +
                    UIText.EconomyCaption + GameLiterals.CaptionSeparator + PanelSupport.Number(d0.skillValue5), b.effectText.text,
                    "no unit type: income and economy");
        b.SelectSlot(1);
        TroopText d1 = TroopInfo.skillRows[1];
        Check.Equal(requirement + GameLiterals.RequiredBuildingOpening + UIText.BuildingNames[d1.skillValue3], b.requirementText.text,
                    "the required building's name appended");
        Check.Equal(UIText.UnitCaption + GameLiterals.CaptionSeparator + UIText.UnitNames[GameData.UnitsA.IndexOfId(d1.skillValue9)],
                    b.effectText.text, "the unit type's name");
        Check.Equal(UIText.BuildingNames[1], b.buildingNameText.text, "the building's name");

        // Training buttons: frame 0 enabled at the slot's level, 3 at another, 2 while unbuilt.
        var trains = new[] { new { level = 1, slot1 = TroopSkillState.Learned, slot3 = TroopSkillState.None, a = "0+", c = "2-" },
                             new { level = 2, slot1 = TroopSkillState.Learned, slot3 = TroopSkillState.None, a = "3-", c = "2-" },
                             new { level = 2, slot1 = TroopSkillState.Learning, slot3 = TroopSkillState.Learned, a = "2-", c = "0+" },
                             new { level = 3, slot1 = TroopSkillState.None, slot3 = TroopSkillState.Learned, a = "2-", c = "3-" } };
        foreach (var c in trains)
        {
            t.level = c.level;
            t.skillStates[1] = c.slot1;
            t.skillStates[3] = c.slot3;
            b.Render();
            string shown = b.trainButtons[0].state + (b.trainButtons[0].enabled ? "+" : "-");
            string second = b.trainButtons[1].state + (b.trainButtons[1].enabled ? "+" : "-");
            Check.Equal(c.a + " " + c.c, shown + " " + second, "level " + c.level + ", slot 1 " + c.slot1 + ", slot 3 " + c.slot3);
        }

        // The selection outlives the panel.
        b.SelectSlot(5);
        b.Close();
        Check.That(!b.gameObject.active && !AuiButton.panelLock, "closed, lock cleared");
        b.Open(0);
        Check.Equal(5, b.selectedSlot, "slot 5 still selected");
        b.Close();
        yield return Done(f);
    }

    static void Answer(Fixture f, int button)
    {
        f.message.OnButton((MessageView.MsgButton)button);
    }

    [GameTest]
    public static IEnumerator BuildingsCheckInOrderAndPayOnlyAfterwards()
    {
        GameBootstrap.EnsureStarted();
        var f = new Fixture();
        TroopInfo t = Own(0, 0, 0);
        yield return Build(f);
        BuildingsPanel b = f.buildings;
        TroopText d0 = TroopInfo.skillRows[0];
        int energy = GameData.Balance.tableValue4;
        string levelTwo = UIText.MissingLevel.Replace(UIText.Placeholder, "2");
        string slotZero = UIText.MissingBuilding.Replace(UIText.Placeholder, UIText.BuildingNames[0]);
        var refusals = new[] {
            new { what = "level 1 for a level-2 building", slot = 3, gold = 9999, energy = 99, text = levelTwo, icon = 0, buttons = false },
            new { what = "the required building unbuilt", slot = 1, gold = 9999, energy = 99, text = slotZero, icon = 0, buttons = false },
            new { what = "energy short by one", slot = 0, gold = 9999, energy = energy - 1, text = UIText.NotEnoughEnergy, icon = 1, buttons = true },
            new { what = "gold short by one", slot = 0, gold = d0.skillValue7 - 1, energy = 99, text = UIText.NotEnoughGold, icon = 0, buttons = true },
        };
        Check.That(levelTwo.Contains("2"), "the missing level's text holds the level");
        foreach (var c in refusals)
        {
            Purse(c.gold, 7, c.energy);
            b.selectedSlot = c.slot;
            b.Open(0);
            string before = PurseText() + " " + States(t);
            b.OnBuildButton(b.buildButton);
            Check.Equal(c.text, f.message.text.text, c.what);
            Check.That(f.message.icon.state == c.icon && (f.message.shownButtons != null) == c.buttons &&
                       (!c.buttons || !f.message.autoClose), c.what + ": icon " + f.message.icon.state);
            Check.Equal(before, PurseText() + " " + States(t), c.what + ": nothing changes");
            Check.That(b.gameObject.active, c.what + ": the panel stays open");
            Answer(f, 1);
            Check.That(b.gameObject.active && !f.energyStore.gameObject.active && !f.currencyStore.gameObject.active,
                       c.what + ": answer 1 does nothing");
            b.Close();
        }

        // Answer 0: energy opens the store over the open panel; gold closes the panel first.
        Purse(9999, 0, energy - 1);
        b.Open(0);
        b.SelectSlot(0);
        b.OnBuildButton(b.buildButton);
        Answer(f, 0);
        Check.That(f.energyStore.gameObject.active && b.gameObject.active, "the energy store over the buildings panel");
        f.energyStore.Close();
        Purse(0, 0, 99);
        b.OnBuildButton(b.buildButton);
        Answer(f, 0);
        Check.That(!b.gameObject.active && f.currencyStore.gameObject.active, "the panel closed, the currency store open");
        f.currencyStore.Close();

        // The exact price leaves nothing.
        Purse(d0.skillValue7, 0, energy);
        b.Open(0);
        b.OnBuildButton(b.buildButton);
        Check.That(PurseText() == "0/0/0" && t.skillStates[0] == TroopSkillState.Learning && t.skillHours[0] == d0.skillValue6 * 24,
                   "paid to 0, slot 0 under construction: " + PurseText() + " " + t.skillHours[0]);
        Check.That(b.finishGroup.active && b.constructionUnderWay, "the finish controls");

        // Finishing: no gems, then paid; a built slot has nothing to finish.
        t.skillStates[0] = TroopSkillState.Learned;
        b.Render();
        b.OnFinishButton(b.finishButton);
        Check.That(f.message.text.text == UIText.NoConstruction && b.selectedSlot == 0 && PurseText() == "0/0/0",
                   "nothing to finish on a built slot, selection kept");
        SceneBase.CloseMessage();
        t.skillStates[1] = TroopSkillState.Learning;
        t.skillHours[1] = 20f;
        b.SelectSlot(1);
        TroopText d1 = TroopInfo.skillRows[1];
        Purse(0, d1.skillValue8 - 1, 0);
        b.OnFinishButton(b.finishButton);
        Check.That(f.message.text.text == UIText.NotEnoughGems && f.message.icon.state == 0 && t.skillStates[1] == TroopSkillState.Learning,
                   "gems short: the gem question, nothing finished");
        Answer(f, 1);
        Purse(0, d1.skillValue8, 0);
        b.OnFinishButton(b.finishButton);
        Check.That(t.skillStates[1] == TroopSkillState.Learned && GameData.Home.currencyA == 0 && !b.finishGroup.active,
                   "finished at once for the gems");
        b.Close();
        yield return Done(f);
    }

    [GameTest]
    public static IEnumerator BuildingsFollowTheClockAndSurviveBadRows()
    {
        GameBootstrap.EnsureStarted();
        var f = new Fixture();
        TroopInfo t = Own(0, 0, 0);
        yield return Build(f);
        BuildingsPanel b = f.buildings;
        t.skillStates[0] = TroopSkillState.Learning;
        t.skillHours[0] = 0.5f;
        b.selectedSlot = 0;
        b.Open(0);
        Check.That(b.finishGroup.active, "under construction");
        bool newDay;
        GameData.Calendar.paused = false;
        GameData.Calendar.Advance(GameData.Calendar.secondsPerDay / 24f + 0.01f, out newDay);
        Check.Equal(TroopSkillState.Learned, t.skillStates[0], "the clock completes it");
        yield return new WaitForSeconds(0.6f);
        Check.That(!b.finishGroup.active && !b.buildGroup.active && b.slotRows[0].icon.state == 0 && !b.constructionMarker.IsShown(),
                   "the routine shows the built slot within 0.5 s");

        // A unit type the player's units do not have closes the panel instead of throwing.
        TroopText d0 = TroopInfo.skillRows[0];
        int unit = d0.skillValue9;
        d0.skillValue9 = 999;
        b.SelectSlot(0);
        Check.That(!b.gameObject.active && !AuiButton.panelLock, "a bad unit type closes the panel");
        d0.skillValue9 = unit;
        int required = d0.skillValue3;
        d0.skillValue3 = 7;
        b.Open(0);
        Check.That(!b.gameObject.active, "a required building outside the seven closes it");
        d0.skillValue3 = required;
        b.Open(99);
        Check.That(!b.gameObject.active, "a territory outside the table closes it");
        yield return Done(f);
    }

    [GameTest]
    public static IEnumerator ScoutingClosesFirstPaysExactlyAndRestarts()
    {
        GameBootstrap.EnsureStarted();
        var f = new Fixture();
        Own(0, 0, 0);
        TroopInfo enemy = GameData.Troops.troops[1];
        yield return Build(f);
        ScoutPopup s = f.scout;
        int gold = GameData.Balance.tableValue7;
        int energy = GameData.Balance.tableValue6;
        var refusals = new[] {
            new { what = "gold short", gold = gold - 1, energy = energy, text = UIText.NotEnoughGold, icon = 0 },
            new { what = "energy short", gold = gold, energy = energy - 1, text = UIText.NotEnoughEnergy, icon = 1 },
        };
        foreach (var c in refusals)
        {
            Purse(c.gold, 3, c.energy);
            s.Open(1);
            Check.That(s.gameObject.active && AuiButton.panelLock && s.captionText.text == UIText.ScoutCaption && s.confirmButton.passPanelLock,
                       c.what + ": set up, open under the lock");
            Check.That(s.questionText.text == UIText.ScoutQuestion.Replace(UIText.Placeholder, enemy.troopName) &&
                       s.goldCostText.text == PanelSupport.Number(gold) && s.energyCostText.text == PanelSupport.Number(energy),
                       c.what + ": the question and both prices");
            string before = PurseText();
            s.OnConfirmButton(s.confirmButton);
            Check.That(!s.gameObject.active && f.message.text.text == c.text && f.message.icon.state == c.icon,
                       c.what + ": the popup is closed when the question shows");
            Check.That(before == PurseText() && !enemy.cooldownActive && !f.territory.gameObject.active, c.what + ": nothing changes");
            Answer(f, 0);
        }
        Check.That(f.currencyStore.gameObject.active && f.energyStore.gameObject.active, "answer 0: the currency store, the energy store");
        f.energyStore.Close();
        f.currencyStore.Close();

        Purse(gold, 0, energy);
        s.Open(1);
        s.OnConfirmButton(s.confirmButton);
        float full = GameData.Balance.cooldownDays * 24f;
        Check.That(PurseText() == "0/0/0" && enemy.cooldownActive && enemy.cooldownHours == full, "the exact price leaves 0: " + PurseText());
        Check.That(f.territory.gameObject.active && f.territory.selectedIndex == 1, "the territory panel shows the scouted territory");

        // A second paid scout buys the full time again.
        enemy.cooldownHours = 5f;
        Purse(gold, 0, energy);
        s.Open(1);
        s.OnConfirmButton(s.confirmButton);
        Check.That(PurseText() == "0/0/0" && enemy.cooldownHours == full, "a paid re-scout restarts the full time: " + enemy.cooldownHours);
        f.territory.Close();
        yield return Done(f);
    }

    [GameTest]
    public static IEnumerator TrainingRendersTheNextLevel()
    {
        GameBootstrap.EnsureStarted();
        var f = new Fixture();
        TroopInfo t = Own(0, 0, 0);
        yield return Build(f);
        TrainPanel p = f.train;
        TroopStat now = TroopInfo.levelRows[0];
        TroopStat next = TroopInfo.levelRows[1];
        p.Open(0);
        Vector3 marker = p.buttonMarker.transform.position;
        Check.That(marker.x == -120f && marker.y == -200f && marker.z == -3f, "the marker over the start button, its own z");
        Check.That(p.captionTexts[3].text == UIText.TrainCaption3 && p.finishButton.passPanelLock, "set-up");
        Check.That(p.gameObject.active && AuiButton.panelLock && p.nameText.text == t.troopName, "open");
        Check.That(p.levelText.text == GameLiterals.TrainLevelPrefix + "1" && p.nextLevelText.text == GameLiterals.TrainLevelPrefix + "2" &&
                   p.levelSprite.state == 0 && p.nextLevelSprite.state == 1 && p.nextLevelSprite.IsShown(), "levels 1 and 2");
        Check.That(p.currentValueTexts[0].text == PanelSupport.Number(now.statValue4) && p.currentValueTexts[3].text == PanelSupport.Number(now.statValue7) &&
                   p.nextValueTexts[0].text == PanelSupport.Number(next.statValue4) && p.nextValueTexts[3].text == PanelSupport.Number(next.statValue7),
                   "the shown values of both rows");
        Check.That(p.goldCostText.text == PanelSupport.Number(next.statValue1) && p.gemCostText.text == PanelSupport.Number(next.statValue2) &&
                   p.energyCostText.text == PanelSupport.Number(GameData.Balance.tableValue8) && p.durationText.text == Days(next.statValue3),
                   "the next row's prices and days");
        Check.That(p.startGroup.active && !p.finishGroup.active && !p.spinner.IsShown(), "idle: start controls, no spinner");
        int days = next.statValue3;
        next.statValue3 = 1;
        p.Render();
        Check.Equal(Days(1), p.durationText.text, "one training day");
        next.statValue3 = days;

        var timers = new[] { new { h = 30.9f, d = 1, r = 6 }, new { h = 0.5f, d = 0, r = 0 } };
        t.levelUpActive = true;
        foreach (var c in timers)
        {
            t.levelUpHours = c.h;
            p.Render();
            Check.Equal(UIText.TrainingTimer.Replace(UIText.Placeholder, GameData.Calendar.FormatDuration(c.d, c.r)), p.timerText.text, c.h + " h left");
        }
        Check.That(!p.startGroup.active && p.finishGroup.active && p.spinner.IsShown() && p.spinner.playing && p.spinner.loop,
                   "training: finish controls and the looping spinner");
        t.levelUpActive = false;
        p.Close();
        Check.That(!p.gameObject.active && !AuiButton.panelLock, "closed");

        // The clock ends a training under the open panel: the routine shows the new level.
        t.levelUpActive = true;
        t.levelUpHours = 0.5f;
        p.Open(0);
        bool newDay;
        GameData.Calendar.paused = false;
        GameData.Calendar.Advance(GameData.Calendar.secondsPerDay / 24f + 0.01f, out newDay);
        Check.That(t.level == 2 && !t.levelUpActive, "the clock finished the training");
        yield return new WaitForSeconds(1.1f);
        Check.That(p.levelText.text == GameLiterals.TrainLevelPrefix + "2" && p.startGroup.active && !p.finishGroup.active && !p.spinner.IsShown(),
                   "the panel shows level 2 and the next training: " + p.levelText.text);
        p.Close();

        t.level = 3;
        p.Open(0);
        Check.That(!p.gameObject.active && !AuiButton.panelLock, "a level-3 territory closes the panel at once");
        t.level = 0;
        p.Open(0);
        Check.That(!p.gameObject.active, "a level outside the rows closes it");
        yield return Done(f);
    }

    [GameTest]
    public static IEnumerator TrainingChecksInOrderAndFinishes()
    {
        GameBootstrap.EnsureStarted();
        var f = new Fixture();
        TroopInfo t = Own(0, 0, 0);
        yield return Build(f);
        TrainPanel p = f.train;
        TroopStat next = TroopInfo.levelRows[1];
        int energy = GameData.Balance.tableValue8;
        // Level 1 needs the buildings of required level 1: slots 0 and 1 of the demo rows.
        string missing = UIText.BuildingsMissing.Replace(UIText.Placeholder,
                                                         UIText.BuildingNames[0] + GameLiterals.BuildingNameSeparator + UIText.BuildingNames[1]);
        var refusals = new[] {
            new { what = "a training under way", level = 1, running = true, built = true, gold = 9999, energy = 99, text = UIText.AlreadyTraining, icon = 0 },
            new { what = "level 3", level = 3, running = false, built = true, gold = 9999, energy = 99, text = UIText.MaxLevel, icon = 0 },
            new { what = "two buildings missing", level = 1, running = false, built = false, gold = 9999, energy = 99, text = missing, icon = 0 },
            new { what = "energy short", level = 1, running = false, built = true, gold = 9999, energy = energy - 1, text = UIText.NotEnoughEnergy, icon = 1 },
            new { what = "gold short", level = 1, running = false, built = true, gold = next.statValue1 - 1, energy = 99, text = UIText.NotEnoughGold, icon = 0 },
        };
        foreach (var c in refusals)
        {
            Own(c.gold, 5, c.energy);
            p.Open(0);
            t.level = c.level;
            t.levelUpActive = c.running;
            t.levelUpHours = 10f;
            if (c.built)
                t.skillStates[0] = t.skillStates[1] = TroopSkillState.Learned;
            string before = PurseText() + " " + States(t) + " " + t.level + t.levelUpActive;
            p.OnStartButton(p.startButton);
            Check.Equal(c.text, f.message.text.text, c.what);
            Check.Equal(c.icon, f.message.icon.state, c.what + ": icon");
            Check.Equal(before, PurseText() + " " + States(t) + " " + t.level + t.levelUpActive, c.what + ": nothing changes");
            Check.That(p.gameObject.active, c.what + ": the panel stays open");
            SceneBase.CloseMessage();
            p.Close();
        }

        // Energy answer 0 keeps the panel under the store; gold answer 0 closes it first.
        Own(9999, 0, energy - 1);
        t.skillStates[0] = t.skillStates[1] = TroopSkillState.Learned;
        p.Open(0);
        p.OnStartButton(p.startButton);
        Answer(f, 0);
        Check.That(f.energyStore.gameObject.active && p.gameObject.active, "the energy store over the open panel");
        f.energyStore.Close();
        Purse(0, 0, 99);
        p.OnStartButton(p.startButton);
        Answer(f, 0);
        Check.That(!p.gameObject.active && f.currencyStore.gameObject.active, "gold: closed, then the currency store");
        f.currencyStore.Close();

        // Started for exactly the price; the finish needs the next row's gems.
        Purse(next.statValue1, 0, energy);
        p.Open(0);
        p.OnStartButton(p.startButton);
        Check.That(PurseText() == "0/0/0" && t.levelUpActive && t.levelUpHours == next.statValue3 * 24, "paid to 0, training: " + PurseText());
        p.OnFinishButton(p.finishButton);
        Check.That(f.message.text.text == UIText.NotEnoughGems && t.levelUpActive && p.gameObject.active, "gems short");
        SceneBase.CloseMessage();
        Purse(0, next.statValue2, 0);
        p.OnFinishButton(p.finishButton);
        Check.That(t.level == 2 && !t.levelUpActive && GameData.Home.currencyA == 0 && p.gameObject.active && p.levelText.text.EndsWith("2"),
                   "finished at once: level 2, the panel shows it");

        // The clock ended a training: finishing finds none, charges nothing and closes.
        t.levelUpActive = false;
        Purse(0, 50, 0);
        p.OnFinishButton(p.finishButton);
        Check.That(f.message.text.text == UIText.NoTraining && !p.gameObject.active && GameData.Home.currencyA == 50, "no training: notice, closed");
        SceneBase.CloseMessage();

        // Finishing at level 2 ends at 3, and the panel closes.
        t.skillStates[2] = t.skillStates[3] = t.skillStates[4] = t.skillStates[5] = TroopSkillState.Learned;
        TroopStat last = TroopInfo.levelRows[2];
        Purse(last.statValue1, last.statValue2, energy);
        p.Open(0);
        p.OnStartButton(p.startButton);
        p.OnFinishButton(p.finishButton);
        Check.That(t.level == 3 && !p.gameObject.active && !AuiButton.panelLock && PurseText() == "0/0/0", "level 3 closes the panel");
        yield return Done(f);
    }
}

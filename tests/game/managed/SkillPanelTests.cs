using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The skill loadout and skill training panels over a fixture skill table whose record (s, l)
// is named "Skill s-l": the slots and the record a level shows, the stat rows, the loadout
// toggle, the panel lock, training with its checks in order, and damaged saved levels.
public static class SkillPanelTests
{
    static SkillEntry[] s_Entries;

    static SkillEntry Entry(int s, int l)
    {
        return new SkillEntry { Col1 = "Skill " + s + "-" + l, Col2 = l, Col3 = l, Col4 = 10 * s + l, Col16 = 0, Col17 = 10 * l };
    }

    // The fixture table; a new home (no skill learned, every place free), a level-5 hero.
    static void Use()
    {
        PartPanelFixtures.Use();
        if (s_Entries == null)
            s_Entries = SkillTable.Entries;
        var entries = new SkillEntry[SkillTable.Groups * SkillTable.Steps];
        for (int s = 0; s < SkillTable.Groups; ++s)
            for (int l = 1; l <= SkillTable.Steps; ++l)
                entries[5 * s + l - 1] = Entry(s, l);
        SkillTable.Entries = entries;
    }

    static IEnumerator TearDown()
    {
        SkillTable.Entries = s_Entries;
        yield return PartPanelFixtures.TearDown();
    }

    // What both panels hold; the loadout's marks and the training's max template on request.
    static GameObject Fill(string name, List<AuiButton> slots, List<AuiButton> tabs, List<TextMesh> levels,
                           List<TextMesh> statNames, List<TextMesh> statValues, int rows)
    {
        GameObject root = CampaignFixtures.Keep(new GameObject(name));
        root.transform.position = new Vector3(0f, 0f, 50f);
        for (int i = 0; i < 5; ++i)
        {
            AuiButton slot = CampaignFixtures.Button(root, "slot" + i, 0f, 0f);
            slot.transform.localPosition = new Vector3(-300f + 90f * i, 90f, -1f);
            slots.Add(slot);
            levels.Add(CampaignFixtures.Text(root, "level" + i, -300f + 90f * i, 40f));
        }
        for (int t = 0; t < 3; ++t)
            tabs.Add(CampaignFixtures.Button(root, "tab" + t, -300f + 90f * t, 190f));
        for (int r = 0; r < rows; ++r)
        {
            statNames.Add(CampaignFixtures.Text(root, "statName" + r, 0f, 0f));
            statValues.Add(CampaignFixtures.Text(root, "statValue" + r, 0f, 0f));
        }
        return root;
    }

    static SkillLoadoutPanel Loadout()
    {
        var slots = new List<AuiButton>();
        var tabs = new List<AuiButton>();
        var levels = new List<TextMesh>();
        var names = new List<TextMesh>();
        var values = new List<TextMesh>();
        GameObject root = Fill("Skill Loadout Fixture", slots, tabs, levels, names, values, 3);
        var panel = (SkillLoadoutPanel)root.AddComponent(typeof(SkillLoadoutPanel));
        panel.slotButtons = slots;
        panel.tabButtons = tabs;
        panel.levelTexts = levels;
        panel.statNameTexts = names;
        panel.statValueTexts = values;
        panel.closeButton = CampaignFixtures.Button(root, "close", 380f, 220f);
        panel.equipButton = CampaignFixtures.Button(root, "equip", 200f, -200f);
        panel.equipState = CampaignFixtures.Sprite(root, "equipState", 2);
        panel.template = CampaignFixtures.Sprite(root, "template", 15);
        panel.template.transform.localPosition = new Vector3(0f, 0f, -2f);
        panel.template.shown = false;
        panel.selectionFrame = CampaignFixtures.Sprite(root, "frame", 1);
        panel.selectionFrame.transform.localPosition = new Vector3(0f, 0f, -3f);
        for (int i = 0; i < 5; ++i)
            panel.equippedMarks.Add(CampaignFixtures.Sprite(root, "mark" + i, 1));
        panel.nameText = CampaignFixtures.Text(root, "name", 0f, 0f);
        panel.levelText = CampaignFixtures.Text(root, "levelText", 0f, 0f);
        panel.requirementText = CampaignFixtures.Text(root, "requirement", 0f, 0f);
        panel.priceText = CampaignFixtures.Text(root, "price", 0f, 0f);
        panel.currencyIcon = CampaignFixtures.Sprite(root, "currency", 2);
        root.SetActiveRecursively(false);
        return panel;
    }

    static SkillTrainingPanel Training()
    {
        var slots = new List<AuiButton>();
        var tabs = new List<AuiButton>();
        var levels = new List<TextMesh>();
        var names = new List<TextMesh>();
        var values = new List<TextMesh>();
        GameObject root = Fill("Skill Training Fixture", slots, tabs, levels, names, values, 3);
        var panel = (SkillTrainingPanel)root.AddComponent(typeof(SkillTrainingPanel));
        panel.slotButtons = slots;
        panel.tabButtons = tabs;
        panel.levelTexts = levels;
        panel.statNameTexts = names;
        panel.statValueTexts = values;
        panel.trainButton = CampaignFixtures.Button(root, "train", 200f, -200f);
        panel.trainLabel = CampaignFixtures.Sprite(root, "trainLabel", 2);
        panel.template = CampaignFixtures.Sprite(root, "template", 15);
        panel.template.transform.localPosition = new Vector3(0f, 0f, -2f);
        panel.template.shown = false;
        // Under another parent: the marks are put under the template's.
        var holder = new GameObject("holder");
        holder.transform.parent = root.transform;
        panel.maxTemplate = CampaignFixtures.Sprite(holder, "maxTemplate", 1);
        panel.maxTemplate.shown = false;
        panel.selectionFrame = CampaignFixtures.Sprite(root, "frame", 1);
        panel.selectionFrame.transform.localPosition = new Vector3(0f, 0f, -3f);
        panel.nameText = CampaignFixtures.Text(root, "name", 0f, 0f);
        panel.levelText = CampaignFixtures.Text(root, "levelText", 0f, 0f);
        panel.requirementText = CampaignFixtures.Text(root, "requirement", 0f, 0f);
        panel.priceText = CampaignFixtures.Text(root, "price", 0f, 0f);
        panel.currencyIcon = CampaignFixtures.Sprite(root, "currency", 2);
        root.SetActiveRecursively(false);
        return panel;
    }

    static int SpriteObjects(Component panel)
    {
        return panel.GetComponentsInChildren(typeof(SpriteView), true).Length;
    }

    static string Places(int tab)
    {
        return string.Join(",", System.Array.ConvertAll(GameData.Home.skillPicks[tab], p => p.ToString()));
    }

    static int Sounds(int index)
    {
        return PartPanelFixtures.Sounds.FindAll(s => s == index).Count;
    }

    [GameTest]
    public static IEnumerator TheLoadoutShowsLearnedSkillsAndTheirLevelsRecord()
    {
        Use();
        int[] levels = GameData.Home.skills.counters;
        levels[0] = 1;
        levels[2] = 3;
        GameData.Home.skillPicks[0][1] = 0;
        SkillLoadoutPanel panel = Loadout();
        panel.Show();
        yield return null;
        Check.That(panel.items.Count == 5 && panel.items[0] == panel.template, "five items, the template the first");
        // slot -> item shown, level text, slot button, mark
        var rows = new[] { new { slot = 0, shown = true, text = "1", mark = true }, new { slot = 1, shown = false, text = "", mark = false },
                           new { slot = 2, shown = true, text = "3", mark = false }, new { slot = 4, shown = false, text = "", mark = false } };
        foreach (var r in rows)
        {
            string where = "slot " + r.slot + ": ";
            Check.Equal(r.shown, panel.items[r.slot].IsShown(), where + "item");
            Check.Equal(r.text, panel.levelTexts[r.slot].text, where + "level text");
            Check.Equal(r.shown, panel.slotButtons[r.slot].IsShown(), where + "slot button");
            Check.Equal(r.mark, panel.equippedMarks[r.slot].IsShown(), where + "mark");
        }
        Check.That(panel.items[2].state == 2 && panel.items[2].transform.localPosition == new Vector3(-120f, 90f, -2f) &&
                       panel.slotButtons[2].tag == 2, "the icon by skill id at the slot's x, y and the template's z");
        Check.That(panel.tabButtons[0].state == 1 && panel.tabButtons[1].state == 0 && !panel.equipButton.IsShown(), "tab 0, no detail");

        panel.OnSlotButton(panel.slotButtons[2]);
        Check.That(panel.nameText.text == "Skill 2-3" && panel.levelText.text == GameLiterals.HeroLevelPrefix + "3" &&
                       panel.requirementText.text == UIText.RequiredLevel.Replace(UIText.Placeholder, "3") && panel.priceText.text == "30" &&
                       panel.currencyIcon.state == 0, "skill 2 at level 3: record 12");
        Check.That(panel.statNameTexts[0].text == ItemText.Label0 && panel.statValueTexts[0].text == "+23", "with its stats");
        Check.That(panel.equipButton.IsShown() && panel.equipState.IsShown() && panel.equipState.state == 0, "equip, not in the loadout");
        panel.OnSlotButton(panel.slotButtons[0]);
        Check.Equal(1, panel.equipState.state, "skill 0 is in the loadout");

        int objects = SpriteObjects(panel);
        foreach (int t in new[] { 1, 2, 0 })
            panel.OnTabButton(panel.tabButtons[t]);
        panel.OnTabButton(panel.tabButtons[1]);
        Check.Equal(objects, SpriteObjects(panel), "switching tabs makes no objects");
        Check.That(PartPanelFixtures.Shown(panel.items) == 0 && PartPanelFixtures.Shown(panel.slotButtons.ToArray()) == 0 &&
                       !panel.equipButton.IsShown() && panel.tabButtons[1].state == 1 && panel.tabButtons[0].state == 0,
                   "tab 1, nothing learned: no items, no slot buttons, no equip");

        // Damaged levels: 9 reads as 5, -3 as not learned; a record outside the skill's own is none.
        levels[5] = 9;
        levels[6] = -3;
        panel.OnTabButton(panel.tabButtons[1]);
        Check.That(panel.levelTexts[0].text == "5" && !panel.slotButtons[1].IsShown(), "levels 9 and -3 show as 5 and 0");
        panel.OnSlotButton(panel.slotButtons[0]);
        Check.Equal("Skill 5-5", panel.nameText.text, "level 9 shows the level-5 record");
        Check.That(SkillLoadoutRule.Record(5, 6) == null && SkillLoadoutRule.Record(14, 0) == null && SkillLoadoutRule.Record(15, 1) == null &&
                       SkillLoadoutRule.Record(14, 5) == SkillTable.Entries[74], "records outside a skill's five are none");
        SkillTable.Entries[5 * 5 + 4] = null;
        panel.OnSlotButton(panel.slotButtons[0]);
        Check.That(panel.selectionFrame.IsShown() && !panel.nameText.gameObject.active && !panel.equipButton.IsShown(),
                   "a missing record: only the frame");
        yield return TearDown();
    }

    [GameTest]
    public static IEnumerator SkillStatRowsSkipZerosInTheirOrder()
    {
        var root = new GameObject("Skill Rows");
        var names = new List<TextMesh>();
        var values = new List<TextMesh>();
        for (int r = 0; r < 7; ++r)
        {
            names.Add(CampaignFixtures.Text(root, "name" + r, 0f, 0f));
            values.Add(CampaignFixtures.Text(root, "value" + r, 0f, 0f));
        }
        var full = new SkillEntry { Col4 = 3, Col5 = 4, Col6 = 5, Col7 = 1.5f, Col13 = 6, Col14 = 2.25f, Col15 = 0.1f };
        SkillLoadoutRule.FillStatRows(full, names, values);
        string p = GameLiterals.PartStatPrefix;
        var expected = new[] { ItemText.Label0, p + "3", ItemText.Label10, p + "4", ItemText.Label8, p + "5",
                               ItemText.Label2, "1.5" + GameLiterals.SkillPowerSuffix, ItemText.Label1, GameLiterals.SkillCostPrefix + "6",
                               ItemText.Label3, "2.25", ItemText.Label15, "0.1" };
        for (int r = 0; r < 7; ++r)
        {
            Check.Equal(expected[2 * r], names[r].text, "row " + r + ": label");
            Check.Equal(expected[2 * r + 1], values[r].text, "row " + r + ": value");
        }
        SkillLoadoutRule.FillStatRows(new SkillEntry { Col4 = 0, Col5 = 2, Col7 = 1.5f }, names, values);
        Check.That(names[0].text == ItemText.Label10 && values[0].text == p + "2" && names[1].text == ItemText.Label2 &&
                       values[1].text == "1.5" + GameLiterals.SkillPowerSuffix && !names[2].gameObject.active && !values[2].gameObject.active,
                   "StatA 0: StatB moves up into row 0, the rest hidden");
        string powerRow = values[1].text;
        SkillLoadoutRule.FillStatRows(full, names.GetRange(0, 2), values.GetRange(0, 2));
        Check.That(names[1].text == ItemText.Label10 && names[1].gameObject.active, "two rows take the first two values");
        System.Console.WriteLine("skill rows: 1.5 under " + System.Globalization.CultureInfo.CurrentCulture.Name + " is " + powerRow);
        Object.Destroy(root);
        yield return null;
    }

    [GameTest]
    public static IEnumerator TheEquipToggleKeepsTheLoadoutsLength()
    {
        Use();
        int[] levels = GameData.Home.skills.counters;
        for (int s = 0; s < 5; ++s)
            levels[s] = 1;
        int[] places = GameData.Home.skillPicks[0];
        places[0] = 3;
        places[1] = 1;
        SkillLoadoutPanel panel = Loadout();
        panel.Show();
        yield return null;
        System.Action<int> toggle = slot => {
            panel.OnSlotButton(panel.slotButtons[slot]);
            panel.OnEquipButton(panel.equipButton);
        };
        toggle(1);
        Check.That(Places(0) == "3,-1,-1" && panel.equipState.state == 0 && !panel.equippedMarks[1].IsShown() && Sounds(41) == 1,
                   "in: out, its place free, state 0, mark gone, sound 41");
        toggle(4);
        Check.That(Places(0) == "3,4,-1" && panel.equipState.state == 1 && panel.equippedMarks[4].IsShown() && Sounds(41) == 2,
                   "out with a free place: the first free place");
        toggle(2);
        Check.Equal("3,4,2", Places(0), "the last free place");
        toggle(0);
        Check.That(Places(0) == "3,4,2" && panel.equipState.state == 0 && Sounds(41) == 3, "full: no change, no sound");
        Check.Equal(3, GameData.Home.skillPicks[0].Length, "the loadout keeps its length");
        // A save that lost the tab's loadout: it counts as full.
        GameData.Home.skillPicks[0] = null;
        toggle(0);
        Check.That(Sounds(41) == 3 && !panel.equippedMarks[0].IsShown(), "no loadout: nothing, no exception");
        yield return TearDown();
    }

    [GameTest]
    public static IEnumerator ShowingLocksOtherButtonsAndHidingFreesThem()
    {
        Use();
        GameData.Home.skills.counters[0] = 1;
        SkillLoadoutPanel panel = Loadout();
        AuiButton outside = SpriteFixtures.Button("outside", 0f, 0f, 60f, 40f);
        CampaignFixtures.Keep(outside.gameObject);
        yield return null;
        panel.Show();
        yield return null;
        Check.That(AuiButton.panelLock && panel.closeButton.passPanelLock && panel.slotButtons[4].passPanelLock &&
                       panel.tabButtons[2].passPanelLock, "locked; every button of the panel passes");
        Check.That(!outside.TryPress(new Vector3(480f, 320f, 0f)), "a button outside the panel is refused");
        panel.closeButton.onClick(panel.closeButton);
        Check.That(!AuiButton.panelLock && !panel.gameObject.active, "closing hides and unlocks");
        Check.That(outside.TryPress(new Vector3(480f, 320f, 0f)), "the outside button presses again");
        yield return TearDown();
    }

    [GameTest]
    public static IEnumerator TrainingShowsAndBuysTheNextLevel()
    {
        Use();
        HomeState home = GameData.Home;
        int[] levels = home.skills.counters;
        levels[1] = 4;
        levels[2] = 5;
        levels[3] = 9;
        levels[4] = -3;
        levels[14] = 4;
        home.currencyB = 1000;
        SkillTrainingPanel panel = Training();
        panel.Show();
        yield return null;
        Check.That(panel.items.Count == 5 && panel.maxMarks.Count == 5 && panel.maxMarks[0] == panel.maxTemplate &&
                       panel.maxMarks[3].transform.parent == panel.template.transform.parent, "five items and marks under one parent");
        // slot -> level text, slot button, max mark
        var rows = new[] { new { slot = 0, text = "1", button = true }, new { slot = 1, text = "5", button = true },
                           new { slot = 2, text = "", button = false }, new { slot = 3, text = "", button = false },
                           new { slot = 4, text = "1", button = true } };
        foreach (var r in rows)
        {
            string where = "slot " + r.slot + " (level " + levels[r.slot] + "): ";
            Check.Equal(r.text, panel.levelTexts[r.slot].text, where + "level text");
            Check.Equal(r.button, panel.slotButtons[r.slot].IsShown(), where + "slot button");
            Check.Equal(!r.button, panel.maxMarks[r.slot].IsShown(), where + "max mark");
            Check.That(panel.items[r.slot].IsShown() && panel.items[r.slot].state == r.slot, where + "its icon");
        }
        Check.That(panel.maxMarks[2].transform.localPosition == new Vector3(-120f, 90f, -3f), "the mark at the slot, template z - 1");

        panel.OnSlotButton(panel.slotButtons[0]);
        Check.That(panel.nameText.text == "Skill 0-1" && panel.priceText.text == "10" && panel.trainButton.IsShown() &&
                       panel.trainLabel.IsShown() && panel.selectionFrame.IsShown(), "unlearned: the level-1 record");
        panel.OnTrainButton(panel.trainButton);
        Check.That(levels[0] == 1 && home.currencyB == 990 && Sounds(35) == 1 && panel.levelTexts[0].text == "2",
                   "trained to 1 for 10 gold, sound 35, the slot shows 2");
        Check.That(panel.nameText.text == "Skill 0-2" && panel.selectionFrame.IsShown(), "the next record's detail and the frame");
        Check.Equal("0,-1,-1", Places(0), "into the loadout's first free place");

        panel.OnSlotButton(panel.slotButtons[1]);
        Check.Equal("Skill 1-5", panel.nameText.text, "level 4: the level-5 record");
        panel.OnTrainButton(panel.trainButton);
        Check.That(levels[1] == 5 && panel.maxMarks[1].IsShown() && !panel.slotButtons[1].IsShown() &&
                       !panel.nameText.gameObject.active && !panel.trainButton.IsShown(), "level 5: max mark, no slot button, detail closed");

        // A damaged level of 9 trains no further.
        panel.selected = 3;
        int gold = home.currencyB;
        panel.OnTrainButton(panel.trainButton);
        Check.That(levels[3] == 9 && home.currencyB == gold, "level 9 shows as 5 and trains no further");

        panel.OnTabButton(panel.tabButtons[2]);
        panel.OnSlotButton(panel.slotButtons[4]);
        Check.Equal("Skill 14-5", panel.nameText.text, "skill 14 at 4: record 74");
        panel.OnTrainButton(panel.trainButton);
        Check.That(levels[14] == 5 && home.currencyB == gold - 50 && panel.maxMarks[4].IsShown() && !panel.trainButton.IsShown(),
                   "skill 14 to 5: paid, stored, listed, detail closed");
        yield return TearDown();
    }

    [GameTest]
    public static IEnumerator TrainingChecksTheLevelThenThePriceInItsCurrency()
    {
        Use();
        CampaignFixtures.UseMessageBox();
        HomeState home = GameData.Home;
        int[] levels = home.skills.counters;
        SkillTable.Entries[0].Col3 = 6;
        // Skill 5 (tab 1's first) at level 1 costs 20 gems, skill 10 (tab 2's first) 300 gold.
        SkillTable.Entries[25].Col16 = 1;
        SkillTable.Entries[25].Col17 = 20;
        SkillTable.Entries[50].Col17 = 300;
        home.currencyB = 0;
        home.currencyA = 5;
        SkillTrainingPanel panel = Training();
        panel.Show();
        yield return null;
        System.Action<int> train = slot => {
            PartPanelFixtures.CloseMessage();
            panel.OnSlotButton(panel.slotButtons[slot]);
            panel.OnTrainButton(panel.trainButton);
        };
        train(0);
        Check.Equal(UIText.RequiredLevel.Replace(UIText.Placeholder, "6"), PartPanelFixtures.MessageText(), "the level before the gold");
        panel.OnTabButton(panel.tabButtons[1]);
        home.currencyB = 1000;
        train(0);
        Check.That(PartPanelFixtures.MessageText() == UIText.NotEnoughGems && home.currencyB == 1000 && home.currencyA == 5,
                   "priced in gems, too few: the gem question, gold untouched");
        home.currencyA = 20;
        train(0);
        Check.That(levels[5] == 1 && home.currencyA == 0 && home.currencyB == 1000, "paid in gems only");
        panel.OnTabButton(panel.tabButtons[2]);
        home.currencyB = 299;
        train(0);
        Check.That(PartPanelFixtures.MessageText() == UIText.NotEnoughGold && levels[10] == 0, "one gold short: the gold question");
        home.currencyB = 300;
        train(0);
        Check.That(levels[10] == 1 && home.currencyB == 0, "the price equal to the gold leaves 0");
        Check.Equal(2, Sounds(35), "a sound per training only");
        yield return TearDown();
    }

    [GameTest]
    public static IEnumerator TrainingPutsANewSkillInTheFirstFreePlace()
    {
        Use();
        HomeState home = GameData.Home;
        home.currencyB = 1000;
        int[] places = home.skillPicks[0];
        places[1] = 3;
        GameData.Home.skills.counters[3] = 1;
        SkillTrainingPanel panel = Training();
        panel.Show();
        yield return null;
        System.Action<int> train = slot => {
            panel.OnSlotButton(panel.slotButtons[slot]);
            panel.OnTrainButton(panel.trainButton);
        };
        train(0);
        Check.Equal("0,3,-1", Places(0), "the first free place");
        train(3);
        Check.That(Places(0) == "0,3,-1" && home.skills.counters[3] == 2, "in the loadout already: unchanged");
        train(1);
        train(2);
        Check.That(Places(0) == "0,3,1" && home.skills.counters[2] == 1, "full: unchanged while the level rises");
        yield return TearDown();
    }

    [GameTest]
    public static IEnumerator AShortageAnswerLeadsToTheStore()
    {
        CampaignFixtures.UsePrefabs();
        CampaignScene scene = CampaignFixtures.Scene(true);
        yield return null;
        yield return null;
        Use();
        SkillTrainingPanel panel = scene.skillTraining;
        Check.That(panel != null && panel.scene == scene && scene.currencyStore != null, "the scene's panel and store");
        scene.ShowTownView();
        BattleUnit trainer = CampaignFixtures.Unit("Trainer", 2, 5, new Vector3(5f, 0f, 0f));
        scene.OnBuildingReached(trainer.model);
        Check.That(panel.gameObject.active && panel.tab == 0 && scene.cameraRig.zoomScale == 0.5f, "building 5 opens it on tab 0");
        panel.OnStoreAnswer(MessageView.MsgButton.Button1);
        Check.That(panel.gameObject.active && !scene.mapView, "answer 1 does nothing");
        panel.OnStoreAnswer(MessageView.MsgButton.Button0);
        Check.That(!panel.gameObject.active && scene.mapView && scene.currencyStore.gameObject.active,
                   "answer 0: the panel hidden, the map view and the store");
        scene.ShowTownView();
        scene.OnBuildingReached(trainer.model);
        panel.closeButton.onClick(panel.closeButton);
        Check.That(!panel.gameObject.active && scene.cameraRig.zoomScale == 1f, "its close button, wired by the controller");
        yield return TearDown();
        yield return CampaignFixtures.TearDown(scene);
    }

    [GameTest]
    public static IEnumerator ATabIdOutsideTheTableHidesItsSlotWithOneLine()
    {
        Use();
        var lines = new List<string>();
        Application.SetLogHandler((message, stack, type) => {
            if (message.Contains(GameLiterals.SkillIdOutOfRangeLine))
                lines.Add(message);
        });
        int kept = SkillTable.CategoryIds[0][4];
        SkillTable.CategoryIds[0][4] = 20;
        GameData.Home.skills.counters[4] = 2;
        SkillLoadoutPanel loadout = Loadout();
        SkillTrainingPanel training = Training();
        try
        {
            loadout.Show();
            loadout.OpenTab(0);
            training.Show();
            training.OpenTab(0);
            Check.That(!loadout.items[4].IsShown() && !loadout.slotButtons[4].IsShown() && !training.items[4].IsShown() &&
                           !training.slotButtons[4].IsShown() && !training.maxMarks[4].IsShown() && training.levelTexts[4].text == "",
                       "slot 4 hidden in both panels");
            Check.That(training.slotButtons[3].IsShown(), "the others shown");
        }
        finally
        {
            SkillTable.CategoryIds[0][4] = kept;
            Application.SetLogHandler(null);
        }
        Check.Equal(2, lines.Count, "one line per panel: " + string.Join(" | ", lines.ToArray()));
        Check.That(lines[0].Contains(GameLiterals.SkillIdOutOfRangeLine + "0 4"), "naming the tab and slot: " + lines[0]);
        loadout.Hide();
        yield return TearDown();
    }
}

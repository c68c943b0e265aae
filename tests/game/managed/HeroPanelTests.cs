using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The hero panel over a fixture catalogue and inventory: the grid and its pages, equipping and
// discarding, the shared stat rows, the status texts and bars, training and the preview.
public static class HeroPanelTests
{
    public static HeroPanel Panel()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Hero Panel Fixture"));
        root.transform.position = new Vector3(0f, 0f, 50f);
        var panel = (HeroPanel)root.AddComponent(typeof(HeroPanel));
        panel.closeButton = CampaignFixtures.Button(root, "close", 420f, 250f);
        panel.closeButton.camera = SpriteFixtures.UiCamera();
        panel.slotButtons = new AuiButton[8];
        panel.countTexts = new TextMesh[8];
        panel.countBadges = new GameObject[8];
        for (int r = 0; r < 8; ++r)
        {
            panel.slotButtons[r] = CampaignFixtures.Button(root, "cell" + r, 60f + 80f * (r % 4), 150f - 80f * (r / 4));
            panel.slotButtons[r].transform.localPosition = new Vector3(60f + 80f * (r % 4), 150f - 80f * (r / 4), -2f);
            var badge = new GameObject("badge" + r);
            badge.transform.parent = root.transform;
            panel.countBadges[r] = badge;
            panel.countTexts[r] = CampaignFixtures.Text(badge, "count" + r, 0f, 0f);
        }
        for (int k = 0; k < 3; ++k)
            panel.kindButtons[k] = CampaignFixtures.Button(root, "kind" + k, 40f + 110f * k, 230f);
        panel.pageButtons = new[] { CampaignFixtures.Button(root, "page0", 20f, -100f), CampaignFixtures.Button(root, "page1", 300f, -100f) };
        panel.equipButton = CampaignFixtures.Button(root, "equip", 160f, -170f);
        panel.equipLabel = CampaignFixtures.Sprite(root, "equipLabel", 2);
        panel.discardButton = CampaignFixtures.Button(root, "discard", 330f, -230f);
        panel.weaponSlotButtons = new AuiButton[3];
        for (int n = 0; n < 3; ++n)
            panel.weaponSlotButtons[n] = CampaignFixtures.Button(root, "weapon" + n, -380f + 70f * n, -230f);
        panel.iconTemplate = CampaignFixtures.Sprite(root, "iconTemplate", 1);
        for (int a = 0; a < 9; ++a)
        {
            var anchor = new GameObject("anchor" + a);
            anchor.transform.parent = root.transform;
            anchor.transform.localPosition = new Vector3(-400f + 40f * a, -150f, 0f);
            panel.slotAnchors[a] = anchor.transform;
        }
        panel.equippedMarks = new[] { CampaignFixtures.Sprite(root, "mark0", 1), CampaignFixtures.Sprite(root, "mark1", 1),
                                      CampaignFixtures.Sprite(root, "mark2", 1) };
        panel.selectionFrame = CampaignFixtures.Sprite(root, "frame", 1);
        for (int s = 0; s < 2; ++s)
        {
            var badge = new GameObject("stackBadge" + s);
            badge.transform.parent = root.transform;
            panel.stackCountBadges[s] = badge;
            panel.stackCountTexts[s] = CampaignFixtures.Text(badge, "stackCount" + s, 0f, 0f);
        }
        panel.nameText = CampaignFixtures.Text(root, "name", 0f, 0f);
        panel.levelText = CampaignFixtures.Text(root, "level", 0f, 0f);
        panel.statNameTexts = new TextMesh[3];
        panel.statValueTexts = new TextMesh[3];
        for (int i = 0; i < 3; ++i)
        {
            panel.statNameTexts[i] = CampaignFixtures.Text(root, "statName" + i, 0f, 0f);
            panel.statValueTexts[i] = CampaignFixtures.Text(root, "statValue" + i, 0f, 0f);
        }
        panel.heroLevelText = CampaignFixtures.Text(root, "heroLevel", 0f, 0f);
        panel.gauge1Text = CampaignFixtures.Text(root, "gauge1", 0f, 0f);
        panel.gauge2Text = CampaignFixtures.Text(root, "gauge2", 0f, 0f);
        panel.experienceText = CampaignFixtures.Text(root, "experience", 0f, 0f);
        panel.gauge1Bar = CampaignFixtures.Sprite(root, "gauge1Bar", 1);
        panel.gauge2Bar = CampaignFixtures.Sprite(root, "gauge2Bar", 1);
        panel.experienceBar = CampaignFixtures.Sprite(root, "experienceBar", 1);
        panel.playerNameText = CampaignFixtures.Text(root, "playerName", 0f, 0f);
        panel.playerNameText.characterSize = 10f;
        for (int i = 0; i < 7; ++i)
        {
            panel.statTexts[i] = CampaignFixtures.Text(root, "stat" + i, 0f, 0f);
            panel.captionTexts[i] = CampaignFixtures.Text(root, "caption" + i, 0f, 0f);
        }
        panel.pointsBadge = new GameObject("pointsBadge");
        panel.pointsBadge.transform.parent = root.transform;
        panel.pointsText = CampaignFixtures.Text(root, "points", 0f, 0f);
        panel.pointsAnimator = CampaignFixtures.Animator(panel.pointsBadge, "pointsBlink");
        panel.trainButton = CampaignFixtures.Button(root, "train", -300f, -170f);
        panel.trainingPanel = new GameObject("training");
        panel.trainingPanel.transform.parent = root.transform;
        panel.trainCancelButton = CampaignFixtures.Button(panel.trainingPanel, "cancel", -100f, -40f);
        panel.trainConfirmButton = CampaignFixtures.Button(panel.trainingPanel, "confirm", 100f, -40f);
        panel.plusButtons = new AuiButton[3];
        panel.addedTexts = new TextMesh[3];
        for (int i = 0; i < 3; ++i)
        {
            panel.plusButtons[i] = CampaignFixtures.Button(panel.trainingPanel, "plus" + i, 40f, 110f - 30f * i);
            panel.addedTexts[i] = CampaignFixtures.Text(panel.trainingPanel, "added" + i, 80f, 110f - 30f * i);
        }
        var anchorObject = new GameObject("previewAnchor");
        anchorObject.transform.parent = root.transform;
        anchorObject.transform.localPosition = new Vector3(-183f, -26f, 0f);
        panel.previewAnchor = anchorObject;
        root.SetActiveRecursively(false);
        return panel;
    }

    // The panel opened a first time (its start-up runs in the next frame).
    static IEnumerator Opened(HeroPanel panel)
    {
        panel.Open();
        yield return null;
        yield return null;
    }

    static int Cell(HeroPanel panel, SpriteView icon)
    {
        for (int r = 0; r < panel.slotButtons.Length; ++r)
        {
            Vector3 at = panel.slotButtons[r].transform.localPosition;
            Vector3 p = icon.transform.localPosition;
            if (icon.IsShown() && p.x == at.x && p.y == at.y && p.z == at.z - 1f)
                return r;
        }
        return -1;
    }

    static int IconObjects(HeroPanel panel)
    {
        int count = 0;
        foreach (Component found in panel.GetComponentsInChildren(typeof(SpriteView), true))
            if (found.gameObject.name.StartsWith("iconTemplate") && found.transform.parent == panel.transform &&
                System.Array.IndexOf(panel.slotIconsA, found) < 0 && System.Array.IndexOf(panel.slotIconsB, found) < 0 &&
                found != panel.slotIconC && found != panel.slotIconD && found != panel.slotIconE)
                ++count;
        return count;
    }

    [GameTest]
    public static IEnumerator TheGridPagesByEightAndListsOnlyPartsWithIcons()
    {
        PartPanelFixtures.Use();
        for (int id = 100; id <= 108; ++id)
            PartPanelFixtures.Own(0, id, id == 101 ? 3 : 1);
        PartPanelFixtures.Own(0, 199, 1);
        PartPanelFixtures.Own(1, 200, 1);
        HeroPanel panel = Panel();
        yield return Opened(panel);
        Check.Equal(9, panel.items.Count, "nine listed, the part without an icon left out");
        Check.That(panel.items[0] == panel.iconTemplate, "record 0 shows on the template itself");
        Check.Equal(8, PartPanelFixtures.Shown(panel.items), "eight on page 0");
        for (int l = 0; l < 8; ++l)
        {
            Check.Equal(l, Cell(panel, panel.items[l]), "icon " + l + " on its cell, z - 1");
            Check.Equal(100 + l, panel.slotButtons[l].tag, "cell " + l + " carries its part id");
            Check.That(panel.slotButtons[l].enabled, "cell " + l + " enabled");
            Check.Equal(l == 1, panel.countBadges[l].active, "cell " + l + ": a badge only above a count of 1");
        }
        Check.Equal("3", panel.countTexts[1].text, "the count");
        Check.That(panel.pageButtons[0].state == 1 && panel.pageButtons[1].state == 0, "page 0 current");
        Check.That(!panel.kindButtons[0].enabled && panel.kindButtons[0].state == 1 && panel.kindButtons[1].enabled &&
                       panel.kindButtons[1].state == 0, "the open tab is disabled at state 1");

        panel.OnSlotButton(panel.slotButtons[2]);
        Check.That(panel.selectedPart == GameData.Parts.Find(0, 102) && panel.selectionFrame.IsShown() &&
                       panel.nameText.gameObject.active && panel.equipButton.IsShown(), "a cell selects its part");
        panel.OnPageButton(panel.pageButtons[1]);
        Check.That(panel.selectedPart == null && !panel.nameText.gameObject.active && !panel.equipButton.IsShown() &&
                       !panel.discardButton.IsShown(), "a page change clears the selection and hides the detail");
        Check.Equal(1, PartPanelFixtures.Shown(panel.items), "page 1 holds one");
        Check.Equal(0, Cell(panel, panel.items[8]), "in cell 0");
        Check.That(panel.slotButtons[0].enabled && !panel.slotButtons[1].enabled, "only cell 0 enabled");
        Check.That(panel.pageButtons[0].state == 0 && panel.pageButtons[1].state == 1, "page 1 current");

        panel.SelectKind(panel.kindButtons[1]);
        Check.That(panel.kind == 1 && !panel.kindButtons[1].enabled && panel.kindButtons[0].enabled &&
                       panel.kindButtons[0].state == 0 && panel.firstIndex == 0, "the looks tab");
        Check.Equal(1, panel.items.Count, "one look");

        // Record 0 without an icon: the template stands for nothing, and rebuilds leave no copy behind.
        GameData.Equipment = new ItemTable();
        PartPanelFixtures.Own(0, 199, 1);
        PartPanelFixtures.Own(0, 100, 1);
        PartPanelFixtures.Own(0, 101, 1);
        panel.SelectKind(panel.kindButtons[0]);
        panel.BuildList();
        panel.ShowPage();
        yield return null;
        Check.Equal(2, panel.items.Count, "two listed");
        Check.That(!panel.items.Contains(panel.iconTemplate) && !panel.iconTemplate.IsShown(), "the template is hidden");
        Check.Equal(3, IconObjects(panel), "the template and two icons, no stray copy");
        yield return PartPanelFixtures.TearDown();
    }

    [GameTest]
    public static IEnumerator EquippingFillsTheSlotsAndMarksTheCells()
    {
        PartPanelFixtures.Use();
        PartPanelFixtures.Own(0, 100, 1);
        PartPanelFixtures.Own(0, 101, 1);
        PartPanelFixtures.Own(1, 210, 1);
        PartRecord stack = PartPanelFixtures.Own(2, 401, 4);
        PartPanelFixtures.Own(2, 300, 1);
        MessageView box = CampaignFixtures.UseMessageBox();
        HeroPanel panel = Panel();
        panel.heroUnit = PartPanelFixtures.Hero();
        yield return Opened(panel);
        HomeState home = GameData.Home;

        // Part 101 has attach style 2.
        panel.OnSlotButton(panel.slotButtons[1]);
        panel.OnEquipButton(panel.equipButton);
        Check.That(home.mainSlots[1] == GameData.Parts.Find(0, 101) && home.mainSlots[0] == null, "entry 1");
        Check.Equal(1, GameData.Profile.weaponSlot, "the weapon slot");
        Check.That(panel.heroUnit.nextWeaponKind == 2 && panel.heroUnit.nextPartId == 101, "the hero takes it");
        Vector3 cell = panel.slotButtons[1].transform.localPosition;
        Check.That(panel.equippedMarks[1].IsShown() && !panel.equippedMarks[0].IsShown(), "mark 1 shown");
        Check.Near(new Vector3(cell.x - 25f, cell.y + 30f, cell.z - 4f), panel.equippedMarks[1].transform.localPosition,
                   "mark 1 at (x - 25, y + 30, z - 4)");
        Check.That(panel.slotIconsA[1].IsShown() && panel.slotIconsA[1].state == HeroPanel.IconIndexOf(101) &&
                       !panel.slotIconsA[0].IsShown(), "slot icon 1 at the part's icon");
        Check.That(PartPanelFixtures.Sounds.Contains(5), "sound 5");

        // A level above the hero's changes nothing.
        GameData.Parts.Find(0, 100).value1 = 9;
        panel.OnSlotButton(panel.slotButtons[0]);
        panel.OnEquipButton(panel.equipButton);
        Check.Equal(UIText.LevelTooLow, PartPanelFixtures.MessageText(), "too low");
        Check.That(home.mainSlots[0] == null && GameData.Profile.weaponSlot == 1, "nothing changed");
        GameData.Parts.Find(0, 100).value1 = 1;
        PartPanelFixtures.CloseMessage();

        // A look: the hero model's variant and its side slot.
        panel.heroUnit.model.spawner.ShowVariant(1, 3);
        panel.SelectKind(panel.kindButtons[1]);
        panel.OnSlotButton(panel.slotButtons[0]);
        panel.OnEquipButton(panel.equipButton);
        Check.That(home.sideSlots[1] == GameData.Parts.Find(1, 210), "side slot 1");
        Check.Equal(0, panel.heroUnit.model.spawner.currentVariant[1], "the hero shows 210, variant 0 of group 1");
        Check.That(panel.slotIconsB[1].IsShown() && panel.equipLabel.state == 1, "slot icon and the look's label");

        // The stack 401 and the part 300 that does not stack.
        panel.SelectKind(panel.kindButtons[2]);
        panel.OnSlotButton(panel.slotButtons[0]);
        panel.OnEquipButton(panel.equipButton);
        Check.That(home.specialPart1 == stack, "stack A is the owned record");
        Check.That(panel.stackCountBadges[0].active && panel.stackCountTexts[0].text == "4" && !panel.stackCountBadges[1].active,
                   "its badge shows the count");
        Check.That(panel.equippedMarks[1].IsShown(), "its cell carries mark 1");
        panel.OnSlotButton(panel.slotButtons[1]);
        panel.OnEquipButton(panel.equipButton);
        Check.That(home.specialPart3 == GameData.Parts.Find(2, 300) && home.specialPart1 == stack &&
                       home.mainSlots[1] != null && home.sideSlots[1] != null, "part 300 replaces only the item entry");

        // The weapon slots: an empty one does nothing, a set one becomes the active one.
        home.mainSlots[0] = GameData.Parts.Find(0, 100);
        panel.OnWeaponSlotButton(panel.weaponSlotButtons[2]);
        Check.Equal(1, GameData.Profile.weaponSlot, "empty slot 2: nothing");
        panel.OnWeaponSlotButton(panel.weaponSlotButtons[0]);
        Check.That(GameData.Profile.weaponSlot == 0 && panel.heroUnit.nextPartId == 100, "slot 0 pressed: slot 0 in hand");
        Check.That(box != null, "the message box");
        yield return PartPanelFixtures.TearDown();
    }

    [GameTest]
    public static IEnumerator DiscardingRefusesAsksAndRebuilds()
    {
        PartPanelFixtures.Use();
        for (int id = 100; id <= 104; ++id)
            PartPanelFixtures.Own(0, id, 1);
        PartPanelFixtures.Own(2, 410, 2);
        CampaignFixtures.UseMessageBox();
        HeroPanel panel = Panel();
        yield return Opened(panel);
        HomeState home = GameData.Home;
        home.mainSlots[0] = GameData.Parts.Find(0, 100);

        panel.OnSlotButton(panel.slotButtons[0]);
        panel.OnDiscardButton(panel.discardButton);
        Check.Equal(UIText.DiscardEquipped, PartPanelFixtures.MessageText(), "an equipped part");
        PartPanelFixtures.CloseMessage();

        panel.OnSlotButton(panel.slotButtons[3]);
        panel.OnDiscardButton(panel.discardButton);
        Check.Equal(UIText.DiscardConfirm.Replace(UIText.Placeholder, "Part 103"), PartPanelFixtures.MessageText(), "the question names it");
        panel.OnDiscardAnswer(MessageView.MsgButton.Button1);
        Check.That(GameData.Equipment.FindById(103) != null && panel.items.Count == 5, "answer 1 changes nothing");
        PartPanelFixtures.CloseMessage();

        panel.OnPageButton(panel.pageButtons[0]);
        panel.OnSlotButton(panel.slotButtons[3]);
        panel.OnDiscardAnswer(MessageView.MsgButton.Button0);
        Check.That(GameData.Equipment.FindById(103) == null && panel.items.Count == 4 && panel.firstIndex == 0,
                   "the whole record goes; the list is rebuilt from page 0");
        Check.That(panel.slotButtons[3].tag == 104, "its cell now shows the next part");
        Check.That(panel.selectedPart != null && panel.selectedPart.id == 103 && panel.nameText.text == "Part 103",
                   "the detail still shows the discarded part");
        panel.OnEquipButton(panel.equipButton);
        Check.That(home.mainSlots[0].id == 100 && home.mainSlots[1] == null && home.mainSlots[2] == null,
                   "equipping the discarded part does nothing");
        panel.OnDiscardButton(panel.discardButton);
        Check.Equal("", PartPanelFixtures.MessageText(), "nor does discarding it again");

        panel.SelectKind(panel.kindButtons[2]);
        panel.OnSlotButton(panel.slotButtons[0]);
        panel.OnDiscardButton(panel.discardButton);
        Check.Equal(UIText.CannotDiscard, PartPanelFixtures.MessageText(), "410 cannot be discarded");
        Check.That(GameData.Equipment.FindById(410) != null, "and stays");
        yield return PartPanelFixtures.TearDown();
    }

    [GameTest]
    public static IEnumerator StatRowsShowNonZeroStatsInTheirOrder()
    {
        PartPanelFixtures.Use();
        var names = new List<TextMesh>();
        var values = new List<TextMesh>();
        GameObject holder = CampaignFixtures.Keep(new GameObject("Stat Rows"));
        for (int i = 0; i < 3; ++i)
        {
            names.Add(CampaignFixtures.Text(holder, "name" + i, 0f, 0f));
            values.Add(CampaignFixtures.Text(holder, "value" + i, 0f, 0f));
        }
        // stats (index, value), part id -> the filled rows as "label=value".
        var cases = new[] {
            new { id = 100, stats = new[] { 0f, 12f, 1f, 0f, 3f, 2f }, rows = new[] { ItemText.Label0 + "=+12", ItemText.Label5 + "=+2" } },
            new { id = 100, stats = new[] { 1f, 1f, 2f, 2f, 3f, 3f, 4f, 4f, 5f, 5f }, rows = new[] {
                      ItemText.Label8 + "=+1", ItemText.Label4 + "=+2", ItemText.Label5 + "=+3" } },
            new { id = 399, stats = new[] { 8f, 40f, 9f, 5f }, rows = new[] { ItemText.Label14 + "=+40", ItemText.Label17 + "=+5" } },
            new { id = 400, stats = new[] { 8f, 40f, 9f, 5f }, rows = new[] { ItemText.Label10 + "=+40", ItemText.Label1 + "=+5" } },
            new { id = 100, stats = new[] { 6f, 0.25f }, rows = new[] { ItemText.Label12 + "=+25%" } },
            new { id = 100, stats = new[] { 6f, -0.1f }, rows = new[] { ItemText.Label12 + "=-10%" } },
            new { id = 400, stats = new[] { 7f, 1.5f }, rows = new[] { ItemText.Label16 + "=1.5" + ItemText.Label13 } },
            new { id = 100, stats = new float[0], rows = new string[0] },
        };
        foreach (var c in cases)
        {
            PartRecord part = PartPanelFixtures.Part(0, c.id, 1, 1, 0, 0);
            for (int s = 0; s + 1 < c.stats.Length; s += 2)
            {
                float value = c.stats[s + 1];
                switch ((int)c.stats[s])
                {
                case 0: part.stats.Value0 = value; break;
                case 1: part.stats.Value1 = value; break;
                case 2: part.stats.Value2 = value; break;
                case 3: part.stats.Value3 = value; break;
                case 4: part.stats.Value4 = value; break;
                case 5: part.stats.Value5 = value; break;
                case 6: part.stats.Value6 = value; break;
                case 7: part.stats.Value7 = value; break;
                case 8: part.stats.Value8 = value; break;
                default: part.stats.Value9 = value; break;
                }
            }
            PartStatRows.Fill(part, names, values);
            string what = "part " + c.id + " with " + c.stats.Length / 2 + " stats";
            for (int row = 0; row < 3; ++row)
            {
                bool filled = row < c.rows.Length;
                Check.Equal(filled, names[row].gameObject.active && values[row].gameObject.active, what + ": row " + row + " shown");
                if (filled)
                    Check.Equal(c.rows[row], names[row].text + "=" + values[row].text, what + ": row " + row);
            }
        }
        // Whatever the device's number format (a LANG=de_DE run checks the same).
        Check.Equal("1.5", PartStatRows.Number(1.5f), "a point, never a comma");
        System.Console.WriteLine("stat rows: 1.5 under " + CultureInfo.CurrentCulture.Name + " is " + PartStatRows.Number(1.5f));
        yield return PartPanelFixtures.TearDown();
    }

    [GameTest]
    public static IEnumerator TheStatusShowsGaugesExperienceAndTheName()
    {
        PartPanelFixtures.Use();
        HeroPanel panel = Panel();
        UnitStats h = GameData.Profile;
        h.level = 3;
        h.life = 12.5f;
        h.baseLife = 40f;
        h.baseValue1 = 7;
        DataRowC row = GameData.LevelRows[3];
        int need = row.experienceToNext;
        row.experienceToNext = 60;
        h.experience = 45f;
        GameData.Home.homeText = "A very long player name that is far wider than the field";
        yield return Opened(panel);
        Check.Equal(GameLiterals.HeroLevelPrefix + "3", panel.heroLevelText.text, "the level");
        Check.Equal("12.5/" + h.GetMaxLife(), panel.gauge1Text.text, "gauge 1 and its maximum");
        Check.Equal("75%", panel.experienceText.text, "45 of 60");
        Check.That(Mathf.Abs(panel.experienceBar.uvRect.width - 0.75f) < 1e-6f && panel.experienceBar.ownMaterials, "the bar at 0.75");
        Check.Equal("7", panel.statTexts[0].text, "stat 0 is the rating");
        Check.Equal(h.GetAttack().ToString(), panel.statTexts[1].text, "stat 1 the attack");
        Check.Equal(UIText.HeroCaption6, panel.captionTexts[6].text, "the captions");
        float width = panel.playerNameText.renderer.bounds.size.x;
        Check.That(Mathf.Abs(width - HeroPanel.NameWidth) < 0.5f && panel.playerNameText.transform.localScale.x < 1f,
                   "the name squeezed to 230, was " + width);
        h.experience = 59.9f;
        panel.ShowStatus();
        Check.Equal("99%", panel.experienceText.text, "59.9 of 60");
        row.experienceToNext = 0;
        h.baseLife = -100f;
        panel.ShowStatus();
        Check.That(panel.experienceText.text == "0%" && panel.experienceBar.uvRect.width == 0f &&
                       panel.gauge1Bar.uvRect.width == 0f, "a need or maximum of 0 or below shows 0");
        row.experienceToNext = need;
        yield return PartPanelFixtures.TearDown();
    }

    [GameTest]
    public static IEnumerator TrainingSpendsPointsOnACopy()
    {
        PartPanelFixtures.Use();
        HeroPanel panel = Panel();
        UnitStats h = GameData.Profile;
        h.points = 3;
        h.basePower = 4f;
        h.baseGuard = 2f;
        yield return Opened(panel);
        Check.That(panel.pointsBadge.active && panel.pointsText.text == "3", "the badge shows 3");
        foreach (bool confirm in new[] { false, true })
        {
            panel.OnTrainButton(panel.trainButton);
            Check.That(panel.trainingPanel.active && !panel.trainButton.enabled && !panel.closeButton.enabled &&
                           !panel.slotButtons[0].enabled && panel.trainCancelButton.enabled && panel.trainConfirmButton.enabled &&
                           panel.plusButtons[2].enabled, "only cancel, plus and confirm enabled");
            panel.OnPlusButton(panel.plusButtons[0]);
            panel.OnPlusButton(panel.plusButtons[0]);
            panel.OnPlusButton(panel.plusButtons[2]);
            panel.OnPlusButton(panel.plusButtons[1]);
            Check.That(panel.addedTexts[0].text == "+2" && panel.addedTexts[1].text == "" && panel.addedTexts[2].text == "+1",
                       "the added texts; no point left for plus 1");
            Check.Equal("0", panel.pointsText.text, "no points left on the copy");
            Check.Equal(panel.workingCopy.GetPower().ToString(), panel.statTexts[3].text, "stats of the copy");
            Check.That(h.basePower == 4f && h.points == 3, "the hero is untouched meanwhile");
            if (confirm)
                panel.OnTrainConfirm(panel.trainConfirmButton);
            else
                panel.OnTrainCancel(panel.trainCancelButton);
            Check.That(!panel.trainingPanel.active && panel.trainButton.enabled && panel.closeButton.enabled, "closed, all enabled");
            if (!confirm)
                Check.That(h.basePower == 4f && h.baseGuard == 2f && h.points == 3 && panel.pointsBadge.active &&
                               panel.pointsText.text == "3", "cancel: unchanged, the badge shows 3");
        }
        Check.That(h.basePower == 6f && h.baseSkill == 0f && h.baseGuard == 3f && h.points == 0, "confirm: +2 and +1, no points");
        Check.That(!panel.pointsBadge.active, "the badge hidden");

        // Closed by a scene while the sub-panel is open: the next opening finds the buttons enabled.
        h.points = 1;
        panel.OnTrainButton(panel.trainButton);
        panel.Close();
        panel.Open();
        Check.That(!panel.trainingPanel.active && panel.trainButton.enabled && panel.equipButton.enabled, "reopened usable");
        Check.Equal(1, h.points, "nothing spent");
        yield return PartPanelFixtures.TearDown();
    }

    static float Yaw(AttachmentSpawner model)
    {
        return model.transform.localRotation.eulerAngles.y;
    }

    [GameTest]
    public static IEnumerator ThePreviewIsMadeOnceAndTurnsWithADrag()
    {
        PartPanelFixtures.Use();
        HeroPanel panel = Panel();
        yield return Opened(panel);
        Check.That(panel.previewModel == null, "no hero, no preview");
        panel.heroUnit = PartPanelFixtures.Hero();
        panel.heroUnit.model.spawner.ShowVariant(2, 4);
        panel.RefreshPreview();
        AttachmentSpawner model = panel.previewModel;
        Check.That(model != null && model.transform.parent == panel.previewAnchor.transform &&
                       model.transform.localPosition == Vector3.zero, "made under the anchor at its origin");
        Check.Equal(4, model.currentVariant[2], "with the hero's variants");
        bool all14 = true;
        foreach (Component found in model.GetComponentsInChildren(typeof(Transform), true))
            all14 &= found.gameObject.layer == HeroPanel.PreviewLayer;
        Check.That(all14, "on layer 14 throughout");
        panel.Close();
        panel.Open();
        Check.That(panel.previewModel == model, "reused");

        // The area's edge at x = -74 starts nothing; a press inside and 20 units to the left turn +20 degrees.
        float yaw = Yaw(model);
        SpriteFixtures.Touch(0, 0, -74f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 1, -100f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 3, -100f, 0f);
        yield return null;
        Check.That(!panel.dragging && Mathf.Abs(Yaw(model) - yaw) < 1e-3f, "a press on the edge does not drag");
        SpriteFixtures.Touch(0, 0, -150f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 1, -170f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 3, -170f, 0f);
        yield return null;
        yield return null;
        float turned = Mathf.Repeat(Yaw(model) - yaw, 360f);
        Check.That(Mathf.Abs(turned - 20f) < 0.01f && !panel.dragging, "20 units left turn +20 degrees, got " + turned);
        yield return PartPanelFixtures.TearDown();
    }
}

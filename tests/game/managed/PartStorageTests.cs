using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The parts storage over the fixture catalogue and owned parts: what it lists and its pages,
// the sale and its refusals, and the way through the shop and back to the town.
public static class PartStorageTests
{
    static PartStoragePanel Storage()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Parts Storage Fixture"));
        root.transform.position = new Vector3(0f, 0f, 50f);
        var storage = (PartStoragePanel)root.AddComponent(typeof(PartStoragePanel));
        storage.tabHeader = CampaignFixtures.Sprite(root, "tabHeader", 3);
        storage.sellButton = CampaignFixtures.Button(root, "sell", -94f, -200f);
        storage.sellLabel = CampaignFixtures.Sprite(root, "sellLabel", 2);
        storage.shopButton = CampaignFixtures.Button(root, "shop", 94f, -200f);
        storage.closeButton = CampaignFixtures.Button(root, "close", 420f, 250f);
        for (int k = 0; k < 3; ++k)
        {
            storage.templates[k] = CampaignFixtures.Sprite(root, "template" + k, 1);
            storage.templates[k].transform.localPosition = new Vector3(0f, 0f, -3f);
        }
        for (int i = 0; i < 8; ++i)
        {
            AuiButton slot = CampaignFixtures.Button(root, "slot" + i, 0f, 0f);
            slot.transform.localPosition = new Vector3(60f + 80f * (i % 4), 150f - 80f * (i / 4), -1f);
            storage.slotButtons.Add(slot);
            var badge = new GameObject("badge" + i);
            badge.transform.parent = root.transform;
            storage.countBadges.Add(badge);
        }
        for (int p = 0; p < 3; ++p)
        {
            AuiButton page = CampaignFixtures.Button(root, "page" + p, 100f * p, -120f);
            page.tag = p;
            storage.pageButtons.Add(page);
        }
        storage.selectionFrame = CampaignFixtures.Sprite(root, "frame", 1);
        storage.selectionFrame.transform.localPosition = new Vector3(0f, 0f, -5f);
        storage.nameText = CampaignFixtures.Text(root, "name", 0f, 0f);
        storage.levelText = CampaignFixtures.Text(root, "level", 0f, 0f);
        for (int i = 0; i < 3; ++i)
        {
            storage.statNameTexts.Add(CampaignFixtures.Text(root, "statName" + i, 0f, 0f));
            storage.statValueTexts.Add(CampaignFixtures.Text(root, "statValue" + i, 0f, 0f));
        }
        storage.priceText = CampaignFixtures.Text(root, "price", 0f, 0f);
        storage.currencyIcon = CampaignFixtures.Sprite(root, "currency", 2);
        root.SetActiveRecursively(false);
        return storage;
    }

    static IEnumerator Opened(PartStoragePanel storage, int kind)
    {
        storage.OpenTab(kind);
        storage.Show();
        yield return null;
        yield return null;
    }

    static int ShownPageButtons(PartStoragePanel storage)
    {
        return PartPanelFixtures.Shown(storage.pageButtons.ToArray());
    }

    static string Ids(PartStoragePanel storage)
    {
        return string.Join(",", storage.itemIds.ConvertAll(i => i.ToString()).ToArray());
    }

    static int ActiveBadges(PartStoragePanel storage)
    {
        int active = 0;
        foreach (GameObject badge in storage.countBadges)
            if (badge.active)
                ++active;
        return active;
    }

    [GameTest]
    public static IEnumerator ItListsTheUnequippedPartsThatDoNotStack()
    {
        PartPanelFixtures.Use();
        for (int id = 100; id <= 108; ++id)
            PartPanelFixtures.Own(0, id, 1);
        PartPanelFixtures.Own(0, 199, 1);
        GameData.Home.sideSlots[0] = PartPanelFixtures.Own(1, 200, 1);
        GameData.Home.sideSlots[1] = PartPanelFixtures.Own(1, 210, 1);
        PartPanelFixtures.Own(2, 400, 3);
        PartPanelFixtures.Own(2, 410, 1);
        PartStoragePanel storage = Storage();
        yield return Opened(storage, 0);
        Check.Equal("100,101,102,103,104,105,106,107,108,199", Ids(storage), "ten owned parts in order");
        Check.Equal(2, ShownPageButtons(storage), "10 parts, 8 slots: page buttons 0 and 1");
        Check.Equal(8, PartPanelFixtures.Shown(storage.items), "a page of 8");
        Check.Equal(GameData.Parts.IndexOf(0, 103), storage.items[3].state, "icons at the catalogue place");
        Check.That(storage.items[5].transform.localPosition == new Vector3(140f, 70f, -3f), "at the slot's x, y and the template's z");
        Check.That(storage.tabHeader.state == 0 && storage.pageButtons[0].state == 1, "the header and page 0");
        storage.OnSlotButton(storage.slotButtons[2]);
        storage.OnPageButton(storage.pageButtons[1]);
        Check.Equal(2, PartPanelFixtures.Shown(storage.items), "page 1 fills two slots");
        Check.That(storage.slotButtons[0].IsShown() && storage.slotButtons[1].IsShown() && !storage.slotButtons[2].IsShown() &&
                       storage.slotButtons[1].tag == 9, "tagged by entry");
        Check.That(!storage.selectionFrame.IsShown() && !storage.nameText.gameObject.active, "a page button hides the detail");

        // Equipped parts leave the list at the next opening.
        GameData.Home.mainSlots[1] = GameData.Equipment.FindById(101);
        GameData.Home.specialPart3 = GameData.Equipment.FindById(105);
        storage.OpenTab(0);
        Check.That(Ids(storage) == "100,102,103,104,106,107,108,199" && ShownPageButtons(storage) == 1 && storage.firstIndex == 0,
                   "equipped 101 and 105 unlisted: one page");

        // kind 1: every look equipped; kind 2: only stacks.
        foreach (int kind in new[] { 1, 2 })
        {
            storage.OpenTab(kind);
            storage.Show();
            Check.That(storage.items.Count == 0 && ShownPageButtons(storage) == 0 && PartPanelFixtures.Shown(storage.slotButtons) == 0,
                       "kind " + kind + ": an empty storage without page buttons");
        }
        // A part that does not stack, owned with a count above 1, shows without a badge.
        PartPanelFixtures.Own(2, 300, 4);
        storage.OpenTab(2);
        storage.Show();
        Check.That(Ids(storage) == "300" && storage.slotButtons[0].IsShown() && ActiveBadges(storage) == 0, "part 300, no badge");
        yield return null;
        Check.Equal(1, PartPanelFixtures.Shown(storage.items), "and the old items are gone");
        yield return PartPanelFixtures.TearDown();
    }

    [GameTest]
    public static IEnumerator SellingPaysTheSellPriceOnceAndRelists()
    {
        PartPanelFixtures.Use();
        CampaignFixtures.UseMessageBox();
        HomeState home = GameData.Home;
        GameData.Parts.Find(0, 100).value4 = 120;
        GameData.Parts.Find(0, 100).stats.Value0 = 5f;
        GameData.Parts.Find(0, 101).value4 = 0;
        GameData.Parts.Find(0, 102).value4 = 40;
        GameData.Parts.Find(0, 103).value4 = 55;
        for (int id = 100; id <= 103; ++id)
            PartPanelFixtures.Own(0, id, 1);
        home.currencyB = 7;
        PartStoragePanel storage = Storage();
        yield return Opened(storage, 0);
        System.Action<int> sell = slot => {
            PartPanelFixtures.CloseMessage();
            storage.OnSlotButton(storage.slotButtons[slot]);
            storage.OnSellButton(storage.sellButton);
        };

        storage.OnSlotButton(storage.slotButtons[0]);
        Check.That(storage.nameText.text == "Part 100" && storage.levelText.text == GameLiterals.HeroLevelPrefix + "1" &&
                       storage.priceText.text == "120" && storage.currencyIcon.state == 0 && storage.currencyIcon.IsShown(),
                   "the detail: name, level, sell price in gold");
        Check.That(storage.statNameTexts[0].text == ItemText.Label0 && storage.statValueTexts[0].text == "+5" &&
                       !storage.statNameTexts[1].gameObject.active && storage.sellButton.IsShown() && storage.sellLabel.IsShown(),
                   "its stat row and the sell button");
        Check.That(storage.selectionFrame.transform.localPosition == new Vector3(60f, 150f, -5f), "the frame on the slot, its z kept");
        storage.OnSlotButton(storage.slotButtons[1]);
        Check.That(storage.priceText.text == "0" && storage.currencyIcon.state == 0, "sell price 0: 0 in gold, not 120");

        sell(0);
        Check.Equal(UIText.SellConfirm.Replace(UIText.Placeholder, "Part 100"), PartPanelFixtures.MessageText(), "the question");
        storage.OnSellAnswer(MessageView.MsgButton.Button1);
        Check.That(home.currencyB == 7 && GameData.Equipment.FindById(100) != null, "answer 1 changes nothing");
        storage.OnSellAnswer(MessageView.MsgButton.Button0);
        Check.That(home.currencyB == 127 && GameData.Equipment.FindById(100) == null && GameData.Equipment.GetKind(0).Length == 3,
                   "sold: exactly 120 more gold, the part gone from every owned list");
        Check.That(Ids(storage) == "101,102,103" && storage.firstIndex == 0 && !storage.selectionFrame.IsShown() &&
                       !storage.sellButton.IsShown(), "relisted from page 1 without a selection");
        sell(0);
        storage.OnSellAnswer(MessageView.MsgButton.Button0);
        Check.That(home.currencyB == 127 && GameData.Equipment.FindById(101) == null, "sell price 0: sold for nothing");

        // Equipped when the button is pressed: refused and relisted without it.
        GameData.Home.mainSlots[2] = GameData.Equipment.FindById(102);
        sell(0);
        Check.That(PartPanelFixtures.MessageText() == UIText.PartInUse && Ids(storage) == "103" && home.currencyB == 127,
                   "equipped at the press: in use, relisted");

        // Equipped in the hero panel between the question and the answer.
        GameData.Home.mainSlots[2] = null;
        storage.OpenTab(0);
        Check.Equal("102,103", Ids(storage), "102 back in the list");
        HeroPanel hero = HeroPanelTests.Panel();
        hero.Open();
        yield return null;
        sell(0);
        Check.Equal(UIText.SellConfirm.Replace(UIText.Placeholder, "Part 102"), PartPanelFixtures.MessageText(), "asked");
        hero.SelectKind(hero.kindButtons[0]);
        int cell = -1;
        for (int r = 0; r < HeroPanel.CellsPerPage; ++r)
            if (hero.slotButtons[r].enabled && hero.slotButtons[r].tag == 102)
                cell = r;
        hero.OnSlotButton(hero.slotButtons[cell]);
        hero.OnEquipButton(hero.equipButton);
        Check.That(GameData.Home.mainSlots[2] != null && GameData.Home.mainSlots[2].id == 102, "equipped through the hero panel");
        PartPanelFixtures.CloseMessage();
        storage.OnSellAnswer(MessageView.MsgButton.Button0);
        Check.That(PartPanelFixtures.MessageText() == UIText.PartInUse && home.currencyB == 127 &&
                       GameData.Equipment.FindById(102) != null && Ids(storage) == "103", "in use at the answer: no gold, relisted");
        hero.Close();

        // Discarded between the question and the answer: nothing to sell, no gold.
        sell(0);
        GameData.Equipment.Remove(GameData.Equipment.FindById(103));
        storage.OnSellAnswer(MessageView.MsgButton.Button0);
        Check.That(home.currencyB == 127 && storage.items.Count == 0, "a part no longer owned sells for nothing");
        yield return PartPanelFixtures.TearDown();
    }

    [GameTest]
    public static IEnumerator TheShopAndTheStorageLeadToEachOtherAndOut()
    {
        CampaignFixtures.UsePrefabs();
        CampaignScene scene = CampaignFixtures.Scene(true);
        yield return null;
        yield return null;
        PartPanelFixtures.Use();
        PartShopPanel.storedListSource = () => TextAssetCipher.Encode("look\t-\t220\t1\n", GameLiterals.TableKey);
        PartShopPanel shop = scene.partsShop;
        PartStoragePanel storage = scene.partsStorage;
        Check.That(storage.shopPanel == shop && shop.storagePanel == storage, "linked by the controller");
        scene.ShowTownView();
        BattleUnit building = CampaignFixtures.Unit("Shop 1", 2, 1, new Vector3(5f, 0f, 0f));
        scene.OnBuildingReached(building.model);
        yield return null;
        Check.That(shop.gameObject.active && shop.kind == 1 && scene.cameraRig.zoomScale == 0.5f, "shop 1 in its close-up");
        shop.OnCloseButton(shop.closeButton);
        Check.That(!shop.gameObject.active && storage.gameObject.active && storage.kind == 1,
                   "the shop's close: the storage of the same kind");
        storage.OnShopButton(storage.shopButton);
        Check.That(shop.gameObject.active && !storage.gameObject.active && shop.kind == 1,
                   "the storage's shop button: the shop of the same kind");
        shop.OnCloseButton(shop.closeButton);
        Check.That(storage.closeButton.onClick != null, "the controller wired the storage's close");
        storage.closeButton.onClick(storage.closeButton);
        Check.That(!shop.gameObject.active && !storage.gameObject.active && scene.cameraRig.zoomScale == 1f,
                   "the storage's close: both hidden, the camera back from its close-up");
        PartShopPanel.storedListSource = null;
        yield return PartPanelFixtures.TearDown();
        yield return CampaignFixtures.TearDown(scene);
    }
}

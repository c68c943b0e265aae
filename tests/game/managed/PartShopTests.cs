using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The parts shop over a fixture catalogue and shop lists the tests encipher: pages, the detail
// and its price, the order of the purchase checks, paying, the shortage answer and the preview.
public static class PartShopTests
{
    static PartShopPanel Shop()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Parts Shop Fixture"));
        root.transform.position = new Vector3(0f, 0f, 50f);
        var shop = (PartShopPanel)root.AddComponent(typeof(PartShopPanel));
        shop.tabHeader = CampaignFixtures.Sprite(root, "tabHeader", 3);
        shop.cameraSource = CampaignFixtures.Button(root, "cameraSource", 400f, 280f);
        shop.cameraSource.camera = SpriteFixtures.UiCamera();
        shop.buyButton = CampaignFixtures.Button(root, "buy", 50f, -200f);
        shop.buyLabel = CampaignFixtures.Sprite(root, "buyLabel", 1);
        shop.previewButton = CampaignFixtures.Button(root, "preview", 94f, -200f);
        shop.previewLabel = CampaignFixtures.Sprite(root, "previewLabel", 1);
        shop.previewCloseButton = CampaignFixtures.Button(root, "previewClose", -100f, 120f);
        shop.closeButton = CampaignFixtures.Button(root, "close", 420f, 250f);
        for (int k = 0; k < 3; ++k)
        {
            shop.templates[k] = CampaignFixtures.Sprite(root, "template" + k, 1);
            shop.templates[k].transform.localPosition = new Vector3(0f, 0f, -3f);
        }
        for (int i = 0; i < 8; ++i)
        {
            AuiButton slot = CampaignFixtures.Button(root, "slot" + i, 0f, 0f);
            slot.transform.localPosition = new Vector3(60f + 80f * (i % 4), 150f - 80f * (i / 4), -1f);
            shop.slotButtons.Add(slot);
            var badge = new GameObject("badge" + i);
            badge.transform.parent = root.transform;
            shop.countBadges.Add(badge);
            shop.countTexts.Add(CampaignFixtures.Text(badge, "count" + i, 0f, 0f));
        }
        for (int p = 0; p < 3; ++p)
        {
            AuiButton page = CampaignFixtures.Button(root, "page" + p, 100f * p, -120f);
            page.tag = p;
            shop.pageButtons.Add(page);
        }
        shop.selectionFrame = CampaignFixtures.Sprite(root, "frame", 1);
        shop.selectionFrame.transform.localPosition = new Vector3(0f, 0f, -5f);
        shop.nameText = CampaignFixtures.Text(root, "name", 0f, 0f);
        shop.levelText = CampaignFixtures.Text(root, "level", 0f, 0f);
        for (int i = 0; i < 3; ++i)
        {
            shop.statNameTexts.Add(CampaignFixtures.Text(root, "statName" + i, 0f, 0f));
            shop.statValueTexts.Add(CampaignFixtures.Text(root, "statValue" + i, 0f, 0f));
        }
        shop.priceText = CampaignFixtures.Text(root, "price", 0f, 0f);
        shop.currencyIcon = CampaignFixtures.Sprite(root, "currency", 2);
        shop.previewRoot = new GameObject("previewRoot");
        shop.previewRoot.transform.parent = root.transform;
        shop.previewRoot.transform.localPosition = new Vector3(-180f, 0f, 0f);
        // The window: a 200 x 240 quad around (-180, 0).
        GameObject window = GameObject.CreatePrimitive(PrimitiveType.Cube);
        window.transform.parent = shop.previewRoot.transform;
        window.transform.localPosition = Vector3.zero;
        window.transform.localScale = new Vector3(200f, 240f, 1f);
        shop.previewAnchor = new GameObject("previewAnchor");
        shop.previewAnchor.transform.parent = shop.previewRoot.transform;
        shop.previewAnchor.transform.localPosition = Vector3.zero;
        root.SetActiveRecursively(false);
        return shop;
    }

    static void ShopList(string plain)
    {
        string stored = plain != null ? TextAssetCipher.Encode(plain, GameLiterals.TableKey) : "not a stored table";
        PartShopPanel.storedListSource = () => stored;
    }

    static IEnumerator Opened(PartShopPanel shop, int kind)
    {
        shop.OpenTab(kind);
        shop.Show();
        yield return null;
        yield return null;
    }

    static IEnumerator TearDown()
    {
        PartShopPanel.storedListSource = null;
        yield return PartPanelFixtures.TearDown();
    }

    static int ShownPageButtons(PartShopPanel shop)
    {
        int shown = 0;
        foreach (AuiButton page in shop.pageButtons)
            if (page.IsShown())
                ++shown;
        return shown;
    }

    [GameTest]
    public static IEnumerator TheListPagesItsKindsEntries()
    {
        PartPanelFixtures.Use();
        var lines = new System.Text.StringBuilder();
        for (int j = 0; j < 17; ++j)
            lines.Append("gear\t-\t").Append(100 + j % 9).Append("\t").Append(j == 1 ? 2 : 1).Append("\n");
        lines.Append("  look\t-\t200\t1  \n\nitem\t-\t400\n item \t-\t401\t3\nitem\t-\tx\t1\nitem\t-\t410\t0\nsword\t-\t105\t1\n");
        ShopList(lines.ToString());
        PartShopPanel shop = Shop();
        yield return Opened(shop, 0);
        Check.Equal(18, shop.items.Count, "17 kind-0 entries and an unknown word's line");
        Check.Equal(105, shop.itemIds[17], "the unknown word counts as kind 0");
        Check.Equal(8, shop.pageSize, "the page size is the slot count");
        Check.Equal(3, ShownPageButtons(shop), "18 entries: page buttons 0, 1 and 2");
        Check.Equal(8, PartPanelFixtures.Shown(shop.items), "a page of 8");
        Check.That(!shop.countBadges[0].active && shop.countBadges[1].active && shop.countTexts[1].text == "2",
                   "a badge only for a count of 2 or more");
        Check.Equal(GameData.Parts.IndexOf(0, 101), shop.items[1].state, "icons at the catalogue place");
        Check.That(shop.items[3].transform.localPosition == new Vector3(300f, 150f, -3f), "at the slot's x, y and the template's z");
        Check.That(shop.tabHeader.state == 0 && shop.pageButtons[0].state == 1, "the header and page 0");
        shop.OnPageButton(shop.pageButtons[2]);
        Check.Equal(2, PartPanelFixtures.Shown(shop.items), "page 2 holds the last two");
        Check.That(shop.slotButtons[0].IsShown() && shop.slotButtons[1].IsShown() && !shop.slotButtons[2].IsShown() &&
                       shop.slotButtons[0].tag == 16, "in the first slots, tagged by entry");
        Check.That(shop.pageButtons[2].state == 1 && shop.pageButtons[0].state == 0, "page 2 current");

        shop.OpenTab(2);
        shop.Show();
        Check.That(shop.itemIds.Count == 1 && shop.itemIds[0] == 401 && shop.itemCounts[0] == 3,
                   "trimmed lines; the 3-field line, the bad id and the count of 0 skipped");
        shop.OpenTab(1);
        Check.Equal(1, shop.items.Count, "one look");
        ShopList("gear\t-\t100\t1\n");
        shop.OpenTab(1);
        shop.Show();
        Check.That(shop.items.Count == 0 && ShownPageButtons(shop) == 0 && PartPanelFixtures.Shown(shop.slotButtons) == 0,
                   "a kind without lines: no items, slots or page buttons");
        ShopList(null);
        shop.OpenTab(0);
        Check.That(shop.items.Count == 0 && shop.itemIds.Count == 0, "an undecodable list leaves the list empty");
        yield return null;
        Check.Equal(0, PartPanelFixtures.Shown(shop.items), "and the old items are gone");
        yield return TearDown();
    }

    [GameTest]
    public static IEnumerator TheDetailShowsPriceStatsAndButtons()
    {
        PartPanelFixtures.Use();
        GameData.Parts.Find(0, 101).stats.Value0 = 5f;
        GameData.Parts.Find(0, 102).value2 = 0;
        GameData.Parts.Find(0, 102).value3 = 5;
        GameData.Parts.Find(0, 103).value2 = 0;
        ShopList("gear\t-\t101\t3\ngear\t-\t102\t2\ngear\t-\t103\t1\ngear\t-\t150\t1\nitem\t-\t400\t1\n");
        PartShopPanel shop = Shop();
        yield return Opened(shop, 0);
        // slot -> price, currency state
        var prices = new[] { new { slot = 0, price = "30", state = 0 }, new { slot = 1, price = "10", state = 1 },
                             new { slot = 2, price = "0", state = 0 } };
        foreach (var c in prices)
        {
            shop.OnSlotButton(shop.slotButtons[c.slot]);
            Check.Equal(c.price, shop.priceText.text, "slot " + c.slot + ": price");
            Check.Equal(c.state, shop.currencyIcon.state, "slot " + c.slot + ": currency");
        }
        shop.OnSlotButton(shop.slotButtons[0]);
        Check.That(shop.nameText.text == "Part 101" && shop.levelText.text == GameLiterals.HeroLevelPrefix + "1", "name and level");
        Check.That(shop.statNameTexts[0].text == ItemText.Label0 && shop.statValueTexts[0].text == "+5" &&
                       !shop.statNameTexts[1].gameObject.active, "one stat row");
        Vector3 buy = shop.buyButton.transform.localPosition;
        Check.That(buy.x == -94f && shop.previewButton.IsShown() && shop.buyLabel.transform.localPosition == new Vector3(-94f, buy.y, buy.z - 1f),
                   "kinds 0 and 1: buy at -94 beside the preview button");
        Vector3 frame = shop.selectionFrame.transform.localPosition;
        Check.That(frame == new Vector3(60f, 150f, -5f) && shop.selectionFrame.IsShown(), "the frame on the slot, its own z kept");
        shop.OnSlotButton(shop.slotButtons[3]);
        Check.That(shop.selectionFrame.IsShown() && !shop.nameText.gameObject.active && !shop.priceText.gameObject.active &&
                       !shop.buyButton.IsShown() && !shop.previewButton.IsShown(), "a part the catalogue lacks: the frame only");
        shop.OpenTab(2);
        shop.Show();
        shop.OnSlotButton(shop.slotButtons[0]);
        Check.That(shop.buyButton.transform.localPosition.x == 0f && shop.buyButton.IsShown() && !shop.previewButton.IsShown(),
                   "kind 2: buy at 0, no preview");
        yield return TearDown();
    }

    [GameTest]
    public static IEnumerator BuyingChecksInOrderAndPaysOnce()
    {
        PartPanelFixtures.Use();
        CampaignFixtures.UseMessageBox();
        HomeState home = GameData.Home;
        GameData.Parts.Find(0, 104).value1 = 6;
        GameData.Parts.Find(0, 105).value2 = 0;
        GameData.Parts.Find(0, 105).value3 = 2;
        GameData.Parts.Find(0, 106).value2 = 0;
        GameData.Parts.Find(2, 410).value2 = 0;
        ShopList("gear\t-\t100\t1\ngear\t-\t104\t1\ngear\t-\t105\t1\ngear\t-\t106\t3\ngear\t-\t107\t3\n" +
                 "item\t-\t400\t2\nitem\t-\t410\t5\n");
        PartShopPanel shop = Shop();
        yield return Opened(shop, 0);
        System.Action<int> buy = slot => {
            PartPanelFixtures.CloseMessage();
            shop.OnSlotButton(shop.slotButtons[slot]);
            shop.OnBuyButton(shop.buyButton);
        };

        // Level 6 over the hero's 5: refused by level, though the gold would not do either.
        home.currencyB = 0;
        home.currencyA = 0;
        buy(1);
        Check.Equal(UIText.RequiredLevel.Replace(UIText.Placeholder, "6"), PartPanelFixtures.MessageText(), "the level first");
        buy(0);
        Check.Equal(UIText.NotEnoughGold, PartPanelFixtures.MessageText(), "then the gold");
        buy(2);
        Check.Equal(UIText.NotEnoughGems, PartPanelFixtures.MessageText(), "then the gems");
        Check.That(GameData.Equipment.allItems.Count == 0 && PartPanelFixtures.Sounds.Count == 0, "refusals change nothing");

        home.currencyB = 100;
        home.currencyA = 10;
        buy(0);
        Check.That(home.currencyB == 90 && GameData.Equipment.FindById(100) != null && PartPanelFixtures.Sounds.Contains(35),
                   "bought for 10 gold with sound 35");
        buy(0);
        Check.That(PartPanelFixtures.MessageText() == UIText.AlreadyOwned && home.currencyB == 90, "owned: refused");
        buy(4);
        Check.That(home.currencyB == 60 && GameData.Equipment.GetKind(0).Length == 2, "a count of 3: three prices, one record");
        // A part with no price: paid once, at nothing.
        buy(3);
        Check.That(home.currencyB == 60 && home.currencyA == 10 && GameData.Equipment.FindById(106).count == 1, "price 0");

        shop.OpenTab(2);
        shop.Show();
        buy(0);
        Check.That(GameData.Equipment.FindById(400).count == 2 && home.currencyB == 40, "a new stack of the entry's count");
        buy(0);
        Check.That(GameData.Equipment.FindById(400).count == 4 && GameData.Equipment.GetKind(2).Length == 1, "the stack grows");
        for (int i = 0; i < 23; ++i)
            PartPanelFixtures.Own(2, 300, 1);
        int gold = home.currencyB;
        buy(0);
        Check.That(PartPanelFixtures.MessageText() == UIText.StorageFull && GameData.Equipment.FindById(400).count == 4 &&
                       home.currencyB == gold, "24 owned: refused, also for a stack");
        yield return TearDown();
    }

    [GameTest]
    public static IEnumerator AShortageAnswerLeadsToTheStore()
    {
        CampaignFixtures.UsePrefabs();
        CampaignScene scene = CampaignFixtures.Scene(true);
        yield return null;
        yield return null;
        PartPanelFixtures.Use();
        CampaignFixtures.UseMessageBox();
        PartShopPanel shop = scene.partsShop;
        Check.That(shop != null && scene.currencyStore != null, "the scene's shop and store");
        scene.ShowTownView();
        shop.gameObject.SetActiveRecursively(true);
        shop.OnStoreAnswer(MessageView.MsgButton.Button1);
        Check.That(shop.gameObject.active && !scene.mapView, "answer 1 does nothing");
        shop.OnStoreAnswer(MessageView.MsgButton.Button0);
        Check.That(!shop.gameObject.active && scene.mapView && scene.currencyStore.gameObject.active,
                   "answer 0: the shop hidden, the map view and the store");
        yield return TearDown();
        yield return CampaignFixtures.TearDown(scene);
    }

    static float Yaw(AttachmentSpawner model)
    {
        return model.transform.localRotation.eulerAngles.y;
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

    [GameTest]
    public static IEnumerator ThePreviewWearsTheSelectionAndTurns()
    {
        PartPanelFixtures.Use();
        ShopList("gear\t-\t100\t1\ngear\t-\t101\t1\nlook\t-\t210\t1\nitem\t-\t400\t1\n");
        PartShopPanel shop = Shop();
        BattleUnit hero = PartPanelFixtures.Hero();
        hero.model.prefabPool = (PrefabPool)hero.gameObject.AddComponent(typeof(PrefabPool));
        hero.model.prefabPool.Prepare();
        hero.model.spawner.ShowVariant(0, 2);
        shop.heroUnit = hero;
        yield return Opened(shop, 0);
        shop.OnSlotButton(shop.slotButtons[0]);
        shop.OnPreviewButton(shop.previewButton);
        AttachmentSpawner model = shop.previewModel;
        Check.That(model != null && shop.previewRoot.active && model.transform.parent == shop.previewAnchor.transform, "made");
        Check.That(model.mountB != null && model.mountB.name.StartsWith("Part100"), "wearing part 100");
        Check.That(model.rigidbody == null && model.collider == null, "no body or collider of its own");
        Check.Equal(2, model.currentVariant[0], "with the hero's variants");
        bool all15 = true;
        foreach (Component found in model.GetComponentsInChildren(typeof(Transform), true))
            all15 &= found.gameObject.layer == PartShopPanel.PreviewLayer;
        Check.That(all15, "on layer 15 throughout");
        Check.That(shop.dragAreaMin.x == -280f && shop.dragAreaMax.x == -80f && shop.dragAreaMin.y == -120f &&
                       shop.dragAreaMax.y == 120f, "the drag area is the window's bounds");

        float yaw = Yaw(model);
        yield return Drag(-60f, -90f);
        Check.That(Mathf.Abs(Yaw(model) - yaw) < 1e-3f, "a press outside the area does not turn it");
        yield return Drag(-150f, -180f);
        float turned = Mathf.Repeat(Yaw(model) - yaw, 360f);
        Check.That(Mathf.Abs(turned - 30f) < 0.01f, "30 units left turn +30 degrees, got " + turned);

        shop.OnPreviewClose(shop.previewCloseButton);
        Check.That(!shop.previewRoot.active && shop.previewModel == model, "closing keeps the model");
        shop.OnSlotButton(shop.slotButtons[1]);
        shop.OnPreviewButton(shop.previewButton);
        Check.That(shop.previewModel == model && model.mountA != null && model.mountA.name.StartsWith("Part101"),
                   "reopened: the same model wears the new selection");
        shop.OpenTab(1);
        shop.Show();
        hero.SetAction(1, 100);
        shop.OnSlotButton(shop.slotButtons[0]);
        shop.OnPreviewButton(shop.previewButton);
        Check.That(model.currentVariant[1] == 0 && model.mountB != null && model.mountB.name.StartsWith("Part100"),
                   "a look: its variant with the hero's own part");
        shop.OpenTab(2);
        shop.Show();
        shop.OnSlotButton(shop.slotButtons[0]);
        shop.OnPreviewButton(shop.previewButton);
        Check.That(!shop.previewRoot.active, "kind 2 has no preview");
        yield return TearDown();
    }
}

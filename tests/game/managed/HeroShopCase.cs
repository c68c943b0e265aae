using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The hero panel and the parts shop on the game's own main level (build/GameWithTests): a new
// player in the town after the opening battle opens the hero panel from the top bar, reaches
// shop building 0, buys a part of attach style 2, equips it in the hero panel, and sees the hero
// in the preview window turn under a drag.
public static class HeroShopCase
{
    static BattleUnit Building(int type)
    {
        foreach (Object found in Object.FindObjectsOfType(typeof(BattleUnit)))
        {
            var unit = (BattleUnit)found;
            if (unit.model != null && unit.model.kind == 2 && unit.model.id == type)
                return unit;
        }
        return null;
    }

    static Texture2D Shot()
    {
        var shot = new Texture2D(Screen.width, Screen.height);
        shot.ReadPixels(new Rect(0, 0, Screen.width, Screen.height), 0, 0);
        return shot;
    }

    static float Distance(Color a, Color b)
    {
        return Mathf.Abs(a.r - b.r) + Mathf.Abs(a.g - b.g) + Mathf.Abs(a.b - b.b);
    }

    // Pixels of the window's inner part (screen pixels, origin bottom left) that differ from its
    // corner, which shows the window's own colour.
    static int ModelPixels(Texture2D shot, int x0, int y0, int x1, int y1)
    {
        Color back = shot.GetPixel(x0 + 6, y0 + 6);
        int differing = 0;
        for (int y = y0 + 20; y < y1 - 20; y += 4)
            for (int x = x0 + 20; x < x1 - 20; x += 4)
                if (Distance(shot.GetPixel(x, y), back) > 0.15f)
                    ++differing;
        return differing;
    }

    static int Sounds(List<int> sounds, int index)
    {
        int n = 0;
        foreach (int s in sounds)
            if (s == index)
                ++n;
        return n;
    }

    [GameTest]
    public static IEnumerator TheHeroBuysEquipsAndTurnsInThePreview()
    {
        GameBootstrap.EnsureStarted();
        // After the opening battle: the first territory is the player's, the guide still pending.
        GameData.Troops.troops[0].kind = 0;
        GameData.Home.homeFlag = true;
        GameData.Current = null;
        GameData.Home.currencyB = 1000;
        GameData.Home.homeText = "Rowan";
        GameData.SaveAll();
        yield return MainLevelContentTests.LoadMainLevel(0);
        var scene = (CampaignScene)GameObject.Find(GameLiterals.BattlefieldName).GetComponent(typeof(CampaignScene));
        var sounds = new List<int>();
        SoundPlayer.probeHook = sounds.Add;

        HeroPanel hero = scene.heroPanel;
        scene.OnHeroButton(scene.topBar.heroButton);
        yield return SpriteFixtures.Frames(3);
        Check.That(hero.gameObject.active && hero.listBuilt, "the top bar opens the hero panel");
        UnitStats h = GameData.Profile;
        Check.Equal("Rowan", hero.playerNameText.text, "the player's name");
        Check.Equal(GameLiterals.HeroLevelPrefix + h.level, hero.heroLevelText.text, "the level");
        Check.Equal(PartStatRows.Number(h.life) + "/" + h.GetMaxLife(), hero.gauge1Text.text, "gauge/maximum");
        Check.Equal(HeroPanel.ExperiencePercent(h) + "%", hero.experienceText.text, "the experience percent");
        foreach (TextMesh stat in hero.statTexts)
            Check.That(stat.text.Length > 0, "seven stats");
        Check.Equal(UIText.HeroCaption1, hero.captionTexts[1].text, "their captions");
        foreach (int kind in new[] { 2, 1, 0 })
        {
            hero.SelectKind(hero.kindButtons[kind]);
            Check.Equal(GameData.Equipment.GetKind(kind).Length, hero.items.Count, "the owned parts of kind " + kind);
            Check.That(hero.iconTemplate.materials[hero.items[0].state] != null, "kind " + kind + " shows its icons");
        }
        Check.That(hero.previewModel != null, "the preview model");
        yield return new WaitForEndOfFrame();
        // The window: world x -293..-74, y -180..128 on the 960 x 640 screen.
        int before = ModelPixels(Shot(), 187, 140, 406, 448);
        Check.That(before > 20, "the hero model in the preview window, " + before + " pixels");
        hero.Close();

        scene.ShowTownView();
        scene.OnBuildingReached(Building(0).model);
        PartShopPanel shop = scene.partsShop;
        yield return SpriteFixtures.Frames(2);
        var listed = new List<int>();
        string plain;
        GameTable.Decipher(GameTable.Load(GameLiterals.PartShopTable), out plain);
        PartShopPanel.ReadShopList(plain, 0, listed, new List<int>());
        Check.That(shop.gameObject.active && shop.kind == 0 && string.Join(",", shop.itemIds.ConvertAll(i => i.ToString()).ToArray()) ==
                       string.Join(",", listed.ConvertAll(i => i.ToString()).ToArray()), "shop 0 lists the kind-0 entries");
        Check.That(shop.templates[0].materials.Length > 0 && shop.templates[0].materials[shop.items[1].state] != null, "with icons");
        int slot = shop.itemIds.IndexOf(101);
        PartRecord spear = GameData.Parts.Find(0, 101);
        Check.That(slot >= 0 && spear.classA == 2 && GameData.Equipment.FindById(101) == null, "part 101, style 2, on sale");
        int gold = GameData.Home.currencyB;
        shop.OnSlotButton(shop.slotButtons[slot]);
        shop.OnBuyButton(shop.buyButton);
        Check.That(GameData.Home.currencyB == gold - spear.value2 && GameData.Equipment.FindById(101) != null, "bought");
        Check.Equal(1, Sounds(sounds, 35), "sound 35");
        shop.OnPreviewButton(shop.previewButton);
        Check.That(shop.previewModel != null && shop.previewRoot.active, "the shop's preview");
        yield return new WaitForEndOfFrame();
        // The shop's window: world x -340..-80, y -90..210.
        int inShop = ModelPixels(Shot(), 140, 230, 400, 530);
        Check.That(inShop > 20, "the hero wearing the spear in the shop's window, " + inShop + " pixels");
        scene.ReturnToMainView();
        scene.ShowTownView();

        scene.OnHeroButton(scene.topBar.heroButton);
        yield return null;
        hero.SelectKind(hero.kindButtons[0]);
        int cell = -1;
        for (int r = 0; r < HeroPanel.CellsPerPage; ++r)
            if (hero.slotButtons[r].enabled && hero.slotButtons[r].tag == 101)
                cell = r;
        Check.That(cell >= 0, "listed in the hero panel");
        hero.OnSlotButton(hero.slotButtons[cell]);
        hero.OnEquipButton(hero.equipButton);
        Check.That(GameData.Home.mainSlots[1] == spear && h.weaponSlot == 1, "equipped in entry 1");
        Check.That(hero.equippedMarks[1].IsShown() && hero.slotIconsA[1].IsShown() &&
                       hero.slotIconsA[1].state == HeroPanel.IconIndexOf(101), "mark 1 and slot icon 1");
        Check.Equal(1, Sounds(sounds, 5), "sound 5");

        // A drag of 20 units to the left inside the window turns the preview by 20 degrees.
        float yaw = hero.previewModel.transform.localRotation.eulerAngles.y;
        SpriteFixtures.Touch(0, 0, -150f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 1, -170f, 0f);
        yield return null;
        SpriteFixtures.Touch(0, 3, -170f, 0f);
        yield return SpriteFixtures.Frames(2);
        float turned = Mathf.Repeat(hero.previewModel.transform.localRotation.eulerAngles.y - yaw, 360f);
        Check.That(Mathf.Abs(turned - 20f) < 0.01f, "the drag turns the preview by 20 degrees, got " + turned);
        yield return new WaitForEndOfFrame();
        int after = ModelPixels(Shot(), 187, 140, 406, 448);
        Check.That(after > 20, "still drawn after the turn");
        SoundPlayer.probeHook = null;
        System.Console.WriteLine("hero: bought part 101 for " + spear.value2 + " gold, equipped in slot 1; preview " + before +
                                 " and " + after + " pixels, in the shop " + inShop + ", turned " + turned.ToString("0.0") + " degrees");
        yield return SpriteFixtures.Frames(2);
    }
}

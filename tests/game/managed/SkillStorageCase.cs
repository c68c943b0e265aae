using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The skill panels, the parts storage and the shop's gem shortage on the game's own main level
// (build/GameWithTests): a new player in the town after the opening battle walks to the skill
// trainer on a tap, trains a skill there, takes it out of the loadout and back from the top bar, buys a part, sells
// it from the storage the shop's close leads to, and leaves a gem shortage for the real
// currency store. Each step's frame is written beside the run and must not be one colour.
public static class SkillStorageCase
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

    static int Sounds(List<int> sounds, int index)
    {
        return sounds.FindAll(s => s == index).Count;
    }

    // The drawn frame, written as NAME.png in the sandbox; the number of distinct colours among a
    // grid of samples over the panel's middle, where every panel of the case lies.
    static int Frame(string name)
    {
        var shot = new Texture2D(Screen.width, Screen.height);
        shot.ReadPixels(new Rect(0, 0, Screen.width, Screen.height), 0, 0);
        System.IO.File.WriteAllBytes(System.IO.Path.Combine(Application.persistentDataPath, name + ".png"), shot.EncodeToPNG());
        var seen = new List<Color>();
        for (int y = 120; y < 520; y += 20)
            for (int x = 100; x < 860; x += 20)
            {
                Color c = shot.GetPixel(x, y);
                bool known = false;
                foreach (Color s in seen)
                    known |= Mathf.Abs(s.r - c.r) + Mathf.Abs(s.g - c.g) + Mathf.Abs(s.b - c.b) < 0.06f;
                if (!known)
                    seen.Add(c);
            }
        return seen.Count;
    }

    static IEnumerator Drawn(string name, List<string> frames)
    {
        yield return SpriteFixtures.Frames(2);
        yield return new WaitForEndOfFrame();
        int colours = Frame(name);
        Check.That(colours >= 4, name + ": a drawn frame, " + colours + " colours");
        frames.Add(name + " " + colours);
    }

    [GameTest]
    public static IEnumerator TrainEquipSellAndTheStore()
    {
        GameBootstrap.EnsureStarted();
        // After the opening battle and the first-run guide.
        GameData.Troops.troops[0].kind = 0;
        GameData.Home.homeFlag = false;
        GameData.Current = null;
        GameData.Home.currencyB = 1000;
        GameData.Home.homeText = "Rowan";
        GameData.SaveAll();
        yield return MainLevelContentTests.LoadMainLevel(0);
        var scene = (CampaignScene)GameObject.Find(GameLiterals.BattlefieldName).GetComponent(typeof(CampaignScene));
        var sounds = new List<int>();
        SoundPlayer.probeHook = sounds.Add;
        var frames = new List<string>();
        HomeState home = GameData.Home;
        int[] levels = home.skills.counters;

        // A tap on the skill trainer above the screen's middle: the top bar blocks only its own
        // strip, so the hero walks there and the trainer opens on tab 0.
        scene.OnViewButton(scene.topBar.townButton);
        yield return SpriteFixtures.Frames(2);
        Rect bar = WorldMap.ShownRect(scene.topBar.gameObject);
        Check.That(bar.yMin > 200f, "the top bar blocks its strip only, from y " + bar.yMin);
        Vector3 screen = scene.cameraRig.rigCamera.WorldToScreenPoint(Building(5).transform.position + Vector3.up);
        Check.That(screen.y > Screen.height / 2 && screen.y < Screen.height - 100, "the trainer above the middle, at " + screen);
        SpriteFixtures.Touch(0, 0, screen.x - Screen.width / 2, screen.y - Screen.height / 2);
        yield return null;
        SpriteFixtures.Touch(0, 3, screen.x - Screen.width / 2, screen.y - Screen.height / 2);
        SkillTrainingPanel training = scene.skillTraining;
        for (int wait = 0; wait < 600 && !training.gameObject.active; ++wait)
            yield return null;
        yield return SpriteFixtures.Frames(2);
        Check.That(training.gameObject.active && training.tab == 0 && training.tabButtons[0].state == 1, "the trainer on tab 0");
        int slot = -1;
        for (int i = 0; i < 5; ++i)
        {
            int s = SkillTable.CategoryIds[0][i];
            Check.Equal(levels[s] < 1 ? "1" : (levels[s] + 1).ToString(), training.levelTexts[i].text, "slot " + i + "'s next level");
            if (levels[s] < 1 && slot < 0)
                slot = i;
        }
        Check.That(slot >= 0, "an unlearned skill in tab 0");
        int skill = SkillTable.CategoryIds[0][slot];
        SkillEntry first = SkillTable.Entries[5 * skill];
        training.OnSlotButton(training.slotButtons[slot]);
        Check.That(training.nameText.text == first.Col1 && training.priceText.text == first.Col17.ToString(), "its level-1 record");
        yield return Drawn("training-detail", frames);
        int gold = home.currencyB, gems = home.currencyA;
        int free = System.Array.IndexOf(home.skillPicks[0], -1);
        training.OnTrainButton(training.trainButton);
        Check.That(levels[skill] == 1 && Sounds(sounds, 35) == 1 && training.levelTexts[slot].text == "2", "trained: sound 35, shows 2");
        Check.That(first.Col16 == 0 ? home.currencyB == gold - first.Col17 : home.currencyA == gems - first.Col17, "its price taken");
        Check.That(free >= 0 && home.skillPicks[0][free] == skill, "into the loadout's first free place");
        yield return Drawn("training-trained", frames);
        training.closeButton.onClick(training.closeButton);
        Check.That(!training.gameObject.active && scene.cameraRig.zoomScale == 1f, "closed, the camera back");

        // The top bar's items button: the loadout with the skill at level 1 and its mark.
        scene.OnItemsButton(scene.topBar.itemsButton);
        SkillLoadoutPanel loadout = scene.itemList;
        yield return SpriteFixtures.Frames(2);
        Check.That(loadout.gameObject.active && AuiButton.panelLock && loadout.levelTexts[slot].text == "1" &&
                       loadout.equippedMarks[slot].IsShown() && loadout.tabButtons[0].state == 1, "the loadout, the skill marked");
        loadout.OnSlotButton(loadout.slotButtons[slot]);
        Check.That(loadout.equipState.state == 1 && loadout.nameText.text == first.Col1, "selected: in the loadout");
        yield return Drawn("loadout-in", frames);
        loadout.OnEquipButton(loadout.equipButton);
        Check.That(!loadout.equippedMarks[slot].IsShown() && home.skillPicks[0][free] == -1 && Sounds(sounds, 41) == 1,
                   "taken out: mark gone, sound 41");
        yield return Drawn("loadout-out", frames);
        loadout.OnEquipButton(loadout.equipButton);
        Check.That(loadout.equippedMarks[slot].IsShown() && home.skillPicks[0][free] == skill && Sounds(sounds, 41) == 2, "put back");
        loadout.closeButton.onClick(loadout.closeButton);
        Check.That(!loadout.gameObject.active && !AuiButton.panelLock, "closed and unlocked");

        // The shop: a part bought, then the storage from the shop's close, where it is sold.
        scene.ShowTownView();
        scene.OnBuildingReached(Building(0).model);
        PartShopPanel shop = scene.partsShop;
        yield return SpriteFixtures.Frames(2);
        int at = shop.itemIds.IndexOf(101);
        PartRecord spear = GameData.Parts.Find(0, 101);
        Check.That(at >= 0 && GameData.Equipment.FindById(101) == null, "part 101 on sale, not owned");
        shop.OnSlotButton(shop.slotButtons[at]);
        shop.OnBuyButton(shop.buyButton);
        Check.That(GameData.Equipment.FindById(101) != null, "bought");
        shop.OnCloseButton(shop.closeButton);
        PartStoragePanel storage = scene.partsStorage;
        yield return SpriteFixtures.Frames(2);
        Check.That(!shop.gameObject.active && storage.gameObject.active && storage.kind == 0, "the shop's close: the storage of kind 0");
        var expected = new List<int>();
        foreach (PartRecord part in GameData.Equipment.GetKind(0))
            if (part.classC != 1 && !PartStoragePanel.IsEquipped(part))
                expected.Add(part.id);
        Check.That(string.Join(",", storage.itemIds.ConvertAll(i => i.ToString()).ToArray()) ==
                       string.Join(",", expected.ConvertAll(i => i.ToString()).ToArray()) && storage.itemIds.Contains(101) &&
                       !storage.itemIds.Contains(home.mainSlots[0].id), "the owned unequipped parts, the bought one among them");
        Check.That(storage.templates[0].materials[storage.items[0].state] != null, "with their icons");
        storage.OnSlotButton(storage.slotButtons[storage.itemIds.IndexOf(101)]);
        Check.Equal(spear.value4.ToString(), storage.priceText.text, "its sell price");
        yield return Drawn("storage-detail", frames);
        gold = home.currencyB;
        storage.OnSellButton(storage.sellButton);
        yield return null;
        Check.That(SceneBase.CurrentMessageView().isOpen, "the sell question");
        SceneBase.CloseMessage();
        storage.OnSellAnswer(MessageView.MsgButton.Button0);
        Check.That(home.currencyB == gold + spear.value4 && GameData.Equipment.FindById(101) == null && !storage.itemIds.Contains(101),
                   "sold: gold + its sell price, relisted without it");
        yield return Drawn("storage-sold", frames);
        storage.closeButton.onClick(storage.closeButton);
        Check.That(!storage.gameObject.active && !shop.gameObject.active && scene.cameraRig.zoomScale == 1f && !scene.mapView,
                   "the storage's close: back to the town view");

        // A purchase short of gems: answer 0 closes the shop for the real currency store.
        scene.OnBuildingReached(Building(2).model);
        yield return SpriteFixtures.Frames(2);
        int bomb = shop.itemIds.IndexOf(411);
        Check.That(shop.gameObject.active && shop.kind == 2 && bomb >= 0, "shop 2 sells part 411 for gems");
        // Part 411 needs level 3: the hero has it, and no gems.
        GameData.Profile.level = System.Math.Max(GameData.Profile.level, GameData.Parts.Find(2, 411).value1);
        home.currencyA = 0;
        shop.OnSlotButton(shop.slotButtons[bomb]);
        shop.OnBuyButton(shop.buyButton);
        yield return null;
        Check.That(SceneBase.CurrentMessageView().isOpen && SceneBase.CurrentMessageView().text.text == UIText.NotEnoughGems,
                   "the gem question, not " + SceneBase.CurrentMessageView().text.text);
        SceneBase.CloseMessage();
        shop.OnStoreAnswer(MessageView.MsgButton.Button0);
        yield return SpriteFixtures.Frames(2);
        Check.That(!shop.gameObject.active && scene.mapView && scene.currencyStore.gameObject.active && AuiButton.popupLock &&
                       scene.currencyStore.packButtons.Length > 0, "the shop closed, the map view and the currency store open");
        yield return Drawn("currency-store", frames);
        scene.currencyStore.Close();
        SoundPlayer.probeHook = null;
        System.Console.WriteLine("skills: trained skill " + skill + " for " + first.Col17 + (first.Col16 == 0 ? " gold" : " gems") +
                                 ", loadout place " + free + "; storage: sold part 101 for " + spear.value4 + " gold; frames " +
                                 string.Join(", ", frames.ToArray()));
        yield return SpriteFixtures.Frames(2);
    }
}

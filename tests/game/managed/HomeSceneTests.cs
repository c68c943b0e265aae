using System.Collections;
using System.Reflection;
using TovakEngine;

// The home scene built in code as its level holds it, with the bundle's hero prefab on the stand
// and a message box the tests read.
public static class HomeSceneTests
{
    static GameObject Panel(string name)
    {
        return new GameObject(name);
    }

    static AuiButton Button(GameObject parent, string name, float x, float y)
    {
        AuiButton button = SpriteFixtures.Button(name, x, y, 120f, 50f);
        if (parent != null)
            button.transform.parent = parent.transform;
        return button;
    }

    static TextMesh Text(GameObject parent, string name)
    {
        var holder = new GameObject(name);
        holder.transform.parent = parent.transform;
        holder.AddComponent(typeof(MeshRenderer));
        var text = (TextMesh)holder.AddComponent(typeof(TextMesh));
        text.font = Resources.GetBuiltinResource(typeof(Font), "Arial.ttf") as Font;
        return text;
    }

    public static HomeScene Build()
    {
        // The bundle's prefabs carry no script field values: the hero's spawner gets the three
        // shown variants its class starts with, as the game's content writes them.
        var hero = AssetLoader.Load(GameLiterals.UnitPrefabFolder, UnitBuilder.BasePrefabName, typeof(GameObject)) as GameObject;
        var heroSpawner = hero != null ? (AttachmentSpawner)hero.GetComponent(typeof(AttachmentSpawner)) : null;
        if (heroSpawner != null && (heroSpawner.currentVariant == null || heroSpawner.currentVariant.Length < 3))
            heroSpawner.currentVariant = new[] { 0, 0, 0 };
        var root = new GameObject("Home Scene");
        root.AddComponent(typeof(TouchInput));
        var home = (HomeScene)root.AddComponent(typeof(HomeScene));
        home.slotPanel = Panel("Slot Panel");
        home.emptyPanel = Panel("Empty Panel");
        home.namePanel = Panel("Name Panel");
        home.noticePanel = Panel("Notice Panel");
        home.topPanel = Panel("Top Panel");
        // Buttons stay clear of the stand's tap areas (|x| > 200, |y| < 190).
        home.titleButton = Button(home.topPanel, "Title", -400f, 280f);
        home.newGameButton = Button(home.emptyPanel, "New Game", 0f, -250f);
        home.confirmNameButton = Button(home.namePanel, "Confirm", 100f, -250f);
        home.cancelNameButton = Button(home.namePanel, "Cancel", -100f, -250f);
        home.enterButton = Button(home.slotPanel, "Enter", 100f, -250f);
        home.deleteButton = Button(home.slotPanel, "Delete", -100f, -250f);
        home.skipNoticeButton = Button(home.noticePanel, "Skip", 400f, -280f);
        home.stand = new GameObject("Stand").transform;
        home.levelText = Text(home.slotPanel, "Level Text");
        home.nameText = Text(home.slotPanel, "Name Text");
        home.noticeText = Text(home.noticePanel, "Notice Text");
        home.chosenNameText = Text(home.namePanel, "Chosen Name");
        home.titleText1 = Text(home.topPanel, "Title Text 1");
        home.titleText2 = Text(home.topPanel, "Title Text 2");
        home.nameButtons = new AuiButton[6];
        home.nameTexts = new TextMesh[6];
        for (int i = 0; i < 6; ++i)
        {
            home.nameButtons[i] = Button(home.namePanel, "Name " + i, -250f + 100f * i, 250f);
            home.nameTexts[i] = Text(home.namePanel, "Name Text " + i);
            home.nameTexts[i].text = "scene " + i;
        }
        var builder = new GameObject("Unit Builder");
        home.unitBuilder = (UnitBuilder)builder.AddComponent(typeof(UnitBuilder));
        home.attachParent = (PrefabPool)builder.AddComponent(typeof(PrefabPool));
        return home;
    }

    // The scene's message box is the test's: the bundle has no prefab for it.
    static MessageView UseMessageBox()
    {
        MessageView view = SceneServiceTests.MakeMessageBox();
        typeof(SceneBase).GetField("s_MessageView", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, view);
        return view;
    }

    static bool Saved(int slot)
    {
        return PlayerPrefs.HasKey(SaveData.SlotKey(slot));
    }

    static void Tap(float x, float y)
    {
        SpriteFixtures.Touch(0, 0, x, y);
    }

    static IEnumerator Release(float x, float y)
    {
        yield return null;
        SpriteFixtures.Touch(0, 3, x, y);
        yield return null;
    }

    [GameTest]
    public static IEnumerator TheStandCarriesThreeDressedUnitsAndTurnsByTaps()
    {
        DeviceProfile.lastSlot = 0;
        HomeScene home = Build();
        yield return null;
        MessageView view = UseMessageBox();
        Check.Equal(3, home.units.Length, "three display units");
        for (int i = 0; i < 3; ++i)
        {
            BattleUnit unit = home.units[i];
            Check.That(unit != null && unit.transform.parent == home.stand, "unit " + i + " stands on the stand");
            Check.Near(Quaternion.Euler(0f, 120f * i, 0f) * new Vector3(0f, 0f, 2f), unit.transform.localPosition,
                       "unit " + i + " at (0, 0, 2) turned");
            Check.That(Mathf.Abs(Mathf.DeltaAngle(120f * i, unit.transform.localEulerAngles.y)) < 0.01f, "unit " + i + " faces out");
            var spawner = (AttachmentSpawner)unit.GetComponent(typeof(AttachmentSpawner));
            Check.That(spawner.mountA != null && spawner.mountB != null, "unit " + i + " carries the blade and its second part");
        }
        Check.That(home.emptyPanel.active && !home.slotPanel.active, "a free slot shows the empty panel");

        // tap x, y -> slot after the turn (from the slot before)
        float[][] taps = {
            new[] { -250f, 0f, 1f }, new[] { 250f, 0f, 0f }, new[] { 250f, 0f, 2f }, new[] { -250f, 0f, 0f },
            new[] { -250f, 200f, 0f }, new[] { 0f, 0f, 0f }, new[] { 199f, 0f, 0f },
        };
        foreach (float[] tap in taps)
        {
            string what = "tap at (" + tap[0] + ", " + tap[1] + ")";
            Tap(tap[0], tap[1]);
            yield return Release(tap[0], tap[1]);
            if (home.turnDirection != 0)
            {
                Check.That(!home.emptyPanel.active && !home.slotPanel.active, what + ": the panels go during the turn");
                // A tap during the turn is ignored.
                Tap(-250f, 0f);
                yield return Release(-250f, 0f);
                yield return new WaitForSeconds(0.3f);
                Check.That(home.turnDirection != 0, what + ": still turning after 0.4 s");
                yield return new WaitForSeconds(0.2f);
            }
            Check.Equal(0, home.turnDirection, what + ": no turn under way");
            Check.Equal((int)tap[2], HomeScene.selectedSlot, what);
            Check.That(Mathf.Abs(Mathf.DeltaAngle(120f * tap[2], home.stand.localEulerAngles.y)) < 0.01f, what + ": the stand's yaw");
        }

        home.hold = true;
        Tap(-250f, 0f);
        yield return Release(-250f, 0f);
        Check.Equal(0, home.turnDirection, "no turn while held");
        home.hold = false;
        view.Open("Open", 0, false, null, false, null);
        Tap(-250f, 0f);
        yield return Release(-250f, 0f);
        Check.Equal(0, home.turnDirection, "no turn under a message");
        view.Close();
    }

    // The hero's 0.5-s cheer runs at a quarter of its speed: 2 s, cross-faded to idle at 1.9 s.
    [GameTest]
    public static IEnumerator TheFrontUnitCheersWhileTheOthersIdle()
    {
        DeviceProfile.lastSlot = 1;
        HomeScene home = Build();
        yield return SpriteFixtures.Frames(2);
        for (int i = 0; i < 3; ++i)
        {
            Animation animation = home.units[i].model.FindAnimation();
            string playing = i == 1 ? GameLiterals.HomeAppealClip : GameLiterals.HomeIdleClip;
            string other = i == 1 ? GameLiterals.HomeIdleClip : GameLiterals.HomeAppealClip;
            Check.That(animation.IsPlaying(playing) && !animation.IsPlaying(other), "unit " + i + " plays " + playing);
        }
        Animation front = home.units[1].model.FindAnimation();
        yield return new WaitForSeconds(1.7f);
        Check.That(front.IsPlaying(GameLiterals.HomeAppealClip) && !front.IsPlaying(GameLiterals.HomeIdleClip),
                   "still cheering at 1.75 s");
        yield return new WaitForSeconds(0.3f);
        Check.That(front.IsPlaying(GameLiterals.HomeIdleClip), "fading to idle by 2 s");
        DeviceProfile.lastSlot = 0;
    }

    [GameTest]
    public static IEnumerator ANameNeedsTwoCharactersWithoutSlashOrBreak()
    {
        DeviceProfile.lastSlot = 1;
        HomeScene home = Build();
        yield return null;
        MessageView view = UseMessageBox();
        Check.Equal("Aldric", home.nameTexts[0].text, "the candidates come from the table");
        Check.Equal("Fenna", home.nameTexts[5].text, "as many as there are name texts");
        string[][] refusals = { new[] { " a ", "a" }, new[] { "  b", "b" }, new[] { "a/b", "a/b" }, new[] { "a\nb ", "a\nb" } };
        foreach (string[] pair in refusals)
        {
            string refused = pair[0];
            home.OnNewGameButton(home.newGameButton);
            home.chosenName = refused;
            home.OnConfirmNameButton(home.confirmNameButton);
            Check.That(view.isOpen && view.text.text == UIText.NameTooShort, "'" + refused + "' is refused with the message");
            Check.That(home.namePanel.active && home.slots[1].name == "" && !Saved(1), "'" + refused + "' saves nothing");
            Check.Equal(pair[1], home.chosenName, "the trimmed name is kept");
            view.Close();
        }
        home.OnNameChoice(home.nameButtons[1]);
        Check.Equal("Brenna", home.chosenNameText.text, "a candidate is chosen");
        home.chosenName = "ab";
        home.OnConfirmNameButton(home.confirmNameButton);
        Check.That(!view.isOpen && !home.namePanel.active && home.slotPanel.active, "accepted");
        Check.That(home.slots[1].name == "ab" && home.slots[1].isNew && Saved(1), "a new save in the slot");
        Check.Equal(GameLiterals.HomeLevelPrefix + "1", home.levelText.text, "level 1 shown");
        SaveData.DeleteSlot(1);
    }

    [GameTest]
    public static void EachSlotShowsOnlyItsOwnSave()
    {
        GameBootstrap.EnsureStarted();
        SaveData.SelectSlot(0);
        GameData.LoadAll();
        GameData.Home.homeText = "Aldric";
        GameData.Profile.level = 7;
        GameData.Profile.baseValue1 = 55;
        GameData.SaveAll();
        SaveData.SelectSlot(1);
        GameData.LoadAll();
        GameData.Home.homeText = "Brenna";
        GameData.SaveAll();
        // The second save lost its profile section.
        SaveData.root.children.RemoveAll(entry => entry.key == GameLiterals.ProfileSaveKey);
        SaveData.Save();
        var holder = new GameObject("Slots");
        holder.active = false;
        var home = (HomeScene)holder.AddComponent(typeof(HomeScene));
        home.LoadSlots();
        Check.That(home.slots[0].name == "Aldric" && home.slots[0].level == 7 && home.slots[0].score == 55 &&
                   !home.slots[0].isNew, "the full save");
        Check.That(home.slots[1].name == "Brenna" && home.slots[1].level == 1 && home.slots[1].score == 10,
                   "the save without a profile shows the table's level, not the previous slot's");
        Check.That(home.slots[2].name == "" && home.slots[2].isNew, "the free slot");
        SaveData.DeleteSlot(0);
        SaveData.DeleteSlot(1);
    }

    [GameTest]
    public static void EnteringRoutesByTheTerritoriesAndTheCalendar()
    {
        GameBootstrap.EnsureStarted();
        // own, enemy, day, hour -> level, full story (story only)
        object[][] cases = {
            new object[] { 0, 45, 0, 0, GameLiterals.MainLevel, null },
            new object[] { 0, 45, 3, 0, GameLiterals.StoryLevel, false },
            new object[] { 0, 45, 0, 5, GameLiterals.StoryLevel, false },
            new object[] { 45, 0, 9, 0, GameLiterals.StoryLevel, true },
            new object[] { 2, 43, 9, 4, GameLiterals.MainLevel, null },
        };
        foreach (object[] c in cases)
        {
            string what = "own " + c[0] + ", day " + c[2] + ", hour " + c[3];
            GameData.LoadAll();
            TroopInfo[] troops = GameData.Troops.troops;
            for (int i = 0; i < troops.Length; ++i)
                troops[i].kind = i < (int)c[0] ? 0 : 1;
            GameData.Calendar.day = (int)c[2];
            GameData.Calendar.hour = (int)c[3];
            GameBootstrap.battleMode = 1;
            StoryScene.fullStory = c[5] == null || !(bool)c[5];
            Check.Equal((string)c[4], HomeScene.ChooseDestination(), what);
            if (c[5] == null)
                Check.Equal(0, GameBootstrap.battleMode, what + ": the town view");
            else
                Check.Equal((bool)c[5], StoryScene.fullStory, what + ": the story's length");
        }
    }

    [GameTest]
    public static IEnumerator DeletingResetsTheDisplayUnitAndARegistrationCountsOnlyOnSuccess()
    {
        DeviceProfile.lastSlot = 2;
        HomeScene home = Build();
        yield return null;
        MessageView view = UseMessageBox();
        home.slots[2] = new HomeSlot { name = "Corvin", partIds = new[] { 202, 213, 224 }, weaponId = 0, isNew = false };
        home.DressUnits();
        var spawner = (AttachmentSpawner)home.units[2].GetComponent(typeof(AttachmentSpawner));
        Check.Equal("2,3,4", string.Join(",", System.Array.ConvertAll(spawner.currentVariant, v => v.ToString())), "dressed");
        Check.That(spawner.mountA == null, "no part for weapon 0");
        home.OnDeleteButton(home.deleteButton);
        Check.That(view.isOpen && view.buttons[0].gameObject.active && view.buttons[1].gameObject.active,
                   "deleting asks with two buttons");
        home.OnDeleteAnswer(MessageView.MsgButton.Button1);
        Check.Equal("Corvin", home.slots[2].name, "the second button keeps the save");
        home.OnDeleteAnswer(MessageView.MsgButton.Button0);
        HomeSlot reset = home.slots[2];
        Check.That(reset.name == "" && reset.weaponId == 100 && reset.partIds[0] == 200 && reset.partIds[1] == 210 &&
                   reset.partIds[2] == 220, "a default slot");
        Check.Equal("0,0,0", string.Join(",", System.Array.ConvertAll(spawner.currentVariant, v => v.ToString())),
                    "the display unit wears 200, 210, 220");
        Check.That(spawner.mountA != null && home.emptyPanel.active, "and the blade 100 again");
        view.Close();

        home.slots[2] = new HomeSlot { name = "Corvin", score = 30, isNew = false };
        home.AskRegisterScore();
        Check.That(view.isOpen, "a score above 0 is offered for the ranking");
        view.Close();
        // The requester answers true when the upload failed.
        home.OnRegisterResult(true);
        Check.That(!home.slots[2].registered && !view.isOpen, "a failed upload registers nothing");
        home.OnRegisterResult(false);
        Check.That(home.slots[2].registered && view.isOpen && view.text.text == UIText.RegisterDone,
                   "a successful one registers and says so");
        view.Close();
    }
}

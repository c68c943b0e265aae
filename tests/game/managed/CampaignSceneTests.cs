using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The order CloseAllPanels hides the panels in, told by each panel's object going off.
public class CampaignOffRecorder : MonoBehaviour
{
    public static List<string> order = new List<string>();

    void OnDisable()
    {
        order.Add(gameObject.name);
    }
}

// The campaign controller over the code-built panel prefabs: its set-up order and wiring, the
// two views with their music, the close-ups on the town's buildings.
public static class CampaignSceneTests
{
    static AudioClip Tone()
    {
        return AudioClip.Create("Campaign Tone", 44100, 1, 44100, false, false);
    }

    static List<string> Without(string[] names, params string[] left)
    {
        var list = new List<string>(names);
        foreach (string name in left)
            list.Remove(name);
        return list;
    }

    static void SameOrder(List<string> expected, List<string> actual, string what)
    {
        Check.Equal(string.Join(",", expected.ToArray()), string.Join(",", actual.ToArray()), what);
    }

    [GameTest]
    public static IEnumerator SetUpCreatesThePanelsInOrderAndWiresThem()
    {
        GameBootstrap.EnsureStarted();
        foreach (bool newPlayer in new[] { true, false })
        {
            string what = newPlayer ? "new player" : "returning player";
            GameData.Home.homeFlag = newPlayer;
            GameData.Current = null;
            CampaignFixtures.UsePrefabs();
            // A placed pause menu is found; a placed top bar gets a loaded one beside it.
            GameObject placedPause = CampaignFixtures.Keep(new GameObject("PauseMenu"));
            placedPause.AddComponent(typeof(PauseMenu));
            AuiButton placedButton = CampaignFixtures.Button(placedPause, "resumeButton", 0f, 0f);
            GameObject placedBar = CampaignFixtures.Keep(new GameObject("TopBar"));
            placedBar.AddComponent(typeof(TopBar));
            CampaignScene scene = CampaignFixtures.Scene(true);
            yield return null;
            yield return null;
            Camera hud = scene.input.GetHudCamera();

            List<string> expected = Without(CampaignFixtures.LoadOrder, "PauseMenu");
            if (!newPlayer)
                expected.Remove("FirstRunGuide");
            SameOrder(expected, CampaignFixtures.Loaded, what + ": the prefabs asked for, in order");
            Check.That(scene.pauseMenu != null && scene.pauseMenu.gameObject == placedPause && !placedPause.active,
                       what + ": the placed pause menu is used and deactivated");
            Check.That(scene.pauseMenu.campaignScene == scene && placedButton.camera == hud, what + ": the pause menu's wiring");
            Check.That(scene.topBar != null && scene.topBar.gameObject != placedBar && placedBar != null,
                       what + ": a loaded top bar beside the placed one");
            Check.That(scene.topBar.heroButton.camera == hud && scene.partsShop.closeButton.camera == hud,
                       what + ": panels map through the interface camera");
            Check.That(scene.extraPanel != null && scene.extraPanel.active, what + ": the extra panel stays active");
            var extraButton = scene.extraPanel.transform.GetChild(0).GetComponent(typeof(AuiButton)) as AuiButton;
            Check.That(extraButton != null && extraButton.camera != hud, what + ": the extra panel gets no camera");
            Check.That((scene.firstRunGuide != null) == newPlayer, what + ": the guide only while pending");
            if (newPlayer)
            {
                var guideButton = (AuiButton)scene.firstRunGuide.transform.GetChild(0).GetComponent(typeof(AuiButton));
                Check.That(guideButton.camera != hud && scene.firstRunGuide.guideCamera == hud &&
                               scene.firstRunGuide.input == scene.input && scene.firstRunGuide.scene == scene &&
                               !scene.firstRunGuide.gameObject.active,
                           what + ": the guide gets camera, input and scene, deactivated");
            }
            foreach (Component panel in new Component[] { scene.upgradePanel, scene.leaderList, scene.newsList, scene.rewardPopup,
                                                          scene.eventPopup, scene.settingsPanel, scene.pictureGuide })
                Check.That(!panel.gameObject.active, what + ": " + panel.name + " deactivated");
            Check.That(scene.topBar.heroButton.onClick == (AuiButtonCallback)scene.OnHeroButton &&
                           scene.topBar.itemsButton.onClick == (AuiButtonCallback)scene.OnItemsButton &&
                           scene.topBar.mapButton.onClick == (AuiButtonCallback)scene.OnViewButton &&
                           scene.topBar.pauseButton.onClick == (AuiButtonCallback)scene.OnPauseButton &&
                           scene.topBar.townButton.onClick == (AuiButtonCallback)scene.OnViewButton,
                       what + ": the top bar's callbacks");
            Check.That(scene.partsShop.closeButton.onClick == (AuiButtonCallback)scene.OnShopClose &&
                           scene.upgradePanel.closeButton.onClick == (AuiButtonCallback)scene.OnUpgradeClose &&
                           scene.leaderList.closeButton.onClick == (AuiButtonCallback)scene.OnLeaderListClose &&
                           scene.orderBoard.closeButton.onClick == (AuiButtonCallback)scene.OnOrderBoardClose &&
                           scene.quizBoard.closeButton.onClick == (AuiButtonCallback)scene.OnQuizBoardClose &&
                           scene.offerPanel.closeButton.onClick == (AuiButtonCallback)scene.OnOfferClose &&
                           scene.attackAlert.alertButton.onClick == (AuiButtonCallback)scene.OnAttackAlert,
                       what + ": the close buttons and the alert");
            Check.That(scene.partsShop.storagePanel == scene.partsStorage && scene.partsStorage.shopPanel == scene.partsShop &&
                           scene.partsShop.scene == scene && scene.partsShop.heroUnit == scene.input.unit &&
                           scene.heroPanel.heroUnit == scene.input.unit && scene.skillTraining.scene == scene &&
                           scene.upgradePanel.scene == scene && scene.rewardPopup.scene == scene &&
                           scene.quizBoard.scene == scene && scene.offerPanel.scene == scene &&
                           scene.orderBoard.heroUnit == scene.input.unit,
                       what + ": the panels' own fields");
            Check.That(scene.worldMap.scene == scene && scene.attackAlert.worldMap == scene.worldMap &&
                           scene.energyStore.currencyStore == scene.currencyStore,
                       what + ": map, alert and stores");
            List<Rect> blocked = scene.input.blockedRects;
            // The bar's five 60 x 40 buttons at y 290 from x -400 to -100.
            Rect bar = new Rect(-430f, 270f, 360f, 40f);
            Check.That(blocked.Count == 3 && blocked[0] == new Rect(-470f, 170f, 150f, 138f) &&
                           blocked[1] == new Rect(-320f, 268f, 150f, 40f),
                       what + ": the blocked rectangles");
            Check.Equal(bar, blocked[2], what + ": the top bar's rectangle, its sprites built");
            Check.That(scene.input.targetMode == (UnitCharactorCallback)scene.OnBuildingReached, what + ": the arrival callback");
            Check.That(scene.cameraRig.pitch == 15f, what + ": the rig pitched by 15");
            // A new player starts in the town a frame after the map view of set-up.
            Check.That(scene.mapView != newPlayer && scene.input.inputEnabled == newPlayer, what + ": the view after a frame");
            yield return CampaignFixtures.TearDown(scene);
        }
    }

    [GameTest]
    public static IEnumerator AMissingPrefabIsNamedAndTheMapStillShows()
    {
        GameBootstrap.EnsureStarted();
        GameData.Home.homeFlag = false;
        CampaignFixtures.UsePrefabs("HeroPanel", "QuizBoard");
        CampaignScene scene = CampaignFixtures.Scene(true);
        yield return null;
        yield return null;
        Check.That(scene.heroPanel == null && scene.quizBoard == null, "the two missing panels are none");
        Check.That(scene.worldMap != null && scene.worldMap.gameObject.active && scene.mapView, "the map view shows");
        // Calls on the absent panels are skipped.
        scene.OnHeroButton(null);
        scene.OnQuizBoardClose(null);
        scene.ShowTownView();
        scene.ReturnToMainView();
        yield return new WaitForSeconds(0.5f);
        Check.That(scene.worldMap.markers.Length == 45, "the map placed its markers");
        yield return CampaignFixtures.TearDown(scene);
    }

    [GameTest]
    public static IEnumerator TheTwoViewsSwitchTheirMusicAndButtons()
    {
        GameBootstrap.EnsureStarted();
        GameData.Home.homeFlag = false;
        GameData.Current = null;
        DeviceProfile.musicVolume = 100;
        CampaignFixtures.UsePrefabs();
        CampaignScene scene = CampaignFixtures.Scene(true);
        yield return null;
        yield return null;
        Check.That(scene.mapMusic != null && scene.townMusic != null && scene.rewardMusic != null, "three music sources");
        var sources = (AudioSource[])System.Array.ConvertAll(scene.GetComponents(typeof(AudioSource)), c => (AudioSource)c);
        Check.That(sources.Length == 3 && sources[0] == scene.mapMusic && sources[1] == scene.townMusic &&
                       sources[2] == scene.rewardMusic, "on the controller's object in the order map, town, reward");
        foreach (AudioSource source in sources)
            Check.That(source.loop && !source.playOnAwake, "looping, not on awake");
        Check.That(Mathf.Abs(scene.mapMusic.volume - 0.991f) < 1e-3f && scene.townMusic.volume == 1f &&
                       scene.rewardMusic.volume == 1f, "map at 100 / 100.9, the others at set-up's 1.0");
        Check.That(DeviceProfile.musicSource == scene.mapMusic, "the map music is the current source");
        Check.That(scene.mapView && scene.worldMap.gameObject.active && !scene.input.inputEnabled, "map view, input off");
        Check.That(scene.topBar.townButton.shown && !scene.topBar.mapButton.shown, "town button shown, map button hidden");

        // With clips the sources play and pause.
        scene.mapMusic.clip = Tone();
        scene.townMusic.clip = Tone();
        scene.rewardMusic.clip = Tone();
        scene.ReturnToMainView();
        yield return null;
        Check.That(scene.mapMusic.isPlaying && !scene.townMusic.isPlaying && !scene.rewardMusic.isPlaying, "map music plays");
        scene.OnViewButton(scene.topBar.townButton);
        yield return null;
        Check.That(!scene.mapView && !scene.worldMap.gameObject.active && scene.input.inputEnabled, "town view, input on");
        Check.That(!scene.topBar.townButton.shown && scene.topBar.mapButton.shown, "map button shown in the town");
        Check.That(scene.townMusic.isPlaying && !scene.mapMusic.isPlaying && !scene.rewardMusic.isPlaying &&
                       Mathf.Abs(scene.townMusic.volume - 0.991f) < 1e-3f && DeviceProfile.musicSource == scene.townMusic,
                   "town music at 0.991");
        scene.OnViewButton(scene.topBar.mapButton);
        yield return null;
        Check.That(scene.mapView && scene.mapMusic.isPlaying && !scene.townMusic.isPlaying, "the map button brings the map back");

        // An active alert: the indicator loops on the map.
        GameData.CastleBrain.pending.active = true;
        scene.ReturnToMainView();
        SpriteAnimator indicator = scene.worldMap.attackIndicator;
        Check.That(indicator.shown && indicator.playing && indicator.loop && !indicator.hideWhenDone, "the alert's indicator loops");
        GameData.CastleBrain.pending.Clear();

        // Every panel shown, then closed in order.
        Component[] closed = { scene.heroPanel, scene.partsShop, scene.partsStorage, scene.itemList, scene.skillTraining,
                               scene.guideBalloon, scene.worldMap, scene.rewardPopup, scene.eventPopup, scene.newsList,
                               scene.leaderList, scene.currencyStore, scene.energyStore, scene.orderBoard, scene.quizBoard,
                               scene.offerPanel, scene.settingsPanel, scene.pictureGuide };
        var names = new List<string>();
        foreach (Component panel in closed)
        {
            panel.gameObject.SetActiveRecursively(true);
            panel.gameObject.AddComponent(typeof(CampaignOffRecorder));
            names.Add(panel.gameObject.name);
        }
        scene.upgradePanel.gameObject.SetActiveRecursively(true);
        scene.cameraRig.zoomScale = 0.5f;
        CampaignOffRecorder.order.Clear();
        scene.CloseAllPanels();
        SameOrder(names, CampaignOffRecorder.order, "CloseAllPanels' order");
        Check.That(scene.upgradePanel.gameObject.active, "the upgrade panel is not closed there");
        Check.That(scene.cameraRig.zoomScale == 1f && scene.input.inputEnabled, "then the close-up ends");
        foreach (Component panel in closed)
            Object.Destroy(panel.GetComponent(typeof(CampaignOffRecorder)));
        yield return CampaignFixtures.TearDown(scene);
    }

    [GameTest]
    public static IEnumerator TheLastBattlePlaysOneMarkerAtItsTarget()
    {
        GameBootstrap.EnsureStarted();
        GameData.Home.homeFlag = false;
        TroopInfo target = GameData.Troops.troops[6];
        foreach (bool won in new[] { true, false })
        {
            var battle = new DataRowA();
            battle.attacker = GameData.Troops.troops[5];
            battle.defender = target;
            battle.won = won;
            GameData.Current = battle;
            CampaignFixtures.UsePrefabs();
            CampaignScene scene = CampaignFixtures.Scene(true);
            yield return new WaitForSeconds(0.4f);
            SpriteAnimator shown = won ? scene.worldMap.victoryMarker : scene.worldMap.defeatMarker;
            SpriteAnimator other = won ? scene.worldMap.defeatMarker : scene.worldMap.victoryMarker;
            Check.That(!shown.shown && !other.shown, "won " + won + ": nothing before 0.5 s");
            yield return new WaitForSeconds(0.2f);
            Check.That(shown.shown && shown.playing && !shown.loop && shown.hideWhenDone && !other.shown,
                       "won " + won + ": one marker plays once");
            Check.Near(new Vector3(target.mapX, target.mapY, 0f), shown.transform.localPosition, "won " + won + ": at the target");
            yield return CampaignFixtures.TearDown(scene);
        }
        GameData.Current = null;
        CampaignFixtures.UsePrefabs();
        CampaignScene plain = CampaignFixtures.Scene(true);
        yield return new WaitForSeconds(0.7f);
        Check.That(!plain.worldMap.victoryMarker.shown && !plain.worldMap.defeatMarker.shown, "no battle, no marker");
        yield return CampaignFixtures.TearDown(plain);
    }

    [GameTest]
    public static IEnumerator ReachingABuildingOpensItsPanelWithACloseUp()
    {
        GameBootstrap.EnsureStarted();
        GameData.Home.homeFlag = false;
        GameData.Current = null;
        CampaignFixtures.UsePrefabs();
        CampaignScene scene = CampaignFixtures.Scene(true);
        yield return null;
        yield return null;
        var sounds = new List<int>();
        SoundPlayer.probeHook = index => sounds.Add(index);
        Camera rigCamera = scene.cameraRig.rigCamera;
        BattleUnit hero = scene.input.unit;

        // In the map view nothing happens.
        BattleUnit shop = CampaignFixtures.Unit("Building 0", 2, 0, new Vector3(10f, 0f, 0f));
        scene.OnBuildingReached(shop.model);
        Check.That(sounds.Count == 0 && !scene.partsShop.gameObject.active && scene.cameraRig.zoomScale == 1f,
                   "the map view ignores arrivals");
        scene.ShowTownView();

        // type, sound, balloon text (null: no balloon), balloon x, yes/no buttons, offset x, height, opened panel
        object[][] table = {
            new object[] { 0, 30, UIText.ShopGreeting0, -258f, false, -3f, 3f, scene.partsShop.gameObject },
            new object[] { 1, 29, UIText.ShopGreeting1, -258f, false, -3f, 3f, scene.partsShop.gameObject },
            new object[] { 2, 28, UIText.ShopGreeting2, -258f, false, -3f, 3f, scene.partsShop.gameObject },
            new object[] { 3, 33, UIText.MapQuestion, 0f, true, 0f, 3f, null },
            new object[] { 4, 31, null, 0f, false, 0f, 4f, scene.orderBoard.gameObject },
            new object[] { 5, 32, UIText.SkillTrainerGreeting, -258f, false, -3f, 3f, scene.skillTraining.gameObject },
            new object[] { 6, 39, null, 0f, false, 0f, 4f, scene.offerPanel.gameObject },
            new object[] { 7, 40, null, 0f, false, 0f, 4f, scene.offerPanel.gameObject },
            new object[] { 8, 36, null, 0f, false, 0f, 4f, scene.quizBoard.gameObject },
        };
        foreach (object[] row in table)
        {
            int type = (int)row[0];
            string what = "type " + type;
            sounds.Clear();
            rigCamera.fieldOfView = 45f;
            BattleUnit building = CampaignFixtures.Unit("Building " + type, 2, type, new Vector3(10f, 0f, 0f));
            scene.OnBuildingReached(building.model);
            Check.That(sounds.Count == 1 && sounds[0] == (int)row[1], what + ": sound " + row[1]);
            var text = (string)row[2];
            Check.That(scene.guideBalloon.gameObject.active == (text != null), what + ": the balloon");
            if (text != null)
            {
                Check.Equal(text, scene.guideBalloon.messageText.text, what + ": the balloon's text");
                Check.Equal((float)row[3], scene.guideBalloon.transform.position.x, what + ": the balloon's place");
                bool buttons = (bool)row[4];
                Check.That(scene.guideBalloon.firstButton.shown == buttons && scene.guideBalloon.secondButton.shown == buttons,
                           what + ": the balloon's buttons");
                if (buttons)
                    Check.That(scene.guideBalloon.firstButton.onClick == (AuiButtonCallback)scene.OnMapQuestionYes &&
                                   scene.guideBalloon.secondButton.onClick == (AuiButtonCallback)scene.OnMapQuestionNo,
                               what + ": yes and no");
            }
            var opened = (GameObject)row[7];
            if (opened != null)
                Check.That(opened.active, what + ": its panel opens");
            if (type == 6 || type == 7)
                Check.Equal(type - 6, scene.offerPanel.kind, what + ": the offers");
            if (type <= 2)
                Check.Equal(type, scene.partsShop.kind, what + ": the shop's tab");
            Check.That(scene.cameraRig.zoomScale == 0.5f && scene.cameraRig.offsetX == (float)row[5] &&
                           scene.cameraRig.heightOffset == (float)row[6], what + ": the close-up's offsets");
            Check.That(rigCamera.fieldOfView == 60f && scene.savedFieldOfView == 45f, what + ": field of view 60, 45 kept");
            Check.That(scene.cameraRig.target == building.transform && !scene.input.inputEnabled, what + ": on the building, input off");
            Vector3 facing = building.transform.forward;
            Check.That(Vector3.Dot(facing, (hero.transform.position - building.transform.position).normalized) > 0.99f,
                       what + ": the building faces the hero");
            if (type == 8)
            {
                Check.That(!building.sceneFlag, what + ": the quiz character stops idling");
                scene.quizBuilding = building.gameObject;
                scene.OnQuizBoardClose(null);
                Check.That(building.sceneFlag && !scene.quizBoard.gameObject.active, what + ": idling again after the close");
            }
            else
                scene.EndFocus();
            Check.That(scene.cameraRig.zoomScale == 1f && scene.cameraRig.offsetX == 0f && scene.cameraRig.heightOffset == 0f &&
                           rigCamera.fieldOfView == 45f && scene.cameraRig.target == hero.transform && scene.input.inputEnabled &&
                           !scene.guideBalloon.gameObject.active,
                       what + ": the close-up ends at zoom 1 and the saved field of view");
            scene.CloseAllPanels();
        }

        // Type 9 and a unit of another kind change nothing.
        sounds.Clear();
        scene.OnBuildingReached(CampaignFixtures.Unit("Building 9", 2, 9, Vector3.zero).model);
        scene.OnBuildingReached(CampaignFixtures.Unit("Figure", 1, 4, Vector3.zero).model);
        Check.That(sounds.Count == 0 && scene.cameraRig.zoomScale == 1f && scene.input.inputEnabled, "nothing for 9 or kind 1");

        // The map question: yes goes to the map, no only closes the balloon.
        scene.OnBuildingReached(CampaignFixtures.Unit("Gate", 2, 3, new Vector3(0f, 0f, 8f)).model);
        scene.OnMapQuestionNo(null);
        Check.That(!scene.mapView && !scene.guideBalloon.gameObject.active && scene.input.inputEnabled, "no stays in the town");
        scene.OnBuildingReached(CampaignFixtures.Unit("Gate 2", 2, 3, new Vector3(0f, 0f, 8f)).model);
        scene.OnMapQuestionYes(null);
        Check.That(scene.mapView && scene.worldMap.gameObject.active, "yes shows the map");
        yield return CampaignFixtures.TearDown(scene);
    }
}

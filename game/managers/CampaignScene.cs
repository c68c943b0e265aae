using System.Collections;
using System.Globalization;
using TovakEngine;

// The top bar's buttons; the combat scene uses its middle three.
public class TopBar : MonoBehaviour
{
    public AuiButton mapButton;
    public AuiButton heroButton;
    public AuiButton itemsButton;
    public AuiButton pauseButton;
    public AuiButton townButton;
}

// The main level in campaign mode: world map, town view, game clock and enemy attacks. A panel
// whose prefab is missing stays none: set-up logs it once and every later call on it is skipped,
// so the clock and the map keep running without it.
public class CampaignScene : SceneBase
{
    public TopBar topBar;
    public HeroPanel heroPanel;
    public SkillLoadoutPanel itemList;
    public ToastLabel guideBalloon;
    public MapHeader attackAlert;
    public PartShopPanel partsShop;
    public PartStoragePanel partsStorage;
    public SkillTrainingPanel skillTraining;
    public WorldMap worldMap;
    public RewardPopup rewardPopup;
    public CampaignEventPopup eventPopup;
    public LeaderList leaderList;
    public UnitUpgradePanel upgradePanel;
    public NewsListPopup newsList;
    public GameObject extraPanel;
    public PauseMenu pauseMenu;
    public SettingsPanel settingsPanel;
    public PictureGuide pictureGuide;
    public FirstRunGuide firstRunGuide;
    public CurrencyStorePanel currencyStore;
    public StorePanel energyStore;
    public OrderBoard orderBoard;
    public GameObject orderBuilding;
    public QuizBoard quizBoard;
    public GameObject quizBuilding;
    public BulkBoostPanel offerPanel;
    public BattleInput input;
    public CameraRig cameraRig;
    public AudioSource mapMusic;
    public AudioSource townMusic;
    public AudioSource rewardMusic;
    public bool guideRunning;
    public bool mapView = true;
    public float savedFieldOfView = 60;

    // The panels' prefabs are named after their class; the extra panel's name is a game literal.
    const float kClockStep = 0.2f;
    const int kAlertSeconds = 10;
    const float kViewMusicDivisor = 100.9f;

    Camera HudCamera()
    {
        return input != null ? input.GetHudCamera() : null;
    }

    BattleUnit Hero()
    {
        return input != null ? input.unit : null;
    }

    protected override string MissingPanelLine()
    {
        return GameLiterals.CampaignMissingPanelLine;
    }

    protected override Camera PanelCamera()
    {
        return HudCamera();
    }

    static void Wire(AuiButton button, AuiButtonCallback callback)
    {
        if (button != null)
            button.onClick = callback;
    }

    public override void SetupScene()
    {
        GameData.Calendar.paused = false;
        BattleUnit hero = Hero();
        SetupPanels(hero);
        SetupMusic();
        if (cameraRig != null)
            cameraRig.Pitch(15f);
        ReturnToMainView();
        if (worldMap != null)
        {
            worldMap.CenterOnLastOwnTerritory();
            worldMap.CenterOnBattleTerritory();
        }
        if (GameData.Current != null)
            StartCoroutine("BattleMarkerRoutine");
        GameData.CastleBrain.Refresh();
        if (GameData.CastleBrain.pending.active)
            StartAttackCountdown();
        StartCoroutine("ClockRoutine");
        StartCoroutine("QuizRoutine");
        if (GameData.Home.homeFlag)
            StartCoroutine("GuideStartRoutine");
    }

    void SetupPanels(BattleUnit hero)
    {
        topBar = Load<TopBar>();
        if (topBar != null)
        {
            Wire(topBar.heroButton, OnHeroButton);
            Wire(topBar.itemsButton, OnItemsButton);
            Wire(topBar.mapButton, OnViewButton);
            Wire(topBar.pauseButton, OnPauseButton);
            Wire(topBar.townButton, OnViewButton);
        }
        heroPanel = FindOrLoad<HeroPanel>(false);
        if (heroPanel != null)
            heroPanel.heroUnit = hero;
        itemList = Load<SkillLoadoutPanel>();
        partsShop = Load<PartShopPanel>();
        if (partsShop != null)
        {
            Wire(partsShop.closeButton, OnShopClose);
            partsShop.heroUnit = hero;
            partsShop.scene = this;
        }
        partsStorage = Load<PartStoragePanel>();
        if (partsStorage != null)
        {
            Wire(partsStorage.closeButton, OnShopClose);
            partsStorage.shopPanel = partsShop;
        }
        if (partsShop != null)
            partsShop.storagePanel = partsStorage;
        skillTraining = Load<SkillTrainingPanel>();
        if (skillTraining != null)
        {
            Wire(skillTraining.closeButton, OnTrainingClose);
            skillTraining.scene = this;
        }
        guideBalloon = Load<ToastLabel>();
        upgradePanel = FindOrLoad<UnitUpgradePanel>(true);
        if (upgradePanel != null)
        {
            Wire(upgradePanel.closeButton, OnUpgradeClose);
            upgradePanel.scene = this;
        }
        leaderList = FindOrLoad<LeaderList>(true);
        if (leaderList != null)
        {
            Wire(leaderList.closeButton, OnLeaderListClose);
            leaderList.scene = this;
        }
        newsList = FindOrLoad<NewsListPopup>(true);
        rewardPopup = FindOrLoad<RewardPopup>(true);
        if (rewardPopup != null)
            rewardPopup.scene = this;
        eventPopup = FindOrLoad<CampaignEventPopup>(true);
        extraPanel = FindOrLoadPanel(GameLiterals.ExtraPanelPrefab);
        pauseMenu = FindOrLoad<PauseMenu>(true);
        if (pauseMenu != null)
            pauseMenu.campaignScene = this;
        settingsPanel = FindOrLoad<SettingsPanel>(true);
        pictureGuide = FindOrLoad<PictureGuide>(true);
        firstRunGuide = null;
        if (GameData.Home.homeFlag)
        {
            firstRunGuide = Take<FirstRunGuide>(FindOrLoadPanel(typeof(FirstRunGuide).Name), false);
            if (firstRunGuide != null)
            {
                firstRunGuide.gameObject.SetActiveRecursively(false);
                firstRunGuide.guideCamera = HudCamera();
                firstRunGuide.input = input;
                firstRunGuide.scene = this;
            }
        }
        attackAlert = FindOrLoad<MapHeader>(false);
        if (attackAlert != null)
            Wire(attackAlert.alertButton, OnAttackAlert);
        worldMap = FindOrLoad<WorldMap>(false);
        if (worldMap != null)
            worldMap.scene = this;
        if (attackAlert != null)
            attackAlert.worldMap = worldMap;
        if (input != null)
        {
            input.AddBlockedRect(new Rect(-470f, 170f, 150f, 138f));
            input.AddBlockedRect(new Rect(-320f, 268f, 150f, 40f));
            if (topBar != null)
                input.AddBlockedRect(WorldMap.ShownRect(topBar.gameObject));
            input.targetMode = OnBuildingReached;
        }
        currencyStore = FindOrLoad<CurrencyStorePanel>(false);
        energyStore = FindOrLoad<StorePanel>(false);
        if (energyStore != null)
            energyStore.currencyStore = currencyStore;
        orderBoard = FindOrLoad<OrderBoard>(false);
        if (orderBoard != null)
        {
            Wire(orderBoard.closeButton, OnOrderBoardClose);
            orderBoard.AttachMarker(orderBuilding);
            orderBoard.heroUnit = hero;
        }
        quizBoard = FindOrLoad<QuizBoard>(false);
        if (quizBoard != null)
        {
            Wire(quizBoard.closeButton, OnQuizBoardClose);
            quizBoard.AttachMarker(quizBuilding);
            quizBoard.scene = this;
        }
        offerPanel = FindOrLoad<BulkBoostPanel>(false);
        if (offerPanel != null)
        {
            Wire(offerPanel.closeButton, OnOfferClose);
            offerPanel.scene = this;
        }
    }

    AudioSource AddMusic(string clipName)
    {
        var source = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
        source.clip = AssetLoader.Load(GameLiterals.MusicFolder, clipName, typeof(AudioClip)) as AudioClip;
        source.loop = true;
        source.playOnAwake = false;
        source.volume = DeviceProfile.musicVolume / 100f;
        return source;
    }

    void SetupMusic()
    {
        mapMusic = AddMusic(GameLiterals.MapMusicName);
        townMusic = AddMusic(GameLiterals.TownMusicName);
        rewardMusic = AddMusic(GameLiterals.RewardMusicName);
    }

    static void Pause(AudioSource source)
    {
        if (source != null)
            source.Pause();
    }

    // The view's own music at the switch volume, the others paused.
    void PlayViewMusic(AudioSource music)
    {
        if (music == null)
            return;
        music.volume = DeviceProfile.musicVolume / kViewMusicDivisor;
        DeviceProfile.musicSource = music;
        music.Play();
    }

    void ShowViewButtons(bool town)
    {
        if (topBar == null)
            return;
        if (topBar.townButton != null)
            topBar.townButton.SetState(!town);
        if (topBar.mapButton != null)
            topBar.mapButton.SetState(town);
    }

    void SetInput(bool on)
    {
        if (input != null)
            input.SetInputEnabled(on);
    }

    public void ReturnToMainView()
    {
        CloseAllPanels();
        if (worldMap != null)
            worldMap.Show();
        SetInput(false);
        ShowViewButtons(false);
        mapView = true;
        PlayViewMusic(mapMusic);
        Pause(townMusic);
        Pause(rewardMusic);
        if (GameData.CastleBrain.pending.active)
            ShowAttackIndicator(true);
    }

    // The map view with the purchase panel open, where a shortage question's yes leads.
    public void OpenCurrencyStore()
    {
        ReturnToMainView();
        if (currencyStore != null)
            currencyStore.Open();
    }

    public void ShowTownView()
    {
        CloseAllPanels();
        SetInput(true);
        ShowViewButtons(true);
        mapView = false;
        Pause(mapMusic);
        PlayViewMusic(townMusic);
        Pause(rewardMusic);
    }

    public void OnViewButton(AuiButton button)
    {
        if (mapView)
        {
            ShowTownView();
            return;
        }
        EndFocus();
        ReturnToMainView();
    }

    // The unit upgrade panel, the pause menu, the alert and the guide stay as they are.
    public void CloseAllPanels()
    {
        if (heroPanel != null)
            heroPanel.Close();
        if (partsShop != null)
            partsShop.Hide();
        if (partsStorage != null)
            partsStorage.Hide();
        if (itemList != null)
            itemList.Hide();
        if (skillTraining != null)
            skillTraining.Hide();
        if (guideBalloon != null)
            guideBalloon.Hide();
        if (worldMap != null)
            worldMap.Hide();
        if (rewardPopup != null)
            rewardPopup.Close();
        if (eventPopup != null)
            eventPopup.Close();
        if (newsList != null)
            newsList.Close();
        if (leaderList != null)
            leaderList.Hide();
        if (currencyStore != null)
            currencyStore.Close();
        if (energyStore != null)
            energyStore.Close();
        if (orderBoard != null)
            orderBoard.Close();
        if (quizBoard != null)
            quizBoard.Close();
        if (offerPanel != null)
            offerPanel.Close();
        if (settingsPanel != null)
            settingsPanel.Close();
        if (pictureGuide != null)
            pictureGuide.Hide();
        EndFocus();
    }

    public void EndFocus()
    {
        if (cameraRig != null)
        {
            cameraRig.zoomScale = 1f;
            cameraRig.offsetX = 0f;
            cameraRig.heightOffset = 0f;
            BattleUnit hero = Hero();
            if (hero != null)
                cameraRig.Attach(hero);
            if (cameraRig.rigCamera != null)
                cameraRig.rigCamera.fieldOfView = savedFieldOfView;
        }
        SetInput(true);
        if (guideBalloon != null)
            guideBalloon.Hide();
    }

    static void PlaySound(int index)
    {
        GameData.Sounds.PlayByIndex(index, Vector3.zero);
    }

    void ShowBalloon(string text, int position, AuiButtonCallback yes, AuiButtonCallback no)
    {
        if (guideBalloon != null)
            guideBalloon.Show(text, position, yes, no);
    }

    public void OnBuildingReached(UnitCharactor model)
    {
        if (mapView || model == null || model.kind != 2)
            return;
        int type = model.id;
        BattleUnit reached = model.owner;
        BattleUnit hero = Hero();
        switch (type)
        {
            case 0:
            case 1:
            case 2:
                if (partsShop != null)
                    partsShop.OpenTab(type);
                ShowBalloon(type == 0 ? UIText.ShopGreeting0 : type == 1 ? UIText.ShopGreeting1 : UIText.ShopGreeting2, 0,
                            null, null);
                PlaySound(30 - type);
                if (partsShop != null)
                {
                    partsShop.Show();
                    AuiButton.SetCameraRecursive(partsShop.transform, HudCamera());
                }
                break;
            case 3:
                ShowBalloon(UIText.MapQuestion, 1, OnMapQuestionYes, OnMapQuestionNo);
                PlaySound(33);
                break;
            case 4:
                PlaySound(31);
                if (orderBoard != null)
                    orderBoard.Open();
                break;
            case 5:
                ShowBalloon(UIText.SkillTrainerGreeting, 0, null, null);
                PlaySound(32);
                if (skillTraining != null)
                    skillTraining.Show();
                break;
            case 6:
            case 7:
                PlaySound(type == 6 ? 39 : 40);
                if (offerPanel != null)
                    offerPanel.Open(type - 6);
                break;
            case 8:
                PlaySound(36);
                if (quizBoard != null)
                    quizBoard.Open();
                if (reached != null)
                {
                    reached.Stop();
                    reached.sceneFlag = false;
                    if (hero != null)
                        reached.LookAtPoint(hero.transform.position);
                }
                break;
            default:
                return;
        }
        CloseUp(type, reached, hero);
    }

    void CloseUp(int type, BattleUnit reached, BattleUnit hero)
    {
        if (reached != null && hero != null)
            reached.LookAtPoint(hero.transform.position);
        if (cameraRig != null)
        {
            bool centred = type == 3 || type == 4 || type >= 6;
            cameraRig.zoomScale = 0.5f;
            cameraRig.offsetX = centred ? 0f : -3f;
            cameraRig.heightOffset = type == 4 || type >= 6 ? 4f : 3f;
            Camera camera = cameraRig.rigCamera;
            if (camera != null)
            {
                savedFieldOfView = camera.fieldOfView;
                camera.fieldOfView = 60f;
            }
            if (reached != null)
                cameraRig.Attach(reached);
        }
        SetInput(false);
    }

    public void OnHeroButton(AuiButton button)
    {
        if (heroPanel != null)
            heroPanel.Open();
    }

    public void OnItemsButton(AuiButton button)
    {
        if (itemList != null)
            itemList.Show();
    }

    public void OnPauseButton(AuiButton button)
    {
        if (pauseMenu != null)
            pauseMenu.Open(false);
    }

    public void OnShopClose(AuiButton button)
    {
        if (partsShop != null)
            partsShop.gameObject.SetActiveRecursively(false);
        if (partsStorage != null)
            partsStorage.gameObject.SetActiveRecursively(false);
        EndFocus();
    }

    public void OnTrainingClose(AuiButton button)
    {
        if (skillTraining != null)
            skillTraining.gameObject.SetActiveRecursively(false);
        EndFocus();
    }

    public void OnUpgradeClose(AuiButton button)
    {
        if (upgradePanel != null)
            upgradePanel.Close();
    }

    public void OnLeaderListClose(AuiButton button)
    {
        if (leaderList != null)
            leaderList.Hide();
    }

    public void OnOrderBoardClose(AuiButton button)
    {
        if (orderBoard != null)
            orderBoard.Close();
        EndFocus();
    }

    public void OnQuizBoardClose(AuiButton button)
    {
        if (quizBoard != null)
            quizBoard.Close();
        EndFocus();
        BattleUnit character = quizBuilding != null ? quizBuilding.GetComponent(typeof(BattleUnit)) as BattleUnit : null;
        if (character != null)
            character.sceneFlag = true;
    }

    public void OnOfferClose(AuiButton button)
    {
        if (offerPanel != null)
            offerPanel.Close();
        EndFocus();
    }

    public void OnMapQuestionYes(AuiButton button)
    {
        EndFocus();
        mapView = true;
        ReturnToMainView();
    }

    public void OnMapQuestionNo(AuiButton button)
    {
        EndFocus();
        if (guideBalloon != null)
            guideBalloon.Hide();
    }

    public void OnAttackAlert(AuiButton button)
    {
        if (!mapView)
            ReturnToMainView();
        TroopInfo target = GameData.CastleBrain.pending.to;
        if (worldMap != null && target != null)
            worldMap.CenterOnTerritory(target.tableIndex);
    }

    IEnumerator GuideStartRoutine()
    {
        yield return null;
        if (mapView)
            ShowTownView();
    }

    IEnumerator BattleMarkerRoutine()
    {
        yield return new WaitForSeconds(0.5f);
        DataRowA battle = GameData.Current;
        if (battle == null || battle.defender == null || worldMap == null)
            yield break;
        SpriteAnimator marker = battle.won ? worldMap.victoryMarker : worldMap.defeatMarker;
        if (marker == null)
            yield break;
        float z = marker.transform.localPosition.z;
        marker.transform.localPosition = new Vector3(battle.defender.mapX, battle.defender.mapY, z);
        marker.PlayFrom(0, false, true);
    }

    // The clock's own routine: every 0.2 s of play (none while the guide runs) the calendar
    // advances, a due draw or event opens when no box or popup holds the input, and a new day runs
    // the daily steps and the one save of the day.
    IEnumerator ClockRoutine()
    {
        while (true)
        {
            do
                yield return new WaitForSeconds(kClockStep);
            while (guideRunning);
            bool newDay;
            GameData.Calendar.Advance(kClockStep, out newDay);
            OpenDuePopups();
            if (newDay)
                DayChange();
            else
            {
                GameData.Progress.Tick(false);
                if (orderBoard != null)
                    orderBoard.RefreshMarker();
            }
        }
    }

    // A due draw holds back a due event until it has opened.
    void OpenDuePopups()
    {
        EventScheduler events = GameData.Texts;
        bool locked = AuiButton.messageLock || AuiButton.popupLock;
        if (events.reviewDue)
        {
            if (locked)
                return;
            events.reviewDue = false;
            if (rewardPopup != null)
                rewardPopup.Open();
        }
        else if (events.eventPending && !locked)
        {
            events.eventPending = false;
            if (eventPopup != null)
                eventPopup.Show(events.lineIndex, events.targetTroop);
        }
    }

    void DayChange()
    {
        GameData.UnitsB.DailyGrowth();
        foreach (TroopInfo troop in GameData.Troops.troops)
            if (troop != null)
                troop.DayTick();
        GameData.Texts.DailyStep();
        GameData.Rivals.DailyStep();
        CastleAI brain = GameData.CastleBrain;
        brain.Turn();
        if (brain.announced.active)
        {
            TroopInfo target = brain.announced.to;
            string text = UIText.AttackPlanned.Replace(UIText.Placeholder, target != null ? target.troopName : "");
            ShowMessage(text, 2);
            GameData.Messages.Add(2, 2, text);
            brain.pending.active = true;
            brain.pending.from = brain.announced.from;
            brain.pending.to = target;
            brain.attackCountdown = kAlertSeconds;
            brain.announced.Clear();
            StartAttackCountdown();
        }
        GameData.Progress.Tick(true);
        if (orderBoard != null)
            orderBoard.RefreshMarker();
        GameData.SaveAll();
    }

    // One countdown at a time: a new alert restarts it, so the counter falls once a second and
    // the battle launches once.
    void StartAttackCountdown()
    {
        StopCoroutine("AttackCountdownRoutine");
        StartCoroutine("AttackCountdownRoutine");
    }

    void ShowAttackIndicator(bool show)
    {
        SpriteAnimator indicator = worldMap != null ? worldMap.attackIndicator : null;
        if (indicator == null)
            return;
        indicator.SetState(show);
        if (show)
            indicator.Play(true, false);
    }

    void FollowMapWithIndicator()
    {
        ShowAttackIndicator(worldMap != null && worldMap.gameObject.active);
    }

    IEnumerator AttackCountdownRoutine()
    {
        yield return null;
        CastleAI brain = GameData.CastleBrain;
        TroopInfo target = brain.pending.to;
        if (attackAlert != null)
            attackAlert.Show();
        PlaySound(44);
        ShowAttackIndicator(true);
        if (target != null)
        {
            SpriteAnimator indicator = worldMap != null ? worldMap.attackIndicator : null;
            if (indicator != null)
            {
                float z = indicator.transform.localPosition.z;
                indicator.transform.localPosition = new Vector3(target.mapX, target.mapY + 100f, z);
            }
            if (attackAlert != null && attackAlert.levelSprite != null)
                attackAlert.levelSprite.Refresh(target.level - 1);
            if (attackAlert != null && attackAlert.targetNameText != null)
                attackAlert.targetNameText.text = target.troopName;
        }
        while (brain.attackCountdown > 0)
        {
            if (!GameData.Calendar.paused)
                brain.attackCountdown -= 1;
            if (attackAlert != null && attackAlert.countdownText != null)
                attackAlert.countdownText.text =
                    UIText.AttackCountdown.Replace(UIText.Placeholder, brain.attackCountdown.ToString(CultureInfo.InvariantCulture));
            yield return new WaitForSeconds(1f);
            FollowMapWithIndicator();
        }
        while (AuiButton.messageLock || (rewardPopup != null && rewardPopup.gameObject.active) || GameData.Calendar.paused)
        {
            yield return new WaitForSeconds(kClockStep);
            FollowMapWithIndicator();
        }
        if (brain.LaunchAttack())
        {
            GameBootstrap.battleMode = 1;
            LoadLevelWithLoadingScreen(GameLiterals.MainLevel, 2);
        }
        else
            ShowAttackIndicator(false);
    }

    IEnumerator QuizRoutine()
    {
        while (true)
        {
            if (quizBoard != null)
                quizBoard.RollQuestion();
            yield return new WaitForSeconds(GameData.Calendar.secondsPerDay);
        }
    }
}

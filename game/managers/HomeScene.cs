using System.Collections;
using System.Collections.Generic;
using System.IO;
using TovakEngine;

// One save slot as the home scene shows it.
public class HomeSlot
{
    public string name = "";
    public int[] partIds = (int[])HomeScene.defaultPartIds.Clone();
    public int level = 1;
    public int score;
    public int weaponId = 100;
    public bool isNew = true;
    public bool registered;
}

// The home scene: three save slots on a turning stand, a new game with a chosen name, delete and
// enter.
public class HomeScene : SceneBase
{
    const float kTurnDegreesPerSecond = 240f;
    const float kSlotDegrees = 120f;
    const float kTapEdge = 200f;
    const float kTapHeight = 190f;
    const float kNameWidth = 400f;
    const float kNoticeWidth = 900f;
    const float kNoticeStart = -320f;
    const float kNoticeSpeed = 50f;
    const int kSlotSound = 6;
    const int kMinimumNameLength = 2;

    public static int[] defaultPartIds = { 200, 210, 220 };
    public static int selectedSlot;

    public AuiButton titleButton;
    public AuiButton newGameButton;
    public AuiButton confirmNameButton;
    public AuiButton cancelNameButton;
    public AuiButton enterButton;
    public AuiButton deleteButton;
    public AuiButton skipNoticeButton;
    public Transform stand;
    public GameObject slotPanel;
    public GameObject emptyPanel;
    public GameObject namePanel;
    public GameObject noticePanel;
    public GameObject topPanel;
    public RankingPanel rankingPanel;
    public TextMesh levelText;
    public TextMesh nameText;
    public TextMesh noticeText;
    public TextMesh chosenNameText;
    public TextMesh titleText1;
    public TextMesh titleText2;
    public AuiButton[] nameButtons;
    public TextMesh[] nameTexts;
    public UnitBuilder unitBuilder;
    // The pool the display units' weapons come from.
    public PrefabPool attachParent;
    public BattleUnit[] units;
    public string chosenName = "";
    public HomeSlot[] slots = new HomeSlot[3];
    public int turnDirection;
    public float currentAngle;
    public float targetAngle;
    public bool hold;

    // The slot whose score registration is under way.
    int m_RegisterSlot;

    public override void SetupScene()
    {
        GameBootstrap.EnsureStarted();
        selectedSlot = DeviceProfile.lastSlot;
        titleButton.onClick = OnTitleButton;
        newGameButton.onClick = OnNewGameButton;
        confirmNameButton.onClick = OnConfirmNameButton;
        cancelNameButton.onClick = OnCancelNameButton;
        enterButton.onClick = OnEnterButton;
        deleteButton.onClick = OnDeleteButton;
        skipNoticeButton.onClick = OnSkipNoticeButton;
        LoadNameChoices();
        for (int i = 0; i < nameButtons.Length; ++i)
        {
            nameButtons[i].tag = i;
            nameButtons[i].onClick = OnNameChoice;
        }
        TitleScene.PlayTitleMusic(gameObject);
        LoadSlots();
        slotPanel.SetActiveRecursively(false);
        emptyPanel.SetActiveRecursively(true);
        namePanel.SetActiveRecursively(false);
        noticePanel.SetActiveRecursively(false);
        topPanel.SetActiveRecursively(true);
        BuildUnits();
        Vector3 e = stand.localEulerAngles;
        stand.localEulerAngles = new Vector3(e.x, selectedSlot * kSlotDegrees, e.z);
        // An unprepared pool hands out nothing: the display units would carry no weapon.
        if (attachParent != null)
            attachParent.Prepare();
        DressUnits();
        RefreshSlot();
        titleText1.text = UIText.HomeCaption1;
        titleText2.text = UIText.HomeCaption2;
        if (rankingPanel != null)
        {
            AuiButton.SetCameraRecursive(rankingPanel.transform, titleButton.camera);
            rankingPanel.Close();
        }
        foreach (GameObject panel in new[] { slotPanel, emptyPanel, namePanel, noticePanel, topPanel })
            RefreshTextFonts(panel.transform);
    }

    // The three display units on the stand, 120 degrees apart, each facing out from its place.
    void BuildUnits()
    {
        units = new BattleUnit[slots.Length];
        if (unitBuilder == null)
            return;
        unitBuilder.LoadPrefabs(0);
        for (int i = 0; i < units.Length; ++i)
        {
            float yaw = kSlotDegrees * i;
            Vector3 position = Quaternion.Euler(0f, yaw, 0f) * new Vector3(0f, 0f, 2f);
            UnitCharactor model = unitBuilder.BuildAt(position, 0, 0);
            BattleUnit unit = model != null ? model.owner : null;
            units[i] = unit;
            if (unit == null)
                continue;
            unit.transform.parent = stand;
            unit.SetFacing(yaw);
            unit.SetLocalPosition(position.x, position.y, position.z);
        }
    }

    // Each slot from its own save: the state is made afresh before every restore, so a save
    // that lacks a section never shows the previous slot's values.
    public void LoadSlots()
    {
        SaveData.Reset();
        for (int i = 0; i < slots.Length; ++i)
        {
            SaveData.SelectSlot(i);
            GameData.LoadAll();
            GameData.Home.homeText = "";
            GameData.RestoreAll();
            var slot = new HomeSlot();
            slots[i] = slot;
            HomeState home = GameData.Home;
            if (string.IsNullOrEmpty(home.homeText))
                continue;
            slot.name = home.homeText;
            slot.level = GameData.Profile.level;
            slot.score = GameData.Profile.baseValue1;
            slot.isNew = false;
            for (int j = 0; j < slot.partIds.Length && j < home.sideSlots.Length; ++j)
                if (home.sideSlots[j] != null)
                    slot.partIds[j] = home.sideSlots[j].id;
            if (home.mainSlots.Length > 0 && home.mainSlots[0] != null)
                slot.weaponId = home.mainSlots[0].id;
        }
    }

    // The non-blank lines of the candidate table as read, at most count of them.
    public static string[] ReadNameChoices(string plain, int count)
    {
        var names = new List<string>();
        var reader = new StringReader(plain ?? "");
        string line;
        while (names.Count < count && (line = reader.ReadLine()) != null)
            if (line.Trim().Length > 0)
                names.Add(line);
        return names.ToArray();
    }

    // A table that does not decipher is logged once and leaves the scene's texts.
    public void LoadNameChoices()
    {
        string plain;
        if (!GameTable.Decipher(GameTable.Load(GameLiterals.NameChoiceTable), out plain))
            return;
        string[] names = ReadNameChoices(plain, nameTexts.Length);
        for (int i = 0; i < names.Length; ++i)
            nameTexts[i].text = names[i];
    }

    public void DressUnits()
    {
        for (int i = 0; i < units.Length && i < slots.Length; ++i)
        {
            BattleUnit unit = units[i];
            AttachmentSpawner spawner = unit != null ? (AttachmentSpawner)unit.GetComponent(typeof(AttachmentSpawner)) : null;
            if (spawner == null)
                continue;
            for (int group = 0; group < 3; ++group)
                spawner.ShowVariantById(group, slots[i].partIds[group]);
            spawner.Mount(attachParent, 1, slots[i].weaponId);
        }
    }

    public void RefreshSlot()
    {
        int k = selectedSlot;
        HomeSlot slot = slots[k];
        if (!string.IsNullOrEmpty(slot.name))
        {
            slotPanel.SetActiveRecursively(true);
            emptyPanel.SetActiveRecursively(false);
            levelText.text = GameLiterals.HomeLevelPrefix + slot.level;
            nameText.text = slot.name;
            FitTextWidth(nameText, kNameWidth);
        }
        else
        {
            slotPanel.SetActiveRecursively(false);
            emptyPanel.SetActiveRecursively(true);
        }
        StopCoroutine("PlaySlotAnimation");
        StartCoroutine("PlaySlotAnimation", k);
        GameData.Sounds.PlayByIndex(kSlotSound, Vector3.zero);
    }

    static Animation AnimationOf(BattleUnit unit)
    {
        return unit != null && unit.model != null ? unit.model.FindAnimation() : null;
    }

    // The front unit appeals, the others idle; after four plays of the appeal (the clip runs at a
    // quarter speed) less a tenth of a second the front one fades to idle.
    IEnumerator PlaySlotAnimation(int k)
    {
        for (int i = 0; i < units.Length; ++i)
        {
            Animation animation = AnimationOf(units[i]);
            if (animation != null)
                animation.Play(i == k ? GameLiterals.HomeAppealClip : GameLiterals.HomeIdleClip);
        }
        Animation front = k < units.Length ? AnimationOf(units[k]) : null;
        AnimationState appeal = front != null ? front[GameLiterals.HomeAppealClip] : null;
        float length = appeal != null ? appeal.length : 0f;
        yield return new WaitForSeconds(length / UnitCharactor.ClipRate - 0.1f);
        if (front != null)
            front.CrossFade(GameLiterals.HomeIdleClip);
    }

    bool StandLocked()
    {
        return (rankingPanel != null && rankingPanel.gameObject.active) || namePanel.active || noticePanel.active ||
               hold || AuiButton.messageLock;
    }

    void Update()
    {
        Tick();
    }

    public void Tick()
    {
        if (StandLocked())
            return;
        if (turnDirection != 0)
        {
            currentAngle += kTurnDegreesPerSecond * Time.deltaTime * turnDirection;
            Vector3 e = stand.localEulerAngles;
            if ((turnDirection > 0 && currentAngle < targetAngle) || (turnDirection < 0 && currentAngle > targetAngle))
            {
                stand.localEulerAngles = new Vector3(e.x, currentAngle, e.z);
                return;
            }
            selectedSlot += turnDirection;
            if (selectedSlot < 0)
                selectedSlot = slots.Length - 1;
            else if (selectedSlot >= slots.Length)
                selectedSlot = 0;
            RefreshSlot();
            stand.localEulerAngles = new Vector3(e.x, targetAngle, e.z);
            turnDirection = 0;
            return;
        }
        if (!Input.GetMouseButtonDown(0) || titleButton.camera == null)
            return;
        Vector3 point = titleButton.camera.ScreenToWorldPoint(Input.mousePosition);
        if (!(point.y > -kTapHeight && point.y < kTapHeight))
            return;
        int direction = point.x < -kTapEdge ? 1 : point.x > kTapEdge ? -1 : 0;
        if (direction == 0)
            return;
        turnDirection = direction;
        currentAngle = stand.localEulerAngles.y;
        targetAngle = currentAngle + kSlotDegrees * direction;
        slotPanel.SetActiveRecursively(false);
        emptyPanel.SetActiveRecursively(false);
    }

    public void OnTitleButton(AuiButton button)
    {
        LoadLevelWithLoadingScreen(GameLiterals.TitleLevel, 0);
    }

    public void OnNewGameButton(AuiButton button)
    {
        emptyPanel.SetActiveRecursively(false);
        namePanel.SetActiveRecursively(true);
        chosenName = "";
    }

    public void OnNameChoice(AuiButton button)
    {
        int k = button.tag;
        if (k < 0 || k >= nameTexts.Length)
            return;
        chosenName = nameTexts[k].text;
        chosenNameText.text = chosenName;
    }

    public void OnCancelNameButton(AuiButton button)
    {
        emptyPanel.SetActiveRecursively(true);
        namePanel.SetActiveRecursively(false);
    }

    // A "/" or a line break would break the saved tree's lines: refused like a short name.
    public static bool IsAcceptableName(string name)
    {
        return name.Length >= kMinimumNameLength && name.IndexOf('/') < 0 && name.IndexOf('\n') < 0 &&
               name.IndexOf('\r') < 0;
    }

    public void OnConfirmNameButton(AuiButton button)
    {
        chosenName = (chosenName ?? "").Trim();
        if (!IsAcceptableName(chosenName))
        {
            ShowMessage(UIText.NameTooShort, 0);
            return;
        }
        int k = selectedSlot;
        var slot = new HomeSlot();
        slot.name = chosenName;
        slot.isNew = true;
        slots[k] = slot;
        SaveData.SelectSlot(k);
        GameData.LoadAll();
        GameData.Home.homeText = chosenName;
        GameData.SaveAll();
        RefreshSlot();
        namePanel.SetActiveRecursively(false);
    }

    public void OnEnterButton(AuiButton button)
    {
        slotPanel.SetActiveRecursively(false);
        topPanel.SetActiveRecursively(false);
        if (DeviceProfile.lastSlot != selectedSlot)
        {
            DeviceProfile.lastSlot = selectedSlot;
            DeviceProfile.Save();
        }
        HomeSlot slot = slots[selectedSlot];
        if (!slot.isNew)
        {
            EnterSlot();
            return;
        }
        noticePanel.SetActiveRecursively(true);
        noticeText.text = UIText.OpeningNotice.Replace(UIText.Placeholder, slot.name);
        WrapText(noticeText, kNoticeWidth);
        StartCoroutine("NoticeScroll");
    }

    public void OnSkipNoticeButton(AuiButton button)
    {
        StopCoroutine("NoticeScroll");
        noticePanel.SetActiveRecursively(false);
        EnterSlot();
    }

    IEnumerator NoticeScroll()
    {
        Transform t = noticeText.transform;
        Vector3 p = t.localPosition;
        p.y = kNoticeStart;
        t.localPosition = p;
        Renderer shown = noticeText.renderer;
        float end = 1.1f * (shown != null ? shown.bounds.size.y : 0f) - kNoticeStart;
        while (p.y < end)
        {
            yield return null;
            p.y += kNoticeSpeed * Time.deltaTime;
            t.localPosition = p;
        }
        EnterSlot();
    }

    public void OnDeleteButton(AuiButton button)
    {
        string text = UIText.DeleteConfirm.Replace(UIText.Placeholder, slots[selectedSlot].name);
        ShowMessageButtonsFlagged(text, 1, false,
                                  new[] { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 }, OnDeleteAnswer);
    }

    public void OnDeleteAnswer(MessageView.MsgButton pressed)
    {
        if (pressed != MessageView.MsgButton.Button0)
            return;
        slots[selectedSlot] = new HomeSlot();
        SaveData.DeleteSlot(selectedSlot);
        DressUnits();
        RefreshSlot();
    }

    // Where the restored game goes: the story when the campaign was lost (no own territory after
    // the first hour) or won (no enemy territory), else the main level in the town view, where a
    // campaign that has not begun starts with the opening battle.
    public static string ChooseDestination()
    {
        if (GameData.Troops.CountByKind(0) == 0)
        {
            if (GameData.Calendar.day != 0 || GameData.Calendar.hour != 0)
            {
                StoryScene.fullStory = false;
                return GameLiterals.StoryLevel;
            }
            GameBootstrap.battleMode = 0;
            return GameLiterals.MainLevel;
        }
        if (GameData.Troops.CountByKind(1) == 0)
        {
            StoryScene.fullStory = true;
            return GameLiterals.StoryLevel;
        }
        GameBootstrap.battleMode = 0;
        return GameLiterals.MainLevel;
    }

    public void EnterSlot()
    {
        SaveData.SelectSlot(selectedSlot);
        GameData.LoadAll();
        GameData.RestoreAll();
        LoadLevelWithLoadingScreen(ChooseDestination(), 1);
    }

    // No button leads here: the ranking is reached from the scene's code only.
    public void AskRegisterScore()
    {
        int k = selectedSlot;
        HomeSlot slot = slots[k];
        m_RegisterSlot = k;
        if (!slot.registered && slot.score > 0)
            ShowMessageButtons(UIText.RegisterQuestion, 1,
                               new[] { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 }, OnRegisterAnswer);
        OpenRanking(slot.name);
    }

    void OpenRanking(string key)
    {
        if (rankingPanel != null)
            rankingPanel.Open(key);
    }

    public void OnRegisterAnswer(MessageView.MsgButton pressed)
    {
        if (pressed != MessageView.MsgButton.Button0)
            return;
        HomeSlot slot = slots[m_RegisterSlot];
        var requester = (WebRequester)GetComponent(typeof(WebRequester));
        if (requester == null)
            requester = (WebRequester)gameObject.AddComponent(typeof(WebRequester));
        requester.Upload(GameLiterals.RegistrationPath, slot.name, slot.score, OnRegisterResult);
        OpenRanking(slot.name);
    }

    // The requester answers true when the upload failed: only a success registers the slot.
    public void OnRegisterResult(bool failed)
    {
        HomeSlot slot = slots[m_RegisterSlot];
        if (!failed)
        {
            slot.registered = true;
            ShowMessage(UIText.RegisterDone, 0);
        }
        OpenRanking(slot.name);
    }
}

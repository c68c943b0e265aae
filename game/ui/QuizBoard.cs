using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using TovakEngine;

// One quiz question with its two answers.
public class QuizQuestion
{
    public string question = "";
    public string[] answers = new string[2];
}

// One quiz level: the final question's gem cost, the gold reward and the points rules.
public class QuizLevel
{
    public int cost;
    public int reward;
    public int pointsNeeded;
    public int pointsRight;
    public int pointsWrong;
}

// The town's quiz board.
public class QuizBoard : MonoBehaviour
{
    public const int LevelCount = 9;
    public const int FinalLevel = 8;
    // The final question's prize, which a full kind-0 storage cannot take.
    public const int PrizePartId = 128;
    public const int StorageLimit = 24;
    const int RightSound = 37;
    const int WrongSound = 38;

    public static QuizQuestion[] questions = new QuizQuestion[0];
    public static QuizLevel[] levels = new QuizLevel[0];
    // Marker materials: waiting, question available.
    public static string[] markerMaterialNames = GameLiterals.QuizMarkerMaterials;

    public AuiButton[] answerButtons = new AuiButton[2];
    public AuiButton closeButton;
    public TextMesh mainText;
    public TextMesh answerTextA;
    public TextMesh answerTextB;
    public TextMesh scoreText;
    public TextMesh lossText;
    public TextMesh rewardText;
    public TextMesh finalCostText;
    public SpriteAnimator answerEffect;
    public SpriteAnimator[] celebrationSprites;
    public SpriteView[] levelPips;
    public GameObject nextHint;
    public GameObject rewardGroup;
    public GameObject finalGroup;
    public CampaignScene scene;
    public GameObject marker;
    public Material[] markerMaterials = new Material[2];
    public bool questionReady = true;
    public int state;

    // Reads the question table of the current language and the level table. A table that is
    // missing or does not decipher keeps its rows, and after the question table the level table
    // is not read either.
    public static void LoadTable()
    {
        string plain;
        if (!BoardTables.ReadPlain(GameLiterals.QuizQuestionTable(DeviceProfile.language), out plain))
            return;
        questions = ReadQuestions(plain);
        if (!BoardTables.ReadPlain(GameLiterals.QuizLevelTable, out plain))
            return;
        levels = ReadLevels(plain);
    }

    // Fields stay untrimmed. A line of two fields has no second answer: it is skipped with the
    // table's one line.
    public static QuizQuestion[] ReadQuestions(string plain)
    {
        var rows = new List<QuizQuestion>();
        bool skipped = false;
        var reader = new StringReader(plain ?? "");
        string line;
        while ((line = reader.ReadLine()) != null)
        {
            if (line.Trim().Length == 1)
                continue;
            string[] fields = line.Split('\t');
            if (fields.Length < 2)
                continue;
            if (fields.Length < 3)
            {
                skipped = true;
                continue;
            }
            var row = new QuizQuestion { question = fields[0] };
            row.answers[0] = fields[1];
            row.answers[1] = fields[2];
            rows.Add(row);
        }
        if (skipped)
            BoardTables.LogSkipped();
        return rows.ToArray();
    }

    // Column 0 is a label; a line short of the five ints, or with one that does not read, is
    // skipped, and the later levels move up.
    public static QuizLevel[] ReadLevels(string plain)
    {
        var rows = new List<QuizLevel>();
        foreach (int[] v in BoardTables.ReadInts(plain ?? "", 1, 5))
            rows.Add(new QuizLevel { cost = v[0], reward = v[1], pointsNeeded = v[2], pointsRight = v[3], pointsWrong = v[4] });
        return rows.ToArray();
    }

    void Start()
    {
        Setup();
    }

    public void Setup()
    {
        for (int i = 0; i < answerButtons.Length; ++i)
            if (answerButtons[i] != null)
            {
                answerButtons[i].onClick = OnAnswerButton;
                answerButtons[i].tag = i;
            }
        SceneBase.RefreshTextFonts(transform);
    }

    public void AttachMarker(GameObject building)
    {
        marker = OrderBoard.CreateMarker(building, 1.0f, markerMaterialNames, out markerMaterials);
        if (marker == null)
            return;
        Vector3 position = marker.transform.position;
        marker.transform.parent = building.transform;
        marker.transform.position = position;
        OrderBoard.SetMarkerMaterial(marker, markerMaterials, 1);
    }

    // Once per game day of the scene's clock.
    public void RollQuestion()
    {
        if (state != 1)
            return;
        bool available = Random.RandomRangeIntFront(0, 2) == 0;
        if (available != questionReady)
            OrderBoard.SetMarkerMaterial(marker, markerMaterials, available ? 1 : 0);
        questionReady = available;
    }

    public void Open()
    {
        gameObject.SetActiveRecursively(true);
        state = 1;
        SetText(scoreText, "");
        SetText(lossText, "");
        if (answerEffect != null)
            answerEffect.SetState(false);
        SetActive(nextHint, false);
        SetActive(rewardGroup, false);
        SetActive(finalGroup, false);
        if (celebrationSprites != null)
            foreach (SpriteAnimator sprite in celebrationSprites)
                if (sprite != null)
                    sprite.SetState(false);
        Render();
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }

    static void SetText(TextMesh text, string value)
    {
        if (text != null)
            text.text = value;
    }

    static void SetActive(GameObject group, bool active)
    {
        if (group != null)
            group.SetActiveRecursively(active);
    }

    static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    // A template with the placeholder takes the value there; any other text is followed by the
    // literal and the value.
    static string WithValue(string template, string literal, string value)
    {
        template = template ?? "";
        return template.Contains(UIText.Placeholder) ? template.Replace(UIText.Placeholder, value) : template + literal + value;
    }

    void ShowAnswers(string a, string b, bool buttons)
    {
        SetText(answerTextA, a);
        SetText(answerTextB, b);
        foreach (AuiButton button in answerButtons)
            if (button != null)
                button.SetState(buttons);
    }

    void ShowWaiting(string text)
    {
        SetText(mainText, text);
        ShowAnswers("", "", false);
        SetActive(nextHint, true);
    }

    // The quiz's nine levels; fewer cannot be played (the content tool refuses such a table).
    static bool LevelsComplete()
    {
        return levels != null && levels.Length >= LevelCount;
    }

    public void Render()
    {
        HomeState home = GameData.Home;
        if (!home.boardFlag)
            state = 0;
        if (home.boardProgress >= LevelCount)
            state = 3;
        RenderPips();
        SetActive(nextHint, false);
        SetActive(rewardGroup, false);
        if (!LevelsComplete())
        {
            Debug.Internal_LogFront(GameLiterals.QuizShortLevelsLine + (levels != null ? levels.Length : 0));
            SetText(mainText, UIText.QuizInvite);
            ShowAnswers(UIText.QuizJoinLabel, UIText.QuizLaterLabel, false);
            return;
        }
        if (state == 0)
        {
            SetText(mainText, UIText.QuizInvite);
            ShowAnswers(UIText.QuizJoinLabel, UIText.QuizLaterLabel, true);
        }
        else if (state == 1 && questionReady)
        {
            if (home.boardProgress == FinalLevel)
            {
                SetText(mainText, UIText.QuizFinalQuestion + GameLiterals.QuizFinalQuestionEnd);
                ShowAnswers(UIText.QuizFinalAnswerA, UIText.QuizFinalAnswerB, true);
                SetText(finalCostText, GameLiterals.QuizCostPrefix + Number(levels[FinalLevel].cost));
                SetActive(finalGroup, true);
            }
            else if (questions == null || questions.Length == 0)
                ShowWaiting(UIText.QuizWaiting);
            else
            {
                QuizQuestion q = questions[Random.RandomRangeIntFront(0, questions.Length)];
                SetText(mainText, q.question);
                ShowAnswers(q.answers[0], q.answers[1], true);
            }
        }
        else if (state == 1)
            ShowWaiting(UIText.QuizWaiting);
        else if (state == 3)
            ShowWaiting(UIText.QuizAllCleared);
    }

    // The current level's fill; a level without points to reach (or beyond the table) is full.
    public static float PipFill(int level, float points, int pipCount)
    {
        float f = 1f;
        if (level >= 0 && level < pipCount)
        {
            int need = levels != null && level < levels.Length ? levels[level].pointsNeeded : 0;
            f = need > 0 ? points / need : 1f;
        }
        // NaN (a damaged save's points) counts as empty.
        return f >= 0f ? Mathf.Min(f, 1f) : 0f;
    }

    static void DrawPip(SpriteView pip, bool shown, float height)
    {
        if (!pip.ownMaterials)
        {
            pip.ownMaterials = true;
            pip.Build();
        }
        Rect u = pip.uvRect;
        pip.uvRect = new Rect(u.x, u.y, u.width, height);
        pip.shown = shown;
        pip.Refresh(0);
    }

    // Pips up to the level are shown; the level's own pip is filled from the bottom.
    public void RenderPips()
    {
        if (levelPips == null)
            return;
        HomeState home = GameData.Home;
        int level = home.boardProgress;
        float f = PipFill(level, home.boardTimer, levelPips.Length);
        for (int i = 0; i < levelPips.Length; ++i)
            if (levelPips[i] != null)
                DrawPip(levelPips[i], i <= level, 1f);
        if (level >= 0 && level < levelPips.Length && levelPips[level] != null)
            DrawPip(levelPips[level], true, f);
    }

    public void OnAnswerButton(AuiButton button)
    {
        int t = button != null ? button.tag : 0;
        if (t == 1 && state == 0)
        {
            if (closeButton != null && closeButton.onClick != null)
                closeButton.onClick(button);
            return;
        }
        HomeState home = GameData.Home;
        if (!LevelsComplete() || home.boardProgress >= LevelCount)
            return;
        if (!home.boardFlag)
        {
            home.boardFlag = true;
            state = 1;
            questionReady = true;
            Render();
            return;
        }
        int l = Mathf.Min(home.boardProgress, FinalLevel);
        QuizLevel level = levels[l];
        bool right = Random.RandomRangeIntFront(0, 2) == t;
        bool final = false;
        if (home.boardProgress == FinalLevel)
        {
            final = true;
            right = t == 0;
            if (right)
            {
                if (home.currencyA < level.cost)
                {
                    AskGemStore();
                    return;
                }
                PartRecord[] stored = GameData.Equipment.GetKind(0);
                if (stored != null && stored.Length >= StorageLimit)
                {
                    SceneBase.ShowMessage(UIText.StorageFull, 0);
                    return;
                }
                if (GameData.Equipment.FindById(PrizePartId) != null)
                    return;
                home.currencyA = Mathf.Max(0, home.currencyA - level.cost);
            }
            SetActive(finalGroup, false);
        }
        if (right)
            AnswerRight(home, l, level);
        else
            AnswerWrong(home, l, level, final);
        ShowAnswers("", "", false);
        SetActive(nextHint, true);
        questionReady = false;
        OrderBoard.SetMarkerMaterial(marker, markerMaterials, 0);
    }

    void AnswerRight(HomeState home, int l, QuizLevel level)
    {
        SetText(mainText, UIText.QuizRight);
        home.boardTimer += level.pointsRight;
        if (home.boardTimer >= level.pointsNeeded)
        {
            home.boardTimer = 0f;
            home.boardProgress += 1;
            if (home.boardProgress == LevelCount)
            {
                SetText(mainText, UIText.QuizCompleted);
                GameData.Equipment.Add(0, PrizePartId);
                GameData.SaveAll();
                StartCoroutine("CelebrationRoutine");
            }
            else
            {
                SetText(rewardText, GameLiterals.QuizRewardPrefix + Number(level.reward));
                SetActive(rewardGroup, true);
                SetText(mainText, (UIText.QuizLevelUp ?? "").Replace(UIText.Placeholder, Number(home.boardProgress + 1)));
                home.currencyB = HomeState.AddCurrency(home.currencyB, level.reward);
                GameData.SaveAll();
            }
        }
        RenderPips();
        SetText(scoreText, WithValue(UIText.QuizPoints, GameLiterals.QuizRightPoints, Number(level.pointsRight)));
        SetText(lossText, "");
        float x = MovePoints(l);
        if (answerEffect != null)
        {
            Vector3 p = answerEffect.transform.position;
            answerEffect.transform.position = new Vector3(x, p.y, p.z);
            PlayOnce(answerEffect);
        }
        StartCoroutine("ScorePopRoutine");
        GameData.Sounds.PlayByIndex(RightSound, Vector3.zero);
    }

    void AnswerWrong(HomeState home, int l, QuizLevel level, bool final)
    {
        home.boardTimer += level.pointsWrong;
        if (!(home.boardTimer >= 0f))
            home.boardTimer = 0f;
        SetText(mainText, UIText.QuizWrong);
        RenderPips();
        if (!final)
        {
            SetText(scoreText, "");
            SetText(lossText, WithValue(UIText.QuizPoints, GameLiterals.QuizWrongPoints, Number(level.pointsWrong)));
            MovePoints(l);
            StartCoroutine("ScorePopRoutine");
        }
        GameData.Sounds.PlayByIndex(WrongSound, Vector3.zero);
    }

    // Both point texts go to the x of pip l, at the score text's y and z; the x used.
    float MovePoints(int l)
    {
        if (scoreText == null)
            return 0f;
        Vector3 p = scoreText.transform.position;
        float x = levelPips != null && l < levelPips.Length && levelPips[l] != null ? levelPips[l].transform.position.x : p.x;
        scoreText.transform.position = new Vector3(x, p.y, p.z);
        if (lossText != null)
            lossText.transform.position = new Vector3(x, p.y, p.z);
        return x;
    }

    static void PlayOnce(SpriteAnimator sprite)
    {
        sprite.shown = true;
        sprite.PlayFrom(0, false, true);
    }

    public void AskGemStore()
    {
        GemStoreQuestion.Ask(OnGemStoreAnswer);
    }

    public void OnGemStoreAnswer(MessageView.MsgButton pressed)
    {
        if (pressed != MessageView.MsgButton.Button0)
            return;
        Close();
        GemStoreQuestion.OpenStore(scene);
    }

    IEnumerator ScorePopRoutine()
    {
        float s = 0.1f;
        while (s < 1f)
        {
            s = Mathf.Min(1f, s + 3f * Time.deltaTime);
            var scale = new Vector3(s, s, 1f);
            if (scoreText != null)
                scoreText.transform.localScale = scale;
            if (lossText != null)
                lossText.transform.localScale = scale;
            yield return null;
        }
        yield return new WaitForSeconds(1f);
        SetText(scoreText, "");
        SetText(lossText, "");
    }

    IEnumerator CelebrationRoutine()
    {
        if (celebrationSprites == null)
            yield break;
        foreach (SpriteAnimator sprite in celebrationSprites)
        {
            if (sprite != null)
                PlayOnce(sprite);
            yield return new WaitForSeconds(0.2f);
        }
    }
}

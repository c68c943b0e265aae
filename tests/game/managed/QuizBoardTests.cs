using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The quiz board's table readers, and its answers with the draws queued: points, level-ups, the
// final question's refusals and the completion.
public static class QuizBoardTests
{
    static QuizBoard Board()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Quiz Board Fixture"));
        var board = (QuizBoard)root.AddComponent(typeof(QuizBoard));
        board.answerButtons = new[] {
            CampaignFixtures.Button(root, "answerA", -150f, -200f), CampaignFixtures.Button(root, "answerB", 150f, -200f),
        };
        board.closeButton = CampaignFixtures.Button(root, "closeButton", 400f, 250f);
        board.mainText = CampaignFixtures.Text(root, "mainText", 0f, 100f);
        board.answerTextA = CampaignFixtures.Text(root, "answerTextA", -150f, -150f);
        board.answerTextB = CampaignFixtures.Text(root, "answerTextB", 150f, -150f);
        board.scoreText = CampaignFixtures.Text(root, "scoreText", 0f, 200f);
        board.lossText = CampaignFixtures.Text(root, "lossText", 0f, 180f);
        board.rewardGroup = new GameObject("rewardGroup");
        board.rewardGroup.transform.parent = root.transform;
        board.rewardText = CampaignFixtures.Text(board.rewardGroup, "rewardText", 0f, 0f);
        board.finalGroup = new GameObject("finalGroup");
        board.finalGroup.transform.parent = root.transform;
        board.finalCostText = CampaignFixtures.Text(board.finalGroup, "finalCostText", 0f, 0f);
        board.nextHint = new GameObject("nextHint");
        board.nextHint.transform.parent = root.transform;
        board.answerEffect = CampaignFixtures.Animator(root, "answerEffect");
        board.celebrationSprites = new[] { CampaignFixtures.Animator(root, "celebration0"), CampaignFixtures.Animator(root, "celebration1") };
        board.levelPips = new SpriteView[9];
        for (int i = 0; i < 9; ++i)
        {
            board.levelPips[i] = CampaignFixtures.Sprite(root, "pip" + i, 1);
            board.levelPips[i].transform.localPosition = new Vector3(-320f + 80f * i, 240f, 0f);
        }
        return board;
    }

    static QuizLevel[] Levels(int need, int right, int wrong)
    {
        var levels = new QuizLevel[9];
        for (int i = 0; i < 9; ++i)
            levels[i] = new QuizLevel { cost = 50, reward = 30 + i, pointsNeeded = need, pointsRight = right, pointsWrong = wrong };
        return levels;
    }

    static QuizQuestion Question(string text, string a, string b)
    {
        var q = new QuizQuestion { question = text };
        q.answers[0] = a;
        q.answers[1] = b;
        return q;
    }

    static QuizLevel[] s_Levels;
    static QuizQuestion[] s_Questions;

    static void Use(QuizLevel[] levels, params QuizQuestion[] questions)
    {
        if (s_Levels == null)
        {
            s_Levels = QuizBoard.levels;
            s_Questions = QuizBoard.questions;
        }
        QuizBoard.levels = levels;
        QuizBoard.questions = questions;
    }

    static void Player(bool joined, int level, float points, int gems)
    {
        HomeState home = GameData.Home;
        home.boardFlag = joined;
        home.boardProgress = level;
        home.boardTimer = points;
        home.currencyA = gems;
    }

    static void Restore()
    {
        QuizBoard.levels = s_Levels;
        QuizBoard.questions = s_Questions;
        Host.ClearQueue();
        Player(false, 0, 0f, 0);
    }

    static IEnumerator Done()
    {
        Restore();
        yield return CampaignFixtures.TearDown(null);
    }

    [GameTest]
    public static void TheReadersSkipShortAndBlankLines()
    {
        GameBootstrap.EnsureStarted();
        QuizQuestion[] q = QuizBoard.ReadQuestions("one field\n\t x \t\nQ1 \t A\tB \nQ2\tonly\n\nQ3\tC\tD\textra\n");
        Check.Equal(2, q.Length, "two questions");
        Check.That(q[0].question == "Q1 " && q[0].answers[0] == " A" && q[0].answers[1] == "B ", "fields untrimmed");
        Check.That(q[1].question == "Q3" && q[1].answers[1] == "D", "a further field is not read");
        QuizLevel[] l = QuizBoard.ReadLevels("l1\t1\t2\t3\t4\t5\n\n   \nl2\t1\t2\nl3\t1\tx\t3\t4\t5\nl4\t6\t7\t8\t9\t-10\n");
        Check.Equal(2, l.Length, "a short line and a bad number are skipped");
        Check.That(l[0].cost == 1 && l[0].reward == 2 && l[0].pointsNeeded == 3 && l[0].pointsRight == 4 && l[0].pointsWrong == 5,
                   "level 0's five values");
        Check.That(l[1].cost == 6 && l[1].pointsWrong == -10, "the next accepted line is level 1");
        Check.Equal(9, QuizBoard.levels.Length, "the bundle's table has nine levels");
        Check.That(QuizBoard.questions.Length > 0, "and questions of the language");
    }

    // A missing question table (no table of that language) keeps both tables' rows: the level
    // table is not read after it.
    [GameTest]
    public static void AMissingQuestionTableKeepsTheRowsAndSkipsTheLevels()
    {
        GameBootstrap.EnsureStarted();
        QuizLevel[] levels = QuizBoard.levels;
        QuizQuestion[] questions = QuizBoard.questions;
        int language = DeviceProfile.language;
        GameTable.testSource = new Dictionary<string, string> { { GameLiterals.QuizLevelTable, "l\t1\t2\t3\t4\t5\n" } };
        try
        {
            DeviceProfile.language = (int)TextLanguage.French;
            QuizBoard.LoadTable();
            Check.That(QuizBoard.questions == questions && QuizBoard.levels == levels, "both kept");
            DeviceProfile.language = language;
            QuizBoard.LoadTable();
            Check.That(QuizBoard.questions.Length == questions.Length && QuizBoard.levels.Length == 1, "both read again");
        }
        finally
        {
            DeviceProfile.language = language;
            GameTable.testSource = null;
            QuizBoard.levels = levels;
            QuizBoard.questions = questions;
        }
    }

    [GameTest]
    public static IEnumerator JoiningAndAnsweringMovePointsAndLevels()
    {
        GameBootstrap.EnsureStarted();
        QuizBoard board = Board();
        var sounds = new List<int>();
        SoundPlayer.probeHook = index => sounds.Add(index);
        string points = UIText.QuizPoints;
        UIText.QuizPoints = "Pts";
        Use(Levels(10, 4, -5), Question("Q0", "a0", "b0"), Question("Q1", "a1", "b1"));
        Player(false, 0, 0f, 0);
        yield return null;
        Check.That(board.answerButtons[1].tag == 1 && board.answerButtons[0].onClick != null, "the set-up tags the buttons");

        board.Open();
        Check.Equal(0, board.state, "not joined: the invitation");
        Check.That(board.mainText.text == UIText.QuizInvite && board.answerTextA.text == UIText.QuizJoinLabel &&
                   board.answerTextB.text == UIText.QuizLaterLabel, "the invitation's texts");
        Check.That(board.answerButtons[0].gameObject.active && board.answerButtons[1].gameObject.active, "both buttons");
        board.RollQuestion();
        Check.That(board.questionReady, "no roll in state 0");
        AuiButton pressed = null;
        board.closeButton.onClick = b => pressed = b;
        board.OnAnswerButton(board.answerButtons[1]);
        Check.That(pressed == board.answerButtons[1] && !GameData.Home.boardFlag, "later closes through the close handler");

        Host.QueueInt(1);
        board.OnAnswerButton(board.answerButtons[0]);
        Check.That(GameData.Home.boardFlag && board.state == 1 && board.questionReady, "joined");
        Check.That(board.mainText.text == "Q1" && board.answerTextB.text == "b1", "the drawn question");

        // 9 + 4 reaches 10: level 1, the surplus dropped, the level's gold paid.
        GameData.Home.boardTimer = 9f;
        int gold = GameData.Home.currencyB;
        Host.QueueInt(0);
        board.OnAnswerButton(board.answerButtons[0]);
        Check.That(GameData.Home.boardProgress == 1 && GameData.Home.boardTimer == 0f, "level 1 with 0 points");
        Check.Equal(gold + 30, GameData.Home.currencyB, "level 0's reward");
        Check.That(board.rewardGroup.active && board.rewardText.text == "+30", "the reward shown");
        Check.Equal("Pts +4", board.scoreText.text, "the right answer's points");
        Check.Equal("", board.lossText.text, "no loss text");
        Check.Near(new Vector3(board.levelPips[0].transform.position.x, 200f, 0f), board.scoreText.transform.position,
                   "at pip 0's x");
        Check.That(board.answerEffect.gameObject.active && board.answerEffect.transform.position.x == board.levelPips[0].transform.position.x,
                   "the effect plays at the pip");
        Check.That(!board.answerButtons[0].gameObject.active && !board.answerButtons[1].gameObject.active && board.nextHint.active &&
                   !board.questionReady, "buttons hidden, hint on, no question");
        Check.That(board.answerTextA.text == "" && board.answerTextB.text == "", "answer texts empty");
        Check.That(board.levelPips[1].gameObject.active && !board.levelPips[2].gameObject.active, "pips up to the level");
        Check.Equal(0f, board.levelPips[1].uvRect.height, "the current pip empty");
        Check.Equal(1f, board.levelPips[0].uvRect.height, "a passed pip full");

        // 2 - 5 stops at 0.
        GameData.Home.boardTimer = 2f;
        board.questionReady = true;
        board.Render();
        Host.QueueInt(1);
        board.OnAnswerButton(board.answerButtons[0]);
        Check.Equal(0f, GameData.Home.boardTimer, "never below 0");
        Check.That(board.mainText.text == UIText.QuizWrong && board.lossText.text == "Pts -5" && board.scoreText.text == "",
                   "the wrong answer's texts");
        Check.Equal("37,38", string.Join(",", sounds.ConvertAll(i => i.ToString()).ToArray()), "right and wrong sounds");
        yield return new WaitForSeconds(1.5f);
        Check.That(board.lossText.text == "" && board.lossText.transform.localScale.x == 1f, "the pop grew and emptied the texts");

        // A half-filled pip; a level without points to reach is full, never NaN.
        GameData.Home.boardTimer = 5f;
        board.RenderPips();
        Check.Equal(0.5f, board.levelPips[1].uvRect.height, "half of pip 1");
        Use(Levels(0, 4, -5), Question("Q0", "a0", "b0"));
        board.RenderPips();
        Check.Equal(1f, board.levelPips[1].uvRect.height, "pointsNeeded 0: full");
        Check.Equal(1f, QuizBoard.PipFill(9, 3f, 9), "past the pips: full");

        // The roll: even chance, the marker follows (none here).
        Use(Levels(10, 4, -5), Question("Q0", "a0", "b0"));
        Check.Equal(0f, QuizBoard.PipFill(1, float.NaN, 9), "NaN points: empty");
        Host.QueueInt(0);
        board.RollQuestion();
        Check.That(board.questionReady, "a question comes");
        Host.QueueInt(1);
        board.RollQuestion();
        Check.That(!board.questionReady, "none this day");
        board.Render();
        Check.That(board.mainText.text == UIText.QuizWaiting && board.nextHint.active && !board.answerButtons[0].gameObject.active,
                   "waiting");
        UIText.QuizPoints = points;
        yield return Done();
    }

    [GameTest]
    public static IEnumerator TheFinalQuestionChargesGemsOrRefuses()
    {
        GameBootstrap.EnsureStarted();
        QuizBoard board = Board();
        Use(Levels(10, 4, -5), Question("Q0", "a0", "b0"));
        Player(true, 8, 0f, 10);
        yield return null;
        MessageView view = CampaignFixtures.UseMessageBox();
        board.Open();
        Check.That(board.finalGroup.active && board.finalCostText.text == "x 50", "the final cost");
        Check.That(board.answerTextA.text == UIText.QuizFinalAnswerA, "the final answers");

        // The second answer is wrong and free, whatever the draw.
        Host.QueueInt(1);
        board.OnAnswerButton(board.answerButtons[1]);
        Check.Equal(10, GameData.Home.currencyA, "no gems for a wrong final answer");
        Check.That(!board.finalGroup.active && board.mainText.text == UIText.QuizWrong && board.lossText.text == "", "wrong, no loss text");

        // Short of gems: the gem question, nothing charged.
        board.questionReady = true;
        board.Render();
        Host.QueueInt(1);
        board.OnAnswerButton(board.answerButtons[0]);
        Check.That(view.isOpen && view.text.text == UIText.NotEnoughGems, "the gem store question");
        Check.That(GameData.Home.currencyA == 10 && GameData.Home.boardProgress == 8 && board.finalGroup.active, "nothing charged");
        view.Close();

        // Full storage, then the prize already owned.
        GameData.Home.currencyA = 100;
        ItemTable owned = GameData.Equipment;
        GameData.Equipment = new ItemTable();
        for (int i = 0; i < 24; ++i)
            GameData.Equipment.Add(0, 100);
        Host.QueueInt(1);
        board.OnAnswerButton(board.answerButtons[0]);
        Check.That(view.isOpen && view.text.text == UIText.StorageFull, "storage full");
        Check.Equal(100, GameData.Home.currencyA, "storage full: no charge");
        view.Close();
        GameData.Equipment = new ItemTable();
        GameData.Equipment.Add(0, QuizBoard.PrizePartId);
        Host.QueueInt(1);
        board.OnAnswerButton(board.answerButtons[0]);
        Check.That(!view.isOpen && GameData.Home.currencyA == 100 && GameData.Home.boardProgress == 8, "owned prize: nothing");

        // Right: the cost paid; 8 + 4 completes the quiz with the prize and a save.
        GameData.Equipment = new ItemTable();
        GameData.Home.boardTimer = 8f;
        PlayerPrefs.DeleteAll();
        Host.QueueInt(1);
        board.OnAnswerButton(board.answerButtons[0]);
        Check.Equal(50, GameData.Home.currencyA, "the final cost charged");
        Check.That(GameData.Home.boardProgress == 9 && GameData.Equipment.FindById(QuizBoard.PrizePartId) != null, "the prize");
        Check.Equal(UIText.QuizCompleted, board.mainText.text, "completed");
        Check.That(PlayerPrefs.HasKey(SaveData.SlotKey(SaveData.slot)), "saved");
        Check.That(board.celebrationSprites[0].gameObject.active && !board.celebrationSprites[1].gameObject.active,
                   "the first celebration plays");
        yield return new WaitForSeconds(0.25f);
        Check.That(board.celebrationSprites[1].gameObject.active, "the second 0.2 s later");
        board.Render();
        Check.That(board.state == 3 && board.mainText.text == UIText.QuizAllCleared && !board.answerButtons[0].gameObject.active,
                   "all cleared");
        GameData.Equipment = owned;
        yield return Done();
    }

    [GameTest]
    public static IEnumerator TheGemQuestionOpensTheStoreOverTheMap()
    {
        GameBootstrap.EnsureStarted();
        CampaignFixtures.UsePrefabs();
        CampaignScene scene = CampaignFixtures.Scene(true);
        yield return null;
        yield return null;
        MessageView view = CampaignFixtures.UseMessageBox();
        QuizBoard board = Board();
        board.scene = scene;
        Use(Levels(10, 4, -5), Question("Q0", "a0", "b0"));
        Player(true, 8, 0f, 0);
        scene.ShowTownView();
        board.Open();
        Host.QueueInt(0);
        board.OnAnswerButton(board.answerButtons[0]);
        Check.That(view.isOpen, "asked");
        view.OnButton(MessageView.MsgButton.Button1);
        Check.That(board.gameObject.active && !scene.mapView, "no: nothing");
        board.AskGemStore();
        view.OnButton(MessageView.MsgButton.Button0);
        Check.That(!board.gameObject.active, "the board closed");
        Check.That(scene.mapView && scene.currencyStore.gameObject.active, "the gem store over the map view");
        Restore();
        yield return CampaignFixtures.TearDown(scene);
    }

    [GameTest]
    public static IEnumerator ShortTablesShowNoQuestionAndNoButtons()
    {
        GameBootstrap.EnsureStarted();
        QuizBoard board = Board();
        yield return null;
        Use(Levels(10, 4, -5));
        Player(true, 0, 0f, 0);
        board.Open();
        Check.That(board.mainText.text == UIText.QuizWaiting && !board.answerButtons[0].gameObject.active, "no questions: waiting");
        var shortLevels = new QuizLevel[4];
        System.Array.Copy(Levels(10, 4, -5), shortLevels, 4);
        Use(shortLevels, Question("Q0", "a0", "b0"));
        Player(true, 6, 3f, 0);
        board.Render();
        Check.That(board.mainText.text == UIText.QuizInvite && !board.answerButtons[0].gameObject.active &&
                   !board.answerButtons[1].gameObject.active, "four levels: the invitation without buttons");
        board.OnAnswerButton(board.answerButtons[0]);
        Check.Equal(6, GameData.Home.boardProgress, "nothing to answer");
        yield return Done();
    }
}

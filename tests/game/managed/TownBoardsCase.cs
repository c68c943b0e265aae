using System.Collections;
using TovakEngine;
using TovakGameTests;

// The town's boards in the game's own main level (build/GameWithTests): the markers over the
// order and quiz buildings, the order board opened by arriving at its building and accepted, and a
// right quiz answer that completes level 0 and pays its gold into the saved game.
public static class TownBoardsCase
{
    static UnitCharactor Model(GameObject building)
    {
        return building != null ? building.GetComponent(typeof(UnitCharactor)) as UnitCharactor : null;
    }

    [GameTest]
    public static IEnumerator TheTownsBoardsWork()
    {
        GameBootstrap.EnsureStarted();
        // A returning player: the first territory is the player's, so no opening battle is prepared.
        GameData.Troops.troops[0].kind = 0;
        GameData.Progress.Init();
        GameData.Home.boardFlag = false;
        GameData.Home.boardProgress = 0;
        GameData.Home.boardTimer = 0f;
        GameData.SaveAll();
        yield return MainLevelContentTests.LoadMainLevel(0);
        GameObject field = GameObject.Find(GameLiterals.BattlefieldName);
        var scene = (CampaignScene)field.GetComponent(typeof(CampaignScene));
        OrderBoard order = scene.orderBoard;
        QuizBoard quiz = scene.quizBoard;
        Check.That(order != null && quiz != null && scene.orderBuilding != null && scene.quizBuilding != null,
                   "both boards and both buildings");
        Check.That(order.marker != null && quiz.marker != null, "both markers");
        Vector3 above = scene.orderBuilding.transform.position;
        Check.That(order.marker.transform.position.y > above.y + 1f && Mathf.Abs(order.marker.transform.position.x - above.x) < 1e-3f,
                   "the order marker floats above its building");
        Check.That(order.marker.renderer.sharedMaterial == order.markerMaterials[0], "the offered material");
        Check.That(quiz.marker.transform.parent == scene.quizBuilding.transform, "the quiz marker rides its character");

        scene.ShowTownView();
        scene.OnBuildingReached(Model(scene.orderBuilding));
        Check.That(order.gameObject.active, "arriving opens the order board");
        Check.That(GameData.Progress.state == StageProgress.Offered, "an order is offered");
        Check.Equal(OrderBoard.Describe(GameData.Progress.currentStage), order.descriptionText.text, "the order's text");
        Check.That(order.descriptionText.text.Length > 0 && order.descriptionText.text.IndexOf(UIText.Placeholder) < 0,
                   "filled in");
        order.OnAcceptButton(order.acceptButton);
        Check.That(GameData.Progress.state == StageProgress.Running &&
                   order.marker.renderer.sharedMaterial == order.markerMaterials[1], "accepted: the under-way material");
        scene.OnOrderBoardClose(order.closeButton);

        scene.OnBuildingReached(Model(scene.quizBuilding));
        Check.That(quiz.gameObject.active && quiz.state == 0, "arriving opens the quiz's invitation");
        Host.QueueInt(0);
        quiz.OnAnswerButton(quiz.answerButtons[0]);
        Check.That(GameData.Home.boardFlag && quiz.state == 1, "joined");
        QuizLevel level = QuizBoard.levels[0];
        GameData.Home.boardTimer = level.pointsNeeded - level.pointsRight;
        int gold = GameData.Home.currencyB;
        string saved = PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot));
        Host.QueueInt(0);
        quiz.OnAnswerButton(quiz.answerButtons[0]);
        Check.Equal(1, GameData.Home.boardProgress, "level 0 completed");
        Check.Equal(gold + level.reward, GameData.Home.currencyB, "its gold paid");
        Check.That(PlayerPrefs.GetString(SaveData.SlotKey(SaveData.slot)) != saved, "and saved");
        System.Console.WriteLine("boards: order '" + order.descriptionText.text + "' under way, quiz level 1, gold " + gold + " -> " +
                  GameData.Home.currencyB);
        yield return SpriteFixtures.Frames(2);
    }
}

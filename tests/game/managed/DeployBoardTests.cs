using System.Collections;
using TovakEngine;

// The battle overlay on the bundle's interface camera (960 x 640 design units) and a battle
// camera at (0, 10, -20) looking along +z, with text templates and sprite arrows made here.
public static class DeployBoardTests
{
    static TextMesh Text(string name)
    {
        var holder = new GameObject(name);
        holder.AddComponent(typeof(MeshRenderer));
        var text = (TextMesh)holder.AddComponent(typeof(TextMesh));
        text.font = Resources.GetBuiltinResource(typeof(Font), "Arial.ttf") as Font;
        return text;
    }

    public static SpriteView Sprite(string name)
    {
        var holder = new GameObject(name);
        var sprite = (SpriteView)holder.AddComponent(typeof(SpriteView));
        sprite.materials = SpriteFixtures.States(32f, 32f, Color.white, Color.red);
        return sprite;
    }

    public static DeployBoard Board()
    {
        var holder = new GameObject("Overlay");
        holder.active = false;
        var board = (DeployBoard)holder.AddComponent(typeof(DeployBoard));
        board.smallTextTemplate = Text("Small");
        board.largeTextTemplate = Text("Large");
        board.arrowA = Sprite("Arrow A");
        board.arrowB = Sprite("Arrow B");
        board.arrowBIcon = Sprite("Arrow B Icon");
        board.messageBanner = new GameObject("Message Banner");
        board.messageText = Text("Message");
        board.messageText.transform.parent = board.messageBanner.transform;
        board.uiCamera = SpriteFixtures.UiCamera();
        var battle = new GameObject("Battle View");
        battle.transform.position = new Vector3(0f, 10f, -20f);
        board.battleCamera = (Camera)battle.AddComponent(typeof(Camera));
        holder.active = true;
        return board;
    }

    static int InUse(DeployBoard board, int first, int last)
    {
        int n = 0;
        for (int i = first; i <= last; ++i)
            if (board.floatingTexts[i].inUse)
                ++n;
        return n;
    }

    [GameTest]
    public static void EdgeArrowsPointAtWhatIsOutOfView()
    {
        // interface x, y, depth -> shown, arrow x, y, turn
        var rows = new[] {
            new { x = 100f, y = 50f, depth = -5f, shown = true, ax = -100f, ay = -304f, turn = -198.2f },
            new { x = 900f, y = 0f, depth = 5f, shown = true, ax = 464f, ay = 0f, turn = -90f },
            new { x = 0f, y = -900f, depth = 5f, shown = true, ax = 0f, ay = -304f, turn = -180f },
            new { x = 480f, y = 320f, depth = 0f, shown = false, ax = 0f, ay = 0f, turn = 0f },
        };
        foreach (var row in rows)
        {
            Vector2 at;
            float turn;
            string what = "(" + row.x + ", " + row.y + ") depth " + row.depth;
            Check.Equal(row.shown, DeployBoard.EdgeArrow(new Vector2(row.x, row.y), row.depth, out at, out turn), what);
            if (!row.shown)
                continue;
            Check.That(Mathf.Abs(at.x - row.ax) < 0.01f && Mathf.Abs(at.y - row.ay) < 0.01f, what + ": at " + at);
            Check.That(Mathf.Abs(Mathf.DeltaAngle(turn, row.turn)) < 0.1f, what + ": turn " + turn);
        }
        Vector2 icon = DeployBoard.IconBeside(new Vector2(464f, 0f));
        Check.That(icon.x == 424f && icon.y == 0f, "the icon 40 inwards beyond 200");
        icon = DeployBoard.IconBeside(new Vector2(-464f, -304f));
        Check.That(icon.x == -424f && icon.y == -264f, "on both axes");
    }

    [GameTest]
    public static IEnumerator TextsArePooledAndLiveASecond()
    {
        DeployBoard board = Board();
        yield return null;
        Check.That(DeployBoard.instance == board && !board.smallTextTemplate.gameObject.active, "started, templates off");
        for (int k = 0; k < 21; ++k)
            board.ShowSmallText(new Vector3(0f, 0f, 10f), "small " + k);
        board.ShowLargeText(new Vector3(0f, 0f, 10f), "large", false);
        Check.Equal(20, InUse(board, 0, 19), "a 21st small text is dropped");
        Check.Equal(1, InUse(board, 20, 24), "a large text still takes a large slot");
        Check.Equal("small 19", board.floatingTexts[19].text.text, "in slot order");
        Vector3 start = board.floatingTexts[0].text.transform.position;
        yield return new WaitForSeconds(0.5f);
        Check.That(board.floatingTexts[0].text.transform.position.y > start.y + 40f, "it rises 100 a second");
        yield return new WaitForSeconds(0.6f);
        Check.Equal(0, InUse(board, 0, 24), "after a second every slot is free");

        // Behind the battle camera: the slot is taken, the text stays put, and is freed in time.
        Vector3 held = board.floatingTexts[0].text.transform.position;
        board.ShowSmallText(new Vector3(0f, 0f, -40f), "behind");
        yield return new WaitForSeconds(0.5f);
        Check.That(board.floatingTexts[0].inUse && board.floatingTexts[0].text.transform.position == held,
                   "behind the camera: held in its slot and place");
        yield return new WaitForSeconds(0.6f);
        Check.That(!board.floatingTexts[0].inUse, "freed after its second");
    }

    [GameTest]
    public static IEnumerator TheResultBannerSlidesInAndAnotherReasonKeepsItsText()
    {
        UIText.ResultReason1 = "time out";
        DeployBoard board = Board();
        yield return null;
        board.ShowResult(1);
        Check.Equal("time out", board.messageText.text, "reason 1");
        board.ShowResult(5);
        Check.Equal("time out", board.messageText.text, "reason 5 keeps the text");
        yield return new WaitForSeconds(0.6f);
        Check.That(board.messageBanner.active && Mathf.Abs(board.messageBanner.transform.localPosition.y + 371f) < 0.01f,
                   "slid in to -371");
        yield return new WaitForSeconds(3.2f);
        Check.That(!board.messageBanner.active, "gone again");
    }

    [GameTest]
    public static IEnumerator ADestroyedTrackedObjectHidesItsArrow()
    {
        DeployBoard board = Board();
        yield return null;
        var far = new GameObject("Far");
        far.transform.position = new Vector3(0f, 0f, -40f);
        board.SetTrackedA(far.transform);
        yield return null;
        Check.That(board.arrowA.IsShown(), "an object behind the camera shows the arrow");
        Object.Destroy(far);
        yield return null;
        yield return null;
        Check.That(!board.arrowA.IsShown() && ReferenceEquals(board.trackedA, null), "hidden and no longer tracked");
        Object.DestroyImmediate(board.gameObject);
        Check.That(DeployBoard.Live() == null, "a destroyed overlay counts as none");
    }

    // A hit between units of the same troop takes nothing from side 0, and the hero's board text
    // still reads 1.
    [GameTest]
    public static IEnumerator TheSameTroopsHitShowsOne()
    {
        DeployBoard board = Board();
        yield return null;
        GameData.UnitsA = new DictionaryTable();
        var record = new UnitStats();
        record.baseLife = 50f;
        record.baseAttack = 5f;
        GameData.UnitsA.records.Add(record);
        var holder = new GameObject("Builder");
        var builder = (UnitBuilder)holder.AddComponent(typeof(UnitBuilder));
        builder.kindThreePrefabs[0] = BattleFixtures.UnitPrefab("Raider");
        BattleUnit hero = builder.BuildAt(new Vector3(0f, 0f, 10f), 3, 0).owner;
        hero.isPlayerSide = true;
        hero.side = 0;
        hero.defence = 0f;
        var troop = new TroopInfo();
        var battle = new DataRowA();
        battle.attacker = troop;
        battle.defender = troop;
        GameData.Current = battle;
        float life = hero.stats.life;
        bool killed;
        hero.TakeHit(null, Vector3.zero, Vector3.zero, 10f, false, false, false, out killed);
        GameData.Current = null;
        Check.Equal(life, hero.stats.life, "side 0 loses nothing");
        Check.Equal(GameLiterals.DamagePrefix + "1", board.floatingTexts[0].text.text, "the board shows 1");
    }
}

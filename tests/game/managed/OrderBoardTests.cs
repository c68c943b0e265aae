using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// The order board over an order state the tests set: descriptions by kind, the four states, the
// claim and the next order a second later, and the marker above the order building.
public static class OrderBoardTests
{
    static OrderBoard Board()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Order Board Fixture"));
        var board = (OrderBoard)root.AddComponent(typeof(OrderBoard));
        board.statusIcon = CampaignFixtures.Sprite(root, "statusIcon", 3);
        board.detailsGroup = new GameObject("detailsGroup");
        board.detailsGroup.transform.parent = root.transform;
        board.buttonsGroup = new GameObject("buttonsGroup");
        board.buttonsGroup.transform.parent = root.transform;
        board.acceptButton = CampaignFixtures.Button(board.buttonsGroup, "acceptButton", -100f, -200f);
        board.acceptLabel = CampaignFixtures.Sprite(board.buttonsGroup, "acceptLabel", 1);
        board.actionButton = CampaignFixtures.Button(board.buttonsGroup, "actionButton", 100f, -200f);
        board.actionLabel = CampaignFixtures.Sprite(board.buttonsGroup, "actionLabel", 3);
        board.closeButton = CampaignFixtures.Button(root, "closeButton", 400f, 250f);
        board.stateText = CampaignFixtures.Text(root, "stateText", 0f, 0f);
        board.descriptionText = CampaignFixtures.Text(root, "descriptionText", 0f, 0f);
        board.captionA = CampaignFixtures.Text(root, "captionA", 0f, 0f);
        board.captionB = CampaignFixtures.Text(root, "captionB", 0f, 0f);
        board.bonusIcon = CampaignFixtures.Sprite(board.detailsGroup, "bonusIcon", 2);
        board.bonusText = CampaignFixtures.Text(board.detailsGroup, "bonusText", 0f, 0f);
        board.rewardText = CampaignFixtures.Text(board.detailsGroup, "rewardText", 0f, 0f);
        board.durationText = CampaignFixtures.Text(board.detailsGroup, "durationText", 0f, 0f);
        return board;
    }

    static void SetOrder(StageInfoRow row, int state, int daysLeft)
    {
        StageProgress order = GameData.Progress;
        order.currentStage = row;
        order.currentIndex = row != null ? 0 : -1;
        order.state = state;
        order.daysLeft = daysLeft;
    }

    static StageInfoRow Row(int kind, int target, int amount)
    {
        return new StageInfoRow { kind = (StageConditionKind)kind, target = target, amount = amount, days = 3, experienceReward = 40 };
    }

    [GameTest]
    public static IEnumerator DescriptionsNameTheTargetOrLeaveItEmpty()
    {
        GameBootstrap.EnsureStarted();
        OrderBoard board = Board();
        yield return null;
        string[] kept = {
            UIText.OrderText0, UIText.OrderText1, UIText.OrderText2, UIText.OrderText3, UIText.OrderText4,
            UIText.OrderText5, UIText.OrderText6, UIText.OrderText7, UIText.OrderText8, UIText.OrderText9,
            UIText.OrderText10,
        };
        UIText.OrderText0 = "k0 [A]";
        UIText.OrderText1 = "k1 [A] [B]";
        UIText.OrderText2 = "k2 [A] [B]";
        UIText.OrderText3 = "k3 [A] [B]";
        UIText.OrderText4 = "k4 [A]";
        UIText.OrderText5 = "k5 [A] [B]";
        UIText.OrderText6 = "k6 [A]";
        UIText.OrderText7 = "k7 [A] [B]";
        UIText.OrderText8 = "k8 [A]";
        UIText.OrderText9 = "k9 [A]";
        UIText.OrderText10 = "k10 [A]";
        string territory = GameData.Troops.troops[2].troopName;
        string part = GameData.Parts.Find(0, 100).name;
        string skill = SkillTable.Entries[5].Col1;
        Check.That(territory.Length > 0 && part.Length > 0 && skill.Length > 0 && UIText.UnitNames[1].Length > 0,
                   "the bundle's tables name the targets");
        // kind, target, amount -> description
        var cases = new List<object[]> {
            new object[] { 0, 2, 0, "k0 " + territory }, new object[] { 0, 45, 0, "k0 " }, new object[] { 0, -1, 0, "k0 " },
            new object[] { 1, 2, 7, "k1 " + territory + " 7" }, new object[] { 2, 99, 3, "k2  3" },
            new object[] { 3, 1, 20, "k3 Skill 20" }, new object[] { 3, 3, 20, "k3  20" }, new object[] { 3, -1, 1, "k3  1" },
            new object[] { 4, 100, 0, "k4 " + part }, new object[] { 4, 999, 0, "k4 " },
            new object[] { 5, 102, 4, "k5 " + UIText.UnitNames[1] + " 4" }, new object[] { 5, 100, 4, "k5  4" },
            new object[] { 5, 106, 4, "k5  4" }, new object[] { 6, 2, 0, "k6 " + territory },
            new object[] { 7, 1, 2, "k7 " + skill + " 2" }, new object[] { 7, 15, 2, "k7  2" }, new object[] { 7, -1, 2, "k7  2" },
            new object[] { 8, 12, 0, "k8 12" }, new object[] { 9, -3, 0, "k9 -3" }, new object[] { 10, 5, 0, "k10 5" },
        };
        foreach (object[] c in cases)
        {
            SetOrder(Row((int)c[0], (int)c[1], (int)c[2]), 1, 0);
            board.Render();
            Check.Equal((string)c[3], board.descriptionText.text, "kind " + c[0] + " target " + c[1]);
        }
        SetOrder(Row(11, 2, 0), 1, 0);
        board.descriptionText.text = "before";
        board.Render();
        Check.Equal("before", board.descriptionText.text, "a kind outside 0..10 keeps the text");
        UIText.OrderText0 = kept[0];
        UIText.OrderText1 = kept[1];
        UIText.OrderText2 = kept[2];
        UIText.OrderText3 = kept[3];
        UIText.OrderText4 = kept[4];
        UIText.OrderText5 = kept[5];
        UIText.OrderText6 = kept[6];
        UIText.OrderText7 = kept[7];
        UIText.OrderText8 = kept[8];
        UIText.OrderText9 = kept[9];
        UIText.OrderText10 = kept[10];
        SetOrder(null, 0, 0);
        yield return CampaignFixtures.TearDown(null);
    }

    [GameTest]
    public static IEnumerator TheFourStatesShowIconsLabelsAndDays()
    {
        GameBootstrap.EnsureStarted();
        OrderBoard board = Board();
        yield return null;
        string day = " " + UIText.Day, days = " " + UIText.Days;
        // state, days left -> icon, action label, accept shown, state text, duration
        var cases = new[] {
            new { state = 1, left = 0, icon = 0, label = 0, accept = true, text = "", duration = "3" + days },
            new { state = 0, left = 0, icon = 0, label = 0, accept = true, text = "", duration = "3" + days },
            new { state = 2, left = 2, icon = 1, label = 1, accept = false, text = UIText.OrderUnderWay, duration = "2" + days },
            new { state = 2, left = 1, icon = 1, label = 1, accept = false, text = UIText.OrderUnderWay, duration = "1" + day },
            new { state = 2, left = 0, icon = 1, label = 1, accept = false, text = UIText.OrderUnderWay, duration = "" },
            new { state = 3, left = 2, icon = 2, label = 2, accept = false, text = UIText.OrderCompleted, duration = "" },
        };
        foreach (var c in cases)
        {
            string what = "state " + c.state + " with " + c.left + " days left";
            SetOrder(Row(8, 3, 0), c.state, c.left);
            board.Render();
            Check.That(board.detailsGroup.active && board.buttonsGroup.active, what + ": both groups on");
            Check.Equal(c.icon, board.statusIcon.state, what + ": status icon");
            Check.Equal(c.label, board.actionLabel.state, what + ": action label");
            Check.Equal(c.accept, board.acceptButton.gameObject.active, what + ": accept button");
            Check.Equal(c.accept, board.acceptLabel.gameObject.active, what + ": accept label");
            Check.Equal(c.text, board.stateText.text, what + ": state text");
            Check.Equal(c.duration, board.durationText.text, what + ": duration");
            Check.Equal("40", board.rewardText.text, what + ": experience reward");
            Check.Equal(UIText.OrderCaptionA, board.captionA.text, what + ": caption A");
        }
        // Bonus: gems first, else gold, else unchanged.
        StageInfoRow row = Row(8, 3, 0);
        row.currencyAReward = 5;
        row.currencyBReward = 9;
        SetOrder(row, 1, 0);
        board.Render();
        Check.That(board.bonusText.text == "5" && board.bonusIcon.state == 0, "gems shown first");
        row.currencyAReward = 0;
        board.Render();
        Check.That(board.bonusText.text == "9" && board.bonusIcon.state == 1, "then gold");
        row.currencyBReward = 0;
        board.Render();
        Check.That(board.bonusText.text == "9" && board.bonusIcon.state == 1, "no bonus keeps the last");
        row.days = 0;
        board.Render();
        Check.Equal("", board.durationText.text, "an offer of 0 days shows no duration");

        SetOrder(null, 0, 0);
        board.Render();
        Check.That(!board.detailsGroup.active && !board.buttonsGroup.active, "no order: both groups off");
        Check.Equal(UIText.NoOrder, board.descriptionText.text, "no order text");
        Check.Equal(0, board.statusIcon.state, "no order: icon 0");
        yield return CampaignFixtures.TearDown(null);
    }

    [GameTest]
    public static IEnumerator AcceptCancelAndClaimRedrawAndOfferTheNextOrderASecondLater()
    {
        GameBootstrap.EnsureStarted();
        OrderBoard board = Board();
        board.heroUnit = CampaignFixtures.Unit("Order Hero", 0, 0, Vector3.zero);
        board.heroUnit.gameObject.AddComponent(typeof(EffectAnimator));
        var sounds = new List<int>();
        SoundPlayer.probeHook = index => sounds.Add(index);
        yield return null;
        Check.That(board.acceptButton.onClick != null && board.actionButton.onClick != null, "the set-up wires both buttons");

        // A refused claim: no effect, no sound, still a redraw, and a tick a second later.
        SetOrder(null, StageProgress.Completed, 0);
        board.descriptionText.text = "before";
        board.OnActionButton(board.actionButton);
        Check.Equal(UIText.NoOrder, board.descriptionText.text, "redrawn at once");
        Check.Equal(0, sounds.Count, "no sound for a refused claim");
        Check.That(board.heroUnit.effects == null, "no effect for a refused claim");
        board.descriptionText.text = "before";
        yield return new WaitForSeconds(0.9f);
        Check.Equal("before", board.descriptionText.text, "not yet after 0.9 s");
        yield return new WaitForSeconds(0.2f);
        Check.Equal(UIText.NoOrder, board.descriptionText.text, "redrawn after a second");

        // Offered -> accepted: under way with the row's days.
        GameData.Progress.Init();
        board.Open();
        Check.That(GameData.Progress.state == StageProgress.Offered, "opening offers the first order");
        StageInfoRow offered = GameData.Progress.currentStage;
        board.OnAcceptButton(board.acceptButton);
        Check.Equal(StageProgress.Running, GameData.Progress.state, "accepted");
        Check.Equal(offered.days, GameData.Progress.daysLeft, "days left = the order's days");
        Check.Equal(UIText.OrderUnderWay, board.stateText.text, "drawn under way");

        // A successful claim plays effect 1 of the hero and sound 34, then the next order comes.
        GameData.Progress.state = StageProgress.Completed;
        int cursor = GameData.Progress.cursor;
        board.OnActionButton(board.actionButton);
        Check.That(board.heroUnit.effects == board.heroUnit.gameObject.GetComponent(typeof(EffectAnimator)),
                   "the hero's effects are its object's animator");
        Check.Equal("34", string.Join(",", sounds.ConvertAll(i => i.ToString()).ToArray()), "the claim's sound");
        Check.That(GameData.Progress.currentStage == null, "claimed");
        yield return new WaitForSeconds(1.1f);
        Check.That(GameData.Progress.currentStage != null && GameData.Progress.cursor > cursor, "the next order is offered");

        // Cancel drops an offered order; state 0 does nothing.
        board.OnActionButton(board.actionButton);
        Check.That(GameData.Progress.currentStage == null && GameData.Progress.state == StageProgress.Idle, "cancelled");
        board.StopAllCoroutines();
        board.descriptionText.text = "before";
        board.OnActionButton(board.actionButton);
        Check.Equal("before", board.descriptionText.text, "state 0: nothing");
        GameData.Progress.Init();
        yield return CampaignFixtures.TearDown(null);
    }
}

using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The bulk boost panel: its tiers by territories held and by the hero's level, the boost capped
// at 100 for the player's territories or the leaders, and the gem question.
public static class BulkBoostTests
{
    static BulkBoostPanel Panel()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Boost Panel Fixture"));
        var panel = (BulkBoostPanel)root.AddComponent(typeof(BulkBoostPanel));
        panel.offerGroup = new GameObject("offerGroup");
        panel.offerGroup.transform.parent = root.transform;
        panel.resultGroup = new GameObject("resultGroup");
        panel.resultGroup.transform.parent = root.transform;
        panel.buyButton = CampaignFixtures.Button(panel.offerGroup, "buyButton", -100f, -200f);
        panel.cancelButton = CampaignFixtures.Button(panel.offerGroup, "cancelButton", 100f, -200f);
        panel.closeButton = CampaignFixtures.Button(root, "closeButton", 400f, 250f);
        panel.titleText = CampaignFixtures.Text(root, "titleText", 0f, 250f);
        panel.messageText = CampaignFixtures.Text(root, "messageText", 0f, 100f);
        panel.priceText = CampaignFixtures.Text(panel.offerGroup, "priceText", 0f, 0f);
        panel.resultText = CampaignFixtures.Text(panel.resultGroup, "resultText", 0f, 0f);
        return panel;
    }

    static TerritoryBoostTier[] s_Territories;
    static LeaderBoostTier[] s_Leaders;

    static void UseTiers(int[][] territories, int[][] leaders)
    {
        if (s_Territories == null)
        {
            s_Territories = BulkBoostPanel.territoryTiers;
            s_Leaders = BulkBoostPanel.leaderTiers;
        }
        BulkBoostPanel.territoryTiers = System.Array.ConvertAll(territories, v => new TerritoryBoostTier {
            threshold = v[0], price = v[1], minAmount = v[2], maxAmount = v[3] });
        BulkBoostPanel.leaderTiers = System.Array.ConvertAll(leaders, v => new LeaderBoostTier {
            threshold = v[0], price = v[1], minAmount = v[2], maxAmount = v[3] });
    }

    // The first n territories are the player's.
    static void Hold(int n)
    {
        TroopInfo[] troops = GameData.Troops.troops;
        for (int i = 0; i < troops.Length; ++i)
            troops[i].kind = i < n ? 0 : 1;
    }

    static IEnumerator Done()
    {
        BulkBoostPanel.territoryTiers = s_Territories;
        BulkBoostPanel.leaderTiers = s_Leaders;
        Host.ClearQueue();
        yield return CampaignFixtures.TearDown(null);
    }

    [GameTest]
    public static void TheTablesAreReadInFileOrder()
    {
        GameBootstrap.EnsureStarted();
        Check.That(BulkBoostPanel.territoryTiers.Length > 0 && BulkBoostPanel.leaderTiers.Length > 0, "the bundle's tiers");
        foreach (TerritoryBoostTier t in BulkBoostPanel.territoryTiers)
            Check.That(t.minAmount < t.maxAmount, "a territory tier draws from min to max");
        List<int[]> rows = BoardTables.ReadInts("3\t5\t5\t15\n\n \n8\t10\n9\t1\t2\tx\n45\t20\t15\t40\textra\n", 0, 4);
        Check.Equal(2, rows.Count, "blank, short and bad lines skipped");
        Check.That(rows[1][0] == 45 && rows[1][3] == 40, "the second accepted line");
    }

    [GameTest]
    public static IEnumerator TheTierFollowsTheTerritoriesHeldAndTheHerosLevel()
    {
        GameBootstrap.EnsureStarted();
        BulkBoostPanel panel = Panel();
        yield return null;
        Check.That(panel.buyButton.onClick != null && panel.cancelButton.onClick != null, "the set-up wires both buttons");
        UseTiers(new[] { new[] { 5, 7, 1, 2 }, new[] { 10, 8, 1, 2 }, new[] { 20, 9, 1, 2 } },
                 new[] { new[] { 3, 11, 1, 2 }, new[] { 6, 12, 1, 2 } });
        int[][] cases = { new[] { 12, 2 }, new[] { 25, 2 }, new[] { 10, 1 }, new[] { 0, 0 } };
        foreach (int[] c in cases)
        {
            Hold(c[0]);
            panel.Open(0);
            Check.Equal(c[1], panel.tier, c[0] + " territories");
            Check.Equal("x " + (7 + c[1]), panel.priceText.text, c[0] + " territories: the price");
            Check.That(panel.messageText.text == UIText.SupportOffer && panel.titleText.text == UIText.BulkBoostTitle,
                       "the territory offer");
            Check.That(panel.offerGroup.active && !panel.resultGroup.active, "the offer shown");
        }
        int level = GameData.Profile.level;
        GameData.Profile.level = 5;
        panel.Open(1);
        Check.That(panel.tier == 1 && panel.priceText.text == "x 12" && panel.messageText.text == UIText.LeaderOffer, "level 5");
        GameData.Profile.level = level;
        panel.messageText.text = "before";
        panel.offerGroup.SetActiveRecursively(false);
        panel.Open(2);
        Check.That(panel.messageText.text == "before" && !panel.offerGroup.active && panel.titleText.text == UIText.BulkBoostTitle,
                   "another kind shows only the title");
        int gems = GameData.Home.currencyA = 100;
        panel.OnBuyButton(panel.buyButton);
        Check.Equal(gems, GameData.Home.currencyA, "another kind sells nothing");

        // No tiers: the title only, and nothing to buy.
        UseTiers(new int[0][], new int[0][]);
        panel.Open(0);
        Check.That(!panel.offerGroup.active && panel.titleText.text == UIText.BulkBoostTitle, "no tiers: no offer");
        panel.OnBuyButton(panel.buyButton);
        Check.Equal(gems, GameData.Home.currencyA, "no tiers: nothing charged");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator ABoostRaisesTheOwnSideToAtMost100()
    {
        GameBootstrap.EnsureStarted();
        BulkBoostPanel panel = Panel();
        yield return null;
        MessageView view = CampaignFixtures.UseMessageBox();
        UseTiers(new[] { new[] { 45, 20, 25, 35 } }, new[] { new[] { 99, 30, 25, 35 } });
        Hold(3);
        TroopInfo[] troops = GameData.Troops.troops;
        troops[0].condition = 85;
        troops[1].condition = 100;
        troops[2].condition = 40;
        troops[3].condition = 50;
        GameData.Home.currencyA = 19;
        panel.Open(0);
        panel.OnBuyButton(panel.buyButton);
        Check.That(view.isOpen && view.text.text == UIText.NotEnoughGems, "short of gems: the gem question");
        Check.That(GameData.Home.currencyA == 19 && troops[0].condition == 85, "nothing charged or boosted");
        view.Close();

        GameData.Home.currencyA = 50;
        Host.QueueInt(5);
        panel.OnBuyButton(panel.buyButton);
        Check.Equal(30, GameData.Home.currencyA, "the price paid");
        Check.That(troops[0].condition == 100 && troops[1].condition == 100 && troops[2].condition == 70, "85 + 30 stops at 100");
        Check.Equal(50, troops[3].condition, "the enemy's territory is untouched");
        Check.That(panel.resultText.text == "+30" && panel.messageText.text == UIText.SupportDone, "the result");
        Check.That(panel.resultGroup.active && !panel.offerGroup.active, "the result shown");

        // Leaders: every rival below 100.
        List<Rival> rivals = GameData.Rivals.rivals;
        var kept = new List<Rival>(rivals);
        rivals.Clear();
        rivals.Add(new Rival { endurance = 90 });
        rivals.Add(new Rival { endurance = 100 });
        rivals.Add(new Rival { endurance = 10 });
        panel.Open(1);
        Host.QueueInt(0);
        panel.OnBuyButton(panel.buyButton);
        Check.That(rivals[0].endurance == 100 && rivals[1].endurance == 100 && rivals[2].endurance == 35, "leaders raised by 25");
        Check.Equal(UIText.LeaderDone, panel.messageText.text, "the leaders' result");
        rivals.Clear();
        rivals.AddRange(kept);

        // The draw stays within min to max - 1.
        UseTiers(new[] { new[] { 45, 0, 5, 10 } }, new int[0][]);
        panel.Open(0);
        var seen = new HashSet<int>();
        for (int seed = 0; seed < 200; ++seed)
        {
            Random.seed = seed;
            panel.OnBuyButton(panel.buyButton);
            int a = int.Parse(panel.resultText.text.Substring(1));
            Check.That(a >= 5 && a <= 9, "seed " + seed + " drew " + a);
            seen.Add(a);
        }
        Check.Equal(5, seen.Count, "every amount from 5 to 9 comes up");

        AuiButton pressed = null;
        panel.closeButton.onClick = b => pressed = b;
        panel.OnCancelButton(panel.cancelButton);
        Check.That(pressed == panel.cancelButton, "cancel runs the close handler");
        yield return Done();
    }
}

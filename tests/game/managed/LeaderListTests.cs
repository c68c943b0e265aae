using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The leader list's rows and drag bar, its rows' texts, and the boost popup's amounts, costs and
// shortfalls.
public static class LeaderListTests
{
    static LeaderList List()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Leader List Fixture"));
        var list = (LeaderList)root.AddComponent(typeof(LeaderList));
        list.closeButton = CampaignFixtures.Button(root, "closeButton", 400f, 250f);
        list.closeButton.camera = SpriteFixtures.UiCamera();
        list.scrollKnob = new GameObject("scrollKnob");
        list.scrollKnob.transform.parent = root.transform;
        list.scrollKnob.transform.position = new Vector3(440f, 169f, 0f);
        var rowObject = new GameObject("rowTemplate");
        rowObject.transform.parent = root.transform;
        rowObject.transform.localPosition = new Vector3(-50f, 200f, 0f);
        var row = (LeaderRow)rowObject.AddComponent(typeof(LeaderRow));
        row.gradeText = CampaignFixtures.Text(rowObject, "gradeText", -300f, 0f);
        row.kindIcon = CampaignFixtures.Sprite(rowObject, "kindIcon", 3);
        row.kindNameText = CampaignFixtures.Text(rowObject, "kindNameText", -200f, 0f);
        row.progressText = CampaignFixtures.Text(rowObject, "progressText", -100f, 0f);
        row.valueText = CampaignFixtures.Text(rowObject, "valueText", 0f, 0f);
        row.statShare1Text = CampaignFixtures.Text(rowObject, "statShare1Text", 50f, 0f);
        row.statShare4Text = CampaignFixtures.Text(rowObject, "statShare4Text", 100f, 0f);
        row.gaugeShare1Text = CampaignFixtures.Text(rowObject, "gaugeShare1Text", 150f, 0f);
        row.rowButton = CampaignFixtures.Button(rowObject, "rowButton", -50f, 200f);
        row.rowFrame = CampaignFixtures.Sprite(rowObject, "rowFrame", 1);
        row.levelIcon = CampaignFixtures.Sprite(rowObject, "levelIcon", 3);
        row.territoryText = CampaignFixtures.Text(rowObject, "territoryText", 250f, 0f);
        list.rowTemplate = row;

        var popupObject = new GameObject("LeaderBoostPopup");
        popupObject.transform.parent = root.transform;
        var popup = (LeaderBoostPopup)popupObject.AddComponent(typeof(LeaderBoostPopup));
        popup.confirmButton = CampaignFixtures.Button(popupObject, "confirmButton", -100f, -100f);
        popup.cancelButton = CampaignFixtures.Button(popupObject, "cancelButton", 100f, -100f);
        popup.costText = CampaignFixtures.Text(popupObject, "costText", 0f, 0f);
        popup.amountText = CampaignFixtures.Text(popupObject, "amountText", 0f, 30f);
        popup.energyCostText = CampaignFixtures.Text(popupObject, "energyCostText", 0f, 60f);
        popup.titleText = CampaignFixtures.Text(popupObject, "titleText", 0f, 90f);
        popup.leaderList = list;
        list.boostPopup = popup;
        root.SetActiveRecursively(false);
        return list;
    }

    static List<Rival> s_Kept;

    static void UseLeaders(int n)
    {
        List<Rival> rivals = GameData.Rivals.rivals;
        if (s_Kept == null)
            s_Kept = new List<Rival>(rivals);
        rivals.Clear();
        for (int i = 0; i < n; ++i)
            rivals.Add(new Rival { troop = i % 3, template = i % 3, level = 1 + i, statA = 10 + i, endurance = 50, statB = 2, statC = 3, statD = 4 });
    }

    static string Shown(LeaderList list)
    {
        var shown = new List<string>();
        foreach (LeaderRow row in list.rows)
            shown.Add(row.IsShown() ? row.gradeText.text : "-");
        return string.Join(" ", shown.ToArray());
    }

    static IEnumerator Press(float x, float y)
    {
        SpriteFixtures.Touch(0, 0, x, y);
        yield return null;
        SpriteFixtures.Touch(0, 3, x, y);
        yield return null;
        yield return null;
    }

    static IEnumerator Done()
    {
        if (s_Kept != null)
        {
            GameData.Rivals.rivals.Clear();
            GameData.Rivals.rivals.AddRange(s_Kept);
            s_Kept = null;
        }
        SceneBase.CloseMessage();
        yield return CampaignFixtures.TearDown(null);
    }

    [GameTest]
    public static IEnumerator RowsScrollAlongTheBar()
    {
        GameBootstrap.EnsureStarted();
        LeaderList list = List();
        UseLeaders(3);
        list.Open();
        yield return null;
        Check.That(list.gameObject.active && AuiButton.panelLock, "open under the panel lock");
        Check.That(list.rows[0] == list.rowTemplate && list.rows[4] != null, "the template and four copies");
        Check.Near(list.rowTemplate.transform.localPosition - new Vector3(0f, 400f, 0f), list.rows[4].transform.localPosition, "100 apart");
        Check.Equal("1 2 3 - -", Shown(list), "three leaders");

        LeaderRow row = list.rows[1];
        TroopInfo territory = GameData.Troops.troops[1];
        Check.That(row.kindNameText.text == ItemText.KindNames[1] && row.kindIcon.state == 1 && row.valueText.text == "11" &&
                   row.progressText.text == "50" && row.statShare1Text.text == "2" && row.statShare4Text.text == "3" &&
                   row.gaugeShare1Text.text == "4", "the row's texts");
        Check.That(row.territoryText.text == territory.troopName && row.levelIcon.state == territory.level - 1, "its territory");
        Check.That(row.rowButton.tag == 1 && row.rowButton.passPanelLock, "tag = index, passes the panel lock");

        // Three leaders: the bottom of the bar still shows leader 1 at the top.
        yield return Press(440f, -269f);
        Check.That(list.firstIndex == 1 && Shown(list) == "2 3 - - -", "at most index 1: " + Shown(list));

        // Twelve leaders: the bar's middle shows 4 to 8; left of x 420 nothing moves.
        UseLeaders(12);
        list.firstIndex = 0;
        list.RefreshRows();
        yield return Press(440f, -50f);
        Check.Equal("5 6 7 8 9", Shown(list), "leaders 4 to 8");
        Check.Equal(-50f, list.scrollKnob.transform.position.y, "the knob follows");
        yield return Press(419f, 160f);
        Check.That(list.firstIndex == 4 && list.scrollKnob.transform.position.y == -50f, "x 419 does nothing");
        yield return Press(440f, 200f);
        Check.Equal(4, list.firstIndex, "above the bar nothing");

        list.Hide();
        Check.That(!list.gameObject.active && !AuiButton.panelLock, "hidden, lock cleared");
        list.Open();
        Check.Equal(4, list.firstIndex, "the first index kept");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator ATappedRowBoostsItsLeaderForGoldAndEnergy()
    {
        GameBootstrap.EnsureStarted();
        MessageView view = CampaignFixtures.UseMessageBox();
        // Inactive, so that its set-up never runs: the popup only reads its two stores.
        GameObject holder = CampaignFixtures.Keep(new GameObject("Scene Fixture"));
        var scene = (CampaignScene)holder.AddComponent(typeof(CampaignScene));
        holder.SetActiveRecursively(false);
        int energyCost = GameData.Balance.tableValue2;
        GameData.Balance.tableValue2 = 7;
        scene.currencyStore = StorePanelTests.CurrencyStore();
        scene.energyStore = StorePanelTests.EnergyStore();
        scene.energyStore.gameObject.SetActiveRecursively(false);
        LeaderList list = List();
        list.scene = scene;
        UseLeaders(2);
        Rival leader = GameData.Rivals.rivals[0];
        list.Open();
        yield return null;

        // Amounts and the cost formula.
        int[][] amounts = { new[] { 50, 10 }, new[] { 89, 10 }, new[] { 90, 10 }, new[] { 95, 5 }, new[] { 100, 0 }, new[] { 120, 0 } };
        foreach (int[] a in amounts)
            Check.Equal(a[1], LeaderBoostPopup.AmountFor(a[0]), "progress " + a[0]);
        Check.Equal(5 * 3 + 10 * 20, LeaderBoostPopup.CostFor(new Rival { level = 3, statA = 20 }), "5 x grade + 10 x value");

        leader.endurance = 100;
        list.OnRowButton(list.rows[0].rowButton);
        Check.That(view.text.text == UIText.LeaderComplete && !list.boostPopup.gameObject.active, "progress 100: complete");
        view.Close();

        leader.endurance = 95;
        list.OnRowButton(list.rows[0].rowButton);
        LeaderBoostPopup popup = list.boostPopup;
        Check.That(popup.gameObject.active && !list.closeButton.enabled && popup.confirmButton.enabled, "the popup over a disabled list");
        Check.That(popup.titleText.text == UIText.BoostTitle && popup.amountText.text == "5" && popup.costText.text == "105" &&
                   popup.energyCostText.text == GameData.Balance.tableValue2.ToString(), "the popup's texts");

        HomeState home = GameData.Home;
        // Short of gold: the gold question, whose yes closes and opens the currency store.
        home.currencyB = 104;
        home.energy = 50;
        popup.OnConfirmButton(popup.confirmButton);
        Check.That(view.text.text == UIText.NotEnoughGold && leader.endurance == 95 && home.currencyB == 104, "gold short");
        view.OnButton(MessageView.MsgButton.Button0);
        Check.That(!popup.gameObject.active && scene.currencyStore.gameObject.active && list.closeButton.enabled,
                   "the currency store, the list's buttons back");
        scene.currencyStore.Close();

        // Short of energy: the energy question waits; yes opens the energy store over the popup.
        list.OnRowButton(list.rows[0].rowButton);
        home.currencyB = 1000;
        home.energy = GameData.Balance.tableValue2 - 1;
        popup.OnConfirmButton(popup.confirmButton);
        Check.That(view.text.text == UIText.NotEnoughEnergy && !view.autoClose, "energy short: a question without auto-close");
        view.OnButton(MessageView.MsgButton.Button0);
        Check.That(scene.energyStore.gameObject.active && popup.gameObject.active, "the energy store over the popup");
        scene.energyStore.Close();

        // Paid: gold and energy, +5, rows rebuilt, popup closed.
        home.energy = GameData.Balance.tableValue2 + 3;
        popup.OnConfirmButton(popup.confirmButton);
        Check.That(home.currencyB == 1000 - 105 && home.energy == 3 && leader.endurance == 100, "boosted to 100");
        Check.That(!popup.gameObject.active && list.rows[0].progressText.text == "100" && list.closeButton.enabled, "rows rebuilt");

        // A leader gone meanwhile.
        Rival other = GameData.Rivals.rivals[1];
        list.OnRowButton(list.rows[1].rowButton);
        GameData.Rivals.rivals.Remove(other);
        popup.OnConfirmButton(popup.confirmButton);
        Check.That(view.text.text == UIText.LeaderGone && !popup.gameObject.active && !list.rows[1].IsShown(), "leader gone");
        Check.Equal(1000 - 105, home.currencyB, "nothing paid for it");
        GameData.Balance.tableValue2 = energyCost;
        yield return Done();
    }
}

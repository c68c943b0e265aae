using System.Collections;
using TovakEngine;
using TovakGameTests;

// The unit upgrade panel on a fixture: its slot rows and details, the upgrade's checks and
// payment, the finish at once and the stores its answers open.
public static class UnitUpgradeTests
{
    class Fixture
    {
        public UnitUpgradePanel panel;
        public CampaignScene scene;
        public MessageView view;
    }

    static Fixture Build()
    {
        var f = new Fixture();
        f.view = TroopPanelTests.UseMessageBox();
        GameObject holder = CampaignFixtures.Keep(new GameObject("Scene Fixture"));
        f.scene = (CampaignScene)holder.AddComponent(typeof(CampaignScene));
        holder.SetActiveRecursively(false);
        f.scene.currencyStore = StorePanelTests.CurrencyStore();
        f.scene.energyStore = StorePanelTests.EnergyStore();
        f.scene.energyStore.gameObject.SetActiveRecursively(false);
        GameObject root = CampaignFixtures.Keep(new GameObject("UnitUpgradePanel"));
        var panel = f.panel = (UnitUpgradePanel)root.AddComponent(typeof(UnitUpgradePanel));
        panel.scene = f.scene;
        panel.closeButton = CampaignFixtures.Button(root, "closeButton", 380f, 220f);
        panel.upgradeGroup = new GameObject("upgradeGroup");
        panel.upgradeGroup.transform.parent = root.transform;
        panel.upgradeGroup.transform.position = new Vector3(10f, -20f, 0f);
        panel.upgradeButton = CampaignFixtures.Button(panel.upgradeGroup, "upgradeButton", 200f, -200f);
        panel.energyCostText = CampaignFixtures.Text(panel.upgradeGroup, "energyCostText", 40f, -160f);
        panel.goldCostText = CampaignFixtures.Text(panel.upgradeGroup, "goldCostText", 40f, -190f);
        panel.durationText = CampaignFixtures.Text(panel.upgradeGroup, "durationText", 40f, -220f);
        panel.progressGroup = new GameObject("progressGroup");
        panel.progressGroup.transform.parent = root.transform;
        panel.finishButton = CampaignFixtures.Button(panel.progressGroup, "finishButton", 200f, -200f);
        panel.gemCostText = CampaignFixtures.Text(panel.progressGroup, "gemCostText", 40f, -190f);
        panel.timeLeftText = CampaignFixtures.Text(panel.progressGroup, "timeLeftText", 40f, -160f);
        string[] names = { "nameText", "stat1Text", "stat2Text", "levelText", "stat1GainText", "stat2GainText", "nextLevelText",
                           "requirementText", "captionText" };
        var texts = new TextMesh[names.Length];
        for (int i = 0; i < names.Length; ++i)
            texts[i] = CampaignFixtures.Text(root, names[i], 150f, 170f - 30f * i);
        panel.nameText = texts[0];
        panel.stat1Text = texts[1];
        panel.stat2Text = texts[2];
        panel.levelText = texts[3];
        panel.stat1GainText = texts[4];
        panel.stat2GainText = texts[5];
        panel.nextLevelText = texts[6];
        panel.requirementText = texts[7];
        panel.captionText = texts[8];
        panel.cursor = CampaignFixtures.Sprite(root, "cursor", 1);
        panel.cursor.transform.position = new Vector3(-300f, 160f, -2f);
        // The rows as the scene data has them: children "slot0" to "slot4".
        for (int j = 0; j < 5; ++j)
        {
            var row = new GameObject("slot" + j);
            row.transform.parent = root.transform;
            CampaignFixtures.Sprite(row, "icon", 5);
            CampaignFixtures.Text(row, "levelText", -240f, 160f - 80f * j);
            CampaignFixtures.Button(row, "button", -280f, 160f - 80f * j);
            CampaignFixtures.Animator(row, "busyMark");
        }
        panel.Close();
        return f;
    }

    static IEnumerator Done()
    {
        GameData.UnitsA = new DictionaryTable();
        GameData.UnitsA.Load(0);
        GameData.Roster.Reset();
        GameData.Balance.Load();
        GameData.Home.Load();
        SceneBase.CloseMessage();
        yield return CampaignFixtures.TearDown(null);
    }

    static string Funds()
    {
        return TroopPanelTests.FundsText();
    }

    [GameTest]
    public static IEnumerator SlotsAndDetailsFollowTheRoster()
    {
        GameBootstrap.EnsureStarted();
        GameData.Roster.Reset();
        Fixture f = Build();
        yield return null;
        UnitUpgradePanel panel = f.panel;
        UnitStats u = GameData.UnitsA.GetEntry(2);
        u.level = 49;
        u.tableValue17 = 2;
        u.linkId = -1;
        GameData.Balance.tableValue9 = 6;
        panel.selectedSlot = 2;
        panel.Open();
        Check.That(panel.gameObject.active && AuiButton.panelLock && panel.captionText.text == UIText.UpgradeCaption, "open");
        Check.Near(panel.upgradeGroup.transform.position, panel.progressGroup.transform.position, "both groups at one place");
        UpgradeSlotRow row = panel.slotRows[2];
        Check.That(row.button.tag == 2 && row.button.passPanelLock && row.icon.state == 2 && row.levelText.text == "49" &&
                   !row.busyMark.IsShown(), "the slot row");
        Check.That(Mathf.Abs(panel.cursor.transform.position.y - row.button.transform.position.y) < 1e-3f, "the cursor on slot 2");
        UnitStats next = u.Clone();
        next.level = 50;
        Check.That(panel.nameText.text == PanelSupport.At(UIText.UnitNames, 2) && panel.stat1Text.text == u.GetMaxLife().ToString() &&
                   panel.stat2GainText.text == GameLiterals.UpgradeGainPrefix + (next.GetAttack() - u.GetAttack()) &&
                   panel.nextLevelText.text == GameLiterals.UpgradeLevelPrefix + "50", "stats now and after");
        Check.Equal("", panel.requirementText.text, "no building: no requirement line");
        int price;
        GameData.UnitsA.GetCell(2, 49, out price);
        Check.That(panel.upgradeGroup.active && !panel.progressGroup.active && panel.goldCostText.text == price.ToString() &&
                   panel.energyCostText.text == "6" && panel.durationText.text == PanelSupport.DaysText(2), "level 49: the offer");

        // A building requirement: its level and name.
        u.linkId = 3;
        panel.RenderDetails();
        Check.Equal(UIText.RequiredBuildingLabel + GameLiterals.UpgradeRequirementOpening + TroopInfo.skillRows[3].skillValue2 +
                    GameLiterals.UpgradeRequirementSeparator +
                    UIText.BuildingNames[3], panel.requirementText.text, "building 3");
        u.linkId = 9;
        panel.RenderDetails();
        Check.Equal(UIText.RequiredBuildingLabel + GameLiterals.UpgradeRequirementOpening, panel.requirementText.text,
                    "a building outside the table: the label only");
        u.linkId = -1;

        // Under way: the timer of 50 h is 2 days 2 hours, the busy mark loops, the finish price.
        GameData.Roster.upgrading[2] = true;
        GameData.Roster.upgradeHours[2] = 50f;
        yield return new WaitForSeconds(0.6f);
        Check.Equal(UIText.UpgradeTimer.Replace(UIText.Placeholder, GameData.Calendar.FormatDuration(2, 2)), panel.timeLeftText.text,
                    "50 h left");
        Check.That(!panel.upgradeGroup.active && panel.progressGroup.active && row.busyMark.IsShown() && row.busyMark.loop &&
                   panel.gemCostText.text == u.tableValue4.ToString(), "busy: the progress group");

        // At 50 the offer is hidden and the mark stays hidden.
        GameData.Roster.Reset();
        u.level = 50;
        panel.RenderSlots();
        Check.That(!panel.upgradeGroup.active && !panel.progressGroup.active && !row.busyMark.IsShown(), "level 50: no offer");

        // Another slot's button selects it.
        panel.OnSlotButton(panel.slotRows[0].button);
        Check.That(panel.selectedSlot == 0 && panel.upgradeGroup.active, "slot 0 selected");
        panel.Close();
        Check.That(!panel.gameObject.active && !AuiButton.panelLock, "closed");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator UpgradesArePaidOnceAndFinishedOnlyWhileRunning()
    {
        GameBootstrap.EnsureStarted();
        GameData.Roster.Reset();
        Fixture f = Build();
        yield return null;
        UnitUpgradePanel panel = f.panel;
        UnitStats u = GameData.UnitsA.GetEntry(1);
        u.level = 49;
        u.tableValue17 = 1;
        u.tableValue4 = 5;
        GameData.Balance.tableValue9 = 6;
        int price;
        GameData.UnitsA.GetCell(1, 49, out price);
        panel.selectedSlot = 1;
        panel.Open();

        // Energy first (the store opens over the panel), then gold (the panel closes first).
        TroopPanelTests.Funds(price, 0, 5);
        panel.OnUpgradeButton(panel.upgradeButton);
        Check.That(f.view.text.text == UIText.NotEnoughEnergy && f.view.icon.state == 1 && Funds() == price + "/0/5" &&
                   !GameData.Roster.upgrading[1], "energy short");
        f.view.OnButton(MessageView.MsgButton.Button0);
        Check.That(panel.gameObject.active && f.scene.energyStore.gameObject.active, "the energy store over the panel");
        f.scene.energyStore.Close();
        if (price > 0)
        {
            TroopPanelTests.Funds(price - 1, 0, 6);
            panel.OnUpgradeButton(panel.upgradeButton);
            Check.That(f.view.text.text == UIText.NotEnoughGold && f.view.icon.state == 0 && Funds() == (price - 1) + "/0/6" &&
                       !GameData.Roster.upgrading[1], "gold short");
            f.view.OnButton(MessageView.MsgButton.Button0);
            Check.That(!panel.gameObject.active && f.scene.currencyStore.gameObject.active, "gold: closed, the currency store");
            f.scene.currencyStore.Close();
            panel.Open();
        }

        // Energy exactly the cost: 0 left, the upgrade runs for a day.
        TroopPanelTests.Funds(price, 5, 6);
        panel.OnUpgradeButton(panel.upgradeButton);
        Check.That(!f.view.isOpen && Funds() == "0/5/0" && GameData.Roster.upgrading[1] && GameData.Roster.upgradeHours[1] == 24f &&
                   panel.slotRows[1].busyMark.IsShown(), "paid exactly, running: " + Funds());
        // A second press while it runs pays nothing.
        TroopPanelTests.Funds(price, 5, 6);
        panel.OnUpgradeButton(panel.upgradeButton);
        Check.That(Funds() == price + "/5/6" && GameData.Roster.upgradeHours[1] == 24f, "no second payment");

        // Gems short: the question; answer 0 closes the panel, then the currency store.
        TroopPanelTests.Funds(0, 4, 0);
        panel.OnFinishButton(panel.finishButton);
        Check.That(f.view.text.text == UIText.NotEnoughGems && f.view.icon.state == 0 && u.level == 49 && GameData.Roster.upgrading[1],
                   "gems short");
        f.view.OnButton(MessageView.MsgButton.Button0);
        Check.That(!panel.gameObject.active && f.scene.currencyStore.gameObject.active, "gems: closed, the currency store");
        f.scene.currencyStore.Close();
        panel.Open();

        // Finished at once: level 50, the mark goes.
        TroopPanelTests.Funds(0, 5, 0);
        panel.OnFinishButton(panel.finishButton);
        Check.That(u.level == 50 && !GameData.Roster.upgrading[1] && Funds() == "0/0/0" && !panel.slotRows[1].busyMark.IsShown(),
                   "finished at once: level 50");

        // The clock ends an upgrade between two renders: the finish then charges nothing.
        u.level = 20;
        GameData.Roster.StartUpgrade(1);
        panel.RenderSlots();
        Check.That(panel.progressGroup.active, "under way on the panel");
        for (int h = 0; h < 24; ++h)
            GameData.Roster.HourlyStep();
        TroopPanelTests.Funds(0, 9, 0);
        panel.OnFinishButton(panel.finishButton);
        Check.That(u.level == 21 && Funds() == "0/9/0" && panel.upgradeGroup.active && !panel.progressGroup.active,
                   "ended by the clock: the gems are kept, " + Funds());
        panel.Close();
        yield return Done();
    }
}

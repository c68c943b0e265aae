using System;
using System.Collections;
using System.Collections.Generic;
using TovakEngine;
using TovakGameTests;

// The energy store and the currency store: their tables, refill, recovery, the expansion and
// the packs through the store bridge over this host's payment service, and purchase results that
// nothing awaits.
public static class StorePanelTests
{
    static readonly DateTime Noon = new DateTime(2026, 3, 1, 12, 0, 0);

    public static StorePanel EnergyStore()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Energy Store Fixture"));
        var panel = (StorePanel)root.AddComponent(typeof(StorePanel));
        panel.closeButton = CampaignFixtures.Button(root, "closeButton", 400f, 250f);
        panel.recoverButton = CampaignFixtures.Button(root, "recoverButton", -200f, 0f);
        panel.refillButton = CampaignFixtures.Button(root, "refillButton", 0f, 0f);
        panel.expandButton = CampaignFixtures.Button(root, "expandButton", 200f, 0f);
        panel.refillPriceText = CampaignFixtures.Text(root, "refillPriceText", 0f, -60f);
        panel.expandPriceText = CampaignFixtures.Text(root, "expandPriceText", 200f, -60f);
        panel.energyGauge = CampaignFixtures.Sprite(root, "energyGauge", 1);
        var digits = new GameObject("energyDigits");
        digits.transform.parent = root.transform;
        panel.energyDigits = (DigitDisplay)digits.AddComponent(typeof(DigitDisplay));
        var maxDigits = new GameObject("energyMaxDigits");
        maxDigits.transform.parent = root.transform;
        panel.energyMaxDigits = (DigitDisplay)maxDigits.AddComponent(typeof(DigitDisplay));
        for (int i = 0; i < 5; ++i)
            panel.captionTexts[i] = CampaignFixtures.Text(root, "caption" + i, 0f, 200f - 30f * i);
        panel.currencyStore = CurrencyStore();
        return panel;
    }

    public static CurrencyStorePanel CurrencyStore()
    {
        GameObject root = CampaignFixtures.Keep(new GameObject("Currency Store Fixture"));
        var panel = (CurrencyStorePanel)root.AddComponent(typeof(CurrencyStorePanel));
        panel.closeButton = CampaignFixtures.Button(root, "closeButton", 400f, 250f);
        for (int k = 0; k < 4; ++k)
        {
            panel.packButtons[k] = CampaignFixtures.Button(root, "packButton" + k, -300f + 200f * k, 0f);
            panel.amountTexts[k] = CampaignFixtures.Text(root, "amountText" + k, -300f + 200f * k, 60f);
            panel.priceTexts[k] = CampaignFixtures.Text(root, "priceText" + k, -300f + 200f * k, -60f);
        }
        root.SetActiveRecursively(false);
        return panel;
    }

    static string Identifier(int item)
    {
        ProductInfo group = ProductCatalog.primaryTable[StoreLib.PurchaseGroup];
        return GameLiterals.ProductIdentifier(group.prefix, group.codes[item]);
    }

    static void Configure(string script)
    {
        string error = Host.ConfigureStore(script);
        Check.That(error == null, "store script: " + error);
    }

    // Frames until the condition holds, at most 300.
    static IEnumerator Until(Func<bool> done)
    {
        for (int frame = 0; frame < 300 && !done(); ++frame)
            yield return null;
    }

    static int SavedHomeInt(string key)
    {
        string text = "";
        SaveEntry group = null;
        SaveData.GetString(null, GameLiterals.HomeSaveKey, ref text, ref group);
        int value = -1;
        SaveEntry entry = null;
        SaveData.GetInt(group, key, ref value, ref entry);
        return value;
    }

    static bool ButtonsEnabled(Component panel)
    {
        foreach (Component button in panel.GetComponentsInChildren(typeof(AuiButton), true))
            if (!((AuiButton)button).enabled)
                return false;
        return true;
    }

    static IEnumerator Done()
    {
        GameTable.testSource = null;
        LocalClock.source = () => DateTime.Now;
        StoreLib.pollLimit = GameLiterals.StorePollLimit;
        SceneBase.CloseMessage();
        yield return CampaignFixtures.TearDown(null);
    }

    [GameTest]
    public static void TheTablesGiveUsablePricesOrNone()
    {
        GameBootstrap.EnsureStarted();
        float refill, expand;
        int ceiling;
        // The bundle's own tables.
        string plain;
        Check.That(BoardTables.ReadPlain(GameLiterals.EnergyPriceTable, out plain), "the price table deciphers");
        Check.That(StorePanel.ReadPrices(plain, out refill, out expand, out ceiling), "the bundle's prices");
        Check.That(refill > 0f && expand > 0f && ceiling > 0, "every price and the ceiling set");

        var cases = new[] {
            new { text = "refill\t0\t0\t12.7\nexpand\t40\t5\t1.99\nexpand\t600\t5\t2,001.5\n", ok = true, refill = 12.7f, expand = 2001.5f, ceiling = 600 },
            new { text = "\n  \nonly\nrefill\t0\t0\t3\n", ok = true, refill = 3f, expand = 0f, ceiling = 0 },
            new { text = "refill\t0\t0\nrefill\t0\tx\t4\nexpand\tx\t0\t9\nexpand\t50\t0\t-1\nexpand\t50\t0\t5\n", ok = true, refill = 4f, expand = 5f, ceiling = 50 },
            new { text = "refill\t0\t0\tNaN\nrefill\t0\t0\t-2\n", ok = false, refill = 0f, expand = 0f, ceiling = 0 },
            new { text = "", ok = false, refill = 0f, expand = 0f, ceiling = 0 },
        };
        foreach (var c in cases)
        {
            bool ok = StorePanel.ReadPrices(c.text, out refill, out expand, out ceiling);
            string what = c.text.Replace("\n", "|").Replace("\t", " ");
            Check.Equal(c.ok, ok, what);
            Check.That(refill == c.refill && expand == c.expand && ceiling == c.ceiling,
                       what + ": " + refill + " " + expand + " " + ceiling);
        }

        var amounts = new int[4];
        var limits = new int[4];
        var prices = new float[4];
        Check.Equal(4, CurrencyStorePanel.ReadPacks("a\t1\t2\tx\t0.5\nb\t3\t4\n\nc\t5\t6\tx\t1,000\nd\t7\t8\tx\t-1\n" +
                                                    "e\t-7\t8\tx\t1\nf\t9\t10\tx\t2\ng\t11\t12\tx\t3\nh\t13\t14\tx\t4\n",
                                                    amounts, limits, prices), "four packs, the bad lines skipped");
        Check.Equal("1 5 9 11", string.Join(" ", Array.ConvertAll(amounts, a => a.ToString())), "amounts");
        Check.Equal("2 6 10 12", string.Join(" ", Array.ConvertAll(limits, a => a.ToString())), "limits");
        Check.That(prices[0] == 0.5f && prices[1] == 1000f && prices[3] == 3f, "prices with a thousands separator");
    }

    [GameTest]
    public static IEnumerator InitialiseWiresTheButtonsAndShowsThePrices()
    {
        GameBootstrap.EnsureStarted();
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.EnergyPriceTable, "refill\t0\t0\t12.7\nexpand\t300\t5\t2.99\n" },
            { GameLiterals.CurrencyPackTable, "gems\t10\t500\tsmall\t0.99\ngold\t1000\t90000\tbag\t1.5\n" },
        };
        StorePanel panel = EnergyStore();
        yield return null;
        CurrencyStorePanel packs = panel.currencyStore;
        packs.Initialise();
        Check.That(panel.closeButton.onClick != null && panel.expandButton.onClick != null && panel.refillButton.passPopupLock &&
                   panel.recoverButton.passPopupLock, "the energy store's buttons wired, passing the popup lock");
        Check.That(panel.pricesLoaded && panel.refillPrice == 12.7f && panel.expandPrice == 2.99f && panel.energyMaxCeiling == 300,
                   "the prices read");
        Check.Equal("12.7", panel.refillPriceText.text, "the refill price");
        Check.Equal(GameLiterals.StorePricePrefix + GameLiterals.StorePriceSeparator + "2.99", panel.expandPriceText.text, "the expansion price");
        Check.That(packs.packButtons[2].tag == 2 && packs.packButtons[3].passPopupLock && packs.closeButton.onClick != null,
                   "the packs wired with their tags");
        Check.Equal(GameLiterals.StoreAmountPrefix + "1000", packs.amountTexts[1].text, "pack 1's amount");
        Check.Equal(GameLiterals.StoreAmountPrefix + "0", packs.amountTexts[2].text, "a pack without a line");
        Check.Equal(StorePanel.PriceText(0.99f), packs.priceTexts[0].text, "pack 0's price");

        // Open and close: captions, the popup lock and the clock's pause.
        GameData.Home.energy = 30;
        GameData.Home.energyMaximum = 120;
        panel.Open();
        Check.That(panel.gameObject.active && AuiButton.popupLock && GameData.Calendar.paused, "opened: lock and pause");
        Check.Equal(UIText.EnergyStoreCaption4, panel.captionTexts[4].text, "the captions");
        Check.That(panel.energyDigits.value == 30 && panel.energyMaxDigits.value == 120, "the digits");
        Check.That(Mathf.Abs(panel.energyGauge.uvRect.width - 0.25f) < 1e-6f, "the gauge at a quarter");
        GameData.Home.energyMaximum = 0;
        panel.Refresh();
        Check.Equal(0f, panel.energyGauge.uvRect.width, "no ceiling: an empty gauge");
        panel.Close();
        Check.That(!panel.gameObject.active && !AuiButton.popupLock && !GameData.Calendar.paused, "closed");
        packs.Open();
        Check.That(packs.gameObject.active && AuiButton.popupLock && GameData.Calendar.paused, "the currency store opened");
        packs.Close();
        Check.That(!AuiButton.popupLock && !GameData.Calendar.paused, "and closed");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator RefillAsksAndPaysInWholeGems()
    {
        GameBootstrap.EnsureStarted();
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.EnergyPriceTable, "refill\t0\t0\t12.7\nexpand\t300\t5\t2.99\n" },
        };
        MessageView view = CampaignFixtures.UseMessageBox();
        StorePanel panel = EnergyStore();
        yield return null;
        HomeState home = GameData.Home;
        var cases = new[] {
            new { energy = 100, gems = 50, text = UIText.EnergyFull, question = false },
            new { energy = 130, gems = 50, text = UIText.EnergyFull, question = false },
            new { energy = 20, gems = 12, text = UIText.NotEnoughGems, question = true },
            new { energy = 20, gems = 13, text = UIText.RefillConfirm.Replace(UIText.Placeholder, "12.7"), question = true },
        };
        foreach (var c in cases)
        {
            home.energyMaximum = 100;
            home.energy = c.energy;
            home.currencyA = c.gems;
            panel.OnRefillButton(panel.refillButton);
            string what = c.energy + " energy, " + c.gems + " gems";
            Check.Equal(c.text, view.text.text, what);
            Check.Equal(c.question, view.shownButtons != null && view.shownButtons.Length == 2, what + ": a question");
            Check.That(!c.question || !view.autoClose, what + ": a question waits for its answer");
            Check.That(home.energy == c.energy && home.currencyA == c.gems, what + ": nothing paid yet");
            view.Close();
        }

        // 13 gems: answer 1 changes nothing, answer 0 fills and takes 12.
        home.energy = 20;
        home.currencyA = 13;
        panel.OnRefillButton(panel.refillButton);
        view.OnButton(MessageView.MsgButton.Button1);
        Check.That(home.energy == 20 && home.currencyA == 13, "answer 1: nothing");
        panel.OnRefillButton(panel.refillButton);
        SaveData.SetInt(SaveData.SetString(null, GameLiterals.HomeSaveKey, ""), GameLiterals.HomeEnergyKey, -1);
        view.OnButton(MessageView.MsgButton.Button0);
        Check.That(home.energy == 100 && home.currencyA == 1, "answer 0: full for 12 gems, " + home.currencyA + " left");
        Check.Equal(100, SavedHomeInt(GameLiterals.HomeEnergyKey), "saved");
        Check.Equal(100, panel.energyDigits.value, "refreshed");

        // 12 gems: the gem question, whose yes hands over to the currency store.
        home.energy = 20;
        home.currencyA = 12;
        panel.Open();
        panel.OnRefillButton(panel.refillButton);
        view.OnButton(MessageView.MsgButton.Button0);
        Check.That(!panel.gameObject.active && panel.currencyStore.gameObject.active, "the currency store instead");
        Check.That(AuiButton.popupLock && GameData.Calendar.paused, "which holds the lock and the pause");
        panel.currencyStore.Close();

        // Without prices nothing is sold.
        panel.pricesLoaded = false;
        panel.OnRefillButton(panel.refillButton);
        Check.Equal(UIText.StoreUnavailable, view.text.text, "no prices: refill unavailable");
        view.Close();
        panel.OnExpandButton(panel.expandButton);
        Check.That(UIText.StoreUnavailable == view.text.text && !Host.StoreIsOpen(), "no prices: no expansion started");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator RecoveryCountsTheClockAndAsksTheTimeChecker()
    {
        GameBootstrap.EnsureStarted();
        MessageView view = CampaignFixtures.UseMessageBox();
        StorePanel panel = EnergyStore();
        yield return null;
        HomeState home = GameData.Home;
        int minutes = GameData.Balance.dailyValue;
        LocalClock.source = () => Noon;
        var cases = new[] {
            new { points = 4, energy = 10, text = UIText.NothingToRecover },
            new { points = 5, energy = 10, text = UIText.RecoverConfirm.Replace(UIText.Placeholder, "5") },
            new { points = 9, energy = 97, text = UIText.RecoverConfirm.Replace(UIText.Placeholder, "3") },
            new { points = 9, energy = 100, text = UIText.EnergyFull },
        };
        foreach (var c in cases)
        {
            home.energyMaximum = 100;
            home.energy = c.energy;
            home.regenerationStamp = Noon.AddMinutes(-minutes * c.points);
            panel.OnRecoverButton(panel.recoverButton);
            Check.Equal(c.text, view.text.text, c.points + " points at " + c.energy);
            view.Close();
        }

        // Answer 0: the time checker is added, the points are granted and saved.
        home.energy = 10;
        home.regenerationStamp = Noon.AddMinutes(-minutes * 5);
        Check.That(panel.GetComponent(typeof(TimeChecker)) == null, "no time checker before");
        panel.OnRecoverButton(panel.recoverButton);
        view.OnButton(MessageView.MsgButton.Button0);
        Check.That(panel.timeChecker != null && panel.GetComponent(typeof(TimeChecker)) == panel.timeChecker, "added on first use");
        Check.Equal(15, home.energy, "five points");
        Check.Equal(UIText.Recovered.Replace(UIText.Placeholder, "5"), view.text.text, "the notice");
        Check.That(ButtonsEnabled(panel) && panel.energyDigits.value == 15, "buttons back, refreshed");
        view.Close();

        // A failed check, and a claim that adds nothing.
        panel.OnTimeChecked(false);
        Check.That(view.text.text == UIText.RecoverFailed && home.energy == 15, "check failed");
        view.Close();
        panel.OnTimeChecked(true);
        Check.That(view.text.text == UIText.RecoverFailed && home.energy == 15, "nothing to add");
        yield return Done();
    }

    [GameTest]
    public static IEnumerator TheExpansionIsGrantedOnlyForItsOwnResult()
    {
        GameBootstrap.EnsureStarted();
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.EnergyPriceTable, "refill\t0\t0\t1\nexpand\t300\t5\t2.99\n" },
        };
        MessageView view = CampaignFixtures.UseMessageBox();
        StorePanel panel = EnergyStore();
        yield return null;
        HomeState home = GameData.Home;

        home.energyMaximum = 300;
        panel.OnExpandButton(panel.expandButton);
        Check.That(view.text.text == UIText.EnergyCeiling && !Host.StoreIsOpen(), "at the limit: refused");
        view.Close();

        // Bought after the service's polls: +100, saved, buttons back.
        Configure("product " + Identifier(0) + "\ndelay 3\n");
        home.energyMaximum = 150;
        panel.OnExpandButton(panel.expandButton);
        Check.That(panel.pendingProduct == 0 && !ButtonsEnabled(panel) && Host.StoreIsOpen(), "under way, buttons off");
        // A result for another product grants nothing and leaves the mark.
        panel.OnExpandPurchased(true, 3);
        Check.That(home.energyMaximum == 150 && panel.pendingProduct == 0 && !ButtonsEnabled(panel), "a stray result ignored");
        yield return Until(() => panel.pendingProduct < 0);
        Check.Equal(250, home.energyMaximum, "the ceiling 100 higher");
        Check.Equal(250, SavedHomeInt(GameLiterals.HomeEnergyMaximumKey), "and saved");
        Check.That(view.text.text == UIText.EnergyExpanded && ButtonsEnabled(panel), "the notice, buttons back");
        // A duplicate of the same result is not granted again.
        panel.OnExpandPurchased(true, 0);
        Check.Equal(250, home.energyMaximum, "a duplicate grants nothing");
        view.Close();

        // Failed (result 2), a store reset (result 0) and a time-out: nothing, the box closed, buttons back.
        string[] scripts = {
            "product " + Identifier(0) + "\noutcome " + Identifier(0) + " purchasing failed\n",
            "product " + Identifier(0) + "\noutcome " + Identifier(0) + " purchasing state:7\n",
            "product " + Identifier(0) + "\noutcome " + Identifier(0) + " purchasing\n",
        };
        foreach (string script in scripts)
        {
            Configure(script);
            StoreLib.pollLimit = 5;
            SceneBase.ShowMessage("open", 0);
            panel.OnExpandButton(panel.expandButton);
            yield return Until(() => panel.pendingProduct < 0);
            Check.That(home.energyMaximum == 250 && panel.pendingProduct < 0, script + ": nothing granted");
            Check.That(!view.isOpen && ButtonsEnabled(panel) && !Host.StoreIsOpen(), script + ": closed, buttons back");
        }
        yield return Done();
    }

    [GameTest]
    public static IEnumerator PacksRespectTheHoldingLimitAndNoticeTheirGrant()
    {
        GameBootstrap.EnsureStarted();
        GameTable.testSource = new Dictionary<string, string> {
            { GameLiterals.CurrencyPackTable, "gems\t10\t500\ts\t0.99\ngems\t55\t500\tm\t4.99\ngold\t1000\t9000\ts\t0.99\ngold\t0\t9000\tm\t1\n" },
        };
        MessageView view = CampaignFixtures.UseMessageBox();
        CurrencyStorePanel panel = CurrencyStore();
        panel.Initialise();
        panel.Open();
        yield return null;
        HomeState home = GameData.Home;

        home.currencyA = 501;
        panel.OnPackButton(panel.packButtons[0]);
        Check.That(view.text.text == UIText.HoldingLimit && !Host.StoreIsOpen() && panel.selectedPack == 0, "above the limit");
        view.Close();
        // A pack of amount 0 is not sold.
        panel.OnPackButton(panel.packButtons[3]);
        Check.That(view.text.text == UIText.StoreUnavailable && !Host.StoreIsOpen(), "an empty pack");
        view.Close();

        Configure("product " + Identifier(1) + "\nproduct " + Identifier(3) + "\n");
        home.currencyA = 500;
        panel.OnPackButton(panel.packButtons[0]);
        Check.That(panel.pendingProduct == 1 && !ButtonsEnabled(panel), "at the limit: bought, buttons off");
        yield return Until(() => panel.pendingProduct < 0);
        Check.Equal(510, home.currencyA, "ten gems");
        Check.Equal(510, SavedHomeInt(GameLiterals.HomeStartKeys[0]), "saved");
        Check.Equal(GameLiterals.GemNoticeWrapper + UIText.GemsAdded.Replace(UIText.Placeholder, "10") + GameLiterals.GemNoticeWrapper,
                    view.text.text, "the gem notice wrapped");
        Check.That(ButtonsEnabled(panel), "buttons back");
        view.Close();

        int gold = home.currencyB = 9000;
        panel.OnPackButton(panel.packButtons[2]);
        yield return Until(() => panel.pendingProduct < 0);
        Check.Equal(gold + 1000, home.currencyB, "a thousand gold");
        Check.Equal(UIText.GoldAdded.Replace(UIText.Placeholder, "1000"), view.text.text, "the gold notice unwrapped");
        view.Close();

        // Nothing pending: a result grants nothing.
        panel.OnPackPurchased(true, 1);
        Check.Equal(510, home.currencyA, "a late result");

        // The engine's enable message re-enables the buttons.
        panel.DisableButtons();
        panel.Close();
        panel.Open();
        Check.That(ButtonsEnabled(panel), "enabled again on opening");
        panel.Close();

        // A table without a pack line sells nothing and never opens the store.
        GameTable.testSource[GameLiterals.CurrencyPackTable] = "gems\tten\n";
        CurrencyStorePanel empty = CurrencyStore();
        empty.Initialise();
        empty.OnPackButton(empty.packButtons[1]);
        Check.That(view.text.text == UIText.StoreUnavailable && !Host.StoreIsOpen(), "no packs: unavailable");
        yield return Done();
    }
}

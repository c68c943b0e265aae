using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// One boost tier of territories.
public class TerritoryBoostTier
{
    public int threshold;
    public int price;
    public int minAmount;
    public int maxAmount;
}

// One boost tier of leaders.
public class LeaderBoostTier
{
    public int threshold;
    public int price;
    public int minAmount;
    public int maxAmount;
}

// The offers that boost all territories or all leaders at once.
public class BulkBoostPanel : MonoBehaviour
{
    const int Cap = 100;

    public static TerritoryBoostTier[] territoryTiers = new TerritoryBoostTier[0];
    public static LeaderBoostTier[] leaderTiers = new LeaderBoostTier[0];

    public AuiButton buyButton;
    public AuiButton cancelButton;
    public AuiButton closeButton;
    public TextMesh messageText;
    public TextMesh priceText;
    public TextMesh titleText;
    public TextMesh resultText;
    public GameObject offerGroup;
    public GameObject resultGroup;
    public CampaignScene scene;
    public int kind;
    // -1 while the kind has no tier to sell.
    public int tier = -1;

    // Reads the territory and leader boost tiers; a table that is missing or does not decipher
    // keeps its rows, and after the first the second is not read.
    public static void LoadTables()
    {
        string plain;
        if (!BoardTables.ReadPlain(GameLiterals.TerritoryBoostTable, out plain))
            return;
        var territories = new List<TerritoryBoostTier>();
        foreach (int[] v in BoardTables.ReadInts(plain, 0, 4))
            territories.Add(new TerritoryBoostTier { threshold = v[0], price = v[1], minAmount = v[2], maxAmount = v[3] });
        territoryTiers = territories.ToArray();
        if (!BoardTables.ReadPlain(GameLiterals.LeaderBoostTable, out plain))
            return;
        var leaders = new List<LeaderBoostTier>();
        foreach (int[] v in BoardTables.ReadInts(plain, 0, 4))
            leaders.Add(new LeaderBoostTier { threshold = v[0], price = v[1], minAmount = v[2], maxAmount = v[3] });
        leaderTiers = leaders.ToArray();
    }

    // The first tier whose threshold the value does not pass, else the last; -1 without tiers.
    public static int ChooseTier(int[] thresholds, int value)
    {
        for (int i = 0; i < thresholds.Length; ++i)
            if (value <= thresholds[i])
                return i;
        return thresholds.Length - 1;
    }

    static int[] Thresholds(int offerKind)
    {
        if (offerKind == 0)
            return System.Array.ConvertAll(territoryTiers, t => t.threshold);
        return System.Array.ConvertAll(leaderTiers, t => t.threshold);
    }

    // The current kind's tier as (price, minAmount, maxAmount); false without one.
    bool CurrentTier(out int price, out int minAmount, out int maxAmount)
    {
        price = minAmount = maxAmount = 0;
        if (kind == 0 && tier >= 0 && tier < territoryTiers.Length)
        {
            TerritoryBoostTier t = territoryTiers[tier];
            price = t.price;
            minAmount = t.minAmount;
            maxAmount = t.maxAmount;
            return true;
        }
        if (kind == 1 && tier >= 0 && tier < leaderTiers.Length)
        {
            LeaderBoostTier t = leaderTiers[tier];
            price = t.price;
            minAmount = t.minAmount;
            maxAmount = t.maxAmount;
            return true;
        }
        return false;
    }

    void Start()
    {
        Setup();
    }

    public void Setup()
    {
        if (buyButton != null)
            buyButton.onClick = OnBuyButton;
        if (cancelButton != null)
            cancelButton.onClick = OnCancelButton;
        SceneBase.RefreshTextFonts(transform);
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

    public void Open(int offerKind)
    {
        gameObject.SetActiveRecursively(true);
        kind = offerKind;
        tier = -1;
        SetText(titleText, UIText.BulkBoostTitle);
        SetActive(resultGroup, false);
        if (kind != 0 && kind != 1)
        {
            SetActive(offerGroup, false);
            return;
        }
        int value = kind == 0 ? GameData.Troops.CountByKind(0) : GameData.Profile.level;
        tier = ChooseTier(Thresholds(kind), value);
        int price, minAmount, maxAmount;
        if (!CurrentTier(out price, out minAmount, out maxAmount))
        {
            Debug.Internal_LogFront(GameLiterals.BoostNoTiersLine + kind);
            SetActive(offerGroup, false);
            return;
        }
        SetText(priceText, GameLiterals.BoostPricePrefix + Number(price));
        SetText(messageText, kind == 0 ? UIText.SupportOffer : UIText.LeaderOffer);
        SetActive(offerGroup, true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }

    static int Raise(int value, int amount)
    {
        return value < Cap ? Mathf.Min(Cap, value + amount) : value;
    }

    public void OnBuyButton(AuiButton button)
    {
        int price, minAmount, maxAmount;
        if (!CurrentTier(out price, out minAmount, out maxAmount))
            return;
        HomeState home = GameData.Home;
        if (home.currencyA < price)
        {
            AskGemStore();
            return;
        }
        home.currencyA -= price;
        int a = Random.RandomRangeIntFront(minAmount, maxAmount);
        if (kind == 0)
        {
            foreach (TroopInfo troop in GameData.Troops.troops)
                if (troop != null && troop.kind == 0)
                    troop.condition = Raise(troop.condition, a);
        }
        else
            foreach (Rival rival in GameData.Rivals.rivals)
                if (rival != null)
                    rival.endurance = Raise(rival.endurance, a);
        SetText(resultText, GameLiterals.BoostResultPrefix + Number(a));
        SetText(messageText, kind == 0 ? UIText.SupportDone : UIText.LeaderDone);
        SetActive(resultGroup, true);
        SetActive(offerGroup, false);
        GameData.SaveAll();
    }

    public void OnCancelButton(AuiButton button)
    {
        if (closeButton != null && closeButton.onClick != null)
            closeButton.onClick(button);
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
}

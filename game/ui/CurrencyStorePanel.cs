using System.Globalization;
using TovakEngine;

// The store of gem and gold packs: packs 0 and 1 sell gems, 2 and 3 gold, as products 1 to 4.
public class CurrencyStorePanel : MonoBehaviour
{
    public const int PackCount = 4;

    public AuiButton closeButton;
    public AuiButton[] packButtons = new AuiButton[4];
    public TextMesh[] amountTexts = new TextMesh[4];
    public TextMesh[] priceTexts = new TextMesh[4];
    public int[] packAmounts = new int[4];
    public int[] holdLimits = new int[4];
    public float[] packPrices = new float[4];
    public int selectedPack;
    // False while the pack table has not deciphered: no pack is sold then.
    public bool packsLoaded;
    // The product whose result is awaited, -1 for none.
    public int pendingProduct = -1;

    void Start()
    {
        Initialise();
    }

    // The engine's enable message.
    void OnEnable()
    {
        OnEnabled();
    }

    public void Initialise()
    {
        LoadPackTable();
        ProductCatalog.Apply();
        if (closeButton != null)
        {
            closeButton.onClick = OnCloseButton;
            closeButton.passPopupLock = true;
        }
        if (packButtons != null)
            for (int k = 0; k < packButtons.Length; ++k)
                if (packButtons[k] != null)
                {
                    packButtons[k].onClick = OnPackButton;
                    packButtons[k].tag = k;
                    packButtons[k].passPopupLock = true;
                }
        SetButtonsEnabled(true);
        SceneBase.RefreshTextFonts(transform);
    }

    // The pack table's text: accepted line k (0 to 3) gives pack k's amount (column 1), holding
    // limit (2) and price (4). A line of fewer than five columns or with a field that is no number
    // is skipped, with the table-error line once. Returns the number of packs read.
    public static int ReadPacks(string plain, int[] amounts, int[] limits, float[] prices)
    {
        int k = 0;
        bool skipped = false;
        GameTable.ReadText(plain, columns => {
            if (k >= PackCount)
                return;
            int amount, limit;
            float price;
            if (columns.Length < 5 || !StorePanel.TryCount(columns[1], out amount) ||
                !StorePanel.TryCount(columns[2], out limit) || !StorePanel.TryReal(columns[4], out price))
            {
                skipped = true;
                return;
            }
            amounts[k] = amount;
            limits[k] = limit;
            prices[k] = price;
            ++k;
        });
        if (skipped)
            BoardTables.LogSkipped();
        return k;
    }

    public void LoadPackTable()
    {
        string plain;
        if (!BoardTables.ReadPlain(GameLiterals.CurrencyPackTable, out plain))
            return;
        ReadPacks(plain, packAmounts, holdLimits, packPrices);
        packsLoaded = true;
        for (int k = 0; k < PackCount; ++k)
        {
            if (amountTexts != null && k < amountTexts.Length && amountTexts[k] != null)
                amountTexts[k].text = GameLiterals.StoreAmountPrefix + packAmounts[k].ToString(CultureInfo.InvariantCulture);
            if (priceTexts != null && k < priceTexts.Length && priceTexts[k] != null)
                priceTexts[k].text = StorePanel.PriceText(packPrices[k]);
        }
        SceneBase.RefreshTextFonts(transform);
    }

    public void Open()
    {
        gameObject.SetActiveRecursively(true);
        AuiButton.popupLock = true;
        GameData.Calendar.paused = true;
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.popupLock = false;
        GameData.Calendar.paused = false;
    }

    public void SetButtonsEnabled(bool enable)
    {
        if (closeButton != null)
            closeButton.enabled = enable;
        if (packButtons != null)
            foreach (AuiButton button in packButtons)
                if (button != null)
                    button.enabled = enable;
    }

    public void OnEnabled()
    {
        SetButtonsEnabled(true);
    }

    public void DisableButtons()
    {
        AuiButton.SetEnabledRecursive(transform, false);
    }

    public void EnableButtons()
    {
        AuiButton.SetEnabledRecursive(transform, true);
    }

    public void OnCloseButton(AuiButton button)
    {
        Close();
    }

    public void OnPackButton(AuiButton button)
    {
        int k = button != null ? button.tag : -1;
        if (k < 0 || k >= PackCount)
            return;
        selectedPack = k;
        if (!packsLoaded || packAmounts[k] <= 0)
        {
            SceneBase.ShowMessage(UIText.StoreUnavailable, 0);
            return;
        }
        HomeState home = GameData.Home;
        int held = k < 2 ? home.currencyA : home.currencyB;
        if (held > holdLimits[k])
        {
            SceneBase.ShowMessage(UIText.HoldingLimit, 0);
            return;
        }
        DisableButtons();
        pendingProduct = k + 1;
        StoreLib.Purchase(k + 1, OnPackPurchased);
    }

    // Only the awaited product's result counts, once; any other result is logged and changes nothing.
    public void OnPackPurchased(bool ok, int product)
    {
        if (pendingProduct < 0 || product != pendingProduct)
        {
            Debug.Internal_LogFront(GameLiterals.StoreUnexpectedResultLine + product.ToString(CultureInfo.InvariantCulture));
            return;
        }
        pendingProduct = -1;
        EnableButtons();
        if (!ok)
        {
            SceneBase.CloseMessage();
            return;
        }
        int k = product - 1;
        if (k < 0 || k >= PackCount)
            return;
        HomeState home = GameData.Home;
        string amount = packAmounts[k].ToString(CultureInfo.InvariantCulture);
        if (k < 2)
        {
            home.currencyA = HomeState.AddCurrency(home.currencyA, packAmounts[k]);
            GameData.SaveAll();
            SceneBase.ShowMessage(GameLiterals.GemNoticeWrapper + UIText.GemsAdded.Replace(UIText.Placeholder, amount) +
                                  GameLiterals.GemNoticeWrapper, 0);
        }
        else
        {
            home.currencyB = HomeState.AddCurrency(home.currencyB, packAmounts[k]);
            GameData.SaveAll();
            SceneBase.ShowMessage(UIText.GoldAdded.Replace(UIText.Placeholder, amount), 0);
        }
    }
}

using System.Globalization;
using TovakEngine;

// The energy store: claim recovered energy, refill for gems, buy the larger ceiling.
public class StorePanel : MonoBehaviour
{
    public const int ExpandProduct = 0;
    public const int ExpandStep = 100;

    public AuiButton closeButton;
    public AuiButton recoverButton;
    public AuiButton refillButton;
    public AuiButton expandButton;
    public TextMesh refillPriceText;
    public TextMesh expandPriceText;
    public SpriteView energyGauge;
    public DigitDisplay energyDigits;
    public DigitDisplay energyMaxDigits;
    public TextMesh[] captionTexts = new TextMesh[5];
    public CurrencyStorePanel currencyStore;
    public TimeChecker timeChecker;
    public float refillPrice;
    public float expandPrice;
    public int energyMaxCeiling;
    // False until the price table gave a refill price: nothing is sold without prices.
    public bool pricesLoaded;
    // The product whose result is awaited, -1 for none.
    public int pendingProduct = -1;

    static readonly MessageView.MsgButton[] s_Question = { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 };

    void Start()
    {
        Initialise();
    }

    public void Initialise()
    {
        LoadPriceTable();
        ProductCatalog.Apply();
        AuiButton[] buttons = { closeButton, recoverButton, refillButton, expandButton };
        AuiButtonCallback[] callbacks = { OnCloseButton, OnRecoverButton, OnRefillButton, OnExpandButton };
        for (int i = 0; i < buttons.Length; ++i)
            if (buttons[i] != null)
            {
                buttons[i].onClick = callbacks[i];
                buttons[i].passPopupLock = true;
            }
        SceneBase.RefreshTextFonts(transform);
    }

    // A number field of a store table: finite and not negative, in the invariant form.
    public static bool TryReal(string text, out float value)
    {
        return float.TryParse(text, NumberStyles.Float | NumberStyles.AllowThousands, CultureInfo.InvariantCulture, out value) &&
               !float.IsNaN(value) && !float.IsInfinity(value) && value >= 0f;
    }

    public static bool TryCount(string text, out int value)
    {
        return int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out value) && value >= 0;
    }

    // The price table's text: the first line's column 3 is the refill price, every later line's
    // column 3 the expansion price and column 1 the ceiling limit (the last line wins). A line of
    // fewer than four columns or with a field that is no number is skipped, with the table-error
    // line once. False when no line gave a refill price.
    public static bool ReadPrices(string plain, out float refill, out float expand, out int ceiling)
    {
        refill = expand = 0f;
        ceiling = 0;
        bool first = true;
        bool skipped = false;
        float r = 0f, e = 0f;
        int c = 0;
        GameTable.ReadText(plain, columns => {
            float price;
            int limit = 0;
            if (columns.Length < 4 || !TryReal(columns[3], out price) || (!first && !TryCount(columns[1], out limit)))
            {
                skipped = true;
                return;
            }
            if (first)
                r = price;
            else
            {
                e = price;
                c = limit;
            }
            first = false;
        });
        if (skipped)
            BoardTables.LogSkipped();
        if (first)
            return false;
        refill = r;
        expand = e;
        ceiling = c;
        return true;
    }

    public static string PriceText(float price)
    {
        return GameLiterals.StorePricePrefix + GameLiterals.StorePriceSeparator + price.ToString(CultureInfo.InvariantCulture);
    }

    // A table that does not decipher keeps the panel without prices, so it sells nothing.
    public void LoadPriceTable()
    {
        string plain;
        if (!BoardTables.ReadPlain(GameLiterals.EnergyPriceTable, out plain))
            return;
        pricesLoaded = ReadPrices(plain, out refillPrice, out expandPrice, out energyMaxCeiling);
        if (!pricesLoaded)
            return;
        if (refillPriceText != null)
            refillPriceText.text = refillPrice.ToString(CultureInfo.InvariantCulture);
        if (expandPriceText != null)
            expandPriceText.text = PriceText(expandPrice);
    }

    public void Open()
    {
        gameObject.SetActiveRecursively(true);
        string[] captions = { UIText.EnergyStoreCaption0, UIText.EnergyStoreCaption1, UIText.EnergyStoreCaption2,
                              UIText.EnergyStoreCaption3, UIText.EnergyStoreCaption4 };
        if (captionTexts != null)
            for (int i = 0; i < captionTexts.Length && i < captions.Length; ++i)
                if (captionTexts[i] != null)
                    captionTexts[i].text = captions[i];
        Refresh();
        AuiButton.popupLock = true;
        GameData.Calendar.paused = true;
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
        AuiButton.popupLock = false;
        GameData.Calendar.paused = false;
    }

    public void Refresh()
    {
        HomeState home = GameData.Home;
        if (energyDigits != null)
            energyDigits.SetNumber(home.energy);
        if (energyMaxDigits != null)
            energyMaxDigits.SetNumber(home.energyMaximum);
        if (energyGauge != null)
        {
            energyGauge.ownMaterials = true;
            Rect uv = energyGauge.uvRect;
            energyGauge.uvRect = new Rect(uv.x, uv.y, WorldMap.GaugeFill(home.energy, home.energyMaximum), uv.height);
            energyGauge.Refresh(0);
        }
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

    static string WithNumber(string template, string number)
    {
        return template.Replace(UIText.Placeholder, number);
    }

    public void OnRefillButton(AuiButton button)
    {
        HomeState home = GameData.Home;
        // Above the ceiling too: a refill there would take gems to lower the energy.
        if (home.energy >= home.energyMaximum)
        {
            SceneBase.ShowMessage(UIText.EnergyFull, 0);
            return;
        }
        if (!pricesLoaded)
        {
            SceneBase.ShowMessage(UIText.StoreUnavailable, 0);
            return;
        }
        if ((float)home.currencyA < refillPrice)
        {
            SceneBase.ShowMessageButtons(UIText.NotEnoughGems, 0, s_Question, OnGemStoreAnswer);
            return;
        }
        SceneBase.ShowMessageButtonsFlagged(WithNumber(UIText.RefillConfirm, refillPrice.ToString(CultureInfo.InvariantCulture)),
                                            1, false, s_Question, OnRefillAnswer);
    }

    public void OnRefillAnswer(MessageView.MsgButton pressed)
    {
        if (pressed != MessageView.MsgButton.Button0)
            return;
        HomeState home = GameData.Home;
        home.energy = home.energyMaximum;
        home.currencyA -= (int)refillPrice;
        GameData.SaveAll();
        Refresh();
    }

    public void OnGemStoreAnswer(MessageView.MsgButton pressed)
    {
        if (pressed != MessageView.MsgButton.Button0)
            return;
        Close();
        if (currencyStore != null)
            currencyStore.Open();
    }

    public void OnRecoverButton(AuiButton button)
    {
        HomeState home = GameData.Home;
        if (home.energy >= home.energyMaximum)
        {
            SceneBase.ShowMessage(UIText.EnergyFull, 0);
            return;
        }
        int n = home.PreviewRegeneration();
        if (n == 0)
        {
            SceneBase.ShowMessage(UIText.NothingToRecover, 0);
            return;
        }
        SceneBase.ShowMessageButtonsFlagged(WithNumber(UIText.RecoverConfirm, n.ToString(CultureInfo.InvariantCulture)),
                                            1, false, s_Question, OnRecoverAnswer);
    }

    public void OnRecoverAnswer(MessageView.MsgButton pressed)
    {
        if (pressed != MessageView.MsgButton.Button0)
            return;
        DisableButtons();
        if (timeChecker == null)
            timeChecker = (TimeChecker)GetComponent(typeof(TimeChecker)) ?? (TimeChecker)gameObject.AddComponent(typeof(TimeChecker));
        timeChecker.Check(OnTimeChecked);
    }

    public void OnTimeChecked(bool ok)
    {
        EnableButtons();
        int added = ok ? GameData.Home.GrantRegeneration() : 0;
        if (added > 0)
        {
            SceneBase.ShowMessage(WithNumber(UIText.Recovered, added.ToString(CultureInfo.InvariantCulture)), 0);
            Refresh();
        }
        else
            SceneBase.ShowMessage(UIText.RecoverFailed, 0);
    }

    public void OnExpandButton(AuiButton button)
    {
        if (!pricesLoaded)
        {
            SceneBase.ShowMessage(UIText.StoreUnavailable, 0);
            return;
        }
        if (GameData.Home.energyMaximum >= energyMaxCeiling)
        {
            SceneBase.ShowMessage(UIText.EnergyCeiling, 0);
            return;
        }
        DisableButtons();
        pendingProduct = ExpandProduct;
        StoreLib.Purchase(ExpandProduct, OnExpandPurchased);
    }

    // Only the awaited product's result counts, once; any other result is logged and changes nothing.
    public void OnExpandPurchased(bool ok, int product)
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
        GameData.Home.energyMaximum += ExpandStep;
        GameData.SaveAll();
        Refresh();
        SceneBase.ShowMessage(UIText.EnergyExpanded, 0);
    }
}

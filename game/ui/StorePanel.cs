using TovakEngine;

// The energy store: claim recovered energy, refill for gems, buy the larger ceiling.
public class StorePanel : MonoBehaviour
{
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

    // Shows and hides the panel; what it shows inside is not built yet.
    public void Open()
    {
        gameObject.SetActiveRecursively(true);
    }

    public void Close()
    {
        gameObject.SetActiveRecursively(false);
    }
}

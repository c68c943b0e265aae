using TovakEngine;

// The store of gem and gold packs.
public class CurrencyStorePanel : MonoBehaviour
{
    public AuiButton closeButton;
    public AuiButton[] packButtons = new AuiButton[4];
    public TextMesh[] amountTexts = new TextMesh[4];
    public TextMesh[] priceTexts = new TextMesh[4];
    public int[] packAmounts = new int[4];
    public int[] holdLimits = new int[4];
    public float[] packPrices = new float[4];
    public int selectedPack;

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

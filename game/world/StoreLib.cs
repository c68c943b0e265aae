using System.Collections;
using System.Runtime.InteropServices;
using System.Text;
using TovakEngine;

// The game's callback type for a purchase's outcome.
public delegate void PurchaseResultCallback(bool success, int itemIndex);

// One product group: a prefix and the five item codes.
public class ProductInfo
{
    public const int CodeCount = 5;

    public string prefix = "";
    public string[] codes = new string[CodeCount];
}

// The product identifiers as two tables of six groups; Apply puts one in use, by the feature switch.
public static class ProductCatalog
{
    public const int GroupCount = 6;

    public static readonly ProductInfo[] primaryTable = Table(GameLiterals.PrimaryProductPrefixes);
    public static readonly ProductInfo[] alternateTable = Table(GameLiterals.AlternateProductPrefixes);

    static ProductInfo[] Table(string[] prefixes)
    {
        var table = new ProductInfo[GroupCount];
        for (int g = 0; g < GroupCount; ++g)
        {
            table[g] = new ProductInfo { prefix = prefixes[g] };
            for (int c = 0; c < ProductInfo.CodeCount; ++c)
                table[g].codes[c] = GameLiterals.ProductCodes[c];
        }
        return table;
    }

    public static void Apply()
    {
        StoreLib.productTable = FeatureSwitch.enabled ? alternateTable : primaryTable;
    }
}

// The scripts' side of purchases and the banner: one purchase at a time on the native store,
// polled every 0.1 s until it ends and reported exactly once; in the editor purchases succeed
// at once without the native side, and the banner calls do nothing.
public class StoreLib : MonoBehaviour
{
    // The purchase group of the table in use.
    public const int PurchaseGroup = GameLiterals.PurchaseGroup;

    public static ProductInfo[] productTable;
    // Polls before a purchase that never ends is given up (tests shorten it).
    public static int pollLimit = GameLiterals.StorePollLimit;
    public static bool bannerReady;
    public static int bannerPosition;

    public PurchaseResultCallback callback;
    public int itemIndex;
    public bool busy;

    [DllImport("__Internal")]
    static extern void _InitStore();
    [DllImport("__Internal")]
    static extern void _CloseStore();
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.I1)]
    static extern bool _BuyItem(byte[] productIdentifier);
    [DllImport("__Internal")]
    [return: MarshalAs(UnmanagedType.I1)]
    static extern bool _CheckTransaction();
    [DllImport("__Internal")]
    static extern int _ResultTranscation();
    [DllImport("__Internal")]
    static extern void _InitAdMob(byte[] unitIdentifier);
    [DllImport("__Internal")]
    static extern void _ShowAdMob();
    [DllImport("__Internal")]
    static extern void _HideAdMob();
    [DllImport("__Internal")]
    static extern void _ResizeAdMob(bool portrait, int x, int y);

    // The text's UTF-8 bytes and a terminating 0, as the native side reads a string (a lone
    // surrogate becomes the replacement character, so the bytes are always valid UTF-8).
    public static byte[] EncodeForNative(string text)
    {
        byte[] bytes = new UTF8Encoding(false, false).GetBytes(text ?? "");
        var terminated = new byte[bytes.Length + 1];
        bytes.CopyTo(terminated, 0);
        return terminated;
    }

    public static void Purchase(int index, PurchaseResultCallback result)
    {
        if (productTable == null)
        {
            result(false, index);
            return;
        }
        GameObject bridge = GameObject.Find(GameLiterals.StoreBridgeName) ?? new GameObject(GameLiterals.StoreBridgeName);
        var store = (StoreLib)bridge.GetComponent(typeof(StoreLib)) ?? (StoreLib)bridge.AddComponent(typeof(StoreLib));
        if (store.busy)
        {
            result(false, index);
            return;
        }
        store.callback = result;
        store.itemIndex = index;
        if (Application.isEditor)
        {
            result(true, index);
            return;
        }
        store.StartPurchase(index);
    }

    // The identifier is made first: an item index outside 0 to 4 throws before anything is open.
    public void StartPurchase(int index)
    {
        ProductInfo group = productTable[PurchaseGroup];
        string identifier = GameLiterals.ProductIdentifier(group.prefix, group.codes[index]);
        busy = true;
        _InitStore();
        if (_BuyItem(EncodeForNative(identifier)))
            StartCoroutine("WaitRoutine");
        else
            Report(false);
    }

    public IEnumerator WaitRoutine()
    {
        int polls = 0;
        while (true)
        {
            yield return new WaitForSeconds(GameLiterals.StorePollSeconds);
            if (!_CheckTransaction())
                break;
            // A platform that never answers must not hold the bridge for the rest of the run.
            if (++polls >= pollLimit)
            {
                Debug.LogWarningObject(GameLiterals.StoreTimedOutLine);
                Report(false);
                yield break;
            }
        }
        // Anything but a finished purchase (also a store reset while it ran) reports a failure.
        Report(_ResultTranscation() == 1);
    }

    // The callback first, then the store closes and the bridge is free, also when the callback
    // throws (the exception still reaches the log): a purchase started inside it is refused.
    void Report(bool success)
    {
        try
        {
            callback(success, itemIndex);
        }
        finally
        {
            _CloseStore();
            busy = false;
        }
    }

    public static void InitBanner(string unitIdentifier)
    {
        if (Application.isEditor || bannerReady)
            return;
        bannerReady = true;
        _InitAdMob(EncodeForNative(unitIdentifier));
    }

    // The six positions' horizontal and vertical codes: -1 left or top, 0 centre, 1 right or bottom.
    static readonly int[,] Placements = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { -1, 1 }, { 0, 1 }, { 1, 1 } };

    public static void PlaceBanner(int position)
    {
        if (Application.isEditor || !bannerReady)
            return;
        if (position != bannerPosition && position >= 0 && position <= 5)
            _ResizeAdMob(Screen.width < Screen.height, Placements[position, 0], Placements[position, 1]);
        bannerPosition = position;
        _ShowAdMob();
    }

    public static void ShowBanner()
    {
        if (!Application.isEditor && bannerReady)
            _ShowAdMob();
    }

    public static void HideBanner()
    {
        if (!Application.isEditor && bannerReady)
            _HideAdMob();
    }
}

using System.Collections;
using TovakEngine;
using TovakGameTests;

// The store bridge over this host's native plug-ins, which never start a purchase, and in the
// editor, where purchases succeed without them.
public static class StoreBridgeTests
{
    static string Results(System.Collections.Generic.List<string> results)
    {
        return string.Join(" ", results.ToArray());
    }

    [GameTest]
    public static void TextsReachTheNativeSideZeroTerminated()
    {
        Check.Equal("00", System.BitConverter.ToString(StoreLib.EncodeForNative("")), "empty");
        Check.Equal("EA-B5-AC-EC-9E-85-00", System.BitConverter.ToString(StoreLib.EncodeForNative("구입")), "two syllables");
        Check.Equal("EF-BF-BD-00", System.BitConverter.ToString(StoreLib.EncodeForNative("\uD800")), "a lone surrogate");
    }

    [GameTest]
    public static void ApplyPutsTheSwitchedTableInUse()
    {
        ProductCatalog.Apply();
        Check.That(ReferenceEquals(StoreLib.productTable, ProductCatalog.primaryTable), "switch off: primary");
        FeatureSwitch.enabled = true;
        ProductCatalog.Apply();
        FeatureSwitch.enabled = false;
        Check.That(ReferenceEquals(StoreLib.productTable, ProductCatalog.alternateTable), "switch on: alternate");
        ProductInfo group = ProductCatalog.primaryTable[StoreLib.PurchaseGroup];
        Check.Equal("tovak.castle.gems.medium", GameLiterals.ProductIdentifier(group.prefix, group.codes[1]), "item 1");
    }

    [GameTest]
    public static void PurchasesAnswerOnceWithoutTableInTheEditorAndOnARefusedStore()
    {
        var results = new System.Collections.Generic.List<string>();
        PurchaseResultCallback record = (ok, i) => results.Add(ok + ":" + i);
        StoreLib.productTable = null;
        StoreLib.Purchase(2, record);
        Check.Equal("False:2", Results(results), "no table: refused at once");

        ProductCatalog.Apply();
        results.Clear();
        Host.SetEditor(true);
        StoreLib.Purchase(0, record);
        StoreLib.Purchase(1, record);
        Host.SetEditor(false);
        Check.Equal("True:0 True:1", Results(results), "the editor: bought at once, twice in one frame");
        var bridge = (StoreLib)GameObject.Find(GameLiterals.StoreBridgeName).GetComponent(typeof(StoreLib));
        Check.That(!bridge.busy, "the editor never marks the bridge busy");

        // This host's store starts no purchase: refused, reported once, the bridge free again.
        results.Clear();
        StoreLib.Purchase(3, record);
        Check.Equal("False:3", Results(results), "the native store refuses");
        Check.That(!bridge.busy, "free after the refusal");

        bool threw = false;
        try
        {
            StoreLib.Purchase(5, record);
        }
        catch (System.IndexOutOfRangeException)
        {
            threw = true;
        }
        Check.That(threw && !bridge.busy, "item 5 throws and leaves nothing open");

        threw = false;
        try
        {
            StoreLib.Purchase(4, (ok, i) => { throw new System.InvalidOperationException("callback fails"); });
        }
        catch (System.InvalidOperationException)
        {
            threw = true;
        }
        Check.That(threw && !bridge.busy, "a throwing callback leaves the bridge free");
    }

    [GameTest]
    public static void TheBannerWaitsForInitAndRecordsItsPosition()
    {
        StoreLib.PlaceBanner(3);
        Check.Equal(0, StoreLib.bannerPosition, "nothing before InitBanner");
        Host.SetEditor(true);
        StoreLib.InitBanner(GameLiterals.AdUnitIdentifier);
        Host.SetEditor(false);
        Check.That(!StoreLib.bannerReady, "the editor makes no banner");
        StoreLib.InitBanner(GameLiterals.AdUnitIdentifier);
        Check.That(StoreLib.bannerReady, "made once");
        StoreLib.PlaceBanner(4);
        Check.Equal(4, StoreLib.bannerPosition, "placed");
        StoreLib.PlaceBanner(7);
        Check.Equal(7, StoreLib.bannerPosition, "a code outside the six is recorded and only shows");
        StoreLib.ShowBanner();
        StoreLib.HideBanner();
    }
}

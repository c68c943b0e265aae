using System.Collections;
using System.Runtime.InteropServices;
using TovakEngine;
using TovakGameTests;

// The store bridge over the native plug-ins and this host's payment and ad services, and in the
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

    static string Identifier(int item)
    {
        ProductInfo group = ProductCatalog.primaryTable[StoreLib.PurchaseGroup];
        return GameLiterals.ProductIdentifier(group.prefix, group.codes[item]);
    }

    static void Configure(string script)
    {
        string error = Host.ConfigureStore(script);
        Check.That(error == null, "store script: " + error);
        ProductCatalog.Apply();
    }

    static StoreLib Bridge()
    {
        return (StoreLib)GameObject.Find(GameLiterals.StoreBridgeName).GetComponent(typeof(StoreLib));
    }

    // Frames until the results hold `count` entries (at most 10 s of game time).
    static IEnumerator Until(System.Collections.Generic.List<string> results, int count)
    {
        float until = Time.time + 10f;
        while (results.Count < count && Time.time < until)
            yield return null;
    }

    [DllImport("__Internal")]
    static extern void _InitStore();

    [GameTest]
    public static void WithoutATableOrInTheEditorPurchasesAnswerAtOnce()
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
        Check.That(!Bridge().busy, "the editor never marks the bridge busy");
        Check.That(!Host.StoreIsOpen(), "the editor never reaches the native store");

        bool threw = false;
        try
        {
            StoreLib.Purchase(5, record);
        }
        catch (System.IndexOutOfRangeException)
        {
            threw = true;
        }
        Check.That(threw && !Bridge().busy && !Host.StoreIsOpen(), "item 5 throws and leaves nothing open");
    }

    [GameTest]
    public static IEnumerator ABoughtItemIsReportedOnceAfterPollingAndRefusesAPurchaseFromItsCallback()
    {
        Configure("product " + Identifier(0) + "\nproduct " + Identifier(1) + "\n");
        var results = new System.Collections.Generic.List<string>();
        float started = Time.time;
        float reported = 0f;
        StoreLib.Purchase(0, (ok, i) =>
        {
            results.Add(ok + ":" + i);
            reported = Time.time;
            // The store is still open and the bridge busy: a purchase started here is refused.
            StoreLib.Purchase(1, (ok2, i2) => results.Add(ok2 + ":" + i2));
        });
        StoreLib.Purchase(1, (ok, i) => results.Add(ok + ":" + i));
        Check.Equal("False:1", Results(results), "an overlapping purchase is refused at once");
        Check.That(Bridge().busy && Host.StoreIsOpen(), "the first one runs on");
        yield return Until(results, 3);
        Check.Equal("False:1 True:0 False:1", Results(results), "bought, reported once, the nested one refused");
        Check.That(reported - started >= 0.1f, "reported after a poll, " + (reported - started) + " s in");
        Check.That(!Bridge().busy && !Host.StoreIsOpen(), "the store closed, the bridge free");
        yield return new WaitForSeconds(0.5f);
        Check.Equal(3, results.Count, "nothing more");
    }

    [GameTest]
    public static IEnumerator FailuresAndAResetStoreReportFalseOnce()
    {
        var results = new System.Collections.Generic.List<string>();
        PurchaseResultCallback record = (ok, i) => results.Add(ok + ":" + i);
        Configure("product " + Identifier(1) + "\noutcome " + Identifier(1) + " purchasing failed\n");
        StoreLib.Purchase(1, record);
        yield return Until(results, 1);
        Check.Equal("False:1", Results(results), "a failed payment");

        results.Clear();
        StoreLib.Purchase(3, record);
        yield return Until(results, 1);
        Check.Equal("False:3", Results(results), "an unknown product");

        // The store is reset while the purchase runs: result 0 still reports, as a failure.
        results.Clear();
        Configure("product " + Identifier(1) + "\n");
        StoreLib.Purchase(1, record);
        _InitStore();
        yield return Until(results, 1);
        yield return new WaitForSeconds(0.3f);
        Check.Equal("False:1", Results(results), "a reset store");
        Check.That(!Bridge().busy && !Host.StoreIsOpen(), "free again");
    }

    [GameTest]
    public static IEnumerator APurchaseThatNeverEndsTimesOut()
    {
        var results = new System.Collections.Generic.List<string>();
        Configure("product " + Identifier(2) + "\noutcome " + Identifier(2) + " purchasing\n");
        StoreLib.pollLimit = 5;
        StoreLib.Purchase(2, (ok, i) => results.Add(ok + ":" + i));
        yield return Until(results, 1);
        StoreLib.pollLimit = GameLiterals.StorePollLimit;
        Check.Equal("False:2", Results(results), "given up");
        Check.That(!Bridge().busy && !Host.StoreIsOpen(), "the store closed, the bridge free");
    }

    [GameTest]
    public static IEnumerator AThrowingCallbackStillClosesTheStore()
    {
        var results = new System.Collections.Generic.List<string>();
        Configure("product " + Identifier(4) + "\n");
        StoreLib.Purchase(4, (ok, i) =>
        {
            results.Add(ok + ":" + i);
            throw new System.InvalidOperationException("callback fails");
        });
        yield return Until(results, 1);
        yield return null;
        Check.Equal("True:4", Results(results), "called back");
        Check.That(!Bridge().busy && !Host.StoreIsOpen(), "the store closed, the bridge free");
    }

    [GameTest]
    public static void TheBannerWaitsForInitAndPlacesByTheCodes()
    {
        StoreLib.PlaceBanner(3);
        StoreLib.ShowBanner();
        Check.Equal(0, StoreLib.bannerPosition, "nothing before InitBanner");
        Check.That(Host.BannerState() == null, "no native banner before InitBanner");
        Host.SetEditor(true);
        StoreLib.InitBanner(GameLiterals.AdUnitIdentifier);
        Host.SetEditor(false);
        Check.That(!StoreLib.bannerReady && Host.BannerState() == null, "the editor makes no banner");
        StoreLib.InitBanner(GameLiterals.AdUnitIdentifier);
        StoreLib.InitBanner(GameLiterals.AdUnitIdentifier);
        Check.That(StoreLib.bannerReady && Host.BannerState() != null, "made once");

        // This host's screen is 960 x 640.
        int[,] expected = { { 0, 0 }, { 320, 0 }, { 640, 0 }, { 0, 590 }, { 320, 590 }, { 640, 590 } };
        for (int code = 5; code >= 0; --code)
        {
            StoreLib.HideBanner();
            StoreLib.PlaceBanner(code);
            float[] state = Host.BannerState();
            Check.Equal(expected[code, 0] + "," + expected[code, 1] + " shown", state[0] + "," + state[1] +
                        (state[2] == 0f ? " shown" : " hidden"), "code " + code);
            Check.Equal(code, StoreLib.bannerPosition, "recorded");
        }
        // The same code, or one outside the six, only shows (and a code outside is recorded).
        StoreLib.PlaceBanner(2);
        StoreLib.HideBanner();
        StoreLib.PlaceBanner(2);
        Check.Equal("640,0,0", string.Join(",", System.Array.ConvertAll(Host.BannerState(), v => v.ToString())), "code 2 again");
        StoreLib.HideBanner();
        StoreLib.PlaceBanner(7);
        Check.Equal("640,0,0", string.Join(",", System.Array.ConvertAll(Host.BannerState(), v => v.ToString())), "code 7");
        Check.Equal(7, StoreLib.bannerPosition, "a code outside the six is recorded");
        StoreLib.HideBanner();
        Check.Equal(1f, Host.BannerState()[2], "hidden");
        StoreLib.ShowBanner();
        Check.Equal(0f, Host.BannerState()[2], "shown");
    }
}

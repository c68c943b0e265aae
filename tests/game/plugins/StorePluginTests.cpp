/*
 * Runs the store entry points against a scripted payment queue. A script sets the products,
 * outcomes and delay; BuyItem starts a purchase, PaymentQueue::pump moves it forward, and the
 * caller learns the end by polling. CheckTransaction stays true while the purchase is open, and
 * ResultTranscation then gives 1 for bought or restored and 2 for failed or cancelled. The queue
 * and the store are shared by all tests here, so the fixture closes the store and configures the
 * queue again around each one.
 */
#include "game/plugins/PluginEntryPoints.h"
#include "game/plugins/TovakStore.h"
#include "Platform/StoreKit/PaymentQueue.h"
#include "Platform/UIKit/SimulatedAlertView.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using storekit::PaymentQueue;

class StorePlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CloseStore();
        ClearShownAlerts();
        Configure("");
    }
    void TearDown() override
    {
        CloseStore();
        Configure("");
    }

    // The assertion leaves this helper alone, not the calling test: on a script that does not
    // parse, the queue keeps its former configuration and the failure shows the parser's message.
    static void Configure(const std::string& text)
    {
        storekit::StoreScript script;
        std::string error;
        ASSERT_TRUE(storekit::ParseStoreScript(text, script, error)) << error;
        PaymentQueue::defaultQueue().configure(script);
    }
    // The two polled values after each of `pumps` pumps, as "check/result" words.
    static std::string PollEachPump(int pumps)
    {
        // A purchase that is open after two pumps and bought on the third reads "1/0 1/0 0/1".
        std::string polls;
        for (int i = 0; i < pumps; ++i)
        {
            PaymentQueue::pump();
            polls += (i ? " " : "") + std::to_string(CheckTransaction()) + "/" + std::to_string(ResultTranscation());
        }
        return polls;
    }

    LogCapture log;
};

TEST_F(StorePlugin, EntriesAnswerNothingWithoutAStore)
{
    EXPECT_FALSE(CheckTransaction());
    EXPECT_EQ(ResultTranscation(), 0);
    EXPECT_FALSE(BuyItem("tovak.a"));
    CloseStore();
    CloseStore();
    EXPECT_EQ(GetTovakStore(), nullptr);
    EXPECT_EQ(log.Console(), "");
}

TEST_F(StorePlugin, OutcomesEndThePurchaseWithTheirResultAndLines)
{
    struct Case
    {
        const char* outcome;
        const char* polls;
        const char* console;
    };
    // With a delay of 1 the first pump brings the product response, and each later pump one step
    // of the outcome. "purchasing purchased" is therefore open after pumps 1 and 2 and done after
    // pump 3, while the one-step "cancel" ends on pump 2 and keeps its 0/2 on pump 3. "Waitting
    // for payment" is logged for the purchasing step, so outcomes without that step lack the line.
    const Case cases[] = {
        {"purchasing purchased", "1/0 1/0 0/1",
         "tovak.a\ndidReceiveResponse\nrequestDidFinish\nWaitting for payment\n"},
        {"purchasing failed", "1/0 1/0 0/2", "tovak.a\ndidReceiveResponse\nrequestDidFinish\nWaitting for payment\n"},
        {"cancel", "1/0 0/2 0/2", "tovak.a\ndidReceiveResponse\nrequestDidFinish\n"},
        {"restored", "1/0 0/1 0/1", "tovak.a\ndidReceiveResponse\nrequestDidFinish\n"},
        // A state the store does not know changes nothing: the purchase keeps running.
        {"state:7", "1/0 1/0 1/0", "tovak.a\ndidReceiveResponse\nrequestDidFinish\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.outcome);
        Configure(std::string("delay 1\nproduct tovak.a\noutcome tovak.a ") + c.outcome + "\n");
        // A capture per case, started after Configure, so each comparison sees the lines of its
        // own purchase.
        LogCapture lines;
        InitStore();
        ASSERT_TRUE(BuyItem("tovak.a"));
        EXPECT_EQ(PollEachPump(3), c.polls);
        EXPECT_EQ(lines.Console(), c.console);
        CloseStore();
        // Every transaction that ended was finished; one still purchasing stays queued.
        EXPECT_EQ(PaymentQueue::defaultQueue().transactions().size(), std::string(c.outcome) == "state:7" ? 1u : 0u);
    }
}

TEST_F(StorePlugin, ThePurchaseWaitsForTheConfiguredPumps)
{
    Configure("product tovak.a\n");
    InitStore();
    ASSERT_TRUE(BuyItem("tovak.a"));
    // Without a delay line the default applies: the purchase stays open for eight pumps and ends
    // on the ninth.
    EXPECT_EQ(PollEachPump(9), "1/0 1/0 1/0 1/0 1/0 1/0 1/0 1/0 0/1");
}

TEST_F(StorePlugin, InitStoreResetsARunningPurchaseAndASecondBuyIsRefused)
{
    Configure("delay 1\nproduct tovak.a\n");
    InitStore();
    ASSERT_TRUE(BuyItem("tovak.a"));
    // Refused before the first pump, so the purchase counts as open from BuyItem on and not from
    // the response.
    EXPECT_FALSE(BuyItem("tovak.a"));
    PaymentQueue::pump();
    EXPECT_EQ(PaymentQueue::defaultQueue().addedPayments().size(), 1u) << "one request, one payment";
    EXPECT_TRUE(GetShownAlerts().empty());
    // InitStore with a purchase still running drops it without a result: both polled values return
    // to 0.
    InitStore();
    EXPECT_FALSE(CheckTransaction());
    EXPECT_EQ(ResultTranscation(), 0);
}

TEST_F(StorePlugin, DisabledPaymentsShowTheAlertAndKeepThePurchaseOpenUntilClosed)
{
    Configure("payments off\nproduct tovak.a\n");
    InitStore();
    // False does not mean that nothing is open here: the alert is shown, yet CheckTransaction
    // keeps reporting 1, as the polls below show.
    EXPECT_FALSE(BuyItem("tovak.a"));
    ASSERT_EQ(GetShownAlerts().size(), 1u);
    // This refers into the list of shown alerts, so its fields are read before the second alert is
    // added further down.
    const SimulatedAlertView& alert = GetShownAlerts()[0];
    EXPECT_EQ(alert.title, "\xEA\xB5\xAC\xEC\x9E\x85");
    EXPECT_EQ(alert.message, "\xEC\xA0\x9C\xED\x92\x88\xEC\x9D\x84 \xEA\xB5\xAC\xEC\x9E\x85\xED\x95\xA0 \xEC\x88\x98 "
                             "\xEC\x97\x86\xEB\x8A\x94 \xEC\x83\x81\xED\x83\x9C\xEC\x9E\x85\xEB\x8B\x88\xEB\x8B\xA4.");
    EXPECT_EQ(alert.cancelButtonTitle, "\xED\x99\x95\xEC\x9D\xB8");
    EXPECT_EQ(alert.delegate, nullptr);
    EXPECT_TRUE(alert.otherButtonTitles.empty());
    EXPECT_NE(log.Console().find("[device] alert: \xEA\xB5\xAC\xEC\x9E\x85 | "), std::string::npos);
    EXPECT_EQ(PollEachPump(4), "1/0 1/0 1/0 1/0");
    EXPECT_FALSE(BuyItem("tovak.a")) << "still purchasing: refused without another alert";
    EXPECT_EQ(GetShownAlerts().size(), 1u);
    CloseStore();
    EXPECT_FALSE(CheckTransaction());
    // Closing ended the open purchase, so the new store gets as far as the alert again and the
    // count rises to 2.
    InitStore();
    EXPECT_FALSE(BuyItem("tovak.a"));
    EXPECT_EQ(GetShownAlerts().size(), 2u);
}

TEST_F(StorePlugin, UnknownProductsAndFailedRequestsEndWithAFailure)
{
    Configure("delay 1\nproduct tovak.a\nrequest-fail tovak.b The network is down\n");
    {
        LogCapture lines;
        InitStore();
        ASSERT_TRUE(BuyItem("tovak.unknown"));
        // The response arrives on the first pump with no products, which ends the purchase at once
        // with result 2; no payment step follows.
        EXPECT_EQ(PollEachPump(1), "0/2");
        EXPECT_EQ(lines.Console(), "tovak.unknown\ndidReceiveResponse\nProduct count = 0\nrequestDidFinish\n");
        CloseStore();
    }
    LogCapture lines;
    InitStore();
    ASSERT_TRUE(BuyItem("tovak.b"));
    // A failed request ends the purchase too, but through didFailWithError and without the
    // requestDidFinish line. The second pump shows that the result stays.
    EXPECT_EQ(PollEachPump(2), "0/2 0/2");
    EXPECT_EQ(lines.Console(), "tovak.b\ndidFailWithError\n");
}

TEST_F(StorePlugin, BadIdentifiersMakeNoPlatformString)
{
    InitStore();
    // After null come three kinds of malformed UTF-8: an overlong form, an encoded surrogate after
    // valid text, and a sequence cut short. The cast gives the list one element type, since
    // nullptr and the literals would otherwise deduce different ones.
    for (const char* bad : {static_cast<const char*>(nullptr), "\xC0\xAF", "tovak\xED\xA0\x80", "\xE0\x80"})
    {
        LogCapture lines;
        EXPECT_FALSE(BuyItem(bad));
        EXPECT_EQ(lines.Console(), "invalid product identifier\n");
    }
    // The refusal comes before any purchase is opened, so a caller that polls does not wait for
    // one.
    EXPECT_FALSE(CheckTransaction());
    EXPECT_EQ(PaymentQueue::defaultQueue().requestDeliveries(), 0);
}

TEST_F(StorePlugin, AnotherProductsTransactionNeverEndsThePurchaseAndIsKeptForLater)
{
    Configure("delay 1\nproduct tovak.a\nleftover tovak.other purchased\n");
    {
        LogCapture lines;
        InitStore();
        ASSERT_TRUE(BuyItem("tovak.a"));
        EXPECT_EQ(PollEachPump(1), "1/0") << "the re-delivered leftover is not this purchase";
        EXPECT_NE(lines.Console().find("ignored transaction tovak.other\n"), std::string::npos);
        EXPECT_EQ(PollEachPump(2), "1/0 0/1");
        CloseStore();
    }
    std::vector<storekit::Transaction> left = PaymentQueue::defaultQueue().transactions();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].productIdentifier, "tovak.other");
    // The next store object hears of it again; buying that product collects it.
    LogCapture lines;
    InitStore();
    // The script does not list tovak.other as a product, so a request for it would end in result
    // 2. The 1 on the first pump therefore comes from the queued leftover, which is then finished
    // and removed.
    ASSERT_TRUE(BuyItem("tovak.other"));
    EXPECT_EQ(PollEachPump(1), "0/1");
    EXPECT_TRUE(PaymentQueue::defaultQueue().transactions().empty());
}

TEST_F(StorePlugin, AResponseListingOtherProductsAddsOnePaymentOnly)
{
    Configure("delay 1\nproduct tovak.a\nproduct tovak.b\n");
    InitStore();
    ASSERT_TRUE(BuyItem("tovak.a"));
    TovakStore* store = GetTovakStore();
    std::shared_ptr<storekit::ProductsRequest> request = storekit::ProductsRequest::initWithProductIdentifiers({"tovak.a"});
    LogCapture lines;
    // The response is handed over directly, without a pump, to control its list. The first tovak.a
    // becomes the payment; tovak.b does not match, and the second tovak.a is skipped because one
    // purchase makes one payment.
    store->productsRequestDidReceiveResponse(*request, {{{"tovak.b"}, {"tovak.a"}, {"tovak.a"}}, {}});
    ASSERT_EQ(PaymentQueue::defaultQueue().addedPayments().size(), 1u);
    EXPECT_EQ(PaymentQueue::defaultQueue().addedPayments()[0].productIdentifier, "tovak.a");
    EXPECT_EQ(lines.Console(), "didReceiveResponse\nskipped product tovak.b\nskipped product tovak.a\n");
    EXPECT_TRUE(CheckTransaction());
    // Only other products: as good as none.
    CloseStore();
    InitStore();
    ASSERT_TRUE(BuyItem("tovak.a"));
    // With no matching product in the list the purchase ends with result 2, as it does for an
    // empty response.
    GetTovakStore()->productsRequestDidReceiveResponse(*request, {{{"tovak.b"}}, {}});
    EXPECT_FALSE(CheckTransaction());
    EXPECT_EQ(ResultTranscation(), 2);
}

TEST_F(StorePlugin, ClosingWithARequestOutLeavesNothingToAnswer)
{
    Configure("product tovak.a\n");
    InitStore();
    ASSERT_TRUE(BuyItem("tovak.a"));
    CloseStore();
    LogCapture lines;
    // Called for its pumps; the polled text is not needed.
    PollEachPump(6);
    EXPECT_EQ(PaymentQueue::defaultQueue().requestDeliveries(), 0);
    EXPECT_EQ(lines.Console(), "");
}
} // namespace

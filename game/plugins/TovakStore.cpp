/*
 * Runs a purchase from product lookup to payment result. buyItem marks the purchase as running and
 * asks for the product; the response handler queues one payment for it; the payment queue's
 * updates then settle the result that the scripts poll. m_PendingProduct ties these steps
 * together: callbacks are matched against it, and stopPurchase clears it so that late ones find
 * nothing to change. startTransaction must run first for queue updates to arrive.
 */
#include "game/plugins/TovakStore.h"

#include "Platform/UIKit/SimulatedAlertView.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// "Purchase", "Purchases cannot be made right now." and "OK".
constexpr const char* kAlertTitle = "\xEA\xB5\xAC\xEC\x9E\x85";
constexpr const char* kAlertMessage = "\xEC\xA0\x9C\xED\x92\x88\xEC\x9D\x84 \xEA\xB5\xAC\xEC\x9E\x85\xED\x95\xA0 "
                                      "\xEC\x88\x98 \xEC\x97\x86\xEB\x8A\x94 \xEC\x83\x81\xED\x83\x9C\xEC\x9E\x85"
                                      "\xEB\x8B\x88\xEB\x8B\xA4.";
constexpr const char* kAlertButton = "\xED\x99\x95\xEC\x9D\xB8";
} // namespace

TovakStore::~TovakStore()
{
    // The request goes first, while this delegate still exists. After stopTransaction both steps
    // have nothing left to do, since the request is reset and m_Observing is false.
    CancelRequest();
    if (m_Observing)
        storekit::PaymentQueue::defaultQueue().removeTransactionObserver(this);
}

void TovakStore::startTransaction()
{
    // State is cleared before observing begins, so transactions the queue delivers on registration
    // match no pending product.
    stopPurchase(kResultNone);
    storekit::PaymentQueue::defaultQueue().addTransactionObserver(this);
    m_Observing = true;
}

void TovakStore::stopTransaction()
{
    stopPurchase(kResultNone);
    // A request still out must not answer a store object that is about to go.
    CancelRequest();
    storekit::PaymentQueue::defaultQueue().removeTransactionObserver(this);
    m_Observing = false;
}

void TovakStore::startPurchase()
{
    m_IsPurchasing.store(true, std::memory_order_seq_cst);
    m_PurchaseResult.store(kResultNone, std::memory_order_seq_cst);
}

void TovakStore::stopPurchase(int32_t result)
{
    // With the product cleared, IsPendingProduct is false for whatever arrives afterwards, and the
    // result stored below stands until the next start or stop.
    m_PendingProduct.clear();
    m_IsPurchasing.store(false, std::memory_order_seq_cst);
    m_PurchaseResult.store(result, std::memory_order_seq_cst);
}

void TovakStore::CancelRequest()
{
    // The lock yields null once the request has been released elsewhere, in which case there is
    // nothing to cancel.
    if (std::shared_ptr<storekit::ProductsRequest> request = m_Request.lock())
        request->cancel();
    m_Request.reset();
}

bool TovakStore::IsPendingProduct(const std::string& productIdentifier) const
{
    // The empty check keeps a transaction with an empty identifier from matching during the time
    // no product is set.
    return isPurchasing() && !m_PendingProduct.empty() && productIdentifier == m_PendingProduct;
}

bool TovakStore::buyItem(const std::string& productIdentifier)
{
    // A second buy during a purchase is refused before any state changes, so the running purchase
    // keeps its product and result.
    if (isPurchasing())
        return false;
    startPurchase();
    // Set after startPurchase, which handles only the flag and the result, and before the request
    // starts, because the response handler compares against it.
    m_PendingProduct = productIdentifier;
    if (storekit::PaymentQueue::canMakePayments())
    {
        std::shared_ptr<storekit::ProductsRequest> request =
            storekit::ProductsRequest::initWithProductIdentifiers({productIdentifier});
        request->setDelegate(this);
        request->start();
        // Only a weak reference is kept, so the local shared pointer's end does not prolong the
        // request; CancelRequest uses it to reach one still running.
        m_Request = request;
        return true;
    }
    SimulatedAlertView alert(kAlertTitle, kAlertMessage, nullptr, kAlertButton);
    alert.Show();
    return false;
}

void TovakStore::productsRequestDidReceiveResponse(storekit::ProductsRequest&,
                                                   const storekit::ProductsResponse& response)
{
    ConsolePrintf("didReceiveResponse\n");
    // A response that outlived its purchase changes nothing.
    if (!isPurchasing() || m_PendingProduct.empty())
        return;
    // One payment, for the product being bought: never one per listed product.
    bool paid = false;
    // Buying "a" with a response of "b", "a", "a" queues one payment, for the first "a", and logs
    // the other two as skipped.
    for (const storekit::Product& product : response.products)
    {
        if (!paid && product.productIdentifier == m_PendingProduct)
        {
            storekit::PaymentQueue::defaultQueue().addPayment(storekit::Payment{product.productIdentifier});
            paid = true;
        }
        else
            ConsolePrintf("skipped product %s\n", product.productIdentifier.c_str());
    }
    // Reached when the list is empty as well as when it holds only other products; without a
    // payment no transaction would come to end the purchase.
    if (!paid)
    {
        ConsolePrintf("Product count = 0\n");
        stopPurchase(kResultFailed);
    }
}

void TovakStore::requestDidFailWithError(storekit::ProductsRequest&, const storekit::Error&)
{
    ConsolePrintf("didFailWithError\n");
    // A failure that arrives after the purchase ended must not overwrite its result.
    if (isPurchasing())
        stopPurchase(kResultFailed);
}

void TovakStore::requestDidFinish(storekit::ProductsRequest&)
{
    ConsolePrintf("requestDidFinish\n");
}

void TovakStore::paymentQueueUpdatedTransactions(storekit::PaymentQueue& queue,
                                                 const std::vector<storekit::Transaction>& transactions)
{
    for (const storekit::Transaction& transaction : transactions)
    {
        // Worked out anew for each transaction because stopPurchase clears the product mid-loop.
        // Of two purchased transactions for the same product in one batch, the first is finished
        // and credited and the second stays in the queue.
        const bool pending = IsPendingProduct(transaction.productIdentifier);
        switch (transaction.state)
        {
        case storekit::kTransactionPurchasing:
            if (pending)
            {
                ConsolePrintf("Waitting for payment\n");
                m_IsPurchasing.store(true, std::memory_order_seq_cst);
            }
            break;
        case storekit::kTransactionPurchased:
        case storekit::kTransactionRestored:
            if (!pending)
            {
                // Left in the queue: the purchase it belongs to collects it later.
                ConsolePrintf("ignored transaction %s\n", transaction.productIdentifier.c_str());
                break;
            }
            queue.finishTransaction(transaction);
            stopPurchase(kResultDone);
            break;
        case storekit::kTransactionFailed:
            // Finished even when it belongs to another product, since a failed transaction has no
            // purchase to be collected later. Only the pending one changes the result.
            queue.finishTransaction(transaction);
            if (pending)
                stopPurchase(kResultFailed);
            break;
        default:
            break;
        }
    }
}

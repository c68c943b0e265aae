#pragma once

#include "Platform/StoreKit/PaymentQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The native half of a purchase: one purchase of one product at a time on the platform's
// payment queue. The scripts poll isPurchasing and purchaseResult (0 none, 1 done, 2 failed)
// until the purchase ends. Only transactions of the product being bought change them: another
// product's purchased or restored transaction stays unfinished in the queue for a later store
// object, so no charge is ever credited to the wrong item or lost.
class TovakStore : public storekit::ProductsRequestDelegate, public storekit::PaymentTransactionObserver
{
public:
    static constexpr int32_t kResultNone = 0;
    static constexpr int32_t kResultDone = 1;
    static constexpr int32_t kResultFailed = 2;

    TovakStore() = default;
    // Also stops observing the queue and cancels a request that is still out.
    ~TovakStore() override;
    TovakStore(const TovakStore&) = delete;
    TovakStore& operator=(const TovakStore&) = delete;

    void startTransaction();
    void stopTransaction();
    void startPurchase();
    void stopPurchase(int32_t result);
    bool buyItem(const std::string& productIdentifier);

    bool isPurchasing() const { return m_IsPurchasing.load(std::memory_order_seq_cst); }
    int32_t purchaseResult() const { return m_PurchaseResult.load(std::memory_order_seq_cst); }
    // The product of the running purchase, empty when none runs.
    const std::string& pendingProduct() const { return m_PendingProduct; }

    void productsRequestDidReceiveResponse(storekit::ProductsRequest& request,
                                           const storekit::ProductsResponse& response) override;
    void requestDidFailWithError(storekit::ProductsRequest& request, const storekit::Error& error) override;
    void requestDidFinish(storekit::ProductsRequest& request) override;
    void paymentQueueUpdatedTransactions(storekit::PaymentQueue& queue,
                                         const std::vector<storekit::Transaction>& transactions) override;

private:
    bool IsPendingProduct(const std::string& productIdentifier) const;
    void CancelRequest();

    std::atomic<bool> m_IsPurchasing{false};
    std::atomic<int32_t> m_PurchaseResult{kResultNone};
    std::string m_PendingProduct;
    // Not owned: the queue holds a running request.
    std::weak_ptr<storekit::ProductsRequest> m_Request;
    bool m_Observing = false;
};

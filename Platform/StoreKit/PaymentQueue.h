#pragma once

#include "Platform/StoreKit/StoreScript.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The in-process payment service: the default payment queue, products requests and
// transactions. Nothing is delivered from inside a call: every answer is queued and handed out
// by pump() on the main thread (the run loop calls it once a pass, tests directly) once its
// configured number of pumps has passed. What it answers comes from a StoreScript. Main thread
// only.
namespace storekit
{
enum TransactionState : int32_t
{
    kTransactionPurchasing = 0,
    kTransactionPurchased = 1,
    kTransactionFailed = 2,
    kTransactionRestored = 3,
};

// The service's error code for a purchase the user cancelled.
constexpr int32_t kErrorPaymentCancelled = 2;

struct Error
{
    int32_t code = 0;
    std::string localizedDescription;
};

struct Payment
{
    std::string productIdentifier;
};

struct Transaction
{
    int32_t state = kTransactionPurchasing;
    std::string productIdentifier;
    Payment payment;
    std::optional<Error> error; // failed transactions only
    uint64_t identifier = 0;    // the queue's own, to finish it by
};

struct Product
{
    std::string productIdentifier;
};

struct ProductsResponse
{
    std::vector<Product> products;
    std::vector<std::string> invalidProductIdentifiers;
};

class PaymentQueue;
class ProductsRequest;

class PaymentTransactionObserver
{
public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void paymentQueueUpdatedTransactions(PaymentQueue& queue, const std::vector<Transaction>& transactions) = 0;
};

class ProductsRequestDelegate
{
public:
    virtual ~ProductsRequestDelegate() = default;
    // A response is followed by requestDidFinish in the same pump; a failure comes alone.
    virtual void productsRequestDidReceiveResponse(ProductsRequest& request, const ProductsResponse& response) = 0;
    virtual void requestDidFailWithError(ProductsRequest& request, const Error& error) = 0;
    virtual void requestDidFinish(ProductsRequest& request) = 0;
};

// A request for the products of a set of identifiers. While it runs the queue holds it; a
// cancelled request, or one whose delegate was cleared, delivers nothing.
class ProductsRequest : public std::enable_shared_from_this<ProductsRequest>
{
public:
    static std::shared_ptr<ProductsRequest> initWithProductIdentifiers(std::set<std::string> identifiers);

    void setDelegate(ProductsRequestDelegate* delegate) { m_Delegate = delegate; }
    ProductsRequestDelegate* delegate() const { return m_Delegate; }
    const std::set<std::string>& productIdentifiers() const { return m_Identifiers; }
    void start();
    // Clears the delegate and stops the request.
    void cancel();
    bool isCancelled() const { return m_Cancelled; }

    explicit ProductsRequest(std::set<std::string> identifiers) : m_Identifiers(std::move(identifiers)) {}

private:
    std::set<std::string> m_Identifiers;
    ProductsRequestDelegate* m_Delegate = nullptr;
    bool m_Started = false;
    bool m_Cancelled = false;
};

class PaymentQueue
{
public:
    static PaymentQueue& defaultQueue();
    static bool canMakePayments();
    // Runs the answers that are due; one call is one pump.
    static void pump();

    void addTransactionObserver(PaymentTransactionObserver* observer);
    void removeTransactionObserver(PaymentTransactionObserver* observer);
    void addPayment(const Payment& payment);
    void finishTransaction(const Transaction& transaction);

    // Starts over with this script: no observers, no transactions, nothing pending but the
    // script's leftovers.
    void configure(const StoreScript& script);
    const StoreScript& script() const { return m_Script; }

    // For tests: the unfinished transactions in queue order, the payments ever added, the
    // deliveries made to products-request delegates, and the pumps so far.
    std::vector<Transaction> transactions() const;
    const std::vector<Payment>& addedPayments() const { return m_AddedPayments; }
    int requestDeliveries() const { return m_RequestDeliveries; }
    uint64_t pumpCount() const { return m_Pumps; }

    PaymentQueue();
    ~PaymentQueue();
    PaymentQueue(const PaymentQueue&) = delete;
    PaymentQueue& operator=(const PaymentQueue&) = delete;

private:
    friend class ProductsRequest;
    struct Pending
    {
        enum Kind
        {
            kAnswerRequest,
            kStep,
            kRedeliver,
        };
        uint64_t due = 0;
        Kind kind = kStep;
        std::shared_ptr<ProductsRequest> request;
        uint64_t transaction = 0;
        PaymentTransactionObserver* observer = nullptr;
    };
    struct QueuedTransaction
    {
        Transaction transaction;
        std::vector<StoreStep> steps; // still to come
        bool reported = false;        // an update went out at least once
    };

    void Schedule(uint64_t pumps, Pending pending);
    void StartRequest(const std::shared_ptr<ProductsRequest>& request);
    void Pump();
    void AnswerRequest(const std::shared_ptr<ProductsRequest>& request);
    void Step(uint64_t transaction);
    void Redeliver(PaymentTransactionObserver* observer);
    void Deliver(const Transaction& transaction, PaymentTransactionObserver* only);
    QueuedTransaction* Find(uint64_t transaction);
    bool IsObserving(PaymentTransactionObserver* observer) const;

    StoreScript m_Script;
    std::vector<PaymentTransactionObserver*> m_Observers;
    std::vector<QueuedTransaction> m_Transactions;
    std::vector<Pending> m_Pending;
    std::vector<Payment> m_AddedPayments;
    std::map<std::string, size_t> m_PaymentsPerProduct;
    uint64_t m_Pumps = 0;
    uint64_t m_NextTransaction = 1;
    int m_RequestDeliveries = 0;
};
} // namespace storekit

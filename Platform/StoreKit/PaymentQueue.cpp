/*
 * Simulates a payment service in process, driven by a script and a pump counter. Starting a
 * request, adding a payment or adding an observer only schedules an entry for a later pump; Pump
 * takes out the entries that are due and answers a request, moves a transaction on by one step, or
 * repeats unfinished transactions to a new observer. Handlers may call back into the queue, so
 * state is copied or looked up again around each delivery. A transaction with no steps left stays
 * listed until it is finished or the queue is configured anew.
 */
#include "Platform/StoreKit/PaymentQueue.h"

#include <algorithm>

namespace storekit
{
namespace
{
constexpr const char* kFailedText = "The purchase could not be completed.";
constexpr const char* kCancelledText = "The purchase was cancelled.";
} // namespace

std::shared_ptr<ProductsRequest> ProductsRequest::initWithProductIdentifiers(std::set<std::string> identifiers)
{
    return std::make_shared<ProductsRequest>(std::move(identifiers));
}

void ProductsRequest::start()
{
    // A request is queued at most once, and one cancelled before its start is not queued at all.
    if (m_Started || m_Cancelled)
        return;
    m_Started = true;
    // The queue holds the request until it answers, as the service retains a running one.
    if (std::shared_ptr<ProductsRequest> self = weak_from_this().lock())
        PaymentQueue::defaultQueue().StartRequest(self);
}

void ProductsRequest::cancel()
{
    m_Delegate = nullptr;
    // An entry already pending stays in the queue; AnswerRequest sees the flag when it comes due
    // and delivers nothing.
    m_Cancelled = true;
}

PaymentQueue::PaymentQueue() = default;
PaymentQueue::~PaymentQueue() = default;

// Never destroyed: store objects that live to the end of the run reach it on exit.
PaymentQueue& PaymentQueue::defaultQueue()
{
    static PaymentQueue* queue = new PaymentQueue();
    return *queue;
}

bool PaymentQueue::canMakePayments()
{
    return defaultQueue().m_Script.paymentsAllowed;
}

void PaymentQueue::pump()
{
    defaultQueue().Pump();
}

void PaymentQueue::configure(const StoreScript& script)
{
    m_Script = script;
    // The pump count and the next transaction number are not reset, so an old Transaction kept by
    // a caller cannot match a new one by its identifier.
    m_Observers.clear();
    m_Transactions.clear();
    m_Pending.clear();
    m_AddedPayments.clear();
    m_PaymentsPerProduct.clear();
    m_RequestDeliveries = 0;
    for (const auto& [product, state] : m_Script.leftovers)
    {
        QueuedTransaction queued;
        queued.transaction.identifier = m_NextTransaction++;
        queued.transaction.state = state;
        queued.transaction.productIdentifier = product;
        queued.transaction.payment.productIdentifier = product;
        // Redeliver skips transactions that were never reported, so without this a leftover, which
        // has no steps to run, would reach no observer.
        queued.reported = true;
        m_Transactions.push_back(std::move(queued));
    }
}

void PaymentQueue::Schedule(uint64_t pumps, Pending pending)
{
    // At pump count 10 a delay of 3 makes the entry due at 13, the third pump from now.
    pending.due = m_Pumps + pumps;
    m_Pending.push_back(std::move(pending));
}

void PaymentQueue::addTransactionObserver(PaymentTransactionObserver* observer)
{
    // Ignoring a second registration keeps an observer from getting the same update twice.
    if (observer == nullptr || IsObserving(observer))
        return;
    m_Observers.push_back(observer);
    // A new observer hears of every unfinished transaction, at the next pump.
    Pending redeliver;
    redeliver.kind = Pending::kRedeliver;
    redeliver.observer = observer;
    Schedule(1, std::move(redeliver));
}

void PaymentQueue::removeTransactionObserver(PaymentTransactionObserver* observer)
{
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer), m_Observers.end());
}

bool PaymentQueue::IsObserving(PaymentTransactionObserver* observer) const
{
    return std::find(m_Observers.begin(), m_Observers.end(), observer) != m_Observers.end();
}

void PaymentQueue::addPayment(const Payment& payment)
{
    m_AddedPayments.push_back(payment);
    // The old value is used: the first payment of a product gets index 0, the second 1, and
    // StepsFor picks the outcome list by it.
    const size_t index = m_PaymentsPerProduct[payment.productIdentifier]++;
    QueuedTransaction queued;
    queued.transaction.identifier = m_NextTransaction++;
    queued.transaction.productIdentifier = payment.productIdentifier;
    queued.transaction.payment = payment;
    queued.steps = m_Script.StepsFor(payment.productIdentifier, index);
    // Pending entries name a transaction by number, since pointers into m_Transactions do not
    // survive its growth or an erase.
    const uint64_t identifier = queued.transaction.identifier;
    m_Transactions.push_back(std::move(queued));
    Pending step;
    step.kind = Pending::kStep;
    step.transaction = identifier;
    Schedule(static_cast<uint64_t>(m_Script.delay), std::move(step));
}

// Only the identifier is compared, so a copy with an outdated state still finishes its
// transaction, and an unknown identifier changes nothing.
void PaymentQueue::finishTransaction(const Transaction& transaction)
{
    // A finished transaction leaves the queue with whatever steps it had still to come.
    m_Transactions.erase(std::remove_if(m_Transactions.begin(), m_Transactions.end(),
                                        [&](const QueuedTransaction& queued) {
                                            return queued.transaction.identifier == transaction.identifier;
                                        }),
                         m_Transactions.end());
}

std::vector<Transaction> PaymentQueue::transactions() const
{
    std::vector<Transaction> unfinished;
    for (const QueuedTransaction& queued : m_Transactions)
        unfinished.push_back(queued.transaction);
    return unfinished;
}

// The pointer is good only until m_Transactions next changes, so it must not be used after a
// handler has run.
PaymentQueue::QueuedTransaction* PaymentQueue::Find(uint64_t transaction)
{
    for (QueuedTransaction& queued : m_Transactions)
        if (queued.transaction.identifier == transaction)
            return &queued;
    return nullptr;
}

void PaymentQueue::StartRequest(const std::shared_ptr<ProductsRequest>& request)
{
    Pending answer;
    answer.kind = Pending::kAnswerRequest;
    answer.request = request;
    Schedule(static_cast<uint64_t>(m_Script.delay), std::move(answer));
}

void PaymentQueue::Pump()
{
    // Counted before the comparison below, so an entry scheduled one pump ahead runs in the very
    // next call.
    ++m_Pumps;
    // Answers scheduled while these run come due in a later pump.
    std::vector<Pending> due;
    std::vector<Pending> later;
    // Both lists keep the order of scheduling, so entries due in the same pump run in the order
    // they were added.
    for (Pending& pending : m_Pending)
        (pending.due <= m_Pumps ? due : later).push_back(std::move(pending));
    // Stored back before anything runs, because handlers may append to m_Pending.
    m_Pending = std::move(later);
    for (const Pending& pending : due)
    {
        switch (pending.kind)
        {
        case Pending::kAnswerRequest: AnswerRequest(pending.request); break;
        case Pending::kStep: Step(pending.transaction); break;
        case Pending::kRedeliver: Redeliver(pending.observer); break;
        }
    }
}

void PaymentQueue::AnswerRequest(const std::shared_ptr<ProductsRequest>& request)
{
    if (request->isCancelled() || request->delegate() == nullptr)
        return;
    // One failing identifier fails the whole request. The set is sorted, so when several are set
    // to fail, the text of the first in string order is sent.
    for (const std::string& identifier : request->productIdentifiers())
    {
        const auto failure = m_Script.requestFailures.find(identifier);
        if (failure == m_Script.requestFailures.end())
            continue;
        ++m_RequestDeliveries;
        request->delegate()->requestDidFailWithError(*request, Error{0, failure->second});
        return;
    }
    ProductsResponse response;
    for (const std::string& identifier : request->productIdentifiers())
    {
        if (m_Script.products.count(identifier))
            response.products.push_back({identifier});
        else
            response.invalidProductIdentifiers.push_back(identifier);
    }
    // Counted before the call, so the handler sees its own delivery included. A response and its
    // finish count as two, a failure as one.
    ++m_RequestDeliveries;
    request->delegate()->productsRequestDidReceiveResponse(*request, response);
    // The response's handler may have cancelled the request.
    if (ProductsRequestDelegate* delegate = request->delegate())
    {
        ++m_RequestDeliveries;
        delegate->requestDidFinish(*request);
    }
}

void PaymentQueue::Step(uint64_t identifier)
{
    QueuedTransaction* queued = Find(identifier);
    // The transaction may have been finished after this step was scheduled.
    if (queued == nullptr || queued->steps.empty())
        return;
    const StoreStep step = queued->steps.front();
    queued->steps.erase(queued->steps.begin());
    queued->transaction.state = step.state;
    // An error belongs to one step only: with steps failed and then purchased, the second update
    // must carry none.
    queued->transaction.error.reset();
    if (step.state == kTransactionFailed)
        queued->transaction.error = Error{step.cancelled ? kErrorPaymentCancelled : 0,
                                          step.cancelled ? kCancelledText : kFailedText};
    queued->reported = true;
    // Scheduled before the observers run, as they may finish the transaction and leave queued
    // dangling. With delay 3, a payment added at pump 10 with two steps reports at pumps 13 and
    // 16.
    if (!queued->steps.empty())
    {
        Pending next;
        next.kind = Pending::kStep;
        next.transaction = identifier;
        Schedule(static_cast<uint64_t>(m_Script.delay), std::move(next));
    }
    // Observers get a copy, because finishing this transaction or adding a payment during the
    // delivery can invalidate queued.
    const Transaction transaction = queued->transaction;
    Deliver(transaction, nullptr);
}

void PaymentQueue::Redeliver(PaymentTransactionObserver* observer)
{
    // The observer may have been removed since this was scheduled, so the pointer is compared with
    // the list before it is followed.
    if (!IsObserving(observer))
        return;
    // Collected first because a delivery can change m_Transactions. Those still without an update
    // are left out; their first step goes to all observers anyway.
    std::vector<uint64_t> unfinished;
    for (const QueuedTransaction& queued : m_Transactions)
        if (queued.reported)
            unfinished.push_back(queued.transaction.identifier);
    // One the observer finished on the way is not handed out again.
    for (uint64_t identifier : unfinished)
        if (const QueuedTransaction* queued = Find(identifier))
            Deliver(Transaction(queued->transaction), observer);
}

void PaymentQueue::Deliver(const Transaction& transaction, PaymentTransactionObserver* only)
{
    // An observer may remove itself or others while it handles the update.
    const std::vector<PaymentTransactionObserver*> observers = m_Observers;
    for (PaymentTransactionObserver* observer : observers)
    {
        // Checked against the live list, so an observer removed earlier in this round is not
        // called. One added meanwhile is not in the copy and gets its own redelivery.
        if ((only != nullptr && observer != only) || !IsObserving(observer))
            continue;
        observer->paymentQueueUpdatedTransactions(*this, {transaction});
    }
}
} // namespace storekit

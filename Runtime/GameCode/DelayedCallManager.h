#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>

using DelayedCallback = void (*)(Object* object, void* userData);
using DelayedCallCleanup = void (*)(void* userData);
// Whether a queued call's user data matches what a cancel or query asks for.
using DelayedCallMatch = bool (*)(void* callUserData, void* matchData);

// In which passes a call may run.
enum DelayedCallMode
{
    kRunFixedFrameRate = 1,
    kRunDynamicFrameRate = 2,
    kRunStartupFrame = 4,
    kWaitForNextFrame = 8,
    kAfterLoadingCompleted = 16,
    kEndOfFrame = 32,
};

struct DelayedCall
{
    float time = 0.0f;
    int32_t frame = -1;
    float repeatRate = 0.0f;
    bool repeat = false;
    void* userData = nullptr;
    DelayedCallback callback = nullptr;
    DelayedCallCleanup cleanup = nullptr;
    int32_t object = 0;
    int32_t mode = 0;
    int32_t timeStamp = 0;
};

// Map nodes come one at a time from one process-wide pool, so the many short-lived calls of
// coroutines never reach the general allocator; larger requests go to the labelled allocator.
template <class T>
class DelayedCallNodeAllocator
{
public:
    using value_type = T;
    template <class U>
    struct rebind
    {
        using other = DelayedCallNodeAllocator<U>;
    };

    DelayedCallNodeAllocator() noexcept = default;
    template <class U>
    DelayedCallNodeAllocator(const DelayedCallNodeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count == 1)
            return static_cast<T*>(Pool().Allocate(sizeof(T)));
        return static_cast<T*>(AllocateWithLabel(count * sizeof(T), 16, kMemPoolAlloc));
    }
    void deallocate(T* block, size_t count) noexcept
    {
        if (count == 1)
            Pool().Deallocate(block);
        else
            FreeWithLabel(block, kMemPoolAlloc);
    }

    template <class U>
    bool operator==(const DelayedCallNodeAllocator<U>&) const noexcept
    {
        return true;
    }

    // Created on first use and kept for the process: calls may outlive any one manager.
    static MemoryPool& Pool()
    {
        static MemoryPool* pool = new MemoryPool("DelayedCall", sizeof(T), 0x8000, kMemPoolAlloc);
        return *pool;
    }
};

// Ascending due time; a time that is not a number sorts after every number, so the ordering stays
// strict and such a call is never due.
struct DelayedCallTimeLess
{
    bool operator()(float a, float b) const
    {
        if (std::isnan(a))
            return false;
        if (std::isnan(b))
            return true;
        return a < b;
    }
};

// Runs callbacks for objects once a game time has come, once or repeatedly, in the passes the
// player loop asks for. Main thread only.
class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98)
public:
    using Container = std::multimap<float, DelayedCall, DelayedCallTimeLess,
                                    DelayedCallNodeAllocator<std::pair<const float, DelayedCall>>>;

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    // Runs every remaining cleanup.
    ~DelayedCallManager() override;

    // Runs the due calls whose mode shares a bit with the mask.
    virtual void Update(int modeMask);

    void CancelCallDelayed(int objectInstanceID, DelayedCallback callback, DelayedCallMatch match, void* matchData);
    void CancelCallDelayedPair(int objectInstanceID, DelayedCallback callbackA, DelayedCallback callbackB);
    bool HasDelayedCall(int objectInstanceID, DelayedCallback callback, DelayedCallMatch match, void* matchData);
    void CancelAllCallDelayed(int objectInstanceID);
    void ClearAll();

    // Queues a prepared call after every call with the same time.
    void Insert(const DelayedCall& call) { m_Calls.insert(Container::value_type(call.time, call)); }
    int GetTimeStamp() const { return m_TimeStamp; }
    const Container& GetCalls() const { return m_Calls; }

private:
    // Keeps a running pass's next iterator valid.
    void Remove(Container::iterator it);
    template <class Predicate>
    void RemoveMatching(Predicate matches);

    Container m_Calls;
    Container::iterator m_NextIterator;
    int m_TimeStamp;
};

// The manager of manager-table slot 9.
DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

// A delay of exactly 0 counts as -1; negative delays are due at once and order as priorities.
void CallDelayed(DelayedCallback callback, PPtr<Object> object, float delay, void* userData, float repeatRate,
                 DelayedCallCleanup cleanup, int mode);

void RegisterDelayedCallManagerClass();
void RegisterDelayedCallManagerCallbacks();

/*
 * Runs callbacks on objects once a given time, and optionally a given frame, has been reached.
 * CallDelayed fills in an entry and inserts it; Update walks the entries from the earliest time,
 * stops at the first one not yet due, and runs those whose mode matches its mask. Callbacks and
 * cleanups may cancel calls during that walk, so every removal goes through Remove, which keeps
 * the shared m_NextIterator valid.
 */
#include "Runtime/GameCode/DelayedCallManager.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/TimeManager.h"

#include <iterator>
#include <vector>

namespace
{
// The time manager is missing only in stripped-down set-ups; time then stands still at 0.
double CurrentGameTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

int CurrentFrameCount()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

void RunCleanup(const DelayedCall& call)
{
    if (call.cleanup != nullptr && call.userData != nullptr)
        call.cleanup(call.userData);
}
} // namespace

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextIterator(m_Calls.end()), m_TimeStamp(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

void DelayedCallManager::Remove(Container::iterator it)
{
    // Update resumes from m_NextIterator, so when a callback cancels that very entry it must step
    // forward before the erase invalidates it.
    if (it == m_NextIterator)
        ++m_NextIterator;
    m_Calls.erase(it);
}

void DelayedCallManager::Update(int modeMask)
{
    const float now = static_cast<float>(CurrentGameTime());
    const int frame = CurrentFrameCount();
    // Calls scheduled by a callback carry the new stamp and are skipped in this pass: if the stamp
    // goes from 5 to 6 here, such a call gets 6 and waits until the stamp is 7.
    ++m_TimeStamp;

    Container::iterator it = m_Calls.begin();
    // "<=" is false for a time that is not a number, which ends the walk too.
    while (it != m_Calls.end() && it->first <= now)
    {
        m_NextIterator = std::next(it);
        const DelayedCall& call = it->second;
        if ((call.mode & modeMask) == 0 || call.timeStamp == m_TimeStamp || frame < call.frame)
        {
            it = m_NextIterator;
            continue;
        }

        Object* object = FindObjectByInstanceId(call.object);
        if (object == nullptr)
        {
            // Copied because Remove destroys the entry that call refers to. The object is gone, so
            // only the cleanup runs.
            const DelayedCall dead = call;
            Remove(it);
            RunCleanup(dead);
        }
        else if (!call.repeat)
        {
            // Removed before the callback, which therefore no longer finds this call through
            // HasDelayedCall; cleanup comes last because the callback still receives the user
            // data.
            const DelayedCall once = call;
            Remove(it);
            once.callback(object, once.userData);
            RunCleanup(once);
        }
        else
        {
            DelayedCall next = call;
            // Counted from the due time, not from now, so late passes add no drift: due at 10 with
            // a rate of 0.5 gives 10.5 even if now is 10.2.
            next.time += next.repeatRate;
            if (next.mode & kWaitForNextFrame)
                next.frame = frame + 1;
            // Inserted before the callback runs, so the callback can cancel its own repetition.
            // The new entry carries the same user data, hence no cleanup here.
            Insert(next);
            Remove(it);
            next.callback(object, next.userData);
        }
        it = m_NextIterator;
    }
    // Outside a pass the end iterator equals no entry, so Remove only erases.
    m_NextIterator = m_Calls.end();
}

template <class Predicate>
void DelayedCallManager::RemoveMatching(Predicate matches)
{
    // Unlink first, clean up afterwards: a cleanup may cancel further calls.
    std::vector<DelayedCall> removed;
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        Container::iterator current = it++;
        if (!matches(current->second))
            continue;
        removed.push_back(current->second);
        Remove(current);
    }
    for (const DelayedCall& call : removed)
        RunCleanup(call);
}

void DelayedCallManager::CancelCallDelayed(int objectInstanceID, DelayedCallback callback, DelayedCallMatch match,
                                           void* matchData)
{
    RemoveMatching([&](const DelayedCall& call) {
        // A null match accepts the call whatever its user data.
        return call.object == objectInstanceID && call.callback == callback &&
               (match == nullptr || match(call.userData, matchData));
    });
}

void DelayedCallManager::CancelCallDelayedPair(int objectInstanceID, DelayedCallback callbackA,
                                               DelayedCallback callbackB)
{
    RemoveMatching([&](const DelayedCall& call) {
        return call.object == objectInstanceID && (call.callback == callbackA || call.callback == callbackB);
    });
}

bool DelayedCallManager::HasDelayedCall(int objectInstanceID, DelayedCallback callback, DelayedCallMatch match,
                                        void* matchData)
{
    for (const auto& [time, call] : m_Calls)
        if (call.object == objectInstanceID && call.callback == callback &&
            (match == nullptr || match(call.userData, matchData)))
            return true;
    return false;
}

void DelayedCallManager::CancelAllCallDelayed(int objectInstanceID)
{
    RemoveMatching([&](const DelayedCall& call) { return call.object == objectInstanceID; });
}

void DelayedCallManager::ClearAll()
{
    RemoveMatching([](const DelayedCall&) { return true; });
}

DelayedCallManager& GetDelayedCallManager()
{
    // The manager must exist here; callers that may run without one use the pointer version.
    return *GetDelayedCallManagerPtr();
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerFromContext(kDelayedCallManager));
}

void CallDelayed(DelayedCallback callback, PPtr<Object> object, float delay, void* userData, float repeatRate,
                 DelayedCallCleanup cleanup, int mode)
{
    // A process without the manager (a tool, a loader of a bare file) has nothing to run calls.
    DelayedCallManager* managerPtr = GetDelayedCallManagerPtr();
    if (managerPtr == nullptr)
        return;
    DelayedCallManager& manager = *managerPtr;
    // Puts the due time in the past: at time 10 a zero delay gives 9, so the call is already due
    // at the next pass.
    if (delay == 0.0f)
        delay = -1.0f;
    DelayedCall call;
    call.time = static_cast<float>(CurrentGameTime() + static_cast<double>(delay));
    // Without the flag, -1 keeps the frame test in Update from holding the call back, as frame
    // counts start no lower than 0.
    call.frame = (mode & kWaitForNextFrame) ? CurrentFrameCount() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object.GetInstanceID();
    call.mode = mode;
    call.timeStamp = manager.GetTimeStamp();
    manager.Insert(call);
}

void RegisterDelayedCallManagerClass()
{
    RegisterClassAfterBase<DelayedCallManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterDelayedCallManagerCallbacks()
{
    RegisterClassCallbacks(DelayedCallManager::GetClassIDStatic(), &RegisterDelayedCallManagerClass, nullptr,
                           nullptr);
}

/*
 * Passes operations from the main thread to one loading thread and back. An operation moves from
 * m_Queue to m_CurrentOperation to m_FinishedList under m_QueueMutex, while m_BusyMutex is held
 * for as long as it is being performed. One with a main-thread step is also put in
 * m_WaitingOperation, and the loading thread then blocks on m_IntegrationSemaphore until
 * UpdatePreloadingSingleStep has run that step. The main thread therefore has to keep stepping
 * while it waits, as WaitForAllOperations, LockPreloading and Stop do.
 */
#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManagerHost.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <utility>

namespace
{
PreloadManager* s_PreloadManager = nullptr;

constexpr size_t kLoadingThreadStackSize = 0x80000;
constexpr double kIdlePollSeconds = 0.1;
constexpr double kWaitForAllSleepSeconds = 0.02;
constexpr double kLockPreloadingSleepSeconds = 0.004;
constexpr double kStopSleepSeconds = 0.01;

bool& DefaultCompleteEachFrame()
{
    static bool complete = false;
    return complete;
}
} // namespace

void PreloadManager::SetDefaultCompleteEachFrame(bool complete)
{
    DefaultCompleteEachFrame() = complete;
}

PreloadManager::PreloadManager()
    : m_CurrentOperation(nullptr),
      m_WaitingOperation(nullptr),
      m_ScriptDomain(nullptr),
      m_QuitRequested(false),
      m_ThreadRunning(false),
      m_CompleteEachFrame(DefaultCompleteEachFrame())
{
    m_Thread.SetName("TovakPreload");
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    {
        MutexLock lock(m_QueueMutex);
        // This reference is dropped in ProcessFinishedList, or in Stop for an operation that is
        // still queued.
        operation->Retain();
        m_Queue.push_back(operation);
    }
    m_IdleWakeup.Wake();
}

PreloadManagerOperation* PreloadManager::LoadLevelAsync(const std::string& levelPath, const std::string& assetPath,
                                                        int levelIndex, int mode, bool mustCompleteNextFrame)
{
    auto* operation = new PreloadLevelOperation(levelPath, assetPath, levelIndex, mode, mustCompleteNextFrame);
    AddToQueue(operation);
    return operation;
}

PreloadManagerOperation* PreloadManager::UnloadUnusedAssetsAsync()
{
    auto* operation = new UnloadUnusedAssetsOperation();
    AddToQueue(operation);
    return operation;
}

int PreloadManager::IntegrationBudgetMilliseconds(int priority)
{
    switch (priority)
    {
    case kLowPriority:
        return 2;
    case kBelowNormalPriority:
        return 4;
    case kNormalPriority:
        return 10;
    case kHighPriority:
        return 50;
    // Any other value, such as 3, gets the below-normal budget.
    default:
        return 4;
    }
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        MutexLock lock(m_QueueMutex);
        // A single operation that must complete, queued or running, makes this update drain the
        // whole queue.
        mustComplete = m_CompleteEachFrame && (!m_Queue.empty() || m_CurrentOperation != nullptr);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        if (m_CurrentOperation != nullptr && m_CurrentOperation->MustCompleteNextFrame())
            mustComplete = true;
    }
    if (mustComplete)
        WaitForAllOperations();
    else
        UpdatePreloadingSingleStep();
}

void PreloadManager::StartThreadForQueuedWork()
{
    if (IsThreadRunning())
        return;
    {
        MutexLock lock(m_QueueMutex);
        if (m_Queue.empty())
            return;
    }
    // Fetched here, on the calling thread, and stored before Start, because Run attaches the new
    // thread to this domain.
    m_ScriptDomain = GetPreloadManagerHost().GetCurrentScriptDomain();
    m_Thread.ApplyPriority(kBelowNormalPriority);
    // An earlier Stop leaves the flag set, which would end Run before its first round.
    m_QuitRequested.store(false, std::memory_order_release);
    // Set before Start, so that no caller sees the thread as stopped while it is still starting
    // up.
    m_ThreadRunning.store(true, std::memory_order_release);
    m_Thread.Start(&PreloadManager::RunThread, this, kLoadingThreadStackSize);
}

void PreloadManager::ServeUntilHandOver()
{
    StartThreadForQueuedWork();
    PreloadManagerHost& host = GetPreloadManagerHost();
    while (IsLoadingOrQueued() && m_WaitingOperation.load(std::memory_order_acquire) == nullptr)
    {
        host.UploadPendingTextures();
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager != nullptr)
            manager->IntegrateWithinBudget(IntegrationBudgetMilliseconds(GetPriority()) / 1000.0);
        // A hand-over made during the integration above ends the loop here, without another wait.
        if (m_WaitingOperation.load(std::memory_order_acquire) != nullptr)
            break;
        // Objects left over when the budget ran out are taken up in the next round at once; the
        // wait is for when there are none.
        if (manager == nullptr || !manager->HasThreadedObjectsToIntegrate())
            m_MainThreadWakeup.WaitFor(kWaitForAllSleepSeconds);
    }
}

void PreloadManager::UpdatePreloadingSingleStep()
{
    PreloadManagerHost& host = GetPreloadManagerHost();
    StartThreadForQueuedWork();

    host.UploadPendingTextures();

    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->IntegrateWithinBudget(IntegrationBudgetMilliseconds(GetPriority()) / 1000.0);

    // The exchange empties the slot as it takes the operation, so the step runs once. It has to be
    // empty before Signal, since the released loading thread may go on to store its next operation
    // there.
    if (PreloadManagerOperation* waiting = m_WaitingOperation.exchange(nullptr, std::memory_order_acq_rel))
    {
        waiting->IntegrateMainThread();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_IntegrationSemaphore.Signal();
    }

    // The operation integrated above may reach the finished list only after this call; its
    // coroutine is then resumed by a later step.
    ProcessFinishedList();
}

void PreloadManager::ProcessFinishedList()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        MutexLock lock(m_QueueMutex);
        // Swapped out so that coroutines resume without the mutex held and can queue new
        // operations. The queue's reference is released after the coroutine has run.
        finished.swap(m_FinishedList);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCoroutine();
        operation->Release();
    }
}

void* PreloadManager::RunThread(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

// The queue must not be empty, as index 0 is taken without a check. With priorities 0, 2, 2 the
// strict comparison settles on index 1.
PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    size_t best = 0;
    for (size_t i = 1; i < m_Queue.size(); ++i)
        if (m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
            best = i;
    PreloadManagerOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(best));
    return operation;
}

void PreloadManager::Run()
{
    PreloadManagerHost& host = GetPreloadManagerHost();
    void* scriptThread = host.AttachThreadToScriptDomain(m_ScriptDomain);
    m_ScriptDomain = nullptr;

    // Tested between operations, so a stop request lets the current one finish.
    while (!m_QuitRequested.load(std::memory_order_acquire))
    {
        m_QueueMutex.Lock();
        if (m_Queue.empty())
        {
            m_QueueMutex.Unlock();
            m_IdleWakeup.WaitFor(kIdlePollSeconds);
            continue;
        }
        PreloadManagerOperation* operation = TakeNextOperation();
        // Set under the same lock that took the operation off the queue, so IsLoadingOrQueued
        // cannot find it in neither place.
        m_CurrentOperation = operation;
        m_QueueMutex.Unlock();

        {
            // An operation taken while LockPreloading holds this mutex waits here, before Perform.
            // The order of locking is busy, then queue; taking them the other way round elsewhere
            // could deadlock.
            MutexLock busy(m_BusyMutex);
            operation->SetIntegrator(&m_MainThreadWakeup);
            operation->Perform();
            if (operation->HasIntegrateMainThread())
            {
                // Stored before the wake, because the main thread looks at the slot when it wakes.
                // The operation counts as finished only after the semaphore is signalled.
                m_WaitingOperation.store(operation, std::memory_order_release);
                std::atomic_thread_fence(std::memory_order_seq_cst);
                m_MainThreadWakeup.Wake();
                m_IntegrationSemaphore.WaitForSignal();
            }
            MutexLock lock(m_QueueMutex);
            m_FinishedList.push_back(operation);
            m_CurrentOperation = nullptr;
        }
        m_MainThreadWakeup.Wake();
    }

    host.DetachThreadFromScriptDomain(scriptThread);
    // Cleared after the detach, so the thread counts as running until it has left the script
    // domain.
    m_ThreadRunning.store(false, std::memory_order_release);
    m_MainThreadWakeup.Wake();
}

bool PreloadManager::IsLoadingOrQueued()
{
    if (m_BusyMutex.IsLocked())
        return true;
    MutexLock lock(m_QueueMutex);
    // m_CurrentOperation covers the moment when an operation has been taken but the busy mutex is
    // not yet locked.
    return m_CurrentOperation != nullptr || !m_Queue.empty();
}

void PreloadManager::WaitForAllOperations()
{
    while (IsLoadingOrQueued())
    {
        UpdatePreloadingSingleStep();
        PersistentManager* manager = GetPersistentManagerPtr();
        if (manager == nullptr || !manager->HasThreadedObjectsToIntegrate())
            m_MainThreadWakeup.WaitFor(kWaitForAllSleepSeconds);
    }
}

// Steps while it tries, since the running operation may need its main-thread step before it lets
// go of the mutex. Until UnlockPreloading is called, waiting for queued work cannot end, because
// each operation needs this mutex.
void PreloadManager::LockPreloading()
{
    while (!m_BusyMutex.TryLock())
    {
        UpdatePreloadingSingleStep();
        m_MainThreadWakeup.WaitFor(kLockPreloadingSleepSeconds);
    }
}

void PreloadManager::UnlockPreloading()
{
    m_BusyMutex.Unlock();
}

void PreloadManager::Stop()
{
    m_QuitRequested.store(true, std::memory_order_release);
    m_IdleWakeup.Wake();
    // The loading thread may be blocked on a hand-over and would not see the quit request unless
    // the main thread kept stepping.
    while (IsThreadRunning())
    {
        UpdatePreloadingSingleStep();
        m_MainThreadWakeup.WaitFor(kStopSleepSeconds);
    }
    m_Thread.StopAndJoin(true);
    // Catches operations that finished after the last step; their coroutines are resumed, while
    // those of queued ones are cancelled below.
    ProcessFinishedList();
    {
        MutexLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
        {
            operation->CancelCoroutine();
            operation->Release();
        }
        m_Queue.clear();
        m_FinishedList.clear();
    }
    m_ScriptDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = new PreloadManager();
    return *s_PreloadManager;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void CleanupPreloadManager()
{
    // The destructor calls Stop while the pointer is still set, so a coroutine resumed there gets
    // this same manager from GetPreloadManager.
    delete s_PreloadManager;
    s_PreloadManager = nullptr;
}

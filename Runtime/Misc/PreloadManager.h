#pragma once

#include "Platform/Semaphore/Semaphore.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/WakeupEvent.h"

#include <atomic>
#include <string>
#include <vector>

class PreloadManagerOperation;

// Runs background operations one at a time, highest priority first, on the thread
// "TovakPreload", and serves their main-thread side from the player loop: integration of the
// objects they read within a per-frame budget, their hand-over steps, and the continuation of
// the coroutines that wait for them.
class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // The queue holds a reference of its own.
    void AddToQueue(PreloadManagerOperation* operation);
    // The caller holds the returned reference.
    PreloadManagerOperation* LoadLevelAsync(const std::string& levelPath, const std::string& assetPath, int levelIndex,
                                            int mode, bool mustCompleteNextFrame);
    PreloadManagerOperation* UnloadUnusedAssetsAsync();

    // Main thread.
    void UpdatePreloading();
    void UpdatePreloadingSingleStep();
    // Starts the loading thread on queued work and serves nothing else, so a read can begin
    // before the main thread comes to wait for it.
    void StartThreadForQueuedWork();
    // Serves what the loading thread asks of the main thread while it reads (texture uploads,
    // integration of the objects it lets integrate) until the operation it runs waits for its
    // own main-thread hand-over, or nothing is loading. The hand-over itself is left to the next
    // update or WaitForAllOperations; no coroutine is resumed.
    void ServeUntilHandOver();
    void WaitForAllOperations();
    bool IsLoadingOrQueued();
    void LockPreloading();
    void UnlockPreloading();
    // Queued operations that never ran have their coroutines cancelled and stay not done.
    void Stop();

    // The loading thread's priority: 0 low, 1 below normal, 2 normal, 4 high.
    void SetPriority(int priority) { m_Thread.ApplyPriority(priority); }
    int GetPriority() const { return m_Thread.GetPriority(); }
    // Milliseconds of integration per frame for a loading-thread priority.
    static int IntegrationBudgetMilliseconds(int priority);
    // A host that steps time itself: every manager made from now on completes each queued
    // operation within the frame that serves it, as if it had to complete next frame, so a load
    // ends on the same frame however long its reading takes.
    static void SetDefaultCompleteEachFrame(bool complete);

    bool IsThreadRunning() const { return m_ThreadRunning.load(std::memory_order_acquire); }

private:
    static void* RunThread(void* self);
    void Run();
    // The highest priority, the earliest among equals; queue mutex held.
    PreloadManagerOperation* TakeNextOperation();
    void ProcessFinishedList();

    Thread m_Thread;
    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueMutex;
    Mutex m_BusyMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_FinishedList;
    PreloadManagerOperation* m_CurrentOperation;
    std::atomic<PreloadManagerOperation*> m_WaitingOperation;
    void* m_ScriptDomain;
    std::atomic<bool> m_QuitRequested;
    std::atomic<bool> m_ThreadRunning;
    bool m_CompleteEachFrame;
    // The idle loading thread's wait between polls, ended early by new work or a stop.
    WakeupEvent m_IdleWakeup;
    // The main thread's wait between rounds while it waits for the loading thread, ended early
    // when the loading thread hands it something: an operation to integrate, a finished one, the
    // thread's end.
    WakeupEvent m_MainThreadWakeup;
};

// Created on first use.
PreloadManager& GetPreloadManager();
// Stop when the manager exists.
void StopPreloadManager();
// Stops and destroys the manager.
void CleanupPreloadManager();

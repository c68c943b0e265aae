#pragma once

#include "Runtime/Threads/Mutex.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <ctime>

using ThreadId = pthread_t;

enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// The scheduling priority a ThreadPriority gives within a policy's [minimum, maximum], where
// defaultPriority is what the thread had when it was created.
int SchedulingPriorityFor(int priority, int minimum, int maximum, int defaultPriority);

// The niceness a ThreadPriority gives a thread that started at defaultNiceness. Linux's default
// policy has one scheduling priority, so the table above changes nothing there; the niceness
// gives below-normal threads a smaller share of a busy core. Normal and high keep the default:
// raising a thread above its creator needs a privilege.
int NicenessFor(int priority, int defaultNiceness);

class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the system default; processor is a hint that is stored, not applied.
    void Start(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    void StopAndJoin(bool signalQuit = true);
    void ApplyPriority(int priority);

    bool IsRunning() const { return m_Running; }
    bool IsQuitSignaled() const { return m_QuitRequested; }
    int GetPriority() const { return m_Priority; }
    int GetDefaultPriority() const { return m_DefaultPriority; }
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    static void SleepSeconds(double seconds);
    static ThreadId mainThreadId;

private:
    static void* ThreadEntryTrampoline(void* self);
    // Under m_NicenessMutex, with the thread's kernel ID known.
    void ApplyNicenessLocked();

    pthread_t m_Thread;
    bool m_HasThread;
    int m_DefaultPriority;
    int m_Processor;
    void* m_UserData;
    EntryFunction m_Entry;
    // Written by the thread's exit path while the owner reads them.
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    int m_Priority;
    const char* m_Name;
    // The running thread's kernel ID (0 until its trampoline runs and after its entry returns)
    // and the niceness it started with. The owner and the new thread both apply the stored
    // priority, so these and m_Priority's reading for it go under the mutex.
    Mutex m_NicenessMutex;
    int m_KernelThreadId;
    int m_DefaultNiceness;
};

// What Thread::SleepSeconds hands to nanosleep: whole seconds (single precision) and the
// remainder truncated to microseconds.
timespec ThreadSleepInterval(double seconds);

ThreadId CurrentThreadId();
bool IsCurrentThread(ThreadId id);

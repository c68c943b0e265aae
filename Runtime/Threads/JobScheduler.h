#pragma once

#include "Platform/Semaphore/Semaphore.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>

// Short parallel jobs from the main thread, run by worker threads. Callers acquire a group,
// submit one job per item and wait for the group in the same frame.
class JobScheduler
{
public:
    using JobFunction = void* (*)(void* userData);

    JobScheduler(int workerCount, int groupCount, int firstProcessor = -1);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    int AcquireJobGroup(int priority);
    bool SubmitJob(int group, JobFunction function, void* userData, void** result);
    void WaitForGroup(int group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

private:
    struct JobGroup;
    struct JobInfo;

    static void* WorkLoop(void* self);
    JobInfo* FetchNextJob();
    void ProcessJob(JobInfo* job);

    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Workers;
    int32_t m_NextJobID;
    std::atomic<bool> m_Quit;
    // Each scheduler's own: another scheduler's workers neither take its wake-ups nor its lock,
    // and both outlive its workers (they are joined before either is destroyed).
    Mutex m_Mutex;
    Semaphore m_WorkSemaphore;
};

// The process-wide scheduler with 4 groups; the caller gives the device's processor count, of which
// one is left to the main thread.
void CreateJobScheduler(int processorCount);
JobScheduler& GetJobScheduler();
// Null before CreateJobScheduler and after DestroyJobScheduler.
JobScheduler* GetJobSchedulerPtr();
void DestroyJobScheduler();

/*
 * Runs short jobs on worker threads, with the waiting thread helping out. SubmitJob appends a job
 * to its group's pending list and signals the work semaphore; a worker moves it to the running
 * list, calls it outside the lock and unlinks it when done. WaitForGroup runs the group's
 * remaining pending jobs itself, sleeps until the running list is empty, then frees the group for
 * the next AcquireJobGroup. One mutex guards the lists and the free flags. Without workers,
 * SubmitJob calls the function directly.
 */
#include "Runtime/Threads/JobScheduler.h"

#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <new>

namespace
{
const char* const kJobSchedulerSourceFile = "Runtime/Threads/JobScheduler";

JobScheduler* s_JobScheduler = nullptr;
} // namespace

// Allocated by SubmitJob and deleted by ProcessJob after the call, or by the destructor if it
// never ran. It sits in exactly one of its group's two lists while no thread is moving it.
struct JobScheduler::JobInfo
{
    JobInfo* previous = nullptr;
    JobInfo* next = nullptr;
    JobFunction function = nullptr;
    void* userData = nullptr;
    void** result = nullptr;
    JobGroup* group = nullptr;
    int32_t jobID = 0;
};

struct JobScheduler::JobGroup
{
    // Intrusive list, oldest first.
    struct List
    {
        JobInfo* head = nullptr;
        JobInfo* tail = nullptr;

        bool Empty() const { return head == nullptr; }
        void PushBack(JobInfo* job)
        {
            job->previous = tail;
            job->next = nullptr;
            (tail ? tail->next : head) = job;
            tail = job;
        }
        void Unlink(JobInfo* job)
        {
            (job->previous ? job->previous->next : head) = job->next;
            (job->next ? job->next->previous : tail) = job->previous;
            job->previous = job->next = nullptr;
        }
    };

    bool free = true;
    int16_t priority = 0;
    List pending;
    List running;
    // Signalled once per finished job, including those the waiting thread ran itself.
    Semaphore finished;
};

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
    : m_Groups(new JobGroup[groupCount]), m_GroupCount(groupCount), m_WorkerCount(workerCount > 0 ? workerCount : 0),
      m_Workers(nullptr), m_NextJobID(0), m_Quit(false)
{
    if (m_WorkerCount == 0)
        return;
    m_Workers = new Thread[m_WorkerCount];
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Workers[i].SetName("TovakWorker");
        m_Workers[i].Start(WorkLoop, this, 0, firstProcessor >= 0 ? firstProcessor + i : -1);
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount > 0)
    {
        // The flag is set before the signals, so a woken worker sees it and leaves its loop
        // instead of sleeping again. One signal per worker is enough, and a job already being run
        // is finished first.
        m_Quit.store(true, std::memory_order_release);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_WorkSemaphore.Signal();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].StopAndJoin(true);
        delete[] m_Workers;
        m_Workers = nullptr;
    }
    // Jobs nobody waited for would otherwise leak.
    for (int g = 0; g < m_GroupCount; ++g)
    {
        for (JobGroup::List* list : {&m_Groups[g].pending, &m_Groups[g].running})
        {
            while (JobInfo* job = list->head)
            {
                list->Unlink(job);
                delete job;
            }
        }
    }
    delete[] m_Groups;
}

int JobScheduler::AcquireJobGroup(int priority)
{
    MutexLock lock(m_Mutex);
    for (int g = 0; g < m_GroupCount; ++g)
    {
        if (!m_Groups[g].free)
            continue;
        // Stored in 16 bits, so priorities must fit that range.
        m_Groups[g].priority = static_cast<int16_t>(priority);
        m_Groups[g].free = false;
        return g;
    }
    LogMessage("JobScheduler: too many job groups", 0, kJobSchedulerSourceFile, 219, kLogModeError);
    return -1;
}

bool JobScheduler::SubmitJob(int group, JobFunction function, void* userData, void** result)
{
    // The job is complete on return and its group is neither checked nor used, so even the -1 of a
    // failed acquire works here.
    if (m_WorkerCount == 0)
    {
        void* value = function(userData);
        if (result)
            *result = value;
        return true;
    }
    if (group < 0 || group >= m_GroupCount)
    {
        LogMessage("Invalid job group ID", 0, kJobSchedulerSourceFile, 184, kLogModeError);
        return false;
    }
    JobInfo* job = new (std::nothrow) JobInfo;
    if (!job)
        return false;
    job->function = function;
    job->userData = userData;
    job->result = result;
    job->group = &m_Groups[group];
    {
        // Numbering and queueing share one lock, so IDs within a pending list rise from head to
        // tail.
        MutexLock lock(m_Mutex);
        job->jobID = m_NextJobID++;
        m_Groups[group].pending.PushBack(job);
    }
    m_WorkSemaphore.Signal();
    return true;
}

// Call with m_Mutex held. Returns null when no group has pending work.
JobScheduler::JobInfo* JobScheduler::FetchNextJob()
{
    JobGroup* best = nullptr;
    for (int g = 0; g < m_GroupCount; ++g)
    {
        JobGroup& group = m_Groups[g];
        if (group.pending.Empty())
            continue;
        // Higher priority wins; on a tie the older head job does. With equal priorities and head
        // IDs 7 and 3, the group with 3 is taken.
        if (!best || group.priority > best->priority ||
            (group.priority == best->priority && group.pending.head->jobID < best->pending.head->jobID))
            best = &group;
    }
    if (!best)
        return nullptr;
    JobInfo* job = best->pending.head;
    best->pending.Unlink(job);
    // Kept in the running list so that WaitForGroup still sees the job as unfinished.
    best->running.PushBack(job);
    return job;
}

void JobScheduler::ProcessJob(JobInfo* job)
{
    // Called without the lock, so other threads can fetch and submit meanwhile.
    void* value = job->function(job->userData);
    if (job->result)
    {
        MemoryBarrier();
        *job->result = value;
    }
    // The result is stored before the job leaves the running list, so a waiter that finds the list
    // empty can read it.
    MutexLock lock(m_Mutex);
    job->group->running.Unlink(job);
    job->group->finished.Signal();
    delete job;
}

void* JobScheduler::WorkLoop(void* self)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(self);
    while (!scheduler->m_Quit.load(std::memory_order_acquire))
    {
        JobInfo* job;
        {
            MutexLock lock(scheduler->m_Mutex);
            job = scheduler->FetchNextJob();
        }
        if (job)
            scheduler->ProcessJob(job);
        // Waits after each pass, even after a job. Every queued job has its own signal, so a
        // backlog makes this return at once.
        scheduler->m_WorkSemaphore.WaitForSignal();
    }
    return nullptr;
}

void JobScheduler::WaitForGroup(int groupIndex)
{
    if (groupIndex < 0 || groupIndex >= m_GroupCount)
    {
        LogMessage("Invalid job group ID", 0, kJobSchedulerSourceFile, 234, kLogModeError);
        return;
    }
    JobGroup& group = m_Groups[groupIndex];
    m_Mutex.Lock();
    if (m_WorkerCount > 0)
    {
        // Help out: run what is still pending here, then wait for what the workers run.
        while (JobInfo* job = group.pending.head)
        {
            group.pending.Unlink(job);
            group.running.PushBack(job);
            m_Mutex.Unlock();
            ProcessJob(job);
            m_Mutex.Lock();
        }
        // The finished semaphore can hold surplus signals, so the list decides, not the count.
        while (!group.running.Empty())
        {
            // ProcessJob needs the mutex to unlink its job, so holding it while sleeping would
            // block the workers for good.
            m_Mutex.Unlock();
            group.finished.WaitForSignal();
            m_Mutex.Lock();
        }
    }
    // From here another AcquireJobGroup may hand out the same index, so the caller must not use it
    // again.
    group.free = true;
    m_Mutex.Unlock();
}

void CreateJobScheduler(int processorCount)
{
    // A count of 4 gives 3 workers; a count of 1 gives none, and jobs then run inside SubmitJob.
    // Further calls keep the existing scheduler.
    if (!s_JobScheduler)
        s_JobScheduler = new JobScheduler(processorCount - 1, 4);
}

JobScheduler& GetJobScheduler()
{
    // Valid only between CreateJobScheduler and DestroyJobScheduler; use GetJobSchedulerPtr where
    // it may be absent.
    return *s_JobScheduler;
}

JobScheduler* GetJobSchedulerPtr()
{
    return s_JobScheduler;
}

void DestroyJobScheduler()
{
    delete s_JobScheduler;
    s_JobScheduler = nullptr;
}

/*
 * Drives the scheduler through its cycle: acquire a group with a priority, submit jobs to it, wait
 * for it, which also frees the group. Worker counts of zero, one and more show jobs running
 * inline, in a fixed order and in parallel. Where order matters, a Gate job holds the only worker
 * while the test queues the rest, and Recorded jobs note their turn in a shared OrderLog. Gates
 * and logs are declared after the scheduler and die before it, so a test waits for its groups
 * before it returns.
 */
#include "Runtime/Threads/JobScheduler.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// The integer travels in the pointer value itself, for argument and result alike, so no storage
// has to outlive the job.
void* Square(void* data)
{
    const intptr_t v = reinterpret_cast<intptr_t>(data);
    return reinterpret_cast<void*>(v * v);
}

// Holds the single worker inside a job until released.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;

    // Reports its arrival, then waits with the mutex released. The wait tests open first, so an
    // Open that came earlier is not missed.
    static void* Job(void* data)
    {
        Gate* gate = static_cast<Gate*>(data);
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->open; });
        return nullptr;
    }
    // Until this returns the worker may not have taken the gate job yet, and could still pick
    // another job queued meanwhile.
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// The mutex guards order; changed tells the test that a job was added.
struct OrderLog
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> order;
};

struct Recorded
{
    OrderLog* log;
    int id;
    static void* Job(void* data)
    {
        Recorded* r = static_cast<Recorded*>(data);
        std::lock_guard<std::mutex> lock(r->log->mutex);
        r->log->order.push_back(r->id);
        r->log->changed.notify_all();
        return nullptr;
    }
};
} // namespace

// Four groups are numbered 0 to 3. The fifth request gets -1 and one log line instead of blocking.
TEST(JobScheduler, GroupsRunOut)
{
    LogCapture log;
    JobScheduler scheduler(0, 4);
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(scheduler.AcquireJobGroup(1), g);
    EXPECT_EQ(scheduler.AcquireJobGroup(1), -1);
    EXPECT_EQ(log.CountInConsole("JobScheduler: too many job groups"), 1);
    // Waiting frees the group for the next acquisition.
    scheduler.WaitForGroup(2);
    // Group 2 is the only free one, so its number comes back.
    EXPECT_EQ(scheduler.AcquireJobGroup(1), 2);
}

// With four groups, 4 is the first number out of range. Submitting returns false, waiting returns
// at once, and each logs the message once.
TEST(JobScheduler, InvalidGroup)
{
    LogCapture log;
    JobScheduler scheduler(1, 4);
    EXPECT_FALSE(scheduler.SubmitJob(4, Square, nullptr, nullptr));
    scheduler.WaitForGroup(4);
    EXPECT_EQ(log.CountInConsole("Invalid job group ID"), 2);
}

TEST(JobScheduler, WithoutWorkersJobsRunInline)
{
    JobScheduler scheduler(0, 4);
    const int group = scheduler.AcquireJobGroup(1);
    void* result = nullptr;
    EXPECT_TRUE(scheduler.SubmitJob(group, Square, reinterpret_cast<void*>(intptr_t(7)), &result));
    // Read before the wait: without workers the job has finished when SubmitJob returns.
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 49);
    scheduler.WaitForGroup(group);
}

TEST(JobScheduler, ManyJobsAcrossWorkers)
{
    JobScheduler scheduler(3, 4);
    const int group = scheduler.AcquireJobGroup(1);
    // Sized up front, because the jobs write through pointers to its elements and a growing vector
    // would move them.
    std::vector<void*> results(1000, nullptr);
    for (intptr_t i = 0; i < 1000; ++i)
        ASSERT_TRUE(scheduler.SubmitJob(group, Square, reinterpret_cast<void*>(i), &results[i]));
    scheduler.WaitForGroup(group);
    for (intptr_t i = 0; i < 1000; ++i)
        ASSERT_EQ(reinterpret_cast<intptr_t>(results[i]), i * i);
    EXPECT_EQ(scheduler.AcquireJobGroup(1), group);
}

// Jobs 3 and 5 have the highest priority and run first, in the order submitted. Of the rest, job 1
// is the oldest and runs before 2 and 4 although its group was acquired last: age counts across
// groups of equal priority, not the group number.
TEST(JobScheduler, WorkersTakeHigherPriorityThenOlderJobs)
{
    JobScheduler scheduler(1, 4);
    Gate gate;
    const int gateGroup = scheduler.AcquireJobGroup(0);
    scheduler.SubmitJob(gateGroup, Gate::Job, &gate, nullptr);
    gate.WaitEntered();

    const int low = scheduler.AcquireJobGroup(1);
    const int high = scheduler.AcquireJobGroup(2);
    const int lowToo = scheduler.AcquireJobGroup(1);
    OrderLog log;
    Recorded jobs[] = {{&log, 1}, {&log, 2}, {&log, 3}, {&log, 4}, {&log, 5}};
    scheduler.SubmitJob(lowToo, Recorded::Job, &jobs[0], nullptr); // older, but in a later group
    scheduler.SubmitJob(low, Recorded::Job, &jobs[1], nullptr);
    scheduler.SubmitJob(high, Recorded::Job, &jobs[2], nullptr);
    scheduler.SubmitJob(low, Recorded::Job, &jobs[3], nullptr);
    scheduler.SubmitJob(high, Recorded::Job, &jobs[4], nullptr);
    gate.Open();
    {
        // Waits on the log and not with WaitForGroup, because a waiting thread runs pending jobs
        // itself and would disturb the worker's order.
        std::unique_lock<std::mutex> lock(log.mutex);
        log.changed.wait(lock, [&] { return log.order.size() == 5; });
    }
    EXPECT_EQ(log.order, (std::vector<int>{3, 5, 1, 2, 4}));
    for (int g : {gateGroup, low, high, lowToo})
        scheduler.WaitForGroup(g);
}

// The gate opens only after the wait has returned, so a waiter that merely slept would hang here.
TEST(JobScheduler, WaitingThreadRunsPendingJobs)
{
    JobScheduler scheduler(1, 4);
    Gate gate;
    const int busy = scheduler.AcquireJobGroup(5);
    scheduler.SubmitJob(busy, Gate::Job, &gate, nullptr);
    gate.WaitEntered();

    // The only worker is held; the waiter must finish the group on its own.
    const int group = scheduler.AcquireJobGroup(1);
    void* result = nullptr;
    scheduler.SubmitJob(group, Square, reinterpret_cast<void*>(intptr_t(12)), &result);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 144);
    gate.Open();
    scheduler.WaitForGroup(busy);
}

// Two schedulers alive at once (a test's next to the process-wide one): each one's destruction
// wakes its own workers only, so destroying either, in either order, ends. The destructions run
// on a watchdog thread, so a scheduler whose wake-ups another one's workers took fails the case
// instead of hanging the suite.
TEST(JobScheduler, TwoSchedulersAliveAtOnceEachStopTheirOwnWorkers)
{
    // The separate process lets the timeout below end everything at once without taking the other
    // tests along.
    EXPECT_IN_FRESH_PROCESS({
        for (bool laterFirst : {true, false})
        {
            for (int round = 0; round < 10; ++round)
            {
                auto* first = new JobScheduler(2, 4);
                auto* second = new JobScheduler(2, 4);
                // A job on each, so every worker has been through its loop and waits for a wake-up.
                for (JobScheduler* scheduler : {first, second})
                {
                    const int group = scheduler->AcquireJobGroup(1);
                    void* result = nullptr;
                    scheduler->SubmitJob(group, Square, reinterpret_cast<void*>(intptr_t(3)), &result);
                    scheduler->WaitForGroup(group);
                    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 9);
                }
                std::mutex mutex;
                std::condition_variable changed;
                bool done = false;
                std::thread destroyer([&] {
                    delete (laterFirst ? second : first);
                    delete (laterFirst ? first : second);
                    std::lock_guard<std::mutex> lock(mutex);
                    done = true;
                    changed.notify_all();
                });
                std::unique_lock<std::mutex> lock(mutex);
                if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
                {
                    ADD_FAILURE() << "a scheduler's destruction did not end (round " << round << ")";
                    // The destroyer thread is still stuck in a delete and cannot be joined, so the
                    // process ends without running destructors.
                    std::_Exit(1);
                }
                lock.unlock();
                // The thread holds references to mutex, changed and done, so it must be finished
                // before they go out of scope.
                destroyer.join();
            }
        }
    });
}

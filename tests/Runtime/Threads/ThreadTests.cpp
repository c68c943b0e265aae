/*
 * Tests the threading primitives from the plain calculations up to live threads. Priorities,
 * niceness values and sleep times are checked as pure functions against tables. Live threads then
 * run small entry functions that either return by themselves or loop until the quit signal;
 * StopAndJoin(true) sends that signal, and results are read after the join or through atomics.
 * Mutex and Semaphore are examined from several threads at once.
 */
#include "Platform/Semaphore/Semaphore.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <thread>

// Low takes the minimum and high the maximum. Below normal lies midway between minimum and
// default, rounded down: 1 and 4 give 2, -7 and 0 give -4. Values that name no priority, such as 3
// and -1, count as low.
TEST(Thread, PriorityMapping)
{
    // A made-up policy range; on this host's default policy minimum and maximum are both 0.
    const struct
    {
        int priority, minimum, maximum, defaultPriority, expected;
    } cases[] = {
        {kLowPriority, 10, 50, 30, 10},       {kBelowNormalPriority, 10, 50, 30, 20},
        {kNormalPriority, 10, 50, 30, 30},    {kHighPriority, 10, 50, 30, 50},
        {3, 10, 50, 30, 10},                  {-1, 10, 50, 30, 10},
        {kBelowNormalPriority, 1, 9, 4, 2},   {kBelowNormalPriority, -7, 0, 0, -4},
        {kBelowNormalPriority, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchedulingPriorityFor(c.priority, c.minimum, c.maximum, c.defaultPriority), c.expected)
            << c.priority << " in [" << c.minimum << ", " << c.maximum << "] default " << c.defaultPriority;
}

TEST(Thread, SleepInterval)
{
    const timespec a = ThreadSleepInterval(1.5);
    EXPECT_EQ(a.tv_sec, 1);
    EXPECT_EQ(a.tv_nsec, 500000000);
    const timespec b = ThreadSleepInterval(0.0000015);
    EXPECT_EQ(b.tv_sec, 0);
    EXPECT_EQ(b.tv_nsec, 1000); // truncated to whole microseconds
}

namespace
{
// Filled in by the thread and read by the test after the join, so it needs no lock.
struct EntryProbe
{
    uint32_t reserved = 0;
    void* tempBlock = nullptr;
    bool tempInStack = false;
};

// Looks at the calling thread's own temporary allocator, which is why it has to run as the
// thread's entry. Without such an allocator it reports 0 bytes reserved and no block in the stack.
void* ProbeEntry(void* data)
{
    EntryProbe* probe = static_cast<EntryProbe*>(data);
    StackAllocator* stack = GetMemoryManager().GetThreadStackAllocator();
    probe->reserved = stack ? stack->GetReservedBytes() : 0;
    void* p = AllocateWithLabel(128, 16, kMemDefaultTemp);
    probe->tempInStack = stack && stack->InBlock(p);
    FreeWithLabel(p, kMemDefaultTemp);
    return probe;
}

// Takes the Thread it runs on as its argument and ends only on the quit signal, so a join without
// that signal would never return.
void* LoopUntilQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitSignaled())
        std::this_thread::yield();
    return nullptr;
}
} // namespace

TEST(Thread, EntryGetsTemporaryAllocator)
{
    EntryProbe probe;
    Thread thread;
    thread.Start(ProbeEntry, &probe);
    // No quit signal is needed, since ProbeEntry returns by itself.
    thread.StopAndJoin(false);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(probe.reserved, kThreadTempAllocatorSize);
    EXPECT_TRUE(probe.tempInStack);
}

TEST(Thread, StopAndJoinSignalsQuit)
{
    LogCapture log;
    Thread thread;
    thread.SetName("TestLoop");
    thread.Start(LoopUntilQuit, &thread, 256 * 1024);
    EXPECT_TRUE(thread.IsRunning());
    thread.StopAndJoin(true);
    EXPECT_FALSE(thread.IsRunning());
    // A thread that was joined properly leaves no message, unlike the destroyed one in the next
    // test.
    EXPECT_EQ(log.Console(), "");
}

TEST(Thread, DestroyingRunningThreadStopsItFirst)
{
    LogCapture log;
    {
        // The inner scope ends the thread's life before the log is read. The entry loops until
        // told to quit, so leaving the scope at all shows that the destructor signals and joins.
        Thread thread;
        thread.Start(LoopUntilQuit, &thread);
    }
    EXPECT_EQ(log.CountInConsole("***Thread was not cleaned up!***"), 1);
}

TEST(Thread, PriorityStoredBeforeStart)
{
    Thread thread;
    thread.ApplyPriority(kBelowNormalPriority);
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    thread.Start(LoopUntilQuit, &thread);
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    thread.StopAndJoin(true);
}

// Low adds 10 to the default niceness and below normal adds 5, capped at 19: 15 + 10 becomes 19.
// Normal and high keep the default, so high never asks for a niceness below it.
TEST(Thread, NicenessMapping)
{
    const struct
    {
        int priority, defaultNiceness, expected;
    } cases[] = {
        {kLowPriority, 0, 10},   {kBelowNormalPriority, 0, 5},  {kNormalPriority, 0, 0}, {kHighPriority, 0, 0},
        {3, 0, 10},              {kLowPriority, 15, 19},        {kBelowNormalPriority, 19, 19},
        {kNormalPriority, -5, -5}, {kHighPriority, -5, -5},     {kLowPriority, -20, -10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NicenessFor(c.priority, c.defaultNiceness), c.expected)
            << c.priority << " from " << c.defaultNiceness;
}

namespace
{
int CallingThreadNiceness()
{
    // getpriority can return -1 as a valid niceness, so only errno, cleared beforehand, tells a
    // failure from a result.
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    EXPECT_EQ(errno, 0);
    return niceness;
}

// A thread that reports its own niceness when asked, until it is told to quit.
struct NicenessProbe
{
    Thread thread;
    std::atomic<int> atStart{0};
    // Question and answer numbers: the thread owes a reading while the two differ.
    std::atomic<int> asked{0};
    std::atomic<int> answered{0};
    std::atomic<int> niceness{0};

    static void* Entry(void* data)
    {
        NicenessProbe& probe = *static_cast<NicenessProbe*>(data);
        probe.atStart = CallingThreadNiceness();
        while (!probe.thread.IsQuitSignaled())
        {
            const int question = probe.asked.load();
            if (question != probe.answered.load())
            {
                probe.niceness = CallingThreadNiceness();
                // Stored after the reading, so that whoever sees the new number also finds the
                // niceness that belongs to it.
                probe.answered = question;
            }
            std::this_thread::yield();
        }
        return nullptr;
    }

    // Asks for a fresh reading and spins until it is answered. The thread must be running, and
    // only one caller may ask at a time.
    int Read()
    {
        const int question = asked.fetch_add(1) + 1;
        while (answered.load() != question)
            std::this_thread::yield();
        return niceness.load();
    }
};
} // namespace

TEST(Thread, BelowNormalPrioritiesLowerTheRunningThreadsShare)
{
    const int base = CallingThreadNiceness();
    NicenessProbe probe;
    probe.thread.Start(&NicenessProbe::Entry, &probe);
    EXPECT_EQ(probe.Read(), base);
    probe.thread.ApplyPriority(kBelowNormalPriority);
    EXPECT_EQ(probe.Read(), NicenessFor(kBelowNormalPriority, base));
    probe.thread.ApplyPriority(kLowPriority);
    // Counted from the base niceness, not from the lowered one: from 0 the steps are 5 and then
    // 10, not 15.
    EXPECT_EQ(probe.Read(), NicenessFor(kLowPriority, base));
    // Only that thread changed.
    EXPECT_EQ(CallingThreadNiceness(), base);
    probe.thread.StopAndJoin(true);
}

TEST(Thread, APriorityStoredBeforeStartHoldsFromTheEntrysFirstStep)
{
    const int base = CallingThreadNiceness();
    NicenessProbe probe;
    probe.thread.ApplyPriority(kLowPriority);
    probe.thread.Start(&NicenessProbe::Entry, &probe);
    EXPECT_EQ(probe.Read(), NicenessFor(kLowPriority, base));
    probe.thread.StopAndJoin(true);
    // Taken before the entry's loop begins, so a priority applied only some time after the start
    // would show up here.
    EXPECT_EQ(probe.atStart.load(), NicenessFor(kLowPriority, base));
}

// The holder itself sees false, however often it has locked. Other threads see true until the
// unlocks match the locks, so one Unlock after two Locks is not enough. Joining each helper thread
// makes seenLocked readable without a lock.
TEST(Mutex, IsLockedMeansAnotherThreadHoldsIt)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Lock();
    mutex.Lock(); // recursive
    EXPECT_FALSE(mutex.IsLocked());
    bool seenLocked = false;
    std::thread([&] { seenLocked = mutex.IsLocked(); }).join();
    EXPECT_TRUE(seenLocked);
    mutex.Unlock();
    std::thread([&] { seenLocked = mutex.IsLocked(); }).join();
    EXPECT_TRUE(seenLocked);
    mutex.Unlock();
    std::thread([&] { seenLocked = mutex.IsLocked(); }).join();
    EXPECT_FALSE(seenLocked);
}

// Signals sent while nobody waits are kept, so two signals let two later waits through.
TEST(Semaphore, CountsSignalsAndWakesWaiters)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    EXPECT_EQ(semaphore.GetAvailableCount(), 2);
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
    EXPECT_EQ(semaphore.GetAvailableCount(), 0);

    // Waiters wake in the order they began to wait.
    auto waitUntilWaiting = [&](int count) {
        for (int spins = 0; spins < 10000000 && semaphore.GetWaitingCount() < count; ++spins)
            std::this_thread::yield();
        return semaphore.GetWaitingCount() == count;
    };
    std::atomic<int> order{0};
    int aOrder = 0, bOrder = 0;
    std::thread a([&] { semaphore.WaitForSignal(); aOrder = ++order; });
    // b starts only once a is known to be waiting; otherwise the order of the two would be left to
    // chance.
    ASSERT_TRUE(waitUntilWaiting(1));
    std::thread b([&] { semaphore.WaitForSignal(); bOrder = ++order; });
    ASSERT_TRUE(waitUntilWaiting(2));
    semaphore.Signal();
    a.join();
    EXPECT_EQ(aOrder, 1);
    // One signal released one waiter: b is still waiting.
    EXPECT_EQ(semaphore.GetWaitingCount(), 1);
    semaphore.Signal();
    b.join();
    EXPECT_EQ(bOrder, 2);
}

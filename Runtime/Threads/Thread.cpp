#include "Runtime/Threads/Thread.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace
{
const char* const kThreadSourceFile = "Runtime/Threads/Thread";
// A low-priority thread weighs about a tenth of a normal one on a shared core (nice 19 would
// leave a load on a busy machine almost nothing).
constexpr int kLowestNicenessOffset = 10;
constexpr int kWeakestNiceness = 19;

// The calling thread's niceness, or fallback when it cannot be read.
int CurrentNiceness(int fallback)
{
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? niceness : fallback;
}

// The policy's scheduling priority by the table, for a running thread.
void ApplySchedulingPriority(pthread_t thread, int priority, int defaultPriority)
{
    int policy;
    sched_param param;
    if (pthread_getschedparam(thread, &policy, &param) != 0)
    {
        LogMessage("pthread_getschedparam(m_Thread, &policy, &param)", 0, kThreadSourceFile, 141, kLogModeError);
        return;
    }
    param.sched_priority =
        SchedulingPriorityFor(priority, sched_get_priority_min(policy), sched_get_priority_max(policy), defaultPriority);
    if (pthread_setschedparam(thread, policy, &param) != 0)
        LogMessage("pthread_setschedparam(m_Thread, policy, &param)", 0, kThreadSourceFile, 174, kLogModeError);
}
} // namespace

ThreadId Thread::mainThreadId = pthread_self();

ThreadId CurrentThreadId()
{
    return pthread_self();
}

bool IsCurrentThread(ThreadId id)
{
    return pthread_equal(pthread_self(), id) != 0;
}

int SchedulingPriorityFor(int priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
    case kLowPriority:
        return minimum;
    case kBelowNormalPriority:
        return minimum + (defaultPriority - minimum) / 2;
    case kNormalPriority:
        return defaultPriority;
    case kHighPriority:
        return maximum;
    default:
        return minimum;
    }
}

int NicenessFor(int priority, int defaultNiceness)
{
    // The same table on a range where a lower value is a weaker thread.
    const int offset = -SchedulingPriorityFor(priority, -kLowestNicenessOffset, 0, 0);
    return std::max(defaultNiceness, std::min(defaultNiceness + offset, kWeakestNiceness));
}

Thread::Thread()
    : m_Thread(), m_HasThread(false), m_DefaultPriority(0), m_Processor(-1), m_UserData(nullptr), m_Entry(nullptr),
      m_Running(false), m_QuitRequested(false), m_Priority(kNormalPriority), m_Name(nullptr),
      m_KernelThreadId(0), m_DefaultNiceness(0)
{
}

Thread::~Thread()
{
    if (m_Running || m_HasThread)
    {
        LogMessage("***Thread was not cleaned up!***", 0, kThreadSourceFile, 402, kLogModeError);
        // The trampoline still uses this object: stop and join before the memory goes away.
        StopAndJoin(true);
    }
}

void Thread::ApplyNicenessLocked()
{
    // Lowering the niceness again (back to normal) is refused without a privilege: the thread
    // then keeps its smaller share, which costs the main thread nothing.
    if (m_KernelThreadId != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(m_KernelThreadId), NicenessFor(m_Priority, m_DefaultNiceness));
}

void* Thread::ThreadEntryTrampoline(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    // The niceness is per thread on Linux: the stored priority reaches it before the entry runs,
    // whether the owner applied it before or after the start.
    {
        MutexLock lock(thread->m_NicenessMutex);
        thread->m_KernelThreadId = static_cast<int>(gettid());
        thread->m_DefaultNiceness = CurrentNiceness(0);
        if (thread->m_Priority != kNormalPriority)
            thread->ApplyNicenessLocked();
    }
    GetMemoryManager().CreateThreadStackAllocator(kThreadTempAllocatorSize);
    void* result = thread->m_Entry(thread->m_UserData);
    {
        MutexLock lock(thread->m_NicenessMutex);
        thread->m_KernelThreadId = 0;
    }
    thread->m_Running = false;
    MemoryBarrier();
    GetMemoryManager().ReleaseThreadStackAllocator();
    return result;
}

void Thread::Start(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    m_UserData = userData;
    m_Entry = entry;
    m_QuitRequested = false;
    m_Running = true;
    m_DefaultPriority = 0;

    int error;
    if (stackSize != 0)
    {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, stackSize);
        error = pthread_create(&m_Thread, &attr, ThreadEntryTrampoline, this);
        pthread_attr_destroy(&attr);
    }
    else
    {
        error = pthread_create(&m_Thread, nullptr, ThreadEntryTrampoline, this);
    }
    if (error != 0)
    {
        m_Running = false;
        m_HasThread = false;
        return;
    }
    m_HasThread = true;

    int policy;
    sched_param param;
    if (pthread_getschedparam(m_Thread, &policy, &param) == 0)
        m_DefaultPriority = param.sched_priority;
    m_Processor = processor;

    // The stored priority has not been applied to the new thread yet; its niceness the thread's
    // trampoline takes from the stored priority itself.
    if (m_Priority != kNormalPriority && m_Running)
        ApplySchedulingPriority(m_Thread, m_Priority, m_DefaultPriority);
}

void Thread::ApplyPriority(int priority)
{
    if (m_HasThread && m_Running && priority != m_Priority)
    {
        ApplySchedulingPriority(m_Thread, priority, m_DefaultPriority);
        MutexLock lock(m_NicenessMutex);
        m_Priority = priority;
        ApplyNicenessLocked();
        return;
    }
    MutexLock lock(m_NicenessMutex);
    m_Priority = priority;
}

void Thread::StopAndJoin(bool signalQuit)
{
    if (m_Running && signalQuit)
        m_QuitRequested = true;
    if (m_HasThread)
    {
        const int error = pthread_join(m_Thread, nullptr);
        if (error != 0)
        {
            char text[64];
            snprintf(text, sizeof(text), "Error joining threads: %d", error);
            LogMessage(text, 0, kThreadSourceFile, 460, kLogModeError);
        }
        m_HasThread = false;
    }
    if (m_Running)
        LogMessage("Thread shouldn't be running anymore", 0, kThreadSourceFile, 466, kLogModeError);
    m_Running = false;
}

timespec ThreadSleepInterval(double seconds)
{
    const float value = static_cast<float>(seconds);
    const float whole = std::floor(value);
    timespec interval;
    interval.tv_sec = static_cast<time_t>(whole);
    const long microseconds = static_cast<long>((value - whole) * 1000000.0f);
    interval.tv_nsec = microseconds * 1000;
    return interval;
}

void Thread::SleepSeconds(double seconds)
{
    // An interrupted sleep is not resumed.
    const timespec interval = ThreadSleepInterval(seconds);
    nanosleep(&interval, nullptr);
}

#include "Runtime/Threads/Thread.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace
{
const char* const kThreadSourceFile = "Runtime/Threads/Thread";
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

Thread::Thread()
    : m_Thread(), m_HasThread(false), m_DefaultPriority(0), m_Processor(-1), m_UserData(nullptr), m_Entry(nullptr),
      m_Running(false), m_QuitRequested(false), m_Priority(kNormalPriority), m_Name(nullptr)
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

void* Thread::ThreadEntryTrampoline(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    GetMemoryManager().CreateThreadStackAllocator(kThreadTempAllocatorSize);
    void* result = thread->m_Entry(thread->m_UserData);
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

    if (m_Priority != kNormalPriority)
    {
        // Force the change: the stored priority has not been applied to the new thread yet.
        const int wanted = m_Priority;
        m_Priority = kNormalPriority;
        ApplyPriority(wanted);
    }
}

void Thread::ApplyPriority(int priority)
{
    if (m_HasThread && m_Running && priority != m_Priority)
    {
        int policy;
        sched_param param;
        if (pthread_getschedparam(m_Thread, &policy, &param) != 0)
        {
            LogMessage("pthread_getschedparam(m_Thread, &policy, &param)", 0, kThreadSourceFile, 141, kLogModeError);
        }
        else
        {
            param.sched_priority = SchedulingPriorityFor(priority, sched_get_priority_min(policy),
                                                         sched_get_priority_max(policy), m_DefaultPriority);
            if (pthread_setschedparam(m_Thread, policy, &param) != 0)
                LogMessage("pthread_setschedparam(m_Thread, policy, &param)", 0, kThreadSourceFile, 174,
                           kLogModeError);
        }
    }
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

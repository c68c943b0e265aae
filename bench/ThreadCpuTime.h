#pragma once

#include <sys/resource.h>
#include <time.h>

// The calling thread's CPU seconds. Set beside a wall-clock figure, it tells work from waiting
// and from the turns a loaded host gives other programs.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// How often the calling thread gave up the processor so far: blocked (on a lock, a condition, a
// sleep or a system call) or preempted.
struct ThreadSwitches
{
    long blocked = 0;
    long preempted = 0;
};

inline ThreadSwitches ThreadSwitchCounts()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

// Page faults the calling thread took so far that needed no disk: first touches of fresh memory
// among them, which on some hosts cost more than the work that writes it.
inline long ThreadMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

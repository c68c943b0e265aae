#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// The main thread's run loop: delayed calls (performSelector:afterDelay:), repeating timers and
// calls posted from other threads. With the virtual clock, time jumps to the next due timer
// whenever nothing else is pending, so tests run any number of frames instantly and
// deterministically; the real clock waits for the wall clock.
class SimulatedRunLoop
{
public:
    enum ClockMode
    {
        kVirtualClock,
        kRealClock,
    };
    using TimerId = uint64_t;

    explicit SimulatedRunLoop(ClockMode mode = kVirtualClock);
    ~SimulatedRunLoop();
    SimulatedRunLoop(const SimulatedRunLoop&) = delete;
    SimulatedRunLoop& operator=(const SimulatedRunLoop&) = delete;

    // Seconds since the run loop was made.
    double GetTime() const;

    TimerId PerformAfterDelay(double delaySeconds, std::function<void()> call);
    // First fires one period from now. A period of 0 or less is refused (returns 0).
    TimerId ScheduleRepeating(double periodSeconds, std::function<void()> call);
    void CancelTimer(TimerId timer);

    // From any other thread: runs the call on the run loop's thread and waits for it. False when
    // the run loop stopped (or stops) before running it; the call is then dropped.
    bool PerformAndWait(std::function<void()> call);

    // From any thread, without waiting: the call runs on the run loop's thread in its next pass,
    // after the calls posted before it. Dropped when the run loop stopped.
    void PerformOnMain(std::function<void()> call);
    // Called once in every pass of Run and RunSlice (the URL loading layer delivers its messages
    // from one), on the run loop's thread.
    void AddSource(std::function<void()> source);

    // Runs the sources, the posted calls and the timers already due, without letting time pass.
    // True when a posted call or a timer ran.
    bool RunSlice();
    // Runs until Stop.
    void Run();
    // Runs until Stop or until the clock reaches the time; false when stopped.
    bool RunUntil(double time);
    // Ends Run at the next opportunity and drops every call posted from another thread.
    void Stop();
    bool IsStopped() const;

private:
    struct Timer
    {
        double due;
        double period; // 0: once
        std::function<void()> call;
    };
    struct Posted
    {
        std::function<void()> call;
        bool done = false;
        bool ran = false;
        // Posted by PerformOnMain: nobody waits, the run loop deletes it.
        bool detached = false;
    };

    double NowLocked() const;
    bool RunPostedLocked(std::unique_lock<std::mutex>& lock);
    bool RunDueTimerLocked(std::unique_lock<std::mutex>& lock);
    void RunSourcesLocked(std::unique_lock<std::mutex>& lock);

    const ClockMode m_Mode;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_PostedDone;
    double m_VirtualTime = 0.0;
    double m_RealStart;
    TimerId m_NextTimer = 1;
    uint64_t m_NextSequence = 0;
    // Keyed by (due time, sequence) so equal due times keep their scheduling order.
    std::map<std::pair<double, uint64_t>, TimerId> m_Order;
    std::map<TimerId, std::pair<std::pair<double, uint64_t>, Timer>> m_Timers;
    std::deque<Posted*> m_Posted;
    std::vector<std::function<void()>> m_Sources;
    bool m_Stopped = false;
};

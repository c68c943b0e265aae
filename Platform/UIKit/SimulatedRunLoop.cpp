/*
 * Runs calls one at a time on the thread that enters Run, RunUntil or RunSlice, taking them from
 * sources, a queue of posted calls and a table of timers. One mutex guards this state; the helpers
 * ending in Locked expect it held, and those that run calls release it meanwhile, so a call may
 * itself post, schedule, cancel or stop. Posted calls go before due timers, and RunUntil moves the
 * virtual clock or sleeps only when neither is left.
 */
#include "Platform/UIKit/SimulatedRunLoop.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace
{
double WallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

SimulatedRunLoop::SimulatedRunLoop(ClockMode mode) : m_Mode(mode), m_RealStart(WallSeconds())
{
}

SimulatedRunLoop::~SimulatedRunLoop()
{
    // Entries that are not detached live on the stack of their PerformAndWait caller, so they are
    // not freed here.
    for (Posted* posted : m_Posted)
        if (posted->detached)
            delete posted;
}

double SimulatedRunLoop::NowLocked() const
{
    return m_Mode == kVirtualClock ? m_VirtualTime : WallSeconds() - m_RealStart;
}

double SimulatedRunLoop::GetTime() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return NowLocked();
}

SimulatedRunLoop::TimerId SimulatedRunLoop::PerformAfterDelay(double delaySeconds, std::function<void()> call)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const TimerId id = m_NextTimer++;
    // A negative or NaN delay fails the comparison and counts as 0: the timer is due at once but
    // still waits for the loop to run it.
    const auto key = std::make_pair(NowLocked() + (delaySeconds > 0.0 ? delaySeconds : 0.0), m_NextSequence++);
    // The key is stored beside the timer too, so CancelTimer can reach the m_Order entry from the
    // id alone. Both maps must change together.
    m_Timers.emplace(id, std::make_pair(key, Timer{key.first, 0.0, std::move(call)}));
    m_Order.emplace(key, id);
    m_Wake.notify_all();
    return id;
}

SimulatedRunLoop::TimerId SimulatedRunLoop::ScheduleRepeating(double periodSeconds, std::function<void()> call)
{
    // The negated test also refuses NaN. With a period of 0 a timer would stay due forever and
    // RunSlice would not end. Ids start at 1, so 0 names no timer.
    if (!(periodSeconds > 0.0))
        return 0;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const TimerId id = m_NextTimer++;
    const auto key = std::make_pair(NowLocked() + periodSeconds, m_NextSequence++);
    m_Timers.emplace(id, std::make_pair(key, Timer{key.first, periodSeconds, std::move(call)}));
    m_Order.emplace(key, id);
    m_Wake.notify_all();
    return id;
}

void SimulatedRunLoop::CancelTimer(TimerId timer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A one-shot timer has left both maps before its call runs, so cancelling it from then on
    // finds nothing.
    auto found = m_Timers.find(timer);
    if (found == m_Timers.end())
        return;
    m_Order.erase(found->second.first);
    m_Timers.erase(found);
}

bool SimulatedRunLoop::PerformAndWait(std::function<void()> call)
{
    // The queue points at this local, which works because the wait below lasts until done is set.
    // Called on the loop's own thread, it would block the thread that has to run the call.
    Posted posted;
    posted.call = std::move(call);
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Stopped)
        return false;
    m_Posted.push_back(&posted);
    m_Wake.notify_all();
    m_PostedDone.wait(lock, [&] { return posted.done; });
    return posted.ran;
}

void SimulatedRunLoop::PerformOnMain(std::function<void()> call)
{
    auto* posted = new Posted();
    posted->call = std::move(call);
    posted->detached = true;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Stopped)
    {
        delete posted;
        return;
    }
    m_Posted.push_back(posted);
    m_Wake.notify_all();
}

void SimulatedRunLoop::AddSource(std::function<void()> source)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Sources.push_back(std::move(source));
}

void SimulatedRunLoop::RunSourcesLocked(std::unique_lock<std::mutex>& lock)
{
    if (m_Sources.empty())
        return;
    // A source may add another; the copy keeps this pass's list stable.
    const std::vector<std::function<void()>> sources = m_Sources;
    lock.unlock();
    for (const auto& source : sources)
        source();
    lock.lock();
}

bool SimulatedRunLoop::RunPostedLocked(std::unique_lock<std::mutex>& lock)
{
    if (m_Posted.empty())
        return false;
    Posted* posted = m_Posted.front();
    m_Posted.pop_front();
    std::function<void()> call = std::move(posted->call);
    lock.unlock();
    call();
    lock.lock();
    if (posted->detached)
    {
        delete posted;
        return true;
    }
    // Stop sets only done, so ran tells a finished call from a dropped one. Once the mutex is
    // released the waiter may return and take its record with it; nothing may touch posted after
    // that.
    posted->ran = true;
    posted->done = true;
    m_PostedDone.notify_all();
    return true;
}

bool SimulatedRunLoop::RunDueTimerLocked(std::unique_lock<std::mutex>& lock)
{
    if (m_Order.empty() || m_Order.begin()->first.first > NowLocked())
        return false;
    const TimerId id = m_Order.begin()->second;
    m_Order.erase(m_Order.begin());
    auto found = m_Timers.find(id);
    Timer timer = std::move(found->second.second);
    m_Timers.erase(found);
    if (timer.period > 0.0)
    {
        // Reschedule before running so the call may cancel its own timer.
        Timer next{timer.due + timer.period, timer.period, timer.call};
        // The next due time builds on the previous one, so lateness does not add up: a 0.5 s timer
        // due at 1.0 but run at 2.2 runs again at once for 1.5 and 2.0, then waits for 2.5. The id
        // stays the same, the sequence is new.
        const auto key = std::make_pair(next.due, m_NextSequence++);
        m_Timers.emplace(id, std::make_pair(key, std::move(next)));
        m_Order.emplace(key, id);
    }
    lock.unlock();
    timer.call();
    lock.lock();
    return true;
}

bool SimulatedRunLoop::RunSlice()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    RunSourcesLocked(lock);
    bool ran = false;
    while (!m_Stopped && (RunPostedLocked(lock) || RunDueTimerLocked(lock)))
        ran = true;
    return ran;
}

bool SimulatedRunLoop::RunUntil(double time)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Stopped)
    {
        RunSourcesLocked(lock);
        if (m_Stopped)
            break;
        if (RunPostedLocked(lock) || RunDueTimerLocked(lock))
            continue;
        // Reached only when no work is due, so a timer due exactly at the target still runs before
        // this returns true.
        const double now = NowLocked();
        if (now >= time)
            return true;
        // With a target of 5 and the first timer due at 2 this is 2; without timers it is 5.
        const double next = m_Order.empty() ? time : std::min(time, m_Order.begin()->first.first);
        if (m_Mode == kVirtualClock)
        {
            // Time only jumps when no other thread is about to post; a frame thread posts
            // right after its own wait, so give it the chance first.
            if (m_Order.empty() && time == std::numeric_limits<double>::infinity())
                m_Wake.wait(lock, [&] { return m_Stopped || !m_Posted.empty() || !m_Order.empty(); });
            else
                m_VirtualTime = next;
        }
        else if (next == std::numeric_limits<double>::infinity())
            m_Wake.wait(lock, [&] { return m_Stopped || !m_Posted.empty() || !m_Order.empty(); });
        else
            m_Wake.wait_for(lock, std::chrono::duration<double>(next - now));
    }
    return false;
}

void SimulatedRunLoop::Run()
{
    // The clock never reaches infinity, so only Stop ends this.
    RunUntil(std::numeric_limits<double>::infinity());
}

void SimulatedRunLoop::Stop()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Nothing sets this back, so a stopped loop cannot be started again.
    m_Stopped = true;
    for (Posted* posted : m_Posted)
    {
        if (posted->detached)
            delete posted;
        else
            posted->done = true;
    }
    m_Posted.clear();
    m_PostedDone.notify_all();
    m_Wake.notify_all();
}

bool SimulatedRunLoop::IsStopped() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Stopped;
}

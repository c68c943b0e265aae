/*
 * Turns a repeating run-loop timer into frame callbacks: joining a loop starts the timer, and its
 * ticks are counted until the frame interval is reached and the target runs.
 */
#include "Platform/UIKit/SimulatedDisplayLink.h"

#include "Platform/UIKit/PlatformClasses.h"

std::unique_ptr<SimulatedDisplayLink> SimulatedDisplayLink::Create(std::function<void()> target)
{
    if (!IsPlatformClassAvailable("CADisplayLink"))
        return nullptr;
    return std::unique_ptr<SimulatedDisplayLink>(new SimulatedDisplayLink(std::move(target)));
}

SimulatedDisplayLink::SimulatedDisplayLink(std::function<void()> target) : m_Target(std::move(target))
{
}

SimulatedDisplayLink::~SimulatedDisplayLink()
{
    // The timer's callback holds this object's address, so it must be cancelled before the object
    // goes.
    Invalidate();
}

void SimulatedDisplayLink::SetFrameInterval(int interval)
{
    if (interval >= 1)
        m_FrameInterval = interval;
}

void SimulatedDisplayLink::AddToRunLoop(SimulatedRunLoop& runLoop)
{
    Invalidate();
    m_RunLoop = &runLoop;
    m_RefreshesSinceCall = 0;
    m_Timer = runLoop.ScheduleRepeating(1.0 / kRefreshRate, [this] { Refresh(); });
}

void SimulatedDisplayLink::Invalidate()
{
    if (m_RunLoop)
        m_RunLoop->CancelTimer(m_Timer);
    m_RunLoop = nullptr;
    m_Timer = 0;
}

void SimulatedDisplayLink::Refresh()
{
    // With an interval of 2, the first tick returns and the second calls the target.
    if (++m_RefreshesSinceCall < m_FrameInterval)
        return;
    m_RefreshesSinceCall = 0;
    m_Target();
}

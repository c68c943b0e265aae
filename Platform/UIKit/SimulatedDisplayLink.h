#pragma once

#include "Platform/UIKit/SimulatedRunLoop.h"

#include <functional>
#include <memory>

// The display refresh as a repeating run-loop timer: the screen refreshes 60 times a second and
// the target is called on every frameInterval-th refresh.
class SimulatedDisplayLink
{
public:
    static constexpr double kRefreshRate = 60.0;

    // Null when the platform has no "CADisplayLink" class.
    static std::unique_ptr<SimulatedDisplayLink> Create(std::function<void()> target);
    ~SimulatedDisplayLink();
    SimulatedDisplayLink(const SimulatedDisplayLink&) = delete;
    SimulatedDisplayLink& operator=(const SimulatedDisplayLink&) = delete;

    // Values below 1 are ignored, as the platform does.
    void SetFrameInterval(int interval);
    int GetFrameInterval() const { return m_FrameInterval; }
    void AddToRunLoop(SimulatedRunLoop& runLoop);
    void Invalidate();

private:
    explicit SimulatedDisplayLink(std::function<void()> target);
    void Refresh();

    std::function<void()> m_Target;
    int m_FrameInterval = 1;
    int m_RefreshesSinceCall = 0;
    SimulatedRunLoop* m_RunLoop = nullptr;
    SimulatedRunLoop::TimerId m_Timer = 0;
};

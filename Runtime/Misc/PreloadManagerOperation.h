#pragma once

#include "Runtime/Misc/AsyncOperation.h"

#include <atomic>

class WakeupEvent;

// An operation the preload manager performs on its loading thread. Progress and done are
// written by one thread and read by others: progress first, a barrier, then done.
class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Loading thread, with the preload manager's busy lock held.
    virtual void Perform() = 0;
    // Main thread, while the loading thread waits.
    virtual void IntegrateMainThread() {}
    virtual bool HasIntegrateMainThread() { return false; }
    // The next frame waits until every operation has finished.
    virtual bool MustCompleteNextFrame() { return false; }

    std::atomic<float>& GetProgressValue() { return m_Progress; }
    // Publishes the progress, then done.
    void Finish(float progress = 1.0f);
    // The event of the thread that integrates what the operation reads (set by the preload
    // manager before it performs the operation; null otherwise).
    void SetIntegrator(WakeupEvent* integrator) { m_Integrator = integrator; }
    WakeupEvent* GetIntegrator() const { return m_Integrator; }

private:
    WakeupEvent* m_Integrator = nullptr;
    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};

/*
 * Wake sets a flag under the mutex and notifies; WaitFor sleeps until that flag or the timeout,
 * then clears the flag.
 */
#include "Runtime/Threads/WakeupEvent.h"

#include <chrono>

void WakeupEvent::WaitFor(double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Condition.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_Requested; });
    m_Requested = false;
}

void WakeupEvent::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requested = true;
    }
    m_Condition.notify_all();
}

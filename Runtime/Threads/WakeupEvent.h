#pragma once

#include <condition_variable>
#include <mutex>

// A bounded wait that another thread can end early. Wake is remembered until the next wait
// returns, so a wake that comes before the wait is not lost; a waiter always re-checks what it
// waits for, so a wake that has nothing behind it costs only one more check.
class WakeupEvent
{
public:
    // Returns after at most the given seconds, or as soon as Wake is (or was) called.
    void WaitFor(double seconds);
    void Wake();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Requested = false;
};

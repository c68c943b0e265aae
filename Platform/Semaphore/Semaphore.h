#pragma once

#include <pthread.h>

#include <cstdint>

// Counting semaphore created with count 0 that wakes its waiters first in, first out.
// Built on a mutex and a condition variable with tickets, since POSIX unnamed semaphores make no
// promise about the order in which waiters wake.
class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void WaitForSignal();
    void Signal();
    // Signals not yet consumed by a waiter.
    int GetAvailableCount();
    // Threads blocked in WaitForSignal.
    int GetWaitingCount();

private:
    pthread_mutex_t m_Mutex;
    pthread_cond_t m_Condition;
    bool m_Valid = false;
    uint64_t m_NextTicket = 0;   // handed to the next waiter
    uint64_t m_ServedTicket = 0; // the waiter holding this ticket is first in line
    int64_t m_Count = 0;         // signals not yet consumed
};

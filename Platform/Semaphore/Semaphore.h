#pragma once

#include <pthread.h>

#include <cstdint>

// Counting semaphore created with count 0 that wakes its waiters first in, first out. POSIX
// unnamed semaphores make no promise about the order in which waiters wake, so each waiter
// queues a node of its own and a signal wakes exactly the oldest one.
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
    struct Waiter
    {
        pthread_cond_t wake;
        bool signaled;
        Waiter* next;
    };

    pthread_mutex_t m_Mutex;
    bool m_Valid = false;
    int64_t m_Count = 0; // signals nobody has consumed yet
    int m_WaitingCount = 0;
    Waiter* m_Head = nullptr;
    Waiter* m_Tail = nullptr;
};

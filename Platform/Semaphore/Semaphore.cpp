/*
 * Implements a counting semaphore that hands each signal straight to the oldest waiter. One mutex
 * guards the count and a linked queue of nodes that live on the stacks of the waiting threads. A
 * signal unlinks and marks the head node or, with nobody queued, raises the count, so a positive
 * count and a non-empty queue never occur together.
 */
#include "Platform/Semaphore/Semaphore.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstdio>

namespace
{
void ReportSemaphoreFailure(const char* action, int error)
{
    char text[128];
    snprintf(text, sizeof(text), "Failed to %s a semaphore (errno:%d)\n", action, error);
    ErrorString(text);
}
} // namespace

Semaphore::Semaphore()
{
    const int error = pthread_mutex_init(&m_Mutex, nullptr);
    if (error != 0)
    {
        ReportSemaphoreFailure("open", error);
        return;
    }
    // Stays false when the mutex could not be set up, which keeps the other methods from touching
    // it.
    m_Valid = true;
}

Semaphore::~Semaphore()
{
    if (!m_Valid)
        return;
    const int error = pthread_mutex_destroy(&m_Mutex);
    if (error != 0)
        ReportSemaphoreFailure("close", error);
}

void Semaphore::WaitForSignal()
{
    if (!m_Valid)
    {
        ReportSemaphoreFailure("wait on", EINVAL);
        return;
    }
    pthread_mutex_lock(&m_Mutex);
    if (m_Count > 0)
    {
        --m_Count;
        pthread_mutex_unlock(&m_Mutex);
        return;
    }
    // This node is part of the stack frame, so it must be out of the queue before the function
    // returns: Signal unlinks it, or the error path below does.
    Waiter self{PTHREAD_COND_INITIALIZER, false, nullptr};
    (m_Tail ? m_Tail->next : m_Head) = &self;
    m_Tail = &self;
    ++m_WaitingCount;
    int error = 0;
    // A condition variable can wake without a signal, so only the flag, written under the mutex,
    // ends the wait normally.
    while (!self.signaled && error == 0)
        error = pthread_cond_wait(&self.wake, &m_Mutex);
    if (!self.signaled)
    {
        // Leave the queue so that no signal is handed to a waiter that is gone.
        Waiter** link = &m_Head;
        Waiter* previous = nullptr;
        // The list is singly linked, so unlinking needs a walk from the head. If this node was the
        // only one, previous stays null and the tail becomes null too.
        while (*link != &self)
        {
            previous = *link;
            link = &(*link)->next;
        }
        *link = self.next;
        if (m_Tail == &self)
            m_Tail = previous;
        --m_WaitingCount;
    }
    pthread_mutex_unlock(&m_Mutex);
    pthread_cond_destroy(&self.wake);
    if (error != 0)
        ReportSemaphoreFailure("wait on", error);
}

void Semaphore::Signal()
{
    if (!m_Valid)
    {
        ReportSemaphoreFailure("post to", EINVAL);
        return;
    }
    int error = 0;
    pthread_mutex_lock(&m_Mutex);
    if (Waiter* oldest = m_Head)
    {
        m_Head = oldest->next;
        if (!m_Head)
            m_Tail = nullptr;
        --m_WaitingCount;
        // The count stays unchanged, so a thread entering WaitForSignal before the oldest waiter
        // has woken cannot take its signal.
        oldest->signaled = true;
        // Called with the mutex held: the waiter cannot return and destroy its condition variable
        // before the unlock.
        error = pthread_cond_signal(&oldest->wake);
    }
    else
    {
        ++m_Count;
    }
    pthread_mutex_unlock(&m_Mutex);
    if (error != 0)
        ReportSemaphoreFailure("post to", error);
}

int Semaphore::GetAvailableCount()
{
    if (!m_Valid)
        return 0;
    pthread_mutex_lock(&m_Mutex);
    const int count = static_cast<int>(m_Count);
    pthread_mutex_unlock(&m_Mutex);
    return count;
}

int Semaphore::GetWaitingCount()
{
    if (!m_Valid)
        return 0;
    pthread_mutex_lock(&m_Mutex);
    const int count = m_WaitingCount;
    pthread_mutex_unlock(&m_Mutex);
    return count;
}

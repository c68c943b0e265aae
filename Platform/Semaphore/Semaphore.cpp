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
    int error = pthread_mutex_init(&m_Mutex, nullptr);
    if (error == 0)
    {
        error = pthread_cond_init(&m_Condition, nullptr);
        if (error != 0)
            pthread_mutex_destroy(&m_Mutex);
    }
    if (error != 0)
    {
        ReportSemaphoreFailure("open", error);
        return;
    }
    m_Valid = true;
}

Semaphore::~Semaphore()
{
    if (!m_Valid)
        return;
    int error = pthread_cond_destroy(&m_Condition);
    int mutexError = pthread_mutex_destroy(&m_Mutex);
    if (error == 0)
        error = mutexError;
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
    const uint64_t ticket = m_NextTicket++;
    while (m_Count == 0 || ticket != m_ServedTicket)
    {
        int error = pthread_cond_wait(&m_Condition, &m_Mutex);
        if (error != 0)
        {
            // Give up the place in line so later waiters are not stuck behind us.
            if (ticket == m_ServedTicket)
                ++m_ServedTicket;
            pthread_mutex_unlock(&m_Mutex);
            ReportSemaphoreFailure("wait on", error);
            return;
        }
    }
    --m_Count;
    ++m_ServedTicket;
    pthread_mutex_unlock(&m_Mutex);
    // The next waiter in line may already have a signal waiting for it.
    pthread_cond_broadcast(&m_Condition);
}

void Semaphore::Signal()
{
    if (!m_Valid)
    {
        ReportSemaphoreFailure("post to", EINVAL);
        return;
    }
    pthread_mutex_lock(&m_Mutex);
    ++m_Count;
    pthread_mutex_unlock(&m_Mutex);
    int error = pthread_cond_broadcast(&m_Condition);
    if (error != 0)
        ReportSemaphoreFailure("post to", error);
}

int Semaphore::GetAvailableCount()
{
    if (!m_Valid)
        return 0;
    pthread_mutex_lock(&m_Mutex);
    int count = static_cast<int>(m_Count);
    pthread_mutex_unlock(&m_Mutex);
    return count;
}

int Semaphore::GetWaitingCount()
{
    if (!m_Valid)
        return 0;
    pthread_mutex_lock(&m_Mutex);
    int count = static_cast<int>(m_NextTicket - m_ServedTicket);
    pthread_mutex_unlock(&m_Mutex);
    return count;
}

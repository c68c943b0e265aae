/*
 * Keeps the reference count and the one coroutine continuation of an operation. The count starts
 * at 1 for the creator and is changed under a mutex; the continuation's fields have no lock. A
 * registration ends through InvokeCoroutine or CancelCoroutine, whichever comes first.
 */
#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"

AsyncOperation::AsyncOperation()
    : m_ReferenceCount(1),
      m_CoroutineCallback(nullptr),
      m_CleanupCallback(nullptr),
      m_UserData(nullptr),
      m_CoroutineObjectInstanceID(0)
{
}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Retain()
{
    MutexLock lock(m_ReferenceCountMutex);
    ++m_ReferenceCount;
}

void AsyncOperation::Release()
{
    m_ReferenceCountMutex.Lock();
    const bool last = --m_ReferenceCount == 0;
    // The mutex is a member: it must be free before the object goes.
    m_ReferenceCountMutex.Unlock();
    if (last)
        delete this;
}

int AsyncOperation::GetReferenceCount()
{
    MutexLock lock(m_ReferenceCountMutex);
    return m_ReferenceCount;
}

void AsyncOperation::SetCoroutineCallback(CompletionCallback completion, Object* object, void* userData,
                                          CleanupCallback cleanup)
{
    m_CoroutineCallback = completion;
    m_CleanupCallback = cleanup;
    m_UserData = userData;
    // The ID is kept instead of the pointer, so an object destroyed during the wait is found
    // missing rather than dereferenced.
    m_CoroutineObjectInstanceID = object != nullptr ? object->GetInstanceID() : 0;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    if (Object* object = PPtrToAnyObject(m_CoroutineObjectInstanceID))
        m_CoroutineCallback(object, m_UserData);
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    // Clearing this pointer alone ends the registration: both functions test it first, so a second
    // call cannot run the cleanup again.
    m_CoroutineCallback = nullptr;
}

void AsyncOperation::CancelCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    m_CoroutineCallback = nullptr;
}

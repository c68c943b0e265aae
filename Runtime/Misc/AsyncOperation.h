#pragma once

#include "Runtime/Threads/Mutex.h"

class Object;

// Something that finishes later (a background load, a user's answer), shared by reference count
// between its creator (for scripts: the managed wrapper), the preload queue and the finished list.
// A coroutine that waits for it registers a continuation that the main thread runs once it is done.
class AsyncOperation
{
public:
    using CompletionCallback = void (*)(Object* object, void* userData);
    using CleanupCallback = void (*)(void* userData);

    // The creator holds the first reference.
    AsyncOperation();
    virtual ~AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}

    void Retain();
    // Deletes the operation with its last reference.
    void Release();
    int GetReferenceCount();

    // object may be null (instance ID 0): the completion then never runs, only the cleanup.
    void SetCoroutineCallback(CompletionCallback completion, Object* object, void* userData, CleanupCallback cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Completion when the waiting object still exists, cleanup always; the callback is then gone.
    void InvokeCoroutine();
    // Cleanup only.
    void CancelCoroutine();

private:
    int m_ReferenceCount;
    Mutex m_ReferenceCountMutex;
    CompletionCallback m_CoroutineCallback;
    CleanupCallback m_CleanupCallback;
    void* m_UserData;
    int m_CoroutineObjectInstanceID;
};

#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include "Runtime/Threads/Mutex.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/threads.h>

#include <pthread.h>

#include <algorithm>
#include <vector>

namespace
{
struct AttachedThread
{
    pthread_t thread{};
    bool used = false;
    MonoThread* runtimeThread = nullptr;
    int count = 0;
};

constexpr int kAttachedThreadCount = 4;
AttachedThread s_Threads[kAttachedThreadCount];

pthread_t s_MainThread{};
bool s_HasMainThread = false;
bool s_Stopping = false;

std::vector<ScriptingThreadHolder*>& Holders()
{
    static std::vector<ScriptingThreadHolder*> holders;
    return holders;
}

Mutex& AttachMutex()
{
    static Mutex mutex;
    return mutex;
}
} // namespace

void SetScriptingMainThread()
{
    s_MainThread = pthread_self();
    s_HasMainThread = true;
}

bool IsScriptingMainThread()
{
    return s_HasMainThread && pthread_equal(s_MainThread, pthread_self());
}

void* AttachCurrentThreadToScripting(MonoDomain* domain)
{
    MutexLock lock(AttachMutex());
    const pthread_t self = pthread_self();
    // The thread's own entry wins over a free one before it: claiming the free one would attach
    // the thread twice, and its first detach would detach it while the other entry still counts.
    AttachedThread* freeEntry = nullptr;
    for (AttachedThread& entry : s_Threads)
    {
        if (entry.used && pthread_equal(entry.thread, self))
        {
            ++entry.count;
            return &entry;
        }
        if (!entry.used && freeEntry == nullptr)
            freeEntry = &entry;
    }
    // The runtime is going: attaching now would meet its cleanup half way.
    if (freeEntry == nullptr || s_Stopping)
        return nullptr;
    freeEntry->used = true;
    freeEntry->thread = self;
    // A thread that is not attached yet has no current domain to pass; the runtime would crash
    // on null.
    freeEntry->runtimeThread = mono_thread_attach(domain != nullptr ? domain : mono_get_root_domain());
    freeEntry->count = 1;
    return freeEntry;
}

bool DetachCurrentThreadFromScripting()
{
    MutexLock lock(AttachMutex());
    const pthread_t self = pthread_self();
    for (AttachedThread& entry : s_Threads)
    {
        if (!entry.used || !pthread_equal(entry.thread, self))
            continue;
        if (--entry.count == 0)
        {
            mono_thread_detach(entry.runtimeThread);
            entry = AttachedThread();
        }
        return true;
    }
    return false;
}

int GetAttachedScriptingThreadCount()
{
    MutexLock lock(AttachMutex());
    int count = 0;
    for (const AttachedThread& entry : s_Threads)
        count += entry.used ? 1 : 0;
    return count;
}

void AddScriptingThreadHolder(ScriptingThreadHolder* holder)
{
    MutexLock lock(AttachMutex());
    Holders().push_back(holder);
}

void RemoveScriptingThreadHolder(ScriptingThreadHolder* holder)
{
    MutexLock lock(AttachMutex());
    std::vector<ScriptingThreadHolder*>& holders = Holders();
    holders.erase(std::remove(holders.begin(), holders.end(), holder), holders.end());
}

void ReleaseScriptingThreadsForStop()
{
    std::vector<ScriptingThreadHolder*> holders;
    {
        MutexLock lock(AttachMutex());
        s_Stopping = true;
        holders = Holders();
    }
    // Without the lock: each release waits for its thread, which detaches through it.
    for (ScriptingThreadHolder* holder : holders)
        holder->ReleaseScriptingThread();
}

ScriptingThreadScope::ScriptingThreadScope(MonoDomain* domain) : m_Attached(false)
{
    if (IsScriptingMainThread())
        return;
    m_Attached = AttachCurrentThreadToScripting(domain) != nullptr;
}

ScriptingThreadScope::~ScriptingThreadScope()
{
    if (m_Attached)
        DetachCurrentThreadFromScripting();
}

#pragma once

#include <mono/metadata/appdomain.h>

// Native threads that run managed code attach first. Four threads can be attached at once; a
// thread may attach several times and stays attached until it detached as often.
// The runtime start-up records its thread as the main thread.
void SetScriptingMainThread();
bool IsScriptingMainThread();
// Non-null when the calling thread is attached; null when four other threads hold every entry.
void* AttachCurrentThreadToScripting(MonoDomain* domain);
// False when the calling thread had no entry.
bool DetachCurrentThreadFromScripting();
// How many native threads hold an entry now.
int GetAttachedScriptingThreadCount();

// Owner of a native thread that stays attached between its calls into scripts (the audio mixer
// thread while script filters exist). The runtime's cleanup waits for every attached thread to
// end, so its stop first has each holder detach its thread.
class ScriptingThreadHolder
{
public:
    // Main thread; the thread is detached when this returns.
    virtual void ReleaseScriptingThread() = 0;

protected:
    ~ScriptingThreadHolder() = default;
};
void AddScriptingThreadHolder(ScriptingThreadHolder* holder);
void RemoveScriptingThreadHolder(ScriptingThreadHolder* holder);
// The runtime's stop: every holder releases its thread, and from then on no thread attaches
// (threads attached already keep their entries until they detach).
void ReleaseScriptingThreadsForStop();

// Attaches for its lifetime off the main thread; on the main thread it does nothing.
class ScriptingThreadScope
{
public:
    explicit ScriptingThreadScope(MonoDomain* domain);
    ~ScriptingThreadScope();
    ScriptingThreadScope(const ScriptingThreadScope&) = delete;
    ScriptingThreadScope& operator=(const ScriptingThreadScope&) = delete;
    bool IsAttached() const { return m_Attached; }
    // Managed code may run here: on the main thread, or attached (false when no entry was free).
    bool CanRunScripts() const { return m_Attached || IsScriptingMainThread(); }

private:
    bool m_Attached;
};

/*
 * Counts the script filters and attaches or detaches the kit's mixer thread as that count leaves
 * or returns to zero. Attach and Detach hand a static function to the kit, which runs it on the
 * mixer thread, where m_Attached records the outcome. A refusal from inside a kit callback sets
 * m_Retry, which Update acts on later.
 */
#include "Runtime/Audio/ScriptFilterThread.h"

ScriptFilterThread::ScriptFilterThread()
{
    AddScriptingThreadHolder(this);
}

ScriptFilterThread::~ScriptFilterThread()
{
    Detach();
    RemoveScriptingThreadHolder(this);
}

void ScriptFilterThread::SetKit(audiokit::System* kit)
{
    if (kit != m_Kit)
    {
        // Detach still goes through the old m_Kit, so it has to run before the new pointer is
        // stored.
        Detach();
        // A thread its kit could not reach stopped attached with that kit: nothing left to detach.
        m_Attached = false;
    }
    m_Kit = kit;
    if (m_Filters > 0)
        Attach();
}

void ScriptFilterThread::AddFilter(MonoDomain* domain)
{
    if (m_Domain == nullptr)
        m_Domain = domain;
    if (++m_Filters == 1)
        Attach();
}

void ScriptFilterThread::RemoveFilter()
{
    // A filter made under an earlier manager's kit may still release its unit here.
    if (m_Filters == 0)
        return;
    if (--m_Filters == 0)
        Detach();
}

void ScriptFilterThread::Update()
{
    if (!m_Retry)
        return;
    // The count may have changed since the refusal, so it decides the direction now, not the call
    // that failed.
    if (m_Filters == 0)
        Detach();
    else
        Attach();
}

void ScriptFilterThread::Attach()
{
    if (m_Attached || m_Kit == nullptr)
        return;
    m_Retry = m_Kit->callOnMixerThread(&AttachOnMixerThread, this) == audiokit::kResultInsideCallback;
}

void ScriptFilterThread::Detach()
{
    if (!m_Attached || m_Kit == nullptr)
        return;
    m_Retry = m_Kit->callOnMixerThread(&DetachOnMixerThread, this) == audiokit::kResultInsideCallback;
}

void ScriptFilterThread::AttachOnMixerThread(void* self)
{
    auto* thread = static_cast<ScriptFilterThread*>(self);
    if (!thread->m_Attached)
        thread->m_Attached = AttachCurrentThreadToScripting(thread->m_Domain) != nullptr;
}

void ScriptFilterThread::DetachOnMixerThread(void* self)
{
    auto* thread = static_cast<ScriptFilterThread*>(self);
    // A failed detach leaves the flag true, so a later Detach tries again.
    if (thread->m_Attached)
        thread->m_Attached = !DetachCurrentThreadFromScripting();
}

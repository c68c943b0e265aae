#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include <mono/metadata/appdomain.h>

// Keeps the kit's mixer thread attached to the scripting runtime for as long as script audio
// filters exist: attaching and detaching around every block cost most of the block. The thread
// attaches when the first filter's unit is made (or a restarted kit's thread starts with filters
// present) and detaches when the last one goes, before the kit's thread stops and before the
// runtime stops. Each change runs on the mixer thread through the kit. Main thread; when the kit
// cannot run it (Inline mode, inside a kit callback, no free attach entry) each block attaches for
// itself as before.
class ScriptFilterThread : public ScriptingThreadHolder
{
public:
    ScriptFilterThread();
    ~ScriptFilterThread();
    ScriptFilterThread(const ScriptFilterThread&) = delete;
    ScriptFilterThread& operator=(const ScriptFilterThread&) = delete;

    // The kit whose mixer thread runs the filters, once started; null before it closes. Attaches
    // a started kit's thread when filters exist, detaches the thread of the kit it replaces.
    void SetKit(audiokit::System* kit);
    // A filter's kit unit was made or released.
    void AddFilter(MonoDomain* domain);
    void RemoveFilter();
    // Detaches the thread; the filters stay counted.
    void Detach();
    // Once a frame: retries the attach or detach a kit callback made the kit refuse.
    void Update();

    int GetFilterCount() const { return m_Filters; }
    bool IsMixerThreadAttached() const { return m_Attached; }

    void ReleaseScriptingThread() override { Detach(); }

private:
    void Attach();
    static void AttachOnMixerThread(void* self);
    static void DetachOnMixerThread(void* self);

    audiokit::System* m_Kit = nullptr;
    MonoDomain* m_Domain = nullptr;
    int m_Filters = 0;
    // Written on the mixer thread inside a call the main thread waits for.
    bool m_Attached = false;
    bool m_Retry = false;
};

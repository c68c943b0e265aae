/*
 * Puts a script's audio callback into the kit's mixing as a DSP unit. Creating the unit stores the
 * filter as its user data and registers it with the AudioManager's filter thread; the read
 * callback finds the filter again through that user data and passes each block through a shared
 * managed array. Cleanup stops a source playing the unit, releases the unit and then unregisters
 * it, so registration and removal must stay paired.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptFilterThread.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
const char* const kAudioCustomFilterFile = "Runtime/Audio/AudioCustomFilter";

void LogKitError(audiokit::Result result)
{
    if (result != audiokit::kResultOk)
        LogMessageString(AudioKitErrorText(result), 0, kAudioCustomFilterFile, 0, kLogModeError);
}
} // namespace

// The unit stays null if the audio manager or the kit's system does not exist yet; GetOrCreateDSP
// tries again later.
AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour)
    : m_Domain(nullptr), m_Behaviour(behaviour), m_PlayingSourceID(0)
{
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

// Also records the calling thread's current domain, even when the unit already exists or cannot be
// made, so it must be called on a thread that is in the script domain.
void AudioCustomFilter::CreateDSP()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!HasDSP() && manager != nullptr && manager->GetAudioKitSystem() != nullptr)
    {
        audiokit::DSPDescription description{};
        description.channels = 0;
        description.read = &AudioCustomFilterRead;
        // The kit keeps this raw pointer, so the filter must stay at its address until the unit is
        // released.
        description.userdata = this;
        const audiokit::Result result = manager->GetAudioKitSystem()->createDSP(&description, &m_DSP);
        if (result != audiokit::kResultOk)
        {
            m_DSP = {};
            LogKitError(result);
        }
        m_DSP.setBypass(true);
        m_Domain = mono_domain_get();
        // Counted only for a unit that exists, because Cleanup removes the filter only when it has
        // one.
        if (HasDSP())
            manager->GetScriptFilterThread().AddFilter(m_Domain);
        return;
    }
    m_Domain = mono_domain_get();
}

audiokit::DSP AudioCustomFilter::GetOrCreateDSP()
{
    CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (!HasDSP())
        return;
    if (AudioSource* source = GetPlayingSource())
    {
        // Cleared before the stop, so GetPlayingSource already answers null while Stop runs.
        m_PlayingSourceID = 0;
        source->Stop();
    }
    // Once the kit's system is gone its units went with it: nothing to release.
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->GetAudioKitSystem() != nullptr)
        LogKitError(m_DSP.release());
    // The null handle makes a second Cleanup return at once, so the destructor can follow an
    // explicit call without releasing or uncounting twice.
    m_DSP = {};
    if (manager != nullptr)
        manager->GetScriptFilterThread().RemoveFilter();
}

AudioSource* AudioCustomFilter::GetPlayingSource() const
{
    // An ID whose object is gone, or belongs to something other than an AudioSource, yields null
    // instead of a bad cast.
    Object* object = m_PlayingSourceID != 0 ? FindObjectByInstanceId(m_PlayingSourceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(AudioSource::GetClassIDStatic()) ? static_cast<AudioSource*>(object)
                                                                                        : nullptr;
}

void AudioCustomFilter::SetPlayingSource(AudioSource* source)
{
    m_PlayingSourceID = source != nullptr ? source->GetInstanceID() : 0;
}

// Every path returns success, because a block the script cannot process is meant to pass through
// rather than fail the mix.
audiokit::Result AudioCustomFilterRead(audiokit::DSPState* state, float* in, float* out, unsigned length,
                                       int inChannels, int)
{
    void* userData = nullptr;
    if (state == nullptr || state->instance.getUserData(&userData) != audiokit::kResultOk || userData == nullptr)
        return audiokit::kResultOk;
    auto* filter = static_cast<AudioCustomFilter*>(userData);
    MonoBehaviour* behaviour = filter->GetBehaviour();
    if (behaviour == nullptr || !behaviour->GetEnabled())
        return audiokit::kResultOk;

    // While filters exist the mixer thread stays attached and this only counts; otherwise (no
    // entry was free when the first filter came, Inline mode off the main thread) it attaches.
    ScriptingThreadScope attach(filter->GetDomain());
    // No free attach slot, or the runtime stops: no managed code here; the kit's copy of the
    // input passes through.
    if (!attach.CanRunScripts())
        return audiokit::kResultOk;
    AudioManager* manager = GetAudioManagerPtr();
    ScriptSampleBuffers* buffers = manager != nullptr ? manager->GetScriptSampleBuffers() : nullptr;
    MonoObject* instance = behaviour->GetInstance();
    MonoMethod* method = behaviour->GetMethod(kScriptOnAudioFilterRead);
    if (buffers == nullptr || instance == nullptr || method == nullptr || inChannels <= 0)
        return audiokit::kResultOk;

    // Never show the script more than the array holds: a larger block goes in parts of whole frames.
    const unsigned framesPerPart = static_cast<unsigned>(buffers->GetFilterAllocated() / inChannels);
    if (framesPerPart == 0)
        return audiokit::kResultOk;
    int channels = inChannels;
    for (unsigned done = 0; done < length;)
    {
        const unsigned frames = std::min(framesPerPart, length - done);
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(inChannels);
        const size_t offset = static_cast<size_t>(done) * static_cast<size_t>(inChannels);
        MonoArray* array = buffers->GetFilterArray(static_cast<int>(count));
        float* samples = reinterpret_cast<float*>(mono_array_addr_with_size(array, sizeof(float), 0));
        std::memcpy(samples, in + offset, count * sizeof(float));
        // The array goes in as an object reference, the channel count as the address of an int.
        void* arguments[2] = {array, &channels};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, instance, arguments, &exception);
        if (exception != nullptr)
        {
            // Logged once for the block; the rest of it passes through as the kit copied it.
            LogScriptingException(exception, behaviour->GetInstanceID(), std::string());
            break;
        }
        // Copied back only after the call succeeds, so a part whose call throws keeps the input
        // already in the output, while earlier parts keep the script's result.
        std::memcpy(out + offset, samples, count * sizeof(float));
        done += frames;
    }
    return audiokit::kResultOk;
}

/*
 * Holds one kit DSP unit for an effect component, with the unit's type taken from m_DSPType, and
 * uses the unit's bypass flag to follow the component's enabled state. The unit is made on demand,
 * survives disabling and is released by the destructor.
 */
#include "Runtime/Audio/AudioFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"

AudioFilter::AudioFilter(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_DSPType(0)
{
}

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

void AudioFilter::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    Update();
}

// Without an audio manager or kit system the handle stays null, so a later call tries again.
void AudioFilter::CreateDSP()
{
    if (HasDSP())
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetAudioKitSystem() == nullptr)
        return;
    // The kit's answer is not examined: a refused unit stays a null handle.
    manager->GetAudioKitSystem()->createDSPByType(m_DSPType, &m_DSP);
    m_DSP.setBypass(!GetEnabled());
}

audiokit::DSP AudioFilter::GetOrCreateDSP()
{
    CreateDSP();
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (!HasDSP())
        return;
    m_DSP.release();
    m_DSP = {};
}

void AudioFilter::AddToUpdateLists()
{
    CreateDSP();
    // The parameters reach the unit before it is heard.
    Update();
    m_DSP.setBypass(false);
}

// Bypasses the unit rather than releasing it, so enabling again reuses the same handle.
void AudioFilter::RemoveFromUpdateLists()
{
    if (HasDSP())
        m_DSP.setBypass(true);
}

void RegisterAudioFilterClass()
{
    RegisterClassAfterBase<AudioFilter>(&RegisterBehaviourClass, true);
}

void RegisterAudioFilterCallbacks()
{
    RegisterClassCallbacks(AudioFilter::GetClassIDStatic(), &RegisterAudioFilterClass, nullptr, nullptr);
}

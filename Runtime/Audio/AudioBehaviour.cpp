/*
 * Routes the per-frame and the fixed-step update to a single DoUpdate. Both entry points ask
 * IsUpdateStep, which settles an automatic mode through the audio manager and then compares it
 * with the caller's step.
 */
#include "Runtime/Audio/AudioBehaviour.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"

AudioBehaviour::AudioBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_VelocityUpdateMode(kVelocityUpdateModeAuto)
{
}

bool AudioBehaviour::IsUpdateStep(int mode)
{
    if (m_VelocityUpdateMode == kVelocityUpdateModeAuto)
    {
        AudioManager* manager = GetAudioManagerPtr();
        Tovak::GameObject* gameObject = GetGameObject();
        // Without a manager or game object the mode stays automatic, matches neither step, and is
        // looked up again on the next call.
        if (manager != nullptr && gameObject != nullptr)
            m_VelocityUpdateMode = manager->GetAutomaticUpdateMode(*gameObject);
    }
    return m_VelocityUpdateMode == mode;
}

void AudioBehaviour::Update()
{
    if (IsUpdateStep(kVelocityUpdateModeDynamic))
        DoUpdate();
}

void AudioBehaviour::FixedUpdate()
{
    if (IsUpdateStep(kVelocityUpdateModeFixed))
        DoUpdate();
}

void RegisterAudioBehaviourClass()
{
    RegisterClassAfterBase<AudioBehaviour>(&RegisterBehaviourClass, true);
}

void RegisterAudioBehaviourCallbacks()
{
    RegisterClassCallbacks(AudioBehaviour::GetClassIDStatic(), &RegisterAudioBehaviourClass, nullptr, nullptr);
}

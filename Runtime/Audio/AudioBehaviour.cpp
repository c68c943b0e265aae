#include "Runtime/Audio/AudioBehaviour.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"

AudioBehaviour::AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

void RegisterAudioBehaviourClass()
{
    RegisterClassAfterBase<AudioBehaviour>(&RegisterBehaviourClass, true);
}

void RegisterAudioBehaviourCallbacks()
{
    RegisterClassCallbacks(AudioBehaviour::GetClassIDStatic(), &RegisterAudioBehaviourClass, nullptr, nullptr);
}

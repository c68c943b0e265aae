#pragma once

#include "Runtime/GameCode/Behaviour.h"

// The common base of the audio components that sit on a transform (sources, listeners).
class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)
public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode);
};

// How a source or listener estimates its velocity: resolved once from `kAuto`.
enum AudioVelocityUpdateMode
{
    kVelocityUpdateModeAuto = 0,
    kVelocityUpdateModeFixed = 1,
    kVelocityUpdateModeDynamic = 2,
};

void RegisterAudioBehaviourClass();
void RegisterAudioBehaviourCallbacks();

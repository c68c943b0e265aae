#pragma once

#include "Runtime/GameCode/Behaviour.h"

// How a source or listener estimates its velocity: resolved once from `kAuto`.
enum AudioVelocityUpdateMode
{
    kVelocityUpdateModeAuto = 0,
    kVelocityUpdateModeFixed = 1,
    kVelocityUpdateModeDynamic = 2,
};

// The common base of the audio components that sit on a transform (sources, listeners): each
// runs its `DoUpdate` per frame or per fixed step, never both.
class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)
public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode);

    void Update() override;
    void FixedUpdate() override;
    virtual void DoUpdate() = 0;

    // Stored raw; `kAuto` reads back as the resolved mode after the first update.
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

private:
    // Resolves `kAuto` once and tells whether this step is the component's.
    bool IsUpdateStep(int mode);

    int m_VelocityUpdateMode;
};

void RegisterAudioBehaviourClass();
void RegisterAudioBehaviourCallbacks();

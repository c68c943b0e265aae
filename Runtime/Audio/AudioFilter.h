#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/GameCode/Behaviour.h"

// The base of the filter components: one kit DSP unit of the component's type, owned by the
// component, created on first need and bypassed while the component is disabled.
class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour, 181)
public:
    AudioFilter(MemoryLabel label, ObjectCreationMode mode);
    ~AudioFilter() override;

    void AfterLoad(int mode) override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    // Null handle without a kit system.
    audiokit::DSP GetOrCreateDSP();
    void ReleaseDSP();
    bool HasDSP() const { return !(m_DSP == audiokit::DSP{}); }
    audiokit::DSP GetDSP() const { return m_DSP; }
    int GetDSPType() const { return m_DSPType; }

protected:
    void CreateDSP();

    int m_DSPType;
    audiokit::DSP m_DSP;
};

void RegisterAudioFilterClass();
void RegisterAudioFilterCallbacks();

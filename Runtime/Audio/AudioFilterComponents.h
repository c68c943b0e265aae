#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioFilter.h"

#include <cstdint>

// The six filter components. Each pushes its fields to its kit unit in parameter-index order;
// the managed setters store raw values and call `Update`, only loading clamps.

class AudioChorusFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter, 166)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Update() override;

    float m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth, m_FeedBack;
};

class AudioDistortionFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter, 170)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Update() override;

    float m_DistortionLevel;
};

class AudioEchoFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter, 168)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Update() override;

    uint32_t m_Delay;
    float m_DecayRatio, m_WetMix, m_DryMix;
};

class AudioHighPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter, 165)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Update() override;

    float m_CutoffFrequency, m_HighpassResonanceQ;
};

class AudioLowPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter, 169)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Update() override;

    float m_CutoffFrequency, m_LowpassResonanceQ;
    // Read by a source's spatial update: the cutoff as a function of the distance ratio.
    AnimationCurve lowpassLevelCustomCurve;
};

class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter, 164)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Update() override;

    void SetReverbPreset(int preset);
    // Copies the preset's row into the fields; 27 and above, and negative values, keep user values.
    void ApplyPreset();

    float m_DryLevel, m_Room, m_RoomHF, m_RoomRolloff, m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel,
        m_ReverbLevel, m_ReverbDelay, m_Diffusion, m_Density, m_HFReference, m_RoomLF, m_LFReference,
        m_ReflectionsDelay;
    int m_ReverbPreset;
};

void RegisterAudioFilterComponentsCallbacks();

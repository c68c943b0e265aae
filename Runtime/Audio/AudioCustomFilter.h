#pragma once

#include "Platform/AudioKit/AudioKit.h"

#include <mono/metadata/appdomain.h>

class AudioSource;
class MonoBehaviour;

// A script's OnAudioFilterRead as a kit DSP unit: the unit's read callback hands each block to the
// script on the kit's mixer thread. Owned by its behaviour; not an engine object.
class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void CreateDSP();
    audiokit::DSP GetOrCreateDSP();
    audiokit::DSP GetDSP() const { return m_DSP; }
    bool HasDSP() const { return !(m_DSP == audiokit::DSP{}); }
    // Stops a source that plays the unit directly, then releases the unit.
    void Cleanup();

    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    MonoDomain* GetDomain() const { return m_Domain; }
    // The clip-less source that plays the unit as its generator, or null. Kept by instance ID:
    // the source can be freed first, when its game object is torn down.
    AudioSource* GetPlayingSource() const;
    void SetPlayingSource(AudioSource* source);

private:
    MonoDomain* m_Domain;
    audiokit::DSP m_DSP;
    MonoBehaviour* m_Behaviour;
    int m_PlayingSourceID;
};

// The unit's read callback: the block through the script, or through unchanged when the script
// throws, its behaviour is disabled or the thread cannot attach.
audiokit::Result AudioCustomFilterRead(audiokit::DSPState* state, float* in, float* out, unsigned length,
                                       int inChannels, int outChannels);

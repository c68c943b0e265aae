#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LinkedList.h"

#include <atomic>
#include <cstdint>
#include <vector>

class AudioClip;
class AudioSource;

enum AudioRolloffMode
{
    kRolloffLogarithmic = 0,
    kRolloffLinear = 1,
    kRolloffCustom = 2,
};

// One clip played once beside the source's main channel.
struct AudioSourceOneShot
{
    audiokit::Channel channel;
    AudioClip* clip = nullptr;
    float volumeScale = 1.0f;
    AudioSource* source = nullptr;
};

// A sound in the scene: a main kit channel for its clip, one-shots beside it, two channel groups
// (dry past the filters, wet through them) and the 3D model the kit's roll-off callback reads.
class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Deactivate(int mode) override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    void Play(uint64_t delay = 0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop();
    void Pause();
    bool IsPlaying();
    void PauseOneShots();
    void UnpauseOneShots();
    void Cleanup();

    void SetupGroups();
    void ReleaseGroups();
    void ApplyChannelGroup(audiokit::Channel channel);
    void AssignProps();
    bool GetFilterDSPs(std::vector<audiokit::DSP>& dsps, bool create);
    void ApplyFilters();

    void DoUpdate() override;
    bool UpdateChannel(audiokit::Channel channel);
    // Mixer thread: reads the published roll-off snapshot only.
    float GetRolloffGain(float distance);

    // Properties.
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetPan(float pan);
    void SetDopplerLevel(float level);
    void SetMinDistance(float distance);
    float GetMinDistance() const { return MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return MaxDistance; }
    void SetPriority(int priority);
    void SetMute(bool mute);
    void SetLoop(bool loop);
    void SetBypassEffects(bool bypass);
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetPanLevel(float level);
    float GetPanLevel() const;
    void SetSpread(float spread);
    float GetSpread() const;
    void SetRolloffMode(int mode);
    int GetRolloffMode() const { return rolloffMode; }
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;
    void SetSecPosition(float seconds);
    float GetSecPosition();
    void SetSamplePosition(unsigned samples);
    unsigned GetSamplePosition();
    // The main channel's recent output or its spectrum; without one the array stays as it is.
    void GetOutputData(float* samples, int count, int channelOffset);
    void GetSpectrumData(float* samples, int count, int channelOffset, int window);
    // The roll-off curve changed under a script: republish it for the mixer.
    void RolloffCurveChanged() { PublishRolloff(); }

    audiokit::Channel GetChannel() const { return m_Channel; }
    bool HasChannel() const { return !(m_Channel == audiokit::Channel{}); }
    const std::vector<AudioSourceOneShot*>& GetOneShots() const { return m_OneShots; }
    bool GetPausedFlag() const { return m_Paused; }
    unsigned GetStartSample() const { return m_StartSample; }
    audiokit::ChannelGroup GetDryGroup() const { return m_DryGroup; }
    audiokit::ChannelGroup GetWetGroup() const { return m_WetGroup; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    // The manager's lists and schedule record.
    LinkedListElement<AudioSource>& GetNode() { return m_Node; }
    LinkedListElement<AudioSource>& GetScheduledNode() { return m_ScheduledNode; }
    uint64_t GetScheduledDelay() const { return m_ScheduledDelay; }
    void SetScheduledDelay(uint64_t delay) { m_ScheduledDelay = delay; }

    // Serialized fields.
    PPtr<AudioClip> m_audioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool Loop;
    bool Mute;
    int Priority;
    float DopplerLevel;
    float MinDistance;
    float MaxDistance;
    float Pan2D;
    int32_t rolloffMode;
    bool BypassEffects;
    AnimationCurve rolloffCustomCurve;
    AnimationCurve panLevelCustomCurve;
    AnimationCurve spreadCustomCurve;

private:
    void ApplyCurveRule();
    void PublishRolloff();
    void FreeOneShots();
    void StopMainChannel();
    // Off the manager's playing and scheduled lists.
    void LeaveManager();
    float EvaluateDistanceCurve(AnimationCurve& curve, float distance);
    // Out of line and under the lock: keeps the other modes' path free of calls.
    [[gnu::noinline]] float EvaluateRolloffCurveSnapshot(float time);

    audiokit::Channel m_Channel;
    std::vector<AudioSourceOneShot*> m_OneShots;
    audiokit::ChannelGroup m_DryGroup;
    audiokit::ChannelGroup m_WetGroup;
    bool m_HasDryGroup;
    bool m_HasWetGroup;
    bool m_IgnoreListenerVolume;
    Vector3f m_LastPosition;
    unsigned m_StartSample;
    bool m_Paused;
    uint64_t m_ScheduledDelay;
    LinkedListElement<AudioSource> m_Node;
    LinkedListElement<AudioSource> m_ScheduledNode;

    // What the roll-off callback reads, published whenever it changes: the scalars as atomics,
    // the curve as a copy under the lock (only the custom mode reads it).
    std::atomic<int> m_RolloffModeSnapshot{kRolloffLogarithmic};
    std::atomic<float> m_MinDistanceSnapshot{1.0f};
    std::atomic<float> m_MaxDistanceSnapshot{500.0f};
    Mutex m_RolloffMutex;
    AnimationCurve m_RolloffCurveSnapshot;
};

// The filter unit of a built-in filter or a script filter component, or a null handle.
audiokit::DSP GetComponentFilterDSP(Tovak::Component* component, bool create);

// The source a channel's user data names: itself, or a one-shot record's owner (bit 0 set).
AudioSource* GetAudioSourceOfChannel(audiokit::Channel channel);

void RegisterAudioSourceClass();
void RegisterAudioSourceCallbacks();

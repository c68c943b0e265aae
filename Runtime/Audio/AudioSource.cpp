/*
 * Plays a clip, or the output of a script filter, on one main kit channel, with any number of
 * one-shots beside it. Play and PlayOneShot make the groups, get a channel, rebuild the filter
 * chain, push the stored properties and hand the source to the audio manager; DoUpdate then feeds
 * position, velocity and distance curves to the channels and frees finished one-shots. A channel
 * finds its way back through its user data, which holds the source or a tagged one-shot record, so
 * channels must stop before either is freed. The roll-off callback reads published copies of the
 * mode, distances and curve, never the serialized fields, so a change to those needs
 * PublishRolloff.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioFilterComponents.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioUtilities.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char* const kAudioSourceFile = "Runtime/Audio/AudioSource";
// UpdateChannel casts the component found under this ID straight to Rigidbody, so the two must
// stay in step.
constexpr int kRigidbodyClassID = 54;

void LogKitError(audiokit::Result result)
{
    if (result != audiokit::kResultOk)
        LogMessageString(AudioKitErrorText(result), 0, kAudioSourceFile, 0, kLogModeError);
}

// Leaves a single key at time 0, the form EvaluateDistanceCurve returns as a constant without
// looking at the distance. The keys are edited in place, so the cache has to be invalidated by
// hand.
void MakeConstant(AnimationCurve& curve, float value)
{
    curve.GetKeys().clear();
    Keyframe key(0.0f, value);
    curve.GetKeys().push_back(key);
    curve.InvalidateCache();
}

audiokit::Vector ToKit(const Vector3f& v)
{
    return audiokit::Vector{v.x, v.y, v.z};
}

// Null when the component has no game object or the object has no transform; callers must handle
// both.
Transform* TransformOf(Tovak::Component& component)
{
    Tovak::GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}
} // namespace

// m_Paused starts true so that IsPlaying asks the kit about the channel until Play clears the
// flag.
AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode),
      m_PlayOnAwake(true),
      m_Volume(1.0f),
      m_Pitch(1.0f),
      Loop(false),
      Mute(false),
      Priority(128),
      DopplerLevel(1.0f),
      MinDistance(1.0f),
      MaxDistance(500.0f),
      Pan2D(0.0f),
      rolloffMode(kRolloffLogarithmic),
      BypassEffects(false),
      m_HasDryGroup(false),
      m_HasWetGroup(false),
      m_IgnoreListenerVolume(false),
      m_LastPosition(0.0f, 0.0f, 0.0f),
      m_StartSample(0),
      m_Paused(true),
      m_ScheduledDelay(0),
      m_Node(this),
      m_ScheduledNode(this)
{
    // The custom roll-off curve stays empty here; ApplyCurveRule fills it when CheckConsistency
    // runs.
    MakeConstant(panLevelCustomCurve, 1.0f);
    MakeConstant(spreadCustomCurve, 0.0f);
    PublishRolloff();
    // There is no channel yet, so the setters only clamp the fields and publish the roll-off.
    AssignProps();
}

AudioSource::~AudioSource()
{
    // First: no channel may keep naming this source (or its records) to the mixer thread. The
    // siblings are not looked at: a game object being torn down may have freed them already, and
    // a script filter keeps this source by instance ID.
    StopMainChannel();
    // The one-shot channels carry pointers to their records, so they are stopped here before the
    // manager lists and the groups go.
    FreeOneShots();
    LeaveManager();
    ReleaseGroups();
}

// The names, their order and the Align calls after the runs of bools make up the stored layout;
// changing any of them changes how saved data is read.
template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 2048);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(Loop, "Loop");
    transfer.Transfer(Mute, "Mute");
    transfer.Align();
    transfer.Transfer(Priority, "Priority");
    transfer.Transfer(DopplerLevel, "DopplerLevel");
    transfer.Transfer(MinDistance, "MinDistance");
    transfer.Transfer(MaxDistance, "MaxDistance");
    transfer.Transfer(Pan2D, "Pan2D");
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(BypassEffects, "BypassEffects");
    transfer.Align();
    transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
}

IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioSource::ApplyCurveRule()
{
    // Key times are fractions of MaxDistance, not world units. The default falls from 1 at the
    // source to 0 at MaxDistance, so with a MaxDistance of 500 a listener 250 away evaluates it at
    // 0.5.
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        rolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        rolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    if (panLevelCustomCurve.GetKeyCount() == 0)
        MakeConstant(panLevelCustomCurve, 1.0f);
    if (spreadCustomCurve.GetKeyCount() == 0)
        MakeConstant(spreadCustomCurve, 0.0f);
    // Only constant curves are clamped to 0..1; a curve with two or more keys keeps its values.
    // Writing through GetKey bypasses the cache, hence the invalidation.
    for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve})
        if (curve->GetKeyCount() == 1)
        {
            curve->GetKey(0).value = std::clamp(curve->GetKey(0).value, 0.0f, 1.0f);
            curve->InvalidateCache();
        }
}

// Brings loaded or edited fields into range, then refills empty curves and publishes the result
// for the mixer.
void AudioSource::CheckConsistency()
{
    Component::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    Priority = std::clamp(Priority, 0, 255);
    DopplerLevel = std::clamp(DopplerLevel, 0.0f, 5.0f);
    // MinDistance is settled first because it bounds MaxDistance: with both at 0, MaxDistance
    // becomes 0.000001. At larger distances float rounding swallows that margin and the two can be
    // equal, which the linear case of GetRolloffGain handles as an empty range.
    MinDistance = std::max(MinDistance, 0.0f);
    MaxDistance = std::max(MaxDistance, MinDistance + 0.000001f);
    ApplyCurveRule();
    PublishRolloff();
}

// Works by emptying the curves and letting CheckConsistency refill them: roll-off from 1 to 0, pan
// level 1, spread 0. The scalar fields are only clamped, not set back to the constructor's values.
void AudioSource::ResetDefaults()
{
    rolloffCustomCurve.GetKeys().clear();
    panLevelCustomCurve.GetKeys().clear();
    spreadCustomCurve.GetKeys().clear();
    rolloffCustomCurve.InvalidateCache();
    panLevelCustomCurve.InvalidateCache();
    spreadCustomCurve.InvalidateCache();
    CheckConsistency();
}

// Must follow each change to the mode, the distances or the roll-off curve, or the mixer goes on
// with the old values. The scalars are stored one by one, so a reader may see a new minimum with
// an old maximum for a moment; the final clamp in GetRolloffGain bounds what comes of that. The
// curve is a whole object and needs the lock for its copy.
void AudioSource::PublishRolloff()
{
    m_RolloffModeSnapshot.store(rolloffMode, std::memory_order_relaxed);
    m_MinDistanceSnapshot.store(MinDistance, std::memory_order_relaxed);
    m_MaxDistanceSnapshot.store(MaxDistance, std::memory_order_relaxed);
    MutexLock lock(m_RolloffMutex);
    m_RolloffCurveSnapshot = rolloffCustomCurve;
}

// Loading writes the fields directly, past the setters, so the properties are pushed and the
// roll-off published again here.
void AudioSource::AfterLoad(int mode)
{
    if (IsActive())
        SetupGroups();
    AssignProps();
    PublishRolloff();
    // Seeds the position UpdateChannel measures movement from. Without it, a source loaded at x =
    // 100 would seem to have come from the origin in one frame: at 0.02 seconds that is 5000 units
    // per second of false Doppler velocity.
    if (IsActive() && (mode & (1 | 4 | 8)) != 0)
        if (Transform* transform = TransformOf(*this))
            m_LastPosition = transform->GetPosition();
    Behaviour::AfterLoad(mode);
}

void AudioSource::Deactivate(int mode)
{
    // A game object kept across a level load keeps sounding.
    if (mode == kDeactivateKeptAcrossLevelLoad)
        return;
    Behaviour::Deactivate(mode);
    // The flags are cleared with the groups, so a later Play or an active AfterLoad creates new
    // ones through SetupGroups.
    ReleaseGroups();
}

// The IsPlaying test keeps a source that already sounds from being restarted, since Play on a
// running channel stops it and begins again.
void AudioSource::AddToUpdateLists()
{
    if (m_PlayOnAwake && IsWorldPlaying() && !IsPlaying() && IsActive() && GetEnabled())
        Play(0);
}

void AudioSource::RemoveFromUpdateLists()
{
    Stop();
}

// Stop comes first because it takes the filter units out of the kit's chain and clears the script
// filters' link to this source; only then are the units released, and the groups that held them
// last.
void AudioSource::Cleanup()
{
    Stop();
    if (Tovak::GameObject* gameObject = GetGameObject())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Tovak::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (auto* filter = dynamic_cast<AudioFilter*>(component))
                filter->ReleaseDSP();
            else if (auto* behaviour = dynamic_cast<MonoBehaviour*>(component))
                if (AudioCustomFilter* scriptFilter = behaviour->GetAudioCustomFilter())
                    scriptFilter->Cleanup();
        }
    ReleaseGroups();
}

// Has three outcomes for a source with a channel or without: a paused channel resumes, a running
// one is stopped and started anew, and a source without a channel gets a new one. Without a clip,
// the first script filter on the game object generates the sound instead.
void AudioSource::Play(uint64_t delay)
{
    if (!GetEnabled() || !IsActive())
    {
        LogMessage("Can not play a disabled audio source", GetInstanceID(), kAudioSourceFile, 0, kLogModeWarning);
        return;
    }
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetAudioKitSystem() == nullptr)
        return;
    SetupGroups();
    AudioClip* clip = GetAudioClip();
    // Returns before the existing channel is touched, so a clip that is not ready leaves the
    // current sound running.
    if (clip != nullptr && !clip->IsReadyToPlay())
        return;
    if (HasChannel())
    {
        bool paused = false;
        // Resuming goes on from the channel's own position; neither the delay nor m_StartSample is
        // used on this path.
        if (m_Channel.getPaused(&paused) == audiokit::kResultOk && paused)
        {
            AssignProps();
            m_Channel.setPaused(false);
            manager->AddSource(this);
            return;
        }
        // Ends the one-shots too and detaches the filter units, which ApplyFilters puts back
        // below.
        Stop();
    }
    if (clip != nullptr)
        m_Channel = clip->CreateChannel();
    else
    {
        std::vector<audiokit::DSP> dsps;
        // Units come in component order and only the first is considered, so a built-in filter
        // placed before the script filter leads to the warning below.
        if (!GetFilterDSPs(dsps, true))
            return;
        void* userData = nullptr;
        dsps.front().getUserData(&userData);
        if (userData == nullptr)
        {
            Tovak::GameObject* gameObject = GetGameObject();
            char text[512];
            std::snprintf(text, sizeof(text),
                          "Only custom filters can be played. Please add a custom filter or an audioclip to the "
                          "audiosource (%s).",
                          gameObject != nullptr ? gameObject->GetName() : "");
            LogMessage(text, GetInstanceID(), kAudioSourceFile, 0, kLogModeWarning);
            return;
        }
        // Script filters are the only units with user data: the first one plays as the generator.
        auto* scriptFilter = static_cast<AudioCustomFilter*>(userData);
        audiokit::DSP dsp = dsps.front();
        // Has to be set before ApplyFilters runs: that is how it recognises the generator and
        // leaves it on its channel instead of moving it into the wet group.
        scriptFilter->SetPlayingSource(this);
        // The unit may still sit in the wet group from an earlier ApplyFilters call, so it is
        // taken out before it is played as a generator.
        LogKitError(dsp.remove());
        const audiokit::Result played = manager->GetAudioKitSystem()->playDSP(-1, dsp, true, &m_Channel);
        LogKitError(played);
        if (played != audiokit::kResultOk)
            m_Channel = {};
        else
            LogKitError(m_Channel.setMode(audiokit::kMode3D));
    }
    // Covers both a clip that gave no channel and a playDSP call that failed.
    if (!HasChannel())
        return;
    ApplyFilters();
    // The plain pointer has bit 0 clear, which tells GetAudioSourceOfChannel that this is a main
    // channel and not a one-shot record.
    m_Channel.setUserData(this);
    ApplyChannelGroup(m_Channel);
    AssignProps();
    // Sets position, pan level and spread before the channel is scheduled, so that it doesn't
    // begin with stale 3D values.
    UpdateChannel(m_Channel);
    m_Channel.setPosition(m_StartSample, audiokit::kTimeUnitPcm);
    // Nothing here unpauses the new channel; starting it, with the delay, is left to the manager.
    manager->ScheduleSource(this, delay);
    // From now on IsPlaying reports true, even while the delay still holds the channel back.
    m_Paused = false;
}

// Each call adds a record with its own channel, so one-shots overlap each other and the main
// sound. DoUpdate frees a record when its channel ends; Stop and the destructor free the rest.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!GetEnabled() || !IsActive())
    {
        LogMessage("Can not play a disabled audio source", GetInstanceID(), kAudioSourceFile, 0, kLogModeWarning);
        return;
    }
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetAudioKitSystem() == nullptr)
        return;
    SetupGroups();
    auto* record = new AudioSourceOneShot;
    record->channel = clip.CreateChannel();
    record->clip = &clip;
    record->volumeScale = volumeScale;
    record->source = this;
    ApplyFilters();
    // Nothing refers to the record yet, so it can simply be deleted.
    if (record->channel == audiokit::Channel{})
    {
        delete record;
        return;
    }
    // Objects from new are aligned to more than one byte, so bit 0 of the address is free to mark
    // a one-shot: a record at 0x1000 is stored as 0x1001. GetAudioSourceOfChannel strips the bit
    // again.
    record->channel.setUserData(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(record) | 1u));
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (Transform* transform = TransformOf(*this))
        position = transform->GetPosition();
    const audiokit::Vector kitPosition = ToKit(position);
    record->channel.set3DAttributes(&kitPosition, nullptr);
    // The record must be in the list before AssignProps, whose setters reach one-shots only
    // through m_OneShots. That call gives the channel its group, volume, pitch and distances, and
    // only then is it unpaused.
    m_OneShots.push_back(record);
    AssignProps();
    record->channel.setPaused(false);
    manager->AddSource(this);
}

// Stops each channel before deleting its record, because the roll-off callback reads the owner out
// of the record through the channel's user data.
void AudioSource::FreeOneShots()
{
    for (AudioSourceOneShot* record : m_OneShots)
    {
        record->channel.stop();
        delete record;
    }
    m_OneShots.clear();
}

void AudioSource::StopMainChannel()
{
    if (HasChannel())
        m_Channel.stop();
    m_Channel = {};
}

// With the manager gone, the nodes unlink themselves, so no list keeps an element inside a source
// that may be about to be freed.
void AudioSource::LeaveManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveSource(this);
    else
    {
        m_Node.RemoveFromList();
        m_ScheduledNode.RemoveFromList();
    }
}

// Ends the main channel and all one-shots, then detaches the filters and leaves the manager's
// lists. m_StartSample is kept, so the next Play begins at the same sample.
void AudioSource::Stop()
{
    StopMainChannel();
    if (Tovak::GameObject* gameObject = GetGameObject())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i)))
                if (AudioCustomFilter* scriptFilter = behaviour->GetAudioCustomFilter())
                    if (scriptFilter->GetPlayingSource() == this)
                        scriptFilter->SetPlayingSource(nullptr);
    FreeOneShots();
    std::vector<audiokit::DSP> dsps;
    // Passing false lists only units that exist already, so stopping never creates one.
    GetFilterDSPs(dsps, false);
    for (audiokit::DSP& dsp : dsps)
        LogKitError(dsp.remove());
    LeaveManager();
}

// Affects the main channel alone; one-shots are held separately by PauseOneShots.
void AudioSource::Pause()
{
    m_Paused = true;
    if (HasChannel())
        m_Channel.setPaused(true);
}

// Once Play has cleared m_Paused, a channel with a valid handle counts as playing even if the kit
// holds it paused, as during a scheduled delay. After Pause, the kit's own state decides. A handle
// the kit rejects counts as not playing.
bool AudioSource::IsPlaying()
{
    if (!HasChannel())
        return false;
    bool playing = false;
    m_Channel.isPlaying(&playing);
    bool paused = false;
    if (m_Channel.getPaused(&paused) != audiokit::kResultOk)
        return false;
    if (!m_Paused)
        return true;
    return playing && !paused;
}

void AudioSource::PauseOneShots()
{
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.setPaused(true);
}

void AudioSource::UnpauseOneShots()
{
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.setPaused(false);
}

// Can be called repeatedly: it creates only what is absent and moves the groups only when their
// parent has to change. A flag is set only on success, so a failed creation is tried again on the
// next call.
void AudioSource::SetupGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    audiokit::System* system = manager != nullptr ? manager->GetAudioKitSystem() : nullptr;
    if (system == nullptr)
        return;
    if (!m_HasDryGroup)
    {
        const audiokit::Result result = system->createChannelGroup("Dry Group", &m_DryGroup);
        LogKitError(result);
        m_HasDryGroup = result == audiokit::kResultOk;
    }
    if (!m_HasWetGroup)
    {
        const audiokit::Result result = system->createChannelGroup("Wet Group", &m_WetGroup);
        LogKitError(result);
        m_HasWetGroup = result == audiokit::kResultOk;
    }
    audiokit::ChannelGroup* target = m_IgnoreListenerVolume ? manager->GetOwnGroup() : manager->GetMasterGroup();
    if (target == nullptr)
        return;
    audiokit::ChannelGroup parent;
    // Both groups are always moved together, so checking the dry group's parent answers for the
    // wet one as well.
    if (m_DryGroup.getParentGroup(&parent) == audiokit::kResultOk && parent == *target)
        return;
    LogKitError(target->addGroup(m_DryGroup));
    LogKitError(target->addGroup(m_WetGroup));
}

// Clearing the handles and flags makes a second call do nothing and lets SetupGroups start over.
void AudioSource::ReleaseGroups()
{
    if (m_HasDryGroup)
        LogKitError(m_DryGroup.release());
    if (m_HasWetGroup)
        LogKitError(m_WetGroup.release());
    m_DryGroup = {};
    m_WetGroup = {};
    m_HasDryGroup = false;
    m_HasWetGroup = false;
}

// Filters are attached to the wet group only, so putting a channel in the dry group is what
// bypasses them. A channel already in the right group is left alone.
void AudioSource::ApplyChannelGroup(audiokit::Channel channel)
{
    const audiokit::ChannelGroup target = BypassEffects ? m_DryGroup : m_WetGroup;
    audiokit::ChannelGroup current;
    if (channel.getChannelGroup(&current) != audiokit::kResultOk || current == target)
        return;
    LogKitError(channel.setChannelGroup(target));
}

// Runs each stored field through its own setter, which clamps it and pushes it to the main channel
// and the one-shots. SetMinDistance goes before SetMaxDistance so that the maximum is raised
// against the final minimum and the last pair pushed is consistent.
void AudioSource::AssignProps()
{
    SetBypassEffects(BypassEffects);
    SetDopplerLevel(DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(Priority);
    SetMinDistance(MinDistance);
    SetMaxDistance(MaxDistance);
    SetPan(Pan2D);
    SetVolume(m_Volume);
    SetLoop(Loop);
    SetMute(Mute);
    AudioClip* clip = GetAudioClip();
    // A source without a clip is skipped, so a script filter played as the generator keeps the 3D
    // mode Play gave it.
    if (clip != nullptr && HasChannel())
        m_Channel.setMode(clip->m_3D ? audiokit::kMode3D : audiokit::kMode2D);
}

// Collects units in component order, which becomes the order of the filter chain. Components
// without a unit are left out, and false means that none was found.
bool AudioSource::GetFilterDSPs(std::vector<audiokit::DSP>& dsps, bool create)
{
    dsps.clear();
    Tovak::GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const audiokit::DSP dsp = GetComponentFilterDSP(gameObject->GetComponentPtrAtIndex(i), create);
        if (!(dsp == audiokit::DSP{}))
            dsps.push_back(dsp);
    }
    return !dsps.empty();
}

// A null component fails both casts and gives the null handle. With create set, a missing unit is
// made on the way.
audiokit::DSP GetComponentFilterDSP(Tovak::Component* component, bool create)
{
    if (auto* filter = dynamic_cast<AudioFilter*>(component))
        return create ? filter->GetOrCreateDSP() : filter->GetDSP();
    if (auto* behaviour = dynamic_cast<MonoBehaviour*>(component))
        return create ? behaviour->GetOrCreateAudioCustomFilterDSP() : behaviour->GetAudioCustomFilterDSP();
    return {};
}

// Takes out and re-adds each unit in component order, so the order of adding matches the
// components even when a filter was added later. Without a wet group there is nothing to attach
// to.
void AudioSource::ApplyFilters()
{
    if (!m_HasWetGroup)
        return;
    std::vector<audiokit::DSP> dsps;
    GetFilterDSPs(dsps, true);
    for (audiokit::DSP& dsp : dsps)
    {
        // The unit this source plays as its generator stays on its channel.
        void* userData = nullptr;
        dsp.getUserData(&userData);
        if (userData != nullptr && static_cast<AudioCustomFilter*>(userData)->GetPlayingSource() == this)
            continue;
        LogKitError(dsp.remove());
        LogKitError(m_WetGroup.addDSP(dsp, nullptr));
    }
}

// Properties: the main channel first, then every one-shot.
void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    if (HasChannel())
        m_Channel.setVolume(m_Volume);
    // One-shots scale the source's volume by their own: at a volume of 0.8, a record with a scale
    // of 0.5 plays at 0.4.
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.setVolume(m_Volume * record->volumeScale);
}

// The kit takes a frequency, so pitch multiplies the clip's sample rate: 1.5 on a 44100 Hz clip
// gives 66150 Hz. Each one-shot uses the rate of its own clip, and a generator without a clip gets
// no frequency.
void AudioSource::SetPitch(float pitch)
{
    m_Pitch = pitch;
    AudioClip* clip = GetAudioClip();
    if (HasChannel() && clip != nullptr)
        m_Channel.setFrequency(m_Pitch * static_cast<float>(clip->GetFrequency()));
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.setFrequency(m_Pitch * static_cast<float>(record->clip->GetFrequency()));
}

void AudioSource::SetPan(float pan)
{
    Pan2D = std::clamp(pan, -1.0f, 1.0f);
    if (HasChannel())
        m_Channel.setPan(Pan2D);
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.setPan(Pan2D);
}

void AudioSource::SetDopplerLevel(float level)
{
    DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    if (HasChannel())
        m_Channel.set3DDopplerLevel(DopplerLevel);
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.set3DDopplerLevel(DopplerLevel);
}

void AudioSource::SetMinDistance(float distance)
{
    MinDistance = std::max(0.0f, distance);
    if (HasChannel())
        m_Channel.set3DMinMaxDistance(MinDistance, MaxDistance);
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.set3DMinMaxDistance(MinDistance, MaxDistance);
    PublishRolloff();
}

void AudioSource::SetMaxDistance(float distance)
{
    // Never falls below the minimum: asking for 2 with a MinDistance of 5 stores 5.
    MaxDistance = std::max(distance, MinDistance);
    if (HasChannel())
        m_Channel.set3DMinMaxDistance(MinDistance, MaxDistance);
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.set3DMinMaxDistance(MinDistance, MaxDistance);
    PublishRolloff();
}

void AudioSource::SetPriority(int priority)
{
    Priority = std::clamp(priority, 0, 255);
    if (HasChannel())
        m_Channel.setPriority(Priority);
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.setPriority(Priority);
}

void AudioSource::SetMute(bool mute)
{
    Mute = mute;
    if (HasChannel())
        m_Channel.setMute(Mute);
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.setMute(Mute);
}

void AudioSource::SetLoop(bool loop)
{
    Loop = loop;
    if (HasChannel())
        m_Channel.setMode(Loop ? audiokit::kModeLoopNormal : audiokit::kModeLoopOff);
    // One-shots never loop, whatever the source is set to; a looping one would not end, and
    // DoUpdate would not free its record.
    for (AudioSourceOneShot* record : m_OneShots)
        record->channel.setMode(audiokit::kModeLoopOff);
}

void AudioSource::SetBypassEffects(bool bypass)
{
    BypassEffects = bypass;
    if (HasChannel())
        ApplyChannelGroup(m_Channel);
    for (AudioSourceOneShot* record : m_OneShots)
        ApplyChannelGroup(record->channel);
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_IgnoreListenerVolume)
        return;
    m_IgnoreListenerVolume = ignore;
    // Moves both groups under the other parent, and the channels inside them follow.
    SetupGroups();
    if (HasChannel())
        ApplyChannelGroup(m_Channel);
    for (AudioSourceOneShot* record : m_OneShots)
        ApplyChannelGroup(record->channel);
}

// Replaces the whole curve with a constant, so keys set before are lost.
void AudioSource::SetPanLevel(float level)
{
    MakeConstant(panLevelCustomCurve, std::clamp(level, 0.0f, 1.0f));
}

// Reads the first key only, which is the full answer for a constant curve but just the starting
// value for one with more keys.
float AudioSource::GetPanLevel() const
{
    return panLevelCustomCurve.GetKeyCount() > 0 ? panLevelCustomCurve.GetKey(0).value : 0.0f;
}

// The curve holds a fraction of the full circle: 90 degrees is stored as 0.25, and GetSpread and
// UpdateChannel multiply by 360 to get back to degrees.
void AudioSource::SetSpread(float spread)
{
    MakeConstant(spreadCustomCurve, std::clamp(spread, 0.0f, 360.0f) / 360.0f);
}

float AudioSource::GetSpread() const
{
    return spreadCustomCurve.GetKeyCount() > 0 ? 360.0f * spreadCustomCurve.GetKey(0).value : 0.0f;
}

// The mode is stored unchecked; a value outside the enum makes GetRolloffGain return full gain.
void AudioSource::SetRolloffMode(int mode)
{
    rolloffMode = mode;
    PublishRolloff();
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_audioClip.GetInstanceID() != 0 ? PPtrToAudioClip(m_audioClip) : nullptr;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Compares instance IDs, with 0 for no clip, so assigning the current clip again doesn't
    // interrupt it.
    if (m_audioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : 0))
        return;
    // Runs before the swap, since SetPitch would otherwise drive the old clip's channel with the
    // new clip's sample rate.
    Stop();
    m_audioClip = clip;
}

// With a channel it seeks at once, in whole milliseconds. Without one it stores the start for the
// next Play in samples: 1.5 seconds of a 44100 Hz clip becomes 66150, and no clip gives 0.
void AudioSource::SetSecPosition(float seconds)
{
    if (HasChannel())
    {
        m_Channel.setPosition(static_cast<unsigned>(seconds * 1000.0f), audiokit::kTimeUnitMs);
        return;
    }
    AudioClip* clip = GetAudioClip();
    m_StartSample = clip != nullptr ? static_cast<unsigned>(seconds * static_cast<float>(clip->GetFrequency())) : 0;
}

float AudioSource::GetSecPosition()
{
    if (HasChannel())
    {
        unsigned ms = 0;
        m_Channel.getPosition(&ms, audiokit::kTimeUnitMs);
        return static_cast<float>(ms) / 1000.0f;
    }
    AudioClip* clip = GetAudioClip();
    // The frequency test avoids a division by zero; such a clip reports 0 seconds.
    return clip != nullptr && clip->GetFrequency() != 0
               ? static_cast<float>(m_StartSample) / static_cast<float>(clip->GetFrequency())
               : 0.0f;
}

void AudioSource::SetSamplePosition(unsigned samples)
{
    if (HasChannel())
        m_Channel.setPosition(samples, audiokit::kTimeUnitPcm);
    else
        m_StartSample = samples;
}

unsigned AudioSource::GetSamplePosition()
{
    // The stored start sample is the answer when there is no channel to ask.
    unsigned position = m_StartSample;
    if (HasChannel())
        m_Channel.getPosition(&position, audiokit::kTimeUnitPcm);
    return position;
}

// Spatial model.
void AudioSource::DoUpdate()
{
    if (!GetEnabled() || !IsActive())
        return;
    // The index moves on only when a record is kept; after an erase, the next record has slid into
    // slot i.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        AudioSourceOneShot* record = m_OneShots[i];
        bool playing = true;
        record->channel.isPlaying(&playing);
        // A one-shot also ends when UpdateChannel refuses it, which happens for an invalid handle
        // or a missing transform.
        if (playing && UpdateChannel(record->channel))
        {
            ++i;
            continue;
        }
        record->channel.stop();
        delete record;
        m_OneShots.erase(m_OneShots.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (HasChannel())
    {
        bool paused = false;
        const audiokit::Result result = m_Channel.getPaused(&paused);
        // The kit no longer knows this channel, so the handle is dropped and HasChannel and
        // IsPlaying turn false. A paused channel is kept but gets no update.
        if (result == audiokit::kResultInvalidHandle)
            m_Channel = {};
        else if (!paused)
            UpdateChannel(m_Channel);
    }
}

// Turns a distance into a fraction of MaxDistance and reads the curve there, held to the span of
// its keys. With a MaxDistance of 500 and keys from 0 to 1, a distance of 250 reads at 0.5 and 750
// reads at 1.
float AudioSource::EvaluateDistanceCurve(AnimationCurve& curve, float distance)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    // An empty curve has an empty range: the ratio clamps to +inf and evaluates to 0.
    float ratio = MaxDistance > 0.0f ? distance / MaxDistance : 0.0f;
    const float first = curve.GetKeyCount() > 0 ? curve.GetKey(0).time : std::numeric_limits<float>::infinity();
    const float last =
        curve.GetKeyCount() > 0 ? curve.GetKey(curve.GetKeyCount() - 1).time : std::numeric_limits<float>::infinity();
    ratio = std::clamp(ratio, std::min(first, last), std::max(first, last));
    return curve.GetKeyCount() > 0 ? curve.Evaluate(ratio) : 0.0f;
}

// Pushes the current 3D state to one channel. False means the channel can't be updated, and
// DoUpdate takes that as the end of a one-shot.
bool AudioSource::UpdateChannel(audiokit::Channel channel)
{
    if (channel == audiokit::Channel{})
        return false;
    bool playing = false;
    // Only the result matters here: an invalid handle stops the update, while a channel that isn't
    // playing is still positioned.
    if (channel.isPlaying(&playing) == audiokit::kResultInvalidHandle)
        return false;
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return false;
    const Vector3f position = transform->GetPosition();
    Vector3f velocity;
    if (auto* body = static_cast<Rigidbody*>(gameObject->QueryComponentExactClassID(kRigidbodyClassID)))
        velocity = body->GetVelocity();
    else
    {
        const TimeManager* time = GetTimeManagerPtr();
        // Without a rigidbody, velocity comes from the movement since the last update: 0.5 units
        // in a 0.02 second frame is 0.5 * 50 = 25 units per second. Without a time manager it is
        // zero.
        velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    }
    const audiokit::Vector kitPosition = ToKit(position);
    const audiokit::Vector kitVelocity = ToKit(velocity);
    channel.set3DAttributes(&kitPosition, &kitVelocity);

    AudioManager* manager = GetAudioManagerPtr();
    if (AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr)
    {
        const float distance = Magnitude(position - listener->GetPosition());
        channel.set3DPanLevel(EvaluateDistanceCurve(panLevelCustomCurve, distance));
        if (GetAudioClip() != nullptr)
            channel.set3DSpread(360.0f * EvaluateDistanceCurve(spreadCustomCurve, distance));
        auto* lowPass = static_cast<AudioLowPassFilter*>(gameObject->QueryComponentByClassID(169));
        // A single key leaves the cutoff as set on the filter; only a real curve drives it by
        // distance.
        if (lowPass != nullptr && lowPass->lowpassLevelCustomCurve.GetKeyCount() > 1)
        {
            // Level 0 gives 22000, level 1 gives 10, and 0.5 gives 11005. Update then has to run
            // for the filter to take up the new cutoff.
            lowPass->m_CutoffFrequency =
                22000.0f - 21990.0f * EvaluateDistanceCurve(lowPass->lowpassLevelCustomCurve, distance);
            lowPass->Update();
        }
    }
    m_LastPosition = position;
    return true;
}

float AudioSource::GetRolloffGain(float distance)
{
    // Called for every 3D channel of every block: the logarithmic and linear modes make no call.
    const float minDistance = m_MinDistanceSnapshot.load(std::memory_order_relaxed);
    const float maxDistance = m_MaxDistanceSnapshot.load(std::memory_order_relaxed);
    float gain = 1.0f;
    switch (m_RolloffModeSnapshot.load(std::memory_order_relaxed))
    {
    case kRolloffLogarithmic:
        // Only this mode scales the distance: the manager is read here alone.
        if (distance > minDistance)
        {
            const AudioManager* manager = GetAudioManagerPtr();
            const float scale = manager != nullptr ? manager->GetRolloffScaleAtomic() : 1.0f;
            // The scale stretches only the part beyond the minimum distance: with a minimum of 1,
            // a scale of 2 and a distance of 10, the result is 1 + 2 * 9 = 19 and the gain 1/19,
            // where a scale of 1 would give 1/10.
            if (scale != 1.0f)
                distance = minDistance + scale * (distance - minDistance);
        }
        // Keeps the division defined for a listener right at the source; the huge quotient is then
        // clamped to 1.
        distance = std::max(distance, 0.000001f);
        gain = minDistance / distance;
        break;
    case kRolloffLinear:
        // With a minimum of 10 and a maximum of 110, a distance of 60 gives 50 / 100 = 0.5. An
        // empty or reversed range gives full gain instead of a division by zero.
        gain = maxDistance - minDistance <= 0.0f ? 1.0f : (maxDistance - distance) / (maxDistance - minDistance);
        break;
    case kRolloffCustom:
        // A maximum of zero or less allows no fraction, so the gain stays at 1.
        if (maxDistance > 0.0f)
            gain = EvaluateRolloffCurveSnapshot(distance / maxDistance);
        break;
    default:
        break;
    }
    // Needed by each formula: the logarithmic one exceeds 1 inside the minimum distance, the
    // linear one goes negative past the maximum, and a custom curve may hold any values.
    return std::clamp(gain, 0.0f, 1.0f);
}

float AudioSource::EvaluateRolloffCurveSnapshot(float time)
{
    // Held through the evaluation, since PublishRolloff may be replacing the keys on another
    // thread.
    MutexLock lock(m_RolloffMutex);
    return m_RolloffCurveSnapshot.Evaluate(time);
}

void AudioSource::GetOutputData(float* samples, int count, int channelOffset)
{
    if (HasChannel())
        m_Channel.getWaveData(samples, count, channelOffset);
}

void AudioSource::GetSpectrumData(float* samples, int count, int channelOffset, int window)
{
    if (HasChannel())
        m_Channel.getSpectrum(samples, count, channelOffset, window);
}

// Undoes the tagging from PlayOneShot: 0x1000 is a source itself, while 0x1001 is the record at
// 0x1000, whose source field names the owner. A failed read or empty user data gives null.
AudioSource* GetAudioSourceOfChannel(audiokit::Channel channel)
{
    void* userData = nullptr;
    if (channel.getUserData(&userData) != audiokit::kResultOk || userData == nullptr)
        return nullptr;
    const uintptr_t bits = reinterpret_cast<uintptr_t>(userData);
    if ((bits & 1u) == 0)
        return static_cast<AudioSource*>(userData);
    return reinterpret_cast<AudioSourceOneShot*>(bits & ~static_cast<uintptr_t>(1))->source;
}

// Beside the decode and the gain, and flattened, so that the kit's per-channel call takes the
// gain inline instead of calling it (the kit's user-data read stays a call).
[[gnu::flatten]] float AudioSourceRolloffCallback(audiokit::Channel channel, float distance)
{
    AudioSource* source = GetAudioSourceOfChannel(channel);
    // A channel that belongs to no source gets a gain of 0.
    return source != nullptr ? source->GetRolloffGain(distance) : 0.0f;
}

namespace
{
// A component added to the game object may be a filter, so the chain is rebuilt to include it. The
// cast holds because the callback is registered under AudioSource's own class ID.
void OnDidAddComponentMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

void InitializeAudioSourceClass()
{
    RegisterMessageCallback(AudioSource::GetClassIDStatic(), kOnDidAddComponent, &OnDidAddComponentMessage);
}
} // namespace

void RegisterAudioSourceClass()
{
    RegisterClassAfterBase<AudioSource>(&RegisterAudioBehaviourClass, false);
}

void RegisterAudioSourceCallbacks()
{
    RegisterClassCallbacks(AudioSource::GetClassIDStatic(), &RegisterAudioSourceClass, &InitializeAudioSourceClass,
                           nullptr);
}

/*
 * Tests the everyday behaviour of an audio source: defaults and clamping, play, pause and stop,
 * distance gain, listener updates, mixer groups, one-shots and sample readback. Play creates a
 * channel at once, but the source then waits for the manager's update, which applies any delay and
 * sends the 3D attributes. The mix is stepped by hand, so a sound advances or ends just when a
 * test asks for it. Taking the call log also empties it, so several tests take it once merely to
 * discard earlier calls.
 */
#include "AudioTestSupport.h"

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <algorithm>
#include <cmath>

using namespace audiokit;

namespace
{
class AudioSourceTest : public AudioSceneTest
{
protected:
    AudioSource* NewSource(const char* name = "S")
    {
        Tovak::GameObject* gameObject = Track(CreateGameObject(name, "Transform", "AudioSource", nullptr));
        return gameObject->QueryComponent<AudioSource>();
    }
    // 800 samples at 8 kHz last a tenth of a second, short enough for a test to mix right past the
    // end.
    AudioClip* Beep()
    {
        AudioClip* clip = NewWavClip(std::vector<float>(800, 0.5f));
        clip->AfterLoad(0);
        return clip;
    }
};
} // namespace

TEST_F(AudioSourceTest, DefaultsAndLoadClamps)
{
    AudioSource* source = NewSource();
    EXPECT_EQ(source->GetClassID(), 82);
    EXPECT_TRUE(source->m_PlayOnAwake);
    EXPECT_EQ(source->Priority, 128);
    EXPECT_FLOAT_EQ(source->MaxDistance, 500.0f);
    EXPECT_TRUE(source->GetPausedFlag());
    EXPECT_FLOAT_EQ(source->GetPanLevel(), 1.0f);
    EXPECT_FLOAT_EQ(source->GetSpread(), 0.0f);
    // Written straight to the fields, so no setter can clamp them and CheckConsistency has to do
    // the work.
    source->m_Volume = 2.0f;
    source->m_Pitch = -4.0f;
    source->Priority = 300;
    source->MinDistance = 5.0f;
    source->MaxDistance = 2.0f;
    source->Pan2D = 3.0f;
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(source->m_Volume, 1.0f);
    EXPECT_FLOAT_EQ(source->m_Pitch, -3.0f);
    EXPECT_EQ(source->Priority, 255);
    // A max distance below the min is raised to just above it, which keeps the range from being
    // empty.
    EXPECT_FLOAT_EQ(source->MaxDistance, 5.0f + 0.000001f);
    // The 2D pan is left as it was, unlike the volume, pitch and priority beside it.
    EXPECT_FLOAT_EQ(source->Pan2D, 3.0f);
    EXPECT_EQ(source->rolloffCustomCurve.GetKeyCount(), 2);
    // The setter has a limit of its own: a request for 1 with a min distance of 5 ends up at 5.
    source->SetMaxDistance(1.0f);
    EXPECT_FLOAT_EQ(source->MaxDistance, 5.0f);
    source->SetSpread(90.0f);
    EXPECT_FLOAT_EQ(source->GetSpread(), 90.0f);
}

TEST_F(AudioSourceTest, PlayPauseResumeAndStop)
{
    AudioSource* source = NewSource();
    AudioClip* clip = Beep();
    source->SetAudioClip(clip);
    test::EnableCallLog(true);
    source->Play(0);
    // Takes the entries made by Play, so the next batch covers the update alone.
    std::vector<std::string> log = test::TakeCallLog();
    EXPECT_TRUE(source->HasChannel());
    EXPECT_FALSE(source->GetPausedFlag());
    EXPECT_TRUE(source->IsPlaying()); // waiting for the next update
    m_Manager->Update();
    log = test::TakeCallLog();
    // A delay of zero sends no setDelay call at all.
    EXPECT_EQ(Count(log, "Channel::setDelay"), 0);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    source->Play(0);
    log = test::TakeCallLog();
    test::EnableCallLog(false);
    EXPECT_EQ(Count(log, "System::playSound"), 0); // resumed, not restarted
    EXPECT_TRUE(source->IsPlaying());

    // The channel ends in the stepped mix; the next update forgets it.
    test::Mix(m_Manager->GetAudioKitSystem(), 64);
    // IsPlaying turns false here because the clip ran out during the mix, without any call to
    // Stop.
    m_Manager->Update();
    EXPECT_FALSE(source->IsPlaying());
    // Stopping before any update has run must also drop the channel and the pending start.
    source->Play(0);
    source->Stop();
    EXPECT_FALSE(source->HasChannel());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, DisabledSourceWarnsAndPlaysNothing)
{
    AudioSource* source = NewSource();
    source->SetAudioClip(Beep());
    source->SetEnabled(false);
    // The capture has to exist before Play, since the warning is logged during that call.
    LogCapture capture;
    source->Play(0);
    EXPECT_FALSE(source->HasChannel());
    bool found = false;
    for (const auto& entry : capture.Entries())
        found = found || entry.message.find("Can not play a disabled audio source") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(AudioSourceTest, ScheduledDelayAddsToTheClockAndPausedFlagIsKept)
{
    AudioSource* a = NewSource("A");
    AudioSource* b = NewSource("B");
    a->SetAudioClip(Beep());
    b->SetAudioClip(Beep());
    a->Play(500);
    b->Play(0);
    // Paused while its start is still pending: the update must not set it going.
    b->Pause();
    test::EnableCallLog(true);
    m_Manager->Update();
    const std::vector<std::string> log = test::TakeCallLog();
    test::EnableCallLog(false);
    // Two sources are waiting, yet the clock is read once. Of the two, just the one with a delay
    // of 500 gets a setDelay.
    EXPECT_EQ(Count(log, "System::getDSPClock"), 1);
    EXPECT_EQ(Count(log, "Channel::setDelay"), 1);
    bool paused = false;
    b->GetChannel().getPaused(&paused);
    EXPECT_TRUE(paused);
}

TEST_F(AudioSourceTest, ManagerPauseWalkPausesPlayingSourcesAndResumesThem)
{
    AudioSource* source = NewSource();
    source->SetAudioClip(Beep());
    source->SetLoop(true);
    source->Play(0);
    m_Manager->Update();
    m_Manager->SetPause(true);
    // The pause shows up in the source's own flag as well as in IsPlaying, and lifting it resumes
    // playback without another Play.
    EXPECT_TRUE(source->GetPausedFlag());
    EXPECT_FALSE(source->IsPlaying());
    m_Manager->SetPause(false);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSourceTest, RolloffGainTable)
{
    AudioSource* source = NewSource();
    source->SetMinDistance(1.0f);
    source->SetMaxDistance(10.0f);
    source->SetRolloffMode(kRolloffLogarithmic);
    // The logarithmic results fit min / (min + scale * (distance - min)), with distances below the
    // min held at a gain of 1. For a distance of 2 that is 1 / (1 + 1) = 0.5, and for 10 it is 1 /
    // (1 + 9) = 0.1.
    EXPECT_FLOAT_EQ(source->GetRolloffGain(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(source->GetRolloffGain(2.0f), 0.5f);
    EXPECT_FLOAT_EQ(source->GetRolloffGain(10.0f), 0.1f);
    m_Manager->m_RolloffScale = 2.0f;
    // AfterLoad puts the changed scale into effect. At a distance of 2 the gain becomes 1 / (1 + 2
    // * 1), or a third.
    m_Manager->AfterLoad(0);
    EXPECT_FLOAT_EQ(source->GetRolloffGain(2.0f), 1.0f / 3.0f);
    source->SetRolloffMode(kRolloffLinear);
    EXPECT_FLOAT_EQ(source->GetRolloffGain(20.0f), 0.0f);
    // Min and max are now equal, so a linear falloff has no range to divide by; the gain is 1
    // rather than the 0 seen just before at the same distance.
    source->SetMaxDistance(1.0f);
    EXPECT_FLOAT_EQ(source->GetRolloffGain(20.0f), 1.0f);
    // A mode outside the known set means no attenuation.
    source->SetRolloffMode(7);
    EXPECT_FLOAT_EQ(source->GetRolloffGain(3.0f), 1.0f);
    // A default channel belongs to no source, so the callback answers with silence.
    EXPECT_FLOAT_EQ(AudioSourceRolloffCallback(Channel{}, 3.0f), 0.0f);
}

TEST_F(AudioSourceTest, SpatialUpdateUsesTheActiveListener)
{
    AudioSource* source = NewSource();
    source->SetAudioClip(Beep());
    source->Play(0);
    test::EnableCallLog(true);
    m_Manager->Update();
    std::vector<std::string> log = test::TakeCallLog();
    EXPECT_EQ(Count(log, "Channel::set3DAttributes"), 1);
    // With no listener there is no distance to evaluate the curves at, so position is sent but pan
    // level and spread are not.
    EXPECT_EQ(Count(log, "Channel::set3DPanLevel"), 0);
    Tovak::GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", nullptr);
    // Registered by instance ID, so that the fixture cleans this object up although it didn't go
    // through Track.
    m_Objects.push_back(ear->GetInstanceID());
    test::TakeCallLog();
    m_Manager->Update();
    log = test::TakeCallLog();
    test::EnableCallLog(false);
    EXPECT_EQ(Count(log, "Channel::set3DPanLevel"), 1);
    EXPECT_EQ(Count(log, "Channel::set3DSpread"), 1);
    // No rigid body is involved, so the source is updated per frame and not on the fixed step.
    EXPECT_EQ(source->GetVelocityUpdateMode(), kVelocityUpdateModeDynamic);
}

TEST_F(AudioSourceTest, KeptAcrossLevelLoadSoundsOnAndDestroyStopsItsChannel)
{
    AudioSource* source = NewSource();
    source->SetAudioClip(Beep());
    source->SetLoop(true);
    source->Play(0);
    m_Manager->Update();
    Tovak::GameObject* gameObject = source->GetGameObject();
    // Deactivation for this reason must leave the channel sounding.
    gameObject->Deactivate(kDeactivateKeptAcrossLevelLoad);
    EXPECT_TRUE(source->IsPlaying());
    // Copied while the source still exists, because the handle can't be read from it after the
    // destroy.
    const Channel channel = source->GetChannel();
    DestroyObjectImmediate(gameObject);
    // The object is already gone, so its ID is removed from the fixture's list.
    m_Objects.clear();
    // The channel no longer names a freed source to the mixer.
    bool playing = true;
    EXPECT_EQ(Channel(channel).isPlaying(&playing), kResultInvalidHandle);
    test::Mix(m_Manager->GetAudioKitSystem(), 4);
}

TEST_F(AudioSourceTest, IgnoreListenerVolumeMovesTheGroupsOnlyWhenChanged)
{
    AudioSource* source = NewSource();
    source->SetAudioClip(Beep());
    source->Play(0);
    ChannelGroup parent;
    source->GetDryGroup().getParentGroup(&parent);
    // By default the source's groups hang under the master group; ignoring the listener volume
    // moves them to the manager's own group.
    EXPECT_EQ(parent, *m_Manager->GetMasterGroup());
    test::EnableCallLog(true);
    source->SetIgnoreListenerVolume(false);
    EXPECT_EQ(Count(test::TakeCallLog(), "ChannelGroup::addGroup"), 0);
    source->SetIgnoreListenerVolume(true);
    // Two calls, one each for the dry and the wet group.
    EXPECT_EQ(Count(test::TakeCallLog(), "ChannelGroup::addGroup"), 2);
    test::EnableCallLog(false);
    source->GetWetGroup().getParentGroup(&parent);
    EXPECT_EQ(parent, *m_Manager->GetOwnGroup());
}

TEST_F(AudioSourceTest, OneShotsScaleTheVolumeAndNeverLoop)
{
    AudioSource* source = NewSource();
    AudioClip* clip = Beep();
    source->PlayOneShot(*clip, 0.5f);
    ASSERT_EQ(source->GetOneShots().size(), 1u);
    Channel channel = source->GetOneShots()[0]->channel;
    EXPECT_EQ(GetAudioSourceOfChannel(channel), source);
    source->SetVolume(0.8f);
    float volume = 0;
    channel.getVolume(&volume);
    // The one-shot keeps its own scale, and the source volume multiplies it: 0.8 * 0.5 = 0.4,
    // applied to a channel that is already playing.
    EXPECT_FLOAT_EQ(volume, 0.4f);
    source->SetLoop(true);
    unsigned mode = 0;
    channel.getMode(&mode);
    // Looping the source must not reach its one-shots, so their channels keep the loop-off mode.
    EXPECT_TRUE(mode & kModeLoopOff);
    source->Stop();
    EXPECT_TRUE(source->GetOneShots().empty());
}

TEST_F(AudioSourceTest, TimeBeforePlaySetsTheStartSample)
{
    AudioSource* source = NewSource();
    EXPECT_FLOAT_EQ(source->GetSecPosition(), 0.0f);
    source->SetSecPosition(0.05f);
    // Without a clip there is no sample rate to convert seconds with, so the start stays at 0.
    // Once a clip is set, 0.05 s at 8000 Hz gives sample 400.
    EXPECT_EQ(source->GetStartSample(), 0u);
    source->SetAudioClip(Beep());
    source->SetSecPosition(0.05f);
    EXPECT_EQ(source->GetStartSample(), 400u);
}

TEST_F(AudioSourceTest, OutputAndSpectrumComeFromTheMainChannelOnly)
{
    AudioSource* source = NewSource();
    source->SetAudioClip(Beep());
    // Filled with -7, a level the clip can't produce, so an untouched buffer can be told from one
    // filled with silence.
    std::vector<float> wave(256, -7.0f);
    std::vector<float> spectrum(256, -7.0f);
    source->GetOutputData(wave.data(), 256, 0);
    source->GetSpectrumData(spectrum.data(), 256, 0, kFFTWindowHanning);
    EXPECT_TRUE(std::all_of(wave.begin(), wave.end(), [](float v) { return v == -7.0f; }));
    EXPECT_TRUE(std::all_of(spectrum.begin(), spectrum.end(), [](float v) { return v == -7.0f; }));

    source->Play(0);
    m_Manager->Update();
    // One block has to be mixed first, so that the channel has output to read back.
    test::Mix(m_Manager->GetAudioKitSystem(), 1);
    source->GetOutputData(wave.data(), 256, 0);
    source->GetSpectrumData(spectrum.data(), 256, 0, kFFTWindowHanning);
    // The clip is a constant 0.5 at 8 kHz: its wave data is the level, its spectrum peaks at 0 Hz.
    EXPECT_NEAR(wave.back(), 0.5f, 1.0f / 256.0f);
    EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 0);
}

/*
 * Tests audio sources at their limits: a delay that overflows 32 bits, a restart while playing,
 * distances past the last curve key, a round trip through serialized bytes, and where the reported
 * velocity comes from. The playback tests give a source a clip, call Play, then step the shared
 * manager, because much of what Play asks for reaches the channel in the manager's update. Results
 * are read from the channel itself or from the audio kit's call log, which is switched on just
 * around the calls of interest.
 */
#include "AudioTestSupport.h"

#include "Runtime/Audio/AudioFilterComponents.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferTestSupport.h"
#include "TestSupport/SerializedFileBuilder.h"

using namespace audiokit;

namespace
{
class AudioSourceEdgeTest : public AudioSceneTest
{
protected:
    // The component list ends at the first null, so leaving out extra simply ends it one argument
    // earlier.
    AudioSource* NewSource(const char* name, const char* extra = nullptr)
    {
        Tovak::GameObject* gameObject = Track(CreateGameObject(name, "Transform", "AudioSource", extra, nullptr));
        return gameObject->QueryComponent<AudioSource>();
    }
    // The transform is placed before the listener component is added, so the listener starts out
    // at its final position. Calls to this helper also fix the order in which listeners are added,
    // which the listener test depends on.
    Tovak::GameObject* NewListener(const char* name, const Vector3f& position)
    {
        Tovak::GameObject* gameObject = Track(CreateGameObject(name, "Transform", nullptr));
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        AddComponent(*gameObject, AudioListener::GetClassIDStatic(), nullptr, nullptr);
        return gameObject;
    }
    // 8000 samples at 8 kHz last one second, so the one or two mix blocks stepped in these tests
    // don't reach the end. The clip isn't loaded from a file, so AfterLoad is called by hand.
    AudioClip* LongClip()
    {
        AudioClip* clip = NewWavClip(std::vector<float>(8000, 0.5f));
        clip->AfterLoad(0);
        return clip;
    }
    // Returns whole log lines so that a test can check arguments and not just count calls. The
    // name must start the line and be followed by an opening parenthesis, so a longer method name
    // with the same beginning doesn't match.
    static std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& method)
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind(method + "(", 0) == 0)
                out.push_back(line);
        return out;
    }
};
} // namespace

TEST_F(AudioSourceEdgeTest, ADelayPast32BitsCarriesIntoTheHighWord)
{
    AudioSource* source = NewSource("Delayed");
    source->SetAudioClip(LongClip());
    // Without this step the clock would add nothing and 0xFFFFFF00 would still fit in 32 bits,
    // leaving no carry to test.
    test::Mix(m_Manager->GetAudioKitSystem(), 1); // the clock at 1024
    source->Play(0xFFFFFF00u);
    test::EnableCallLog(true);
    m_Manager->Update();
    const std::vector<std::string> delays = Lines(test::TakeCallLog(), "Channel::setDelay");
    test::EnableCallLog(false);
    // Fatal on purpose, since the next check indexes the first entry. In the expected text the
    // last two arguments are the high word, 1, and the low word, 0x300 or 768; a sum cut to 32
    // bits would give a high word of 0.
    ASSERT_EQ(delays.size(), 1u);
    // 1024 + 0xFFFFFF00 = 0x1'00000300.
    EXPECT_NE(delays[0].find("(1, 1, 768)"), std::string::npos) << delays[0];
}

TEST_F(AudioSourceEdgeTest, PlayingAPlayingSourceRestartsItFromTheStartSample)
{
    AudioSource* source = NewSource("Restart");
    source->SetAudioClip(LongClip());
    source->Play(0);
    m_Manager->Update();
    // Moves the playhead off the start, so that a position back at the start sample later proves a
    // restart.
    test::Mix(m_Manager->GetAudioKitSystem(), 2);
    // Keeps a copy of the handle, because the second Play replaces the one held by the source.
    const Channel first = source->GetChannel();
    unsigned position = 0;
    source->GetChannel().getPosition(&position, kTimeUnitPcm);
    EXPECT_GT(position, 0u);
    // Logging starts after the first Play, so the single stop and single playSound counted below
    // belong to the second.
    test::EnableCallLog(true);
    source->Play(0);
    const std::vector<std::string> log = test::TakeCallLog();
    test::EnableCallLog(false);
    EXPECT_EQ(Count(log, "Channel::stop"), 1);
    EXPECT_EQ(Count(log, "System::playSound"), 1);
    EXPECT_FALSE(source->GetChannel() == first);
    source->GetChannel().getPosition(&position, kTimeUnitPcm);
    // Nothing is mixed between the restart and this read, so the position is exactly where the new
    // channel was started.
    EXPECT_EQ(position, source->GetStartSample());
}

TEST_F(AudioSourceEdgeTest, SourcesMeasureFromTheListenerAddedLast)
{
    AudioSource* source = NewSource("Measured");
    source->SetAudioClip(LongClip());
    source->SetMaxDistance(10.0f);
    // Pan level falls from 1 at the source to 0 at half the max distance, and stays 0 beyond.
    source->panLevelCustomCurve.GetKeys().clear();
    // Key times are distance divided by max distance, so the key at 0.5 stands for 5 units here.
    source->panLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    source->panLevelCustomCurve.AddKey(Keyframe(0.5f, 0.0f));
    source->Play(0);
    // This listener sits on the source and would give a pan level of 1. The one added after it is
    // 30 units away and gives 0, so the logged value shows which of them was used.
    NewListener("Near", Vector3f(0.0f, 0.0f, 0.0f));
    NewListener("Far", Vector3f(30.0f, 0.0f, 0.0f));
    test::EnableCallLog(true);
    m_Manager->Update();
    const std::vector<std::string> levels = Lines(test::TakeCallLog(), "Channel::set3DPanLevel");
    test::EnableCallLog(false);
    ASSERT_EQ(levels.size(), 1u);
    // The far listener: a ratio of 3 lies past the last key, which holds.
    EXPECT_NE(levels[0].find("(0)"), std::string::npos) << levels[0];
}

TEST_F(AudioSourceEdgeTest, TheLowPassCurveEndsGiveTheWidestAndNarrowestCutoffs)
{
    AudioSource* source = NewSource("Muffled", "AudioLowPassFilter");
    auto* lowPass = source->GetGameObject()->QueryComponent<AudioLowPassFilter>();
    ASSERT_NE(lowPass, nullptr);
    // Drops the existing keys so that the two added here define the whole curve. A curve value of
    // 0 maps to the 22000 cutoff and a value of 1 to the cutoff of 10.
    lowPass->lowpassLevelCustomCurve.GetKeys().clear();
    lowPass->lowpassLevelCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    lowPass->lowpassLevelCustomCurve.AddKey(Keyframe(1.0f, 1.0f));
    source->SetMaxDistance(10.0f);
    source->SetAudioClip(LongClip());
    source->Play(0);
    Tovak::GameObject* ear = NewListener("Ear", Vector3f(0.0f, 0.0f, 0.0f));
    struct Case
    {
        float x;
        float cutoff;
    };
    // The source stays at the origin, so x is the distance. With a max distance of 10 the ratios
    // are 0, 1 and 2.5; the last lies past the final key, which holds its value, so the cutoff
    // stays at 10.
    for (const Case c : {Case{0.0f, 22000.0f}, Case{10.0f, 10.0f}, Case{25.0f, 10.0f}})
    {
        SCOPED_TRACE(c.x);
        ear->QueryComponent<Transform>()->SetPosition(Vector3f(c.x, 0.0f, 0.0f));
        m_Manager->Update();
        EXPECT_FLOAT_EQ(lowPass->m_CutoffFrequency, c.cutoff);
        float pushed = 0.0f;
        // The component field and the DSP parameter are checked separately, because a cutoff that
        // was computed but not pushed would leave the sound unchanged.
        lowPass->GetDSP().getParameter(0, &pushed);
        EXPECT_FLOAT_EQ(pushed, c.cutoff);
    }
}

TEST_F(AudioSourceEdgeTest, ASourceRoundTripsThroughItsFileFields)
{
    // Free-standing components: the game-object link is not what this compares.
    auto* written = NewTestObject<AudioSource>();
    // A field that keeps its default would pass even if it were never transferred, so the values
    // differ from defaults such as play on awake being true, priority 128 and max distance 500.
    // They also lie inside the ranges CheckConsistency enforces, so the call after reading must
    // leave them alone.
    written->m_PlayOnAwake = false;
    written->m_Volume = 0.25f;
    written->m_Pitch = -1.5f;
    written->Loop = true;
    written->Mute = true;
    written->Priority = 7;
    written->DopplerLevel = 3.0f;
    written->MinDistance = 2.0f;
    written->MaxDistance = 40.0f;
    written->Pan2D = -0.5f;
    written->rolloffMode = kRolloffCustom;
    written->BypassEffects = true;
    written->rolloffCustomCurve.GetKeys().clear();
    // Gives the keys (0, 1), (0.3, 0.7) and (1, 0). The middle key sits off centre, so a lost or
    // reordered key shows up.
    for (float t : {0.0f, 0.3f, 1.0f})
        written->rolloffCustomCurve.AddKey(Keyframe(t, 1.0f - t));
    written->SetSpread(90.0f);
    const ByteVector bytes = SerializedFileBuilder::ObjectBytes(*written);

    auto* read = NewTestObject<AudioSource>();
    BlockedBytes blocked(bytes, 4096);
    MemoryCacherReadBlocks reader = blocked.Reader();
    BinaryReadTransfer transfer(kReadWriteFromSerializedFile);
    transfer.Init(&reader, 0, bytes.size());
    read->TransferBinaryRead(transfer);
    transfer.End();
    read->CheckConsistency();
    EXPECT_FALSE(read->m_PlayOnAwake);
    EXPECT_EQ(read->m_Volume, 0.25f);
    EXPECT_EQ(read->m_Pitch, -1.5f);
    EXPECT_TRUE(read->Loop);
    EXPECT_TRUE(read->Mute);
    EXPECT_EQ(read->Priority, 7);
    EXPECT_EQ(read->DopplerLevel, 3.0f);
    EXPECT_EQ(read->MinDistance, 2.0f);
    EXPECT_EQ(read->MaxDistance, 40.0f);
    EXPECT_EQ(read->Pan2D, -0.5f);
    EXPECT_EQ(read->rolloffMode, kRolloffCustom);
    EXPECT_TRUE(read->BypassEffects);
    ASSERT_EQ(read->rolloffCustomCurve.GetKeyCount(), 3);
    EXPECT_EQ(read->rolloffCustomCurve.GetKeys()[1].value, 0.7f);
    EXPECT_FLOAT_EQ(read->GetSpread(), 90.0f);
    // The reader's roll-off is what the mixer sees after loading.
    read->AfterLoad(0);
    // 12 / 40 is 0.3, which falls on the middle key, so both sides should come to about 0.7.
    EXPECT_FLOAT_EQ(read->GetRolloffGain(12.0f), written->rolloffCustomCurve.Evaluate(0.3f));
    // These objects were not handed to Track, so the test has to destroy them itself.
    DestroySingleObject(read);
    DestroySingleObject(written);
}

TEST_F(AudioSourceEdgeTest, ABodyOnAParentMakesTheFixedStepButTheVelocityComesFromPositions)
{
    auto* time = NewTestObject<TimeManager>();
    time->ResetTime();
    SetManagerInContext(kTimeManager, time);
    Tovak::GameObject* body = Track(CreateGameObject("Body", "Transform", "Rigidbody", nullptr));
    AudioSource* source = NewSource("Carried");
    Transform* transform = source->GetGameObject()->QueryComponent<Transform>();
    transform->SetParent(body->QueryComponent<Transform>());
    source->SetAudioClip(LongClip());
    source->Play(0);
    // This update settles the velocity mode and leaves the source at its starting position, from
    // which the later estimate is measured.
    m_Manager->Update();
    EXPECT_EQ(source->GetVelocityUpdateMode(), kVelocityUpdateModeFixed);

    // A frame moves nothing; the fixed step estimates 0.1 m over 0.02 s, not the body's velocity.
    transform->SetPosition(Vector3f(0.1f, 0.0f, 0.0f));
    test::EnableCallLog(true);
    m_Manager->Update();
    // In fixed mode the per-frame update must not send 3D attributes, even though the transform
    // has just moved.
    EXPECT_EQ(Count(test::TakeCallLog(), "Channel::set3DAttributes"), 0);
    test::EnableCallLog(false);
    ASSERT_TRUE(time->StepFixedTime());
    m_Manager->FixedUpdate();
    Vector position;
    Vector velocity;
    source->GetChannel().get3DAttributes(&position, &velocity);
    EXPECT_FLOAT_EQ(position.x, 0.1f);
    // 0.1 / 0.02 gives 5 m/s. The body is on the parent, so it selects the fixed step but doesn't
    // supply the velocity.
    EXPECT_NEAR(velocity.x, 0.1f / time->GetFixedDeltaTime(), 1e-3f);
    // The manager slot is cleared before the object is destroyed, so the context never holds a
    // freed pointer.
    SetManagerInContext(kTimeManager, nullptr);
    DestroySingleObject(time);
}

// With its own rigid body a source reports the body's velocity, not one estimated from how far
// it moved over the step.
TEST_F(AudioSourceEdgeTest, ASourceOnABodyReportsTheBodysVelocity)
{
    // Setup order matters: the kit is installed before physics starts, and the physics manager is
    // in place before a Rigidbody is created.
    FakePhysicsKit kit;
    kit.Install();
    InitializePhysics();
    PhysicsManager* physics = NewTestObject<PhysicsManager>();
    SetManagerInContext(kPhysicsManager, physics);
    auto* time = NewTestObject<TimeManager>();
    time->ResetTime();
    SetManagerInContext(kTimeManager, time);

    AudioSource* source = NewSource("Thrown", "Rigidbody");
    Tovak::GameObject* gameObject = source->GetGameObject();
    Rigidbody* body = gameObject->QueryComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GetActor(), nullptr);
    body->SetVelocity(Vector3f(3.0f, 0.0f, -2.0f));
    source->SetAudioClip(LongClip());
    source->Play(0);
    m_Manager->Update();
    EXPECT_EQ(source->GetVelocityUpdateMode(), kVelocityUpdateModeFixed);

    // Moved 0.1 m over the step: an estimate would read 5 m/s along x.
    gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.1f, 0.0f, 0.0f));
    ASSERT_TRUE(time->StepFixedTime());
    m_Manager->FixedUpdate();
    Vector position;
    Vector velocity;
    source->GetChannel().get3DAttributes(&position, &velocity);
    // Position still comes from the transform while velocity comes from the body, so the two
    // deliberately disagree about the motion.
    EXPECT_FLOAT_EQ(position.x, 0.1f);
    EXPECT_FLOAT_EQ(velocity.x, 3.0f);
    EXPECT_FLOAT_EQ(velocity.z, -2.0f);

    // The body's kit objects go before the kit.
    DestroyObjectImmediate(gameObject);
    // Teardown runs opposite to setup. The factory is reset last because the kit is a local that
    // goes away when the test returns.
    SetManagerInContext(kTimeManager, nullptr);
    DestroySingleObject(time);
    SetManagerInContext(kPhysicsManager, nullptr);
    DestroySingleObject(physics);
    CleanupPhysics();
    SetPhysicsKitFactory(nullptr);
}

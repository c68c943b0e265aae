/*
 * Drives the mixer one block at a time with test::Mix and compares the captured output with values
 * worked out by hand. A block is 1024 stereo frames at 44100 Hz, and test::TakeCapture hands over
 * what was mixed since the last take, so frame 0 of a capture is the first frame after the
 * previous one. Constants and ramps are chosen to survive float arithmetic exactly, which is why
 * many checks use plain equality. Unit and rolloff callbacks report through file-wide logs, which
 * a test must reset before it mixes.
 */
#include "AudioKitFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace audiokit;

using AudioKitMixTests = AudioKitTest;

namespace
{
// Returns the frame index, not the sample index, of the first sound in one side of the interleaved
// capture. A silent capture gives the largest size_t, which no real frame can equal.
size_t FirstNonZero(const std::vector<float>& capture, int channel = 0)
{
    for (size_t i = 0; i * 2 < capture.size(); ++i)
        if (capture[i * 2 + static_cast<size_t>(channel)] != 0.0f)
            return i;
    return ~size_t{0};
}
} // namespace

TEST_F(AudioKitMixTests, AChannelPlaysItsSoundAtUnitGainAndEndsWithIt)
{
    System* system = Started();
    std::vector<float> ramp(1500);
    // Dividing by a power of two is exact in a float, so unit gain can be checked bit for bit.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 2048.0f;
    Sound sound = MakeSound(system, ramp, 1, 44100);
    Channel channel;
    // Started paused, the channel must neither sound nor advance: the block mixed next is silent,
    // and after the unpause the capture still begins at ramp[0].
    ASSERT_EQ(system->playSound(-1, sound, true, &channel), kResultOk);
    bool flag = false;
    ASSERT_EQ(channel.getPaused(&flag), kResultOk);
    EXPECT_TRUE(flag);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    EXPECT_EQ(FirstNonZero(test::TakeCapture(system)), ~size_t{0}) << "paused";
    ASSERT_EQ(channel.setPaused(false), kResultOk);
    // Two blocks are 2048 frames, so the 1500-frame sound ends inside the second one and the rest
    // must be silent.
    ASSERT_EQ(test::Mix(system, 2), kResultOk);
    const std::vector<float> capture = test::TakeCapture(system);
    for (size_t i = 0; i < ramp.size(); ++i)
    {
        ASSERT_EQ(At(capture, i, 0), ramp[i]) << i;
        ASSERT_EQ(At(capture, i, 1), ramp[i]) << i;
    }
    EXPECT_EQ(At(capture, 1500), 0.0f);
    // A channel whose sound has ended loses its handle, so the call fails instead of reporting
    // false.
    EXPECT_EQ(channel.isPlaying(&flag), kResultInvalidHandle);

    // Mute silences but the channel advances; a looping channel wraps.
    Sound looping = MakeSound(system, ramp, 1, 44100, kModeLoopNormal | kMode2D);
    ASSERT_EQ(system->playSound(-1, looping, false, &channel), kResultOk);
    ASSERT_EQ(channel.setMute(true), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    ASSERT_EQ(channel.setMute(false), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    // The first block was muted, so frame 1023 is silent although ramp[1023] is not 0. Frame 1024
    // continues with ramp[1024], which shows that the position moved on under the mute.
    const std::vector<float> looped = test::TakeCapture(system);
    EXPECT_EQ(At(looped, 1023), 0.0f);
    EXPECT_EQ(At(looped, 1024), ramp[1024]);
    EXPECT_EQ(At(looped, 1500), ramp[0]);
    unsigned position = 0;
    ASSERT_EQ(channel.getPosition(&position, kTimeUnitPcm), kResultOk);
    // 2048 frames mixed less one pass of 1500 leave the channel at frame 548.
    EXPECT_EQ(position, 2048u - 1500u);
    // Valid positions run from 0 to 1499; the length itself is already out of range, even for a
    // looping sound.
    EXPECT_EQ(channel.setPosition(1500, kTimeUnitPcm), kResultInvalidParam);
}

// A full system gives a new sound the channel with the largest priority number, and among equals
// the one started first. A channel with a smaller number than the newcomer's 128 is not taken.
TEST_F(AudioKitMixTests, StealingTakesTheOldestOfTheLargestPriorityNumber)
{
    // The system has 100 channels and the looping sound occupies them all, so each further
    // playSound has to steal one.
    System* system = Started(100);
    Sound sound = MakeSound(system, Constant(64, 0.1f), 1, 44100, kModeLoopNormal | kMode2D);
    std::vector<Channel> channels(100);
    for (Channel& c : channels)
        ASSERT_EQ(system->playSound(-1, sound, true, &c), kResultOk);
    // Channels 3 and 7 now share the largest number. Channel 3 was started earlier, so it goes
    // first, and 7 follows on the next steal.
    ASSERT_EQ(channels[3].setPriority(200), kResultOk);
    ASSERT_EQ(channels[7].setPriority(200), kResultOk);
    Channel extra;
    ASSERT_EQ(system->playSound(-1, sound, true, &extra), kResultOk);
    bool playing = false;
    EXPECT_EQ(channels[3].isPlaying(&playing), kResultInvalidHandle);
    EXPECT_EQ(channels[7].isPlaying(&playing), kResultOk);
    ASSERT_EQ(system->playSound(-1, sound, true, &extra), kResultOk);
    EXPECT_EQ(channels[7].isPlaying(&playing), kResultInvalidHandle);
    // Next the oldest at 128.
    ASSERT_EQ(system->playSound(-1, sound, true, &extra), kResultOk);
    // With both 200s gone everything left is at 128, the stolen slots included; those were started
    // later, so channel 0 is the oldest.
    EXPECT_EQ(channels[0].isPlaying(&playing), kResultInvalidHandle);

    System* small = Started(2);
    Sound other = MakeSound(small, Constant(64, 0.1f), 1, 44100);
    Channel a, b, c;
    ASSERT_EQ(small->playSound(-1, other, true, &a), kResultOk);
    ASSERT_EQ(small->playSound(-1, other, true, &b), kResultOk);
    ASSERT_EQ(a.setPriority(10), kResultOk);
    // 127 is just below the default 128 of a new sound, so neither channel may be taken and
    // playSound has to fail.
    ASSERT_EQ(b.setPriority(127), kResultOk);
    EXPECT_EQ(small->playSound(-1, other, true, &c), kResultNoFreeChannel);
}

TEST_F(AudioKitMixTests, DelayedStartsLandOnTheirDSPClockFrame)
{
    System* system = Started();
    Sound sound = MakeSound(system, Constant(4096, 0.5f), 1, 44100);
    ASSERT_EQ(test::Mix(system, 2), kResultOk);
    // The high word starts at 9 so that the 0 read back shows it was really written.
    unsigned hi = 9, lo = 0;
    ASSERT_EQ(system->getDSPClock(&hi, &lo), kResultOk);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 2048u);
    // Emptying the capture here makes frame 0 of the next one clock 2048, so a start at lo + 100
    // must show up at frame 100.
    test::TakeCapture(system);

    // Two channels set from one clock reading under the DSP lock start on one frame.
    ASSERT_EQ(system->lockDSP(), kResultOk);
    ASSERT_EQ(system->getDSPClock(&hi, &lo), kResultOk);
    Channel a, b;
    // Both start paused, so delay and pan are in place before any frame of them can be mixed.
    ASSERT_EQ(system->playSound(-1, sound, true, &a), kResultOk);
    ASSERT_EQ(system->playSound(-1, sound, true, &b), kResultOk);
    ASSERT_EQ(a.setDelay(kDelayTypeDSPClockStart, hi, lo + 100), kResultOk);
    ASSERT_EQ(b.setDelay(kDelayTypeDSPClockStart, hi, lo + 100), kResultOk);
    // Panned hard to opposite sides, each channel has an output side of its own, and the two start
    // frames can be read separately.
    ASSERT_EQ(b.setPan(1.0f), kResultOk);
    ASSERT_EQ(a.setPan(-1.0f), kResultOk);
    ASSERT_EQ(a.setPaused(false), kResultOk);
    ASSERT_EQ(b.setPaused(false), kResultOk);
    ASSERT_EQ(system->unlockDSP(), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    const std::vector<float> capture = test::TakeCapture(system);
    EXPECT_EQ(FirstNonZero(capture, 0), 100u);
    EXPECT_EQ(FirstNonZero(capture, 1), 100u);
    bool playing = false;
    EXPECT_EQ(a.isPlaying(&playing), kResultOk);
    EXPECT_TRUE(playing) << "a waiting channel is playing";

    // A clock already mixed starts at the next block's first frame; a wrong type is refused.
    Channel late;
    ASSERT_EQ(system->playSound(-1, sound, false, &late), kResultOk);
    // The clock stands at 3072 by now, so a start at 5 lies in the past.
    ASSERT_EQ(late.setDelay(kDelayTypeDSPClockStart, 0, 5), kResultOk);
    EXPECT_EQ(late.setDelay(2, 0, 5), kResultInvalidParam);
    // Both still have frames of their 4096 left; stopping them leaves the late channel as the only
    // source of the next block.
    ASSERT_EQ(a.stop(), kResultOk);
    ASSERT_EQ(b.stop(), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    EXPECT_EQ(FirstNonZero(test::TakeCapture(system)), 0u);
}

// The groups are nested as master, a, b, c, each at volume 0.5. The channel in c shows the product
// of all levels above it, and releasing a group shows where its children and channels go.
TEST_F(AudioKitMixTests, GroupVolumesMultiplyDownTheTreeAndReleaseMovesChannelsToTheMaster)
{
    System* system = Started();
    ChannelGroup master, a, b, c;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kResultOk);
    ASSERT_EQ(system->createChannelGroup("a", &a), kResultOk);
    ASSERT_EQ(system->createChannelGroup(nullptr, &b), kResultOk);
    ASSERT_EQ(system->createChannelGroup("c", &c), kResultOk);
    ASSERT_EQ(a.addGroup(b), kResultOk);
    ASSERT_EQ(b.addGroup(c), kResultOk);
    // Group a already holds c by way of b, so this would close a ring. The parent read next
    // confirms that the refused call left c where it was.
    EXPECT_EQ(c.addGroup(a), kResultInvalidParam) << "a loop";
    ChannelGroup parent;
    ASSERT_EQ(c.getParentGroup(&parent), kResultOk);
    EXPECT_EQ(parent, b);
    ASSERT_EQ(master.setVolume(0.5f), kResultOk);
    ASSERT_EQ(a.setVolume(0.5f), kResultOk);
    ASSERT_EQ(b.setVolume(0.5f), kResultOk);
    ASSERT_EQ(c.setVolume(0.5f), kResultOk);
    Sound sound = MakeSound(system, Constant(4096, 1.0f), 1, 44100);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    ASSERT_EQ(channel.setChannelGroup(c), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    // Four levels of 0.5 on a constant 1.0 give 0.0625.
    EXPECT_EQ(At(test::TakeCapture(system), 10), 0.0625f);
    std::vector<float> wave(4);
    ASSERT_EQ(b.getWaveData(wave.data(), 4, 1), kResultOk);
    EXPECT_EQ(wave[3], 0.25f); // after c and b, before a and the master
    ASSERT_EQ(b.release(), kResultOk);
    ASSERT_EQ(c.getParentGroup(&parent), kResultOk);
    // Group c goes to the master and not to a, the parent of the released b. Only two halvings
    // remain, hence the 0.25 below.
    EXPECT_EQ(parent, master);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    EXPECT_EQ(At(test::TakeCapture(system), 10), 0.25f);
    ASSERT_EQ(c.release(), kResultOk);
    ChannelGroup now;
    ASSERT_EQ(channel.getChannelGroup(&now), kResultOk);
    EXPECT_EQ(now, master);
    EXPECT_EQ(master.release(), kResultOk);
    EXPECT_EQ(master.setVolume(1.0f), kResultOk) << "releasing the master does nothing";
}

namespace
{
// The length counts frames, so the loop covers length x channels interleaved samples.
Result Double(DSPState*, float* in, float* out, unsigned length, int inCh, int)
{
    for (unsigned i = 0; i < length * static_cast<unsigned>(inCh); ++i)
        out[i] = in[i] * 2.0f;
    return kResultOk;
}
Result AddQuarter(DSPState*, float* in, float* out, unsigned length, int inCh, int)
{
    for (unsigned i = 0; i < length * static_cast<unsigned>(inCh); ++i)
        out[i] = in[i] + 0.25f;
    return kResultOk;
}
Result Nothing(DSPState*, float*, float*, unsigned, int, int)
{
    return kResultOk;
}
// What Observe saw: the sizes and the unit come from its latest call, while the call count and the
// input peak build up over all calls.
struct ReadLog
{
    int calls = 0;
    unsigned length = 0;
    int inCh = 0, outCh = 0;
    float inPeak = 0;
    DSP dsp;
};
ReadLog s_Read;
// Writes 0.5 whatever comes in, so that value in the capture proves the callback's output reached
// the mix.
Result Observe(DSPState* state, float* in, float* out, unsigned length, int inCh, int outCh)
{
    ++s_Read.calls;
    s_Read.length = length;
    s_Read.inCh = inCh;
    s_Read.outCh = outCh;
    s_Read.dsp = state->instance;
    for (unsigned i = 0; i < length * static_cast<unsigned>(inCh); ++i)
    {
        s_Read.inPeak = std::max(s_Read.inPeak, std::fabs(in[i]));
        out[i] = 0.5f;
    }
    return kResultOk;
}

// Wraps a read callback in a new unit. A failed creation marks the test as failed and still
// returns the handle, because a fatal ASSERT cannot be used in a function that returns a value.
DSP Custom(System* system, DSPReadCallback read)
{
    DSPDescription description;
    description.read = read;
    DSP dsp;
    EXPECT_EQ(system->createDSP(&description, &dsp), kResultOk);
    return dsp;
}
} // namespace

// Doubling and adding a quarter give different results in each order, so a single output value
// tells how the chain ran and which units were in it.
TEST_F(AudioKitMixTests, ChainsRunInAdditionOrderAndUnitsMoveBetweenGroups)
{
    System* system = Started();
    // 8192 frames outlast the four blocks mixed here, so the input stays at 0.125 throughout.
    Sound sound = MakeSound(system, Constant(8192, 0.125f), 1, 44100);
    ChannelGroup group, other;
    ASSERT_EQ(system->createChannelGroup("g", &group), kResultOk);
    ASSERT_EQ(system->createChannelGroup("o", &other), kResultOk);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    ASSERT_EQ(channel.setChannelGroup(group), kResultOk);
    DSP twice = Custom(system, Double);
    DSP plus = Custom(system, AddQuarter);
    ASSERT_EQ(group.addDSP(twice, nullptr), kResultOk);
    ASSERT_EQ(group.addDSP(plus, nullptr), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    // Doubled first and then raised: 0.125 x 2 + 0.25 = 0.5.
    EXPECT_EQ(At(test::TakeCapture(system), 5), 0.5f);
    // Re-added in the other order.
    ASSERT_EQ(group.addDSP(twice, nullptr), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    // Adding a unit that is already in the chain moved it to the end: (0.125 + 0.25) x 2 = 0.75.
    EXPECT_EQ(At(test::TakeCapture(system), 5), 0.75f);
    // Adding to another group takes it out of this chain; bypass passes audio untouched.
    ASSERT_EQ(other.addDSP(twice, nullptr), kResultOk);
    ASSERT_EQ(plus.setBypass(true), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    // The doubling left with the other group, which has no channel, and the bypassed adder does
    // nothing, so the plain input remains.
    EXPECT_EQ(At(test::TakeCapture(system), 5), 0.125f);
    ASSERT_EQ(plus.remove(), kResultOk);
    EXPECT_EQ(plus.remove(), kResultOk) << "a detached unit";
    // A unit whose callback writes nothing passes the block bit-exact.
    ASSERT_EQ(group.addDSP(Custom(system, Nothing), nullptr), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    EXPECT_EQ(At(test::TakeCapture(system), 5), 0.125f);
}

TEST_F(AudioKitMixTests, BuiltInUnitsTheirParametersAndRefusals)
{
    System* system = Started();
    DSP dsp;
    // Type numbers that createDSPByType has to turn down.
    for (int type : {0, 1, 4, 7, 18, 99})
        EXPECT_EQ(system->createDSPByType(type, &dsp), kResultInvalidParam) << type;
    // Each type with its number of parameters. Indices run from 0 to that number less one, so the
    // loop tests the last valid index, the one after it and -1; the echo takes 4 and refuses 5.
    const struct
    {
        int type;
        int parameters;
    } units[] = {{kDSPTypeLowPass, 2}, {kDSPTypeHighPass, 2}, {kDSPTypeEcho, 5}, {kDSPTypeDistortion, 1}, {kDSPTypeChorus, 8}, {kDSPTypeSfxReverb, 14}};
    Sound sound = MakeSound(system, Sine(8192, 1000, 44100, 0.5f), 1, 44100);
    for (const auto& unit : units)
    {
        ASSERT_EQ(system->createDSPByType(unit.type, &dsp), kResultOk);
        EXPECT_EQ(dsp.setParameter(unit.parameters - 1, 0.5f), kResultOk) << unit.type;
        EXPECT_EQ(dsp.setParameter(unit.parameters, 0.5f), kResultInvalidParam) << unit.type;
        EXPECT_EQ(dsp.setParameter(-1, 0.5f), kResultInvalidParam) << unit.type;
        dsp.release();
    }
    // A low-pass at 100 Hz takes most of a 1 kHz tone away; a bypassed one none.
    ChannelGroup master;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kResultOk);
    ASSERT_EQ(system->createDSPByType(kDSPTypeLowPass, &dsp), kResultOk);
    ASSERT_EQ(dsp.setParameter(0, 100.0f), kResultOk);
    ASSERT_EQ(master.addDSP(dsp, nullptr), kResultOk);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    ASSERT_EQ(test::Mix(system, 2), kResultOk);
    std::vector<float> capture = test::TakeCapture(system);
    float peak = 0;
    // Only the second block is measured, which gives the filter the first one to settle. The limit
    // of 0.05 is a tenth of the tone's 0.5 peak.
    for (size_t i = 1024; i < 2048; ++i)
        peak = std::max(peak, std::fabs(At(capture, i)));
    EXPECT_LT(peak, 0.05f);
    ASSERT_EQ(dsp.setBypass(true), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    capture = test::TakeCapture(system);
    std::vector<float> wave(1024);
    // Asking for 1024 frames returns the whole block just mixed. With the filter bypassed and no
    // gain in between, the master output must equal the channel's own signal exactly.
    ASSERT_EQ(channel.getWaveData(wave.data(), 1024, 0), kResultOk);
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(At(capture, i), wave[i]);
}

// A unit played on a channel of its own has no sound feeding it. The log shows one call per block,
// stereo both ways, and an input of pure silence.
TEST_F(AudioKitMixTests, CustomUnitsSeeTheBlockAndAPlayedUnitRunsOverSilence)
{
    System* system = Started();
    s_Read = ReadLog{};
    DSP dsp = Custom(system, Observe);
    Channel channel;
    ASSERT_EQ(system->playDSP(-1, dsp, false, &channel), kResultOk);
    // A channel index in place of -1 is refused.
    EXPECT_EQ(system->playDSP(0, dsp, false, &channel), kResultInvalidParam);
    ASSERT_EQ(test::Mix(system, 2), kResultOk);
    EXPECT_EQ(s_Read.calls, 2);
    EXPECT_EQ(s_Read.length, 1024u);
    EXPECT_EQ(s_Read.inCh, 2);
    EXPECT_EQ(s_Read.outCh, 2);
    EXPECT_EQ(s_Read.inPeak, 0.0f);
    EXPECT_EQ(s_Read.dsp, dsp);
    EXPECT_EQ(At(test::TakeCapture(system), 7, 1), 0.5f);
    // Releasing the unit ends the channel that plays it.
    ASSERT_EQ(dsp.release(), kResultOk);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kResultInvalidHandle);
    void* data = nullptr;
    // The unit's own handle is dead as well once it is released.
    EXPECT_EQ(dsp.getUserData(&data), kResultInvalidHandle);
}

namespace
{
// Parallel lists with one entry per callback, so distances[i] belongs to channels[i].
struct RolloffLog
{
    std::vector<float> distances;
    std::vector<Channel> channels;
};
RolloffLog s_Rolloff;
// Returns the same gain at any distance, so the mix shows that the callback's answer is used in
// place of the built-in rolloff.
float HalfGain(Channel channel, float distance)
{
    s_Rolloff.channels.push_back(channel);
    s_Rolloff.distances.push_back(distance);
    return 0.5f;
}
} // namespace

TEST_F(AudioKitMixTests, TheRolloffCallbackRunsOncePerCustom3DChannelPerBlock)
{
    System* system = Started();
    s_Rolloff = RolloffLog{};
    ASSERT_EQ(system->set3DRolloffCallback(HalfGain), kResultOk);
    ASSERT_EQ(system->set3DSettings(1.0f, 2.0f, 1.0f), kResultOk);
    Vector listener{1, 0, 0};
    ASSERT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr), kResultOk);
    // There is a single listener, so index 1 is out of range.
    EXPECT_EQ(system->set3DListenerAttributes(1, &listener, nullptr, nullptr, nullptr), kResultInvalidParam);
    Sound custom = MakeSound(system, Constant(8192, 1.0f), 1, 44100, kModeLoopOff | kMode3D | kMode3DCustomRolloff);
    // This sound carries the custom rolloff flag but is 2D, so it must not cause a callback. Three
    // calls in three blocks, all of them for a, prove it.
    Sound plain2D = MakeSound(system, Constant(8192, 1.0f), 1, 44100, kModeLoopOff | kMode2D | kMode3DCustomRolloff);
    Channel a, b;
    ASSERT_EQ(system->playSound(-1, custom, false, &a), kResultOk);
    ASSERT_EQ(system->playSound(-1, plain2D, false, &b), kResultOk);
    Vector position{4, 4, 0};
    ASSERT_EQ(a.set3DAttributes(&position, nullptr), kResultOk);
    // Pan level 0 drops the split between left and right while the rolloff gain still applies.
    // With b at volume 0, the left side holds exactly 1.0 x 0.5.
    ASSERT_EQ(a.set3DPanLevel(0.0f), kResultOk);
    ASSERT_EQ(b.setVolume(0.0f), kResultOk);
    ASSERT_EQ(test::Mix(system, 3), kResultOk);
    ASSERT_EQ(s_Rolloff.distances.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(s_Rolloff.distances[i], 10.0f); // |(3, 4, 0)| x distance factor 2
        EXPECT_EQ(s_Rolloff.channels[i], a);
    }
    EXPECT_EQ(At(test::TakeCapture(system), 100), 0.5f);
    // A null position keeps the last one.
    Vector velocity{0, 0, 0};
    // Only the velocity is given, so the distance logged for the next block has to stay at 10.
    ASSERT_EQ(a.set3DAttributes(nullptr, &velocity), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    EXPECT_FLOAT_EQ(s_Rolloff.distances.back(), 10.0f);
}

// The rolloff without a callback is the minimum distance over the distance, with silence past the
// maximum. Direction sets the pan, and speed towards the listener raises the pitch up to a limit.
TEST_F(AudioKitMixTests, KitRolloffPanAndDopplerOf3DChannels)
{
    System* system = Started();
    Sound sound = MakeSound(system, Constant(8192, 1.0f), 1, 44100, kModeLoopNormal | kMode3D);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    ASSERT_EQ(channel.set3DMinMaxDistance(1.0f, 100.0f), kResultOk);
    Vector right{4, 0, 0};
    ASSERT_EQ(channel.set3DAttributes(&right, nullptr), kResultOk);
    // A zero orientation falls back to the default axes (+x is to the right).
    Vector zero{0, 0, 0};
    ASSERT_EQ(system->set3DListenerAttributes(0, nullptr, nullptr, &zero, &zero), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    std::vector<float> capture = test::TakeCapture(system);
    // With minimum distance 1 and the source 4 away, the gain is 1/4, and all of it goes to the
    // right side.
    EXPECT_FLOAT_EQ(At(capture, 10, 1), 0.25f);
    EXPECT_FLOAT_EQ(At(capture, 10, 0), 0.0f);
    Vector far{200, 0, 0};
    ASSERT_EQ(channel.set3DAttributes(&far, nullptr), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    capture = test::TakeCapture(system);
    EXPECT_EQ(At(capture, 10, 1), 0.0f) << "beyond the maximum distance";
    // A wild velocity moves the pitch at most by a factor two.
    Vector near{0, 0, 2}, spike{0, 0, -1.0e6f};
    ASSERT_EQ(channel.set3DAttributes(&near, &spike), kResultOk);
    // Back at frame 0, the position after one block directly counts the frames consumed: 2048 for
    // 1024 output frames is the factor two. The 8192-frame loop does not wrap on the way.
    ASSERT_EQ(channel.setPosition(0, kTimeUnitPcm), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    unsigned position = 0;
    ASSERT_EQ(channel.getPosition(&position, kTimeUnitPcm), kResultOk);
    EXPECT_EQ(position, 2048u);
}

// Wave data returns the newest frames of a channel or group, and a spectrum is checked with a tone
// that falls exactly on one bin.
TEST_F(AudioKitMixTests, WaveDataOfARampAndSpectraOfACentredSine)
{
    System* system = Started();
    std::vector<float> ramp(4096);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 4096.0f;
    Sound sound = MakeSound(system, ramp, 1, 44100);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    ASSERT_EQ(channel.setPan(1.0f), kResultOk);
    ASSERT_EQ(test::Mix(system, 2), kResultOk);
    std::vector<float> wave(100, -1.0f);
    ASSERT_EQ(channel.getWaveData(wave.data(), 100, 1), kResultOk);
    // Of the 2048 frames mixed, the last 100 are 1948 to 2047, oldest first.
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(wave[i], ramp[1948 + i]);
    ASSERT_EQ(channel.getWaveData(wave.data(), 100, 0), kResultOk);
    EXPECT_EQ(wave[50], 0.0f) << "panned right";
    ChannelGroup master;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kResultOk);
    ASSERT_EQ(master.getWaveData(wave.data(), 100, 1), kResultOk);
    EXPECT_EQ(wave[99], ramp[2047]);
    // Refilled with a marker so that the check below can tell whether a refused call wrote
    // anything.
    std::fill(wave.begin(), wave.end(), -1.0f);
    EXPECT_EQ(master.getWaveData(wave.data(), 16385, 0), kResultInvalidParam);
    EXPECT_EQ(master.getWaveData(wave.data(), 100, 2), kResultInvalidParam);
    EXPECT_EQ(wave[0], -1.0f) << "untouched";

    const int n = 512;
    const int bin = 24;
    // A spectrum of n bins spans 2n = 1024 frames. Bin 24 is 44100 x 24 / 1024, about 1033.6 Hz,
    // or exactly 24 cycles in the span, so nothing leaks into other bins. The 8192-frame loop
    // holds 192 whole cycles and wraps without a jump.
    Sound tone = MakeSound(system, Sine(8192, 44100.0 * bin / (2 * n), 44100), 1, 44100, kModeLoopNormal | kMode2D);
    Channel toneChannel;
    ASSERT_EQ(system->playSound(-1, tone, false, &toneChannel), kResultOk);
    ASSERT_EQ(test::Mix(system, 2), kResultOk);
    std::vector<float> spectrum(n);
    for (int window = kFFTWindowRect; window <= kFFTWindowBlackmanHarris; ++window)
    {
        ASSERT_EQ(toneChannel.getSpectrum(spectrum.data(), n, 0, window), kResultOk) << window;
        // A window may widen the peak but must not move it.
        EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), bin) << window;
        if (window == kFFTWindowRect)
        {
            // The rectangular window shows the scaling: a sine of amplitude 1 reads 1.0 in its bin
            // and next to nothing three bins away.
            EXPECT_NEAR(spectrum[bin], 1.0f, 1e-3f);
            EXPECT_NEAR(spectrum[bin + 3], 0.0f, 1e-3f);
        }
    }
    // 100 is no power of two, and 32 and 16384 are powers of two outside the accepted range. The
    // last two calls ask for a third output side and for a window past the last one.
    EXPECT_EQ(toneChannel.getSpectrum(spectrum.data(), 100, 0, 0), kResultInvalidParam);
    EXPECT_EQ(toneChannel.getSpectrum(spectrum.data(), 32, 0, 0), kResultInvalidParam);
    EXPECT_EQ(toneChannel.getSpectrum(spectrum.data(), 16384, 0, 0), kResultInvalidParam);
    EXPECT_EQ(toneChannel.getSpectrum(spectrum.data(), n, 2, 0), kResultInvalidParam);
    EXPECT_EQ(toneChannel.getSpectrum(spectrum.data(), n, 0, 6), kResultInvalidParam);
}

namespace
{
// The energy of the mix after the dry sound ended: the reverb's tail.
double TailEnergy(System* system, Sound burst)
{
    Channel channel;
    EXPECT_EQ(system->playSound(-1, burst, false, &channel), kResultOk);
    EXPECT_EQ(test::Mix(system, 6), kResultOk);
    const std::vector<float> capture = test::TakeCapture(system);
    double energy = 0;
    // The burst is 1024 frames long, so skipping two blocks, times 2 for the interleaved sides,
    // leaves four blocks that hold nothing but reverb.
    for (size_t i = 2048 * 2; i < capture.size(); ++i)
        energy += static_cast<double>(capture[i]) * capture[i];
    return energy;
}
} // namespace

// The reverb sits at the origin with full effect up to distance 10, fading to nothing at 30. The
// energy of the tail is compared for listeners at 0, 20 and 40.
TEST_F(AudioKitMixTests, ReverbTailsFollowTheListenerInsideBetweenAndOutside)
{
    System* system = Started();
    Sound burst = MakeSound(system, Sine(1024, 500, 44100, 0.8f), 1, 44100);
    Reverb reverb;
    ASSERT_EQ(system->createReverb(&reverb), kResultOk);
    ReverbProperties properties;
    properties.environment = 0;
    properties.room = -1000;
    properties.reverb = 200;
    properties.decayTime = 1.5f;
    ASSERT_EQ(reverb.setProperties(&properties), kResultOk);
    properties.instance = 1;
    // Any instance but 0 is refused here; place() puts it back to 0 before it uses the properties
    // again.
    EXPECT_EQ(reverb.setProperties(&properties), kResultInvalidParam);
    Vector centre{0, 0, 0};
    ASSERT_EQ(reverb.set3DAttributes(&centre, 10.0f, 30.0f), kResultOk);

    const double inside = TailEnergy(system, burst);
    EXPECT_GT(inside, 1.0);
    // A fresh reverb for each place, so no tail carries over.
    auto place = [&](float x, bool active) {
        // The old reverb goes before the new one is made, so a single one feeds each measurement.
        reverb.release();
        EXPECT_EQ(system->createReverb(&reverb), kResultOk);
        properties.instance = 0;
        EXPECT_EQ(reverb.setProperties(&properties), kResultOk);
        EXPECT_EQ(reverb.set3DAttributes(&centre, 10.0f, 30.0f), kResultOk);
        EXPECT_EQ(reverb.setActive(active), kResultOk);
        Vector listener{x, 0, 0};
        EXPECT_EQ(system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr), kResultOk);
        return TailEnergy(system, burst);
    };
    const double halfway = place(20.0f, true);
    // 20 is midway between 10 and 30, so the amplitude halves. Energy grows with the square of the
    // amplitude, hence the root of the ratio.
    EXPECT_NEAR(std::sqrt(halfway / inside), 0.5, 0.01);
    EXPECT_EQ(place(40.0f, true), 0.0);
    EXPECT_EQ(place(0.0f, false), 0.0);
    // The lambda captures by reference, so the next place() call already uses this room level, at
    // which the tail must vanish entirely.
    properties.room = -10000;
    EXPECT_EQ(place(0.0f, true), 0.0);
}

TEST_F(AudioKitMixTests, RecordingWritesTheDriverSineAtTheSoundsRateWithAnExactCarry)
{
    test::RecordDriver mic;
    mic.name = "Built-in microphone";
    mic.sineFrequency = 440.0f;
    mic.sineAmplitude = 0.5f;
    test::RecordDriver refusing = mic;
    refusing.refuseStart = true;
    refusing.refuseCaps = true;
    // The drivers are set before the system starts: two that work and a third that refuses both
    // its capabilities and a start.
    test::SetRecordDrivers({mic, mic, refusing});
    System* system = Started();
    int count = 0;
    ASSERT_EQ(system->getRecordNumDrivers(&count), kResultOk);
    EXPECT_EQ(count, 3);
    char name[6] = {};
    ASSERT_EQ(system->getRecordDriverInfo(1, name, sizeof(name), nullptr), kResultOk);
    // Six bytes hold five characters and the terminator, so the longer name is cut and still ends
    // properly.
    EXPECT_STREQ(name, "Built");
    EXPECT_EQ(system->getRecordDriverInfo(3, name, sizeof(name), nullptr), kResultInvalidParam);
    int caps = 0, minFrequency = 0, maxFrequency = 0;
    ASSERT_EQ(system->getRecordDriverCaps(0, &caps, &minFrequency, &maxFrequency), kResultOk);
    EXPECT_EQ(caps, kCapsOutput16Bit);
    EXPECT_EQ(system->getRecordDriverCaps(2, &caps, &minFrequency, &maxFrequency), kResultRecordDriver);

    CreateSoundInfo info;
    info.cbsize = kCreateSoundInfoSize;
    info.numchannels = 1;
    info.format = kFormatPcm16;
    info.defaultfrequency = 8000;
    // 8000 frames of two bytes: one second of mono sound.
    info.length = 8000 * 2;
    Sound sound;
    ASSERT_EQ(system->createSound(nullptr, kModeOpenUser | kModeSoftware | kMode2D, &info, &sound), kResultOk);
    Sound stream;
    ASSERT_EQ(system->createSound(nullptr, kModeOpenUser | kModeCreateStream, &info, &stream), kResultOk);
    // A stream cannot take a recording. Driver 2 exists but refuses, and driver 5 does not exist,
    // so the two fail with different results.
    EXPECT_EQ(system->recordStart(0, stream, true), kResultInvalidParam);
    EXPECT_EQ(system->recordStart(2, sound, true), kResultRecordDriver);
    EXPECT_EQ(system->recordStart(5, sound, true), kResultInvalidParam);
    ASSERT_EQ(system->recordStart(0, sound, true), kResultOk);
    ASSERT_EQ(test::Mix(system, 3), kResultOk);
    unsigned position = 0;
    ASSERT_EQ(system->getRecordPosition(0, &position), kResultOk);
    // Each block yields 185.76 frames at 8000 Hz. Dropping the fraction every time would end at
    // 555.
    EXPECT_EQ(position, 3u * 1024u * 8000u / 44100u); // 557: the remainders carried, not dropped per block
    const std::vector<uint8_t> expectedFirst = [] {
        // The expected bytes come from the same encoder the tests use elsewhere, for the one value
        // at frame 100; the comparison skips the 44-byte WAV header.
        std::vector<float> one{static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979323846 * 440.0 * 100.0 / 8000.0))};
        return EncodeWavFromFloat(one.data(), 1, 1, 8000, kFormatPcm16);
    }();
    void* p1 = nullptr;
    unsigned l1 = 0;
    // Lock offsets count bytes, so frame 100 of 16-bit mono starts at byte 200.
    ASSERT_EQ(sound.lock(200, 2, &p1, nullptr, &l1, nullptr), kResultOk);
    EXPECT_EQ(std::memcmp(p1, expectedFirst.data() + 44, 2), 0);
    // A one-second looping sample wraps after 8000 frames.
    ASSERT_EQ(test::Mix(system, 44), kResultOk);
    ASSERT_EQ(system->getRecordPosition(0, &position), kResultOk);
    // After 47 blocks 8730 frames were written, and one wrap at 8000 leaves the position at 730.
    EXPECT_EQ(position, 47u * 1024u * 8000u / 44100u - 8000u);
    bool recording = false;
    ASSERT_EQ(system->isRecording(0, &recording), kResultOk);
    EXPECT_TRUE(recording);
    ASSERT_EQ(system->recordStop(0), kResultOk);
    ASSERT_EQ(system->isRecording(0, &recording), kResultOk);
    EXPECT_FALSE(recording);
}

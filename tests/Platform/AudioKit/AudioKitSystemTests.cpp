/*
 * Exercises the AudioKit system object from outside, through its public calls and the hooks in the
 * test namespace: error texts, configuration, life cycle, handle validity, callbacks and mixed
 * output. A test usually takes a system from the fixture, configures it, calls init, creates
 * sounds and channels, then checks results or captured samples. Order matters throughout, since
 * configuration is accepted only before init or after close, and playback only between them.
 * RunScript is the common scenario for the last two tests, which compare its captures across
 * systems, mix modes and sinks.
 */
#include "AudioKitFixture.h"

#include "TestSupport/TestTempFolder.h"

#include <fstream>
#include <iterator>

using namespace audiokit;

using AudioKitSystemTests = AudioKitTest;

TEST_F(AudioKitSystemTests, ErrorStringsGiveTheFixedTextsAndUnknownOutsideTheTable)
{
    EXPECT_STREQ(ErrorString(0), "No errors.");
    EXPECT_STREQ(ErrorString(25), "Unsupported file or audio format. ");
    EXPECT_STREQ(ErrorString(36), "An invalid object handle was used. ");
    EXPECT_STREQ(ErrorString(-1), "Unknown error.");
    EXPECT_STREQ(ErrorString(96), "Unknown error.");
    // Codes 1 to 95 share one quirk that callers comparing text must expect: exactly one trailing
    // space. Code 0 and the out-of-table text have none, so they are checked separately above.
    for (int code = 1; code <= 95; ++code)
    {
        const std::string text = ErrorString(code);
        // Must stop the test on failure, because the check below indexes size() - 2, which would
        // wrap round on a shorter string.
        ASSERT_GE(text.size(), 2u) << code;
        EXPECT_EQ(text.back(), ' ') << code;
        EXPECT_NE(text[text.size() - 2], ' ') << code;
    }
}

TEST_F(AudioKitSystemTests, DefaultsReadBackAndConfigurationRefusalsLeaveThemUnchanged)
{
    System* system = Create();
    int rate = 0, format = 0, out = 0, in = 0, resampler = -1, bits = 0;
    ASSERT_EQ(system->getSoftwareFormat(&rate, &format, &out, &in, &resampler, &bits), kResultOk);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(format, 2);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(in, 6);
    EXPECT_EQ(resampler, 1);
    EXPECT_EQ(bits, 16);
    unsigned length = 0;
    int count = 0;
    ASSERT_EQ(system->getDSPBufferSize(&length, &count), kResultOk);
    EXPECT_EQ(length, 1024u);
    EXPECT_EQ(count, 4);
    // One out pointer may be null here, and getSoftwareFormat below accepts several. That differs
    // from getDSPClock, which refuses when both of its outs are null.
    EXPECT_EQ(system->getDSPBufferSize(&length, nullptr), kResultOk);

    // The lambdas capture nothing, so they convert to plain function pointers and each refusal
    // becomes one table row. The text in what names the failing row in the test output.
    struct Case
    {
        const char* what;
        Result (*call)(System*);
    };
    // Each row puts a single argument out of range, so a refusal points at that argument. For
    // example, 1024 x 4 is the default buffer, while 100 x 4 fails on length and 1024 x 1 on
    // count.
    const Case refused[] = {
        {"rate 1000", [](System* s) { return s->setSoftwareFormat(1000, 2, 0, 6, 1); }},
        {"format 6", [](System* s) { return s->setSoftwareFormat(44100, 6, 0, 6, 1); }},
        {"9 output channels", [](System* s) { return s->setSoftwareFormat(44100, 2, 9, 6, 1); }},
        {"17 input channels", [](System* s) { return s->setSoftwareFormat(44100, 2, 0, 17, 1); }},
        {"resampler 4", [](System* s) { return s->setSoftwareFormat(44100, 2, 0, 6, 4); }},
        {"buffer 100 x 4", [](System* s) { return s->setDSPBufferSize(100, 4); }},
        {"buffer 1024 x 1", [](System* s) { return s->setDSPBufferSize(1024, 1); }},
        {"buffer 16384 x 4", [](System* s) { return s->setDSPBufferSize(16384, 4); }},
        {"speaker mode 8", [](System* s) { return s->setSpeakerMode(8); }},
    };
    for (const Case& c : refused)
        EXPECT_EQ(c.call(system), kResultInvalidParam) << c.what;
    // Reads the values back after the whole table has run, so a refused call that stored its
    // argument before checking it would show up here as 1000 or 6.
    ASSERT_EQ(system->getSoftwareFormat(&rate, &format, nullptr, nullptr, nullptr, nullptr), kResultOk);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(format, 2);

    // The speaker mode drives the reported output channel count: 5.1 turns the default 2 into 6.
    // Stereo is put back before init so the rest of the test runs on the defaults.
    ASSERT_EQ(system->setSpeakerMode(kSpeakerMode5Point1), kResultOk);
    ASSERT_EQ(system->getSoftwareFormat(nullptr, nullptr, &out, nullptr, nullptr, nullptr), kResultOk);
    EXPECT_EQ(out, 6);
    ASSERT_EQ(system->setSpeakerMode(kSpeakerModeStereo), kResultOk);

    ASSERT_EQ(system->init(100, 0, nullptr), kResultOk);
    // After init the state decides, not the arguments: 512 x 4 is refused here with a different
    // code from the range errors above, and so is a second init.
    const Case afterInit[] = {
        {"software format", [](System* s) { return s->setSoftwareFormat(48000, 2, 0, 6, 1); }},
        {"buffer", [](System* s) { return s->setDSPBufferSize(512, 4); }},
        {"speaker mode", [](System* s) { return s->setSpeakerMode(1); }},
        {"output", [](System* s) { return s->setOutput(2); }},
        {"init", [](System* s) { return s->init(100, 0, nullptr); }},
    };
    for (const Case& c : afterInit)
        EXPECT_EQ(c.call(system), kResultAlreadyInitialised) << c.what;
}

TEST_F(AudioKitSystemTests, NoDriversWithTheNoSoundOutputStartsAndMixesSilence)
{
    test::SetOutputDrivers({});
    System* system = Create();
    int drivers = -1;
    ASSERT_EQ(system->getNumDrivers(&drivers), kResultOk);
    EXPECT_EQ(drivers, 0);
    // Choosing the no-sound output changes what getNumDrivers counts: the empty device list gave
    // 0, and this output reports one driver of its own, which init can then start on.
    ASSERT_EQ(system->setOutput(kOutputTypeNoSound), kResultOk);
    ASSERT_EQ(system->getNumDrivers(&drivers), kResultOk);
    EXPECT_EQ(drivers, 1);
    int driver = -1, caps = -1, speakerMode = -1;
    ASSERT_EQ(system->getDriver(&driver), kResultOk);
    ASSERT_EQ(system->getDriverCaps(driver, &caps, nullptr, nullptr, &speakerMode), kResultOk);
    EXPECT_EQ(caps, 0);
    EXPECT_EQ(speakerMode, kSpeakerModeStereo);
    DriverOptions options{1, 0, 1};
    ASSERT_EQ(system->init(100, 0, &options), kResultOk);
    EXPECT_EQ(test::GetDriverOptions(system).category, 1);
    EXPECT_EQ(test::GetDriverOptions(system).mixWithOthers, 1);
    ASSERT_EQ(test::Mix(system, 2), kResultOk);
    const std::vector<float> capture = test::TakeCapture(system);
    // Two blocks of 1024 frames in stereo give 4096 interleaved samples. Checking the size first
    // keeps the silence loop from passing on an empty capture.
    ASSERT_EQ(capture.size(), 2u * 1024u * 2u);
    for (float v : capture)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(AudioKitSystemTests, NotInitialisedBeforeInitAndAfterCloseWhileSoundsAndDSPsSurvive)
{
    System* system = Create();
    Sound sound;
    ChannelGroup group;
    Channel channel;
    EXPECT_EQ(system->createSound("x", 0, nullptr, &sound), kResultNotInitialised);
    EXPECT_EQ(system->getMasterChannelGroup(&group), kResultNotInitialised);
    // The sound handle has not been assigned yet, but the missing init is what gets reported.
    EXPECT_EQ(system->playSound(-1, sound, false, &channel), kResultNotInitialised);
    ASSERT_EQ(system->init(100, 0, nullptr), kResultOk);
    sound = MakeSound(system, Constant(64, 0.5f), 1, 44100);
    DSP dsp;
    ASSERT_EQ(system->createDSPByType(kDSPTypeLowPass, &dsp), kResultOk);
    ASSERT_EQ(system->getMasterChannelGroup(&group), kResultOk);
    ASSERT_EQ(group.addDSP(dsp, nullptr), kResultOk);
    // Started paused so that the 64-frame sound cannot play to its end; the dead channel handle
    // below is then the work of close.
    ASSERT_EQ(system->playSound(-1, sound, true, &channel), kResultOk);

    // Close splits the objects in two: channel and group handles become invalid, while the sound
    // and the DSP still answer and the sound can be played after the next init.
    ASSERT_EQ(system->close(), kResultOk);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kResultInvalidHandle);
    EXPECT_EQ(group.setVolume(1.0f), kResultInvalidHandle);
    EXPECT_EQ(system->getMasterChannelGroup(&group), kResultNotInitialised);
    EXPECT_EQ(system->playSound(-1, sound, false, &channel), kResultNotInitialised);
    unsigned length = 0;
    EXPECT_EQ(sound.getLength(&length, kTimeUnitPcm), kResultOk);
    EXPECT_EQ(length, 64u);
    EXPECT_EQ(dsp.setBypass(true), kResultOk);
    // The closed system can be reconfigured and started again.
    EXPECT_EQ(system->setDSPBufferSize(512, 2), kResultOk);
    ASSERT_EQ(system->init(100, 0, nullptr), kResultOk);
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
}

TEST_F(AudioKitSystemTests, HandlesOfEndedObjectsAnswerInvalidToEveryCallAndNeverRevive)
{
    System* system = Started(1);
    Sound sound = MakeSound(system, Constant(64, 0.5f), 1, 44100);
    Channel first;
    ASSERT_EQ(system->playSound(-1, sound, true, &first), kResultOk);
    int marker = 0;
    ASSERT_EQ(first.setUserData(&marker), kResultOk);
    ASSERT_EQ(first.stop(), kResultOk);
    // The one slot is reused by the next channel; the old handle stays dead.
    Channel second;
    ASSERT_EQ(system->playSound(-1, sound, true, &second), kResultOk);
    // Both handles name the same slot, so the refusals below show that a slot match alone does not
    // make a handle valid.
    EXPECT_EQ(second.id.slot, first.id.slot);
    void* data = &marker;
    bool flag = false;
    float value = 0;
    unsigned position = 0;
    EXPECT_EQ(first.getUserData(&data), kResultInvalidHandle);
    // data was preset to the marker's address, so this shows that a refused getter leaves its out
    // argument untouched.
    EXPECT_EQ(data, &marker);
    EXPECT_EQ(first.isPlaying(&flag), kResultInvalidHandle);
    EXPECT_EQ(first.getPaused(&flag), kResultInvalidHandle);
    EXPECT_EQ(first.setPaused(false), kResultInvalidHandle);
    EXPECT_EQ(first.setVolume(1), kResultInvalidHandle);
    EXPECT_EQ(first.getFrequency(&value), kResultInvalidHandle);
    EXPECT_EQ(first.getPosition(&position, kTimeUnitPcm), kResultInvalidHandle);
    EXPECT_EQ(first.setDelay(1, 0, 0), kResultInvalidHandle);
    EXPECT_EQ(first.stop(), kResultInvalidHandle);
    // The calls made through the dead handle, stop included, must not reach the channel now living
    // in the same slot.
    EXPECT_EQ(second.isPlaying(&flag), kResultOk);
    EXPECT_TRUE(flag);
    EXPECT_EQ(Channel{}.stop(), kResultInvalidHandle);

    // Another system's handles are not this one's, even with the same slot numbers.
    System* other = Started(1);
    Sound foreign = MakeSound(other, Constant(64, 0.5f), 1, 44100);
    Channel channel;
    EXPECT_EQ(system->playSound(-1, foreign, true, &channel), kResultInvalidHandle);
    ChannelGroup otherMaster;
    ASSERT_EQ(other->getMasterChannelGroup(&otherMaster), kResultOk);
    EXPECT_EQ(second.setChannelGroup(otherMaster), kResultInvalidHandle);

    // Everything of a released system.
    ChannelGroup master;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kResultOk);
    ASSERT_EQ(system->release(), kResultOk);
    // From here the system pointer must not be used; the remaining checks go through handles
    // alone, which have to detect that their system is gone.
    Forget(system);
    EXPECT_EQ(sound.getUserData(&data), kResultInvalidHandle);
    EXPECT_EQ(second.getUserData(&data), kResultInvalidHandle);
    EXPECT_EQ(master.setVolume(1), kResultInvalidHandle);
    EXPECT_EQ(sound.release(), kResultInvalidHandle);
}

TEST_F(AudioKitSystemTests, NullOutsAreInvalidParameters)
{
    System* system = Started();
    EXPECT_EQ(system->getDSPClock(nullptr, nullptr), kResultInvalidParam);
    EXPECT_EQ(system->createSound("x", 0, nullptr, nullptr), kResultInvalidParam);
    EXPECT_EQ(system->getMasterChannelGroup(nullptr), kResultInvalidParam);
    Sound sound = MakeSound(system, Constant(64, 0.5f), 1, 44100);
    EXPECT_EQ(system->playSound(-1, sound, true, nullptr), kResultInvalidParam);
    Channel channel;
    // An explicit channel index is refused even with valid outs; the other calls in these tests
    // pass -1.
    EXPECT_EQ(system->playSound(3, sound, true, &channel), kResultInvalidParam);
    EXPECT_EQ(sound.getUserData(nullptr), kResultInvalidParam);
    CreateSoundInfo info;
    // createSound checks the structure's declared size. RunScript sets cbsize to
    // kCreateSoundInfoSize, which is the accepted value.
    info.cbsize = 100;
    EXPECT_EQ(system->createSound("x", kModeOpenMemory, &info, &sound), kResultInvalidParam);
}

TEST_F(AudioKitSystemTests, InjectedResultsAndTheCallLog)
{
    // Without a count the injected result is used up by one call, so the Create below succeeds.
    // The failed creation also leaves the out pointer null.
    test::InjectResult("System_Create", kResultInternal);
    System* system = nullptr;
    EXPECT_EQ(System_Create(&system), kResultInternal);
    EXPECT_EQ(system, nullptr);
    system = Create();
    // The count of 2 makes two init calls fail in a row. The system stays uninitialised in
    // between, and the third init, logged below, goes through.
    test::InjectResult("System::init", kResultOutputInit, 2);
    EXPECT_EQ(system->init(100, 0, nullptr), kResultOutputInit);
    EXPECT_EQ(system->init(100, 0, nullptr), kResultOutputInit);
    ChannelGroup group;
    EXPECT_EQ(system->getMasterChannelGroup(&group), kResultNotInitialised);

    test::EnableCallLog(true);
    EXPECT_EQ(system->init(32, 0, nullptr), kResultOk);
    // A length of 100 is out of range before init, but here the answer is already-initialised, so
    // state is checked ahead of arguments.
    EXPECT_EQ(system->setDSPBufferSize(100, 4), kResultAlreadyInitialised);
    test::EnableCallLog(false);
    // Entries outlive the switch-off and are collected afterwards. Results are logged as numbers,
    // 0 for kResultOk and 40 for kResultAlreadyInitialised, and the earlier init calls are absent
    // because logging was still off.
    EXPECT_EQ(test::TakeCallLog(), (std::vector<std::string>{"System::init(32, 0, null) = 0", "System::setDSPBufferSize(100, 4) = 40"}));
}

TEST_F(AudioKitSystemTests, DeviceListChangeCallsTheSystemCallbackOnUpdate)
{
    System* system = Started();
    // A captureless lambda can reach only static locals. They keep their values between runs in
    // one process, so they are reset by assignment rather than by an initialiser.
    static int calls;
    static int type;
    calls = 0;
    type = -1;
    ASSERT_EQ(system->setCallback([](System*, int t, void*, void*) -> Result {
        ++calls;
        type = t;
        return kResultOk;
    }),
              kResultOk);
    ASSERT_EQ(system->update(), kResultOk);
    EXPECT_EQ(calls, 0);
    // The change is only noted here; the next update delivers it. Two updates follow, and the
    // count of 1 shows that one change gives one callback.
    test::TriggerDeviceListChange(system);
    ASSERT_EQ(system->update(), kResultOk);
    ASSERT_EQ(system->update(), kResultOk);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(type, 0);
}

TEST_F(AudioKitSystemTests, CloseAndReleaseInsideACallbackAreRefused)
{
    System* system = Started();
    static System* s_System;
    // Statics start at zero, which is kResultOk, so if the callback did not run the checks at the
    // end would fail rather than pass by accident.
    static Result s_Close, s_Release;
    s_System = system;
    ASSERT_EQ(system->setCallback([](System*, int, void*, void*) -> Result {
        s_Close = s_System->close();
        s_Release = s_System->release();
        return kResultOk;
    }),
              kResultOk);
    test::TriggerDeviceListChange(system);
    ASSERT_EQ(system->update(), kResultOk);
    EXPECT_EQ(s_Close, kResultInsideCallback);
    EXPECT_EQ(s_Release, kResultInsideCallback);
}

namespace
{
// One script of calls; two systems given it capture the same frames.
std::vector<float> RunScript(System* system)
{
    // Uses EXPECT throughout because the ASSERT macros return without a value and so cannot be
    // used in a function that returns the samples.
    EXPECT_EQ(system->init(16, 0, nullptr), kResultOk);
    std::vector<float> tone(3000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
    // The tone is shorter than the capture on purpose: five blocks are 5120 output frames at
    // 44100, about 3715 source frames at 32000, so a 3000-frame loop has to wrap at least once.
    std::vector<uint8_t> wav = EncodeWavFromFloat(tone.data(), tone.size(), 1, 32000, kFormatPcm16);
    CreateSoundInfo info;
    info.cbsize = kCreateSoundInfoSize;
    info.length = static_cast<unsigned>(wav.size());
    Sound sound;
    EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(wav.data()), kModeOpenMemory | kModeLoopNormal | kMode3D, &info, &sound), kResultOk);
    Sound stream;
    EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(wav.data()), kModeOpenMemory | kModeCreateStream | kModeLoopNormal, &info, &stream), kResultOk);
    Channel a, b, c;
    EXPECT_EQ(system->playSound(-1, stream, false, &c), kResultOk);
    EXPECT_EQ(c.setVolume(0.5f), kResultOk);
    EXPECT_EQ(system->playSound(-1, sound, false, &a), kResultOk);
    // Starts paused so its new frequency is in place before it is heard. Channels a and b share
    // one sound but run at different rates.
    EXPECT_EQ(system->playSound(-1, sound, true, &b), kResultOk);
    Vector pos{3, 0, 4}, vel{1, 0, 0};
    EXPECT_EQ(a.set3DAttributes(&pos, &vel), kResultOk);
    EXPECT_EQ(b.setFrequency(47000), kResultOk);
    EXPECT_EQ(b.setPaused(false), kResultOk);
    DSP echo;
    EXPECT_EQ(system->createDSPByType(kDSPTypeEcho, &echo), kResultOk);
    EXPECT_EQ(echo.setParameter(0, 20), kResultOk);
    ChannelGroup master;
    EXPECT_EQ(system->getMasterChannelGroup(&master), kResultOk);
    EXPECT_EQ(master.addDSP(echo, nullptr), kResultOk);
    EXPECT_EQ(test::Mix(system, 5), kResultOk);
    return test::TakeCapture(system);
}
} // namespace

TEST_F(AudioKitSystemTests, TwoSystemsGivenOneScriptCaptureTheSameInlineAndStepped)
{
    const std::vector<float> first = RunScript(Create());
    const std::vector<float> second = RunScript(Create());
    // Applies to systems created afterwards, so it has to come before the third Create.
    UseConfig(MixMode::Stepped, SinkKind::Capture);
    const std::vector<float> stepped = RunScript(Create());
    ASSERT_EQ(first.size(), 5u * 1024u * 2u);
    // Compares floats exactly, with no tolerance: the mix must be repeatable to the sample, and
    // the mix mode may not change it.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, stepped);
    // Guards against a hollow pass, since captures that were all silent would also compare equal.
    float peak = 0;
    for (float v : first)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
}

TEST_F(AudioKitSystemTests, TheWavSinkHoldsTheCaptureAs16BitWithItsSizesOnClose)
{
    // Reference samples come from a separate system, which relies on the script giving the same
    // output each time, as the previous test checks.
    const std::vector<float> capture = RunScript(Create());
    TestTempFolder folder;
    const std::string path = folder.Join("mix.wav");
    UseConfig(MixMode::Inline, SinkKind::Wav, path);
    System* system = Create();
    RunScript(system);
    // The file is read only after close, because that is when the header's sizes are final.
    ASSERT_EQ(system->close(), kResultOk);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 44-byte header plus two bytes per sample: 10240 samples make 20524 bytes.
    ASSERT_EQ(bytes.size(), 44u + capture.size() * 2u);
    const std::vector<uint8_t> expected = EncodeWavFromFloat(capture.data(), capture.size() / 2, 2, 44100, kFormatPcm16);
    // The header (sizes included) matches the writer's; samples are rounded the sink's way.
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 44, bytes.begin()));
    for (size_t i = 0; i < capture.size(); ++i)
    {
        // Joins two little-endian bytes, and the cast restores the sign: bytes 0x00 and 0x80 give
        // 32768, which becomes -32768.
        const int16_t sample = static_cast<int16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8));
        ASSERT_EQ(sample, FloatToPcm16(capture[i])) << i;
    }
}

/*
 * Races the audio kit's mixer against the thread that owns its objects, and checks which thread
 * each callback runs on. Callbacks here report through file-level statics, which a test fills or
 * resets before the mixing it wants to observe. The first two tests share one scenario: play, wait
 * until callbacks have run, stop or release, then mix on and count calls that come too late. The
 * others compare thread ids noted inside a callback with the caller's. Blocks come either from the
 * kit's own thread or from calls of test::Mix, depending on the mix mode.
 */
#include "AudioKitFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace audiokit;

using AudioKitThreadTests = AudioKitTest;

namespace
{
// Counts the mixer's callbacks per unit and notes any that come after its owner let it go.
struct CallbackWatch
{
    // Guards the three plain counters below. The atomics are read and written without it.
    std::mutex mutex;
    std::condition_variable changed;
    int unitCalls = 0;
    int rolloffCalls = 0;
    int ticks = 0;
    // Raised only after release() has returned, so a callback that reads true was running when the
    // owner could already have freed what it uses. channelGone does the same for stop().
    std::atomic<bool> unitGone{false};
    std::atomic<bool> channelGone{false};
    std::atomic<int> lateCalls{0};

    // Blocks until all three counters have reached their minimum or 20 seconds have passed, and
    // returns false on that timeout. A minimum of zero is already met, so WaitFor(2, 0) waits for
    // unit calls alone.
    bool WaitFor(int units, int rolloffs, int tickCount = 0)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20),
                                [&] { return unitCalls >= units && rolloffCalls >= rolloffs && ticks >= tickCount; });
    }
};
// Points at a local of StopAndReleaseWhileMixing, so it may be used only while that function runs
// and its watched callbacks can still come.
CallbackWatch* s_Watch = nullptr;

Result WatchedUnit(DSPState*, float* in, float* out, unsigned length, int inCh, int)
{
    // Tested before any other work, so a late call is counted even if the rest of it goes wrong.
    if (s_Watch->unitGone)
        ++s_Watch->lateCalls;
    // The samples are interleaved and length counts frames, so 256 frames of 2 channels make 512
    // samples.
    for (unsigned i = 0; i < length * static_cast<unsigned>(inCh); ++i)
        out[i] = in[i] * 0.5f;
    std::lock_guard<std::mutex> lock(s_Watch->mutex);
    ++s_Watch->unitCalls;
    s_Watch->changed.notify_all();
    return kResultOk;
}

// Counts blocks without looking at the watch's flags. It runs after unitGone is raised, and its
// calls must not count as late ones.
Result Tick(DSPState*, float*, float*, unsigned, int, int)
{
    std::lock_guard<std::mutex> lock(s_Watch->mutex);
    ++s_Watch->ticks;
    s_Watch->changed.notify_all();
    return kResultOk;
}

// Gives the same gain at any distance; what matters is that the mixer has to ask.
float WatchedRolloff(Channel, float)
{
    if (s_Watch->channelGone)
        ++s_Watch->lateCalls;
    std::lock_guard<std::mutex> lock(s_Watch->mutex);
    ++s_Watch->rolloffCalls;
    s_Watch->changed.notify_all();
    return 1.0f;
}

// Stops a channel and releases a unit from this thread while the mixer runs their callbacks.
void StopAndReleaseWhileMixing(System* system, const std::function<void()>& keepMixing)
{
    CallbackWatch watch;
    s_Watch = &watch;
    ASSERT_EQ(system->setDSPBufferSize(256, 4), kResultOk);
    ASSERT_EQ(system->init(8, 0, nullptr), kResultOk);
    ASSERT_EQ(system->set3DRolloffCallback(WatchedRolloff), kResultOk);
    std::vector<float> tone(4096, 0.5f);
    std::vector<uint8_t> wav = EncodeWavFromFloat(tone.data(), tone.size(), 1, 44100, kFormatPcm16);
    CreateSoundInfo info;
    info.cbsize = kCreateSoundInfoSize;
    info.length = static_cast<unsigned>(wav.size());
    Sound sound;
    // The 4096 samples last about 93 ms at 44100 Hz, so the sound must loop to keep the channel
    // playing through the waits. The custom rolloff mode is what ties the channel to
    // WatchedRolloff, and info.length tells how many bytes lie at the address.
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(wav.data()), kModeOpenMemory | kModeLoopNormal | kMode3D | kMode3DCustomRolloff, &info, &sound), kResultOk);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    DSPDescription description;
    description.read = WatchedUnit;
    DSP unit;
    ASSERT_EQ(system->createDSP(&description, &unit), kResultOk);
    ChannelGroup master;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kResultOk);
    ASSERT_EQ(master.addDSP(unit, nullptr), kResultOk);

    std::atomic<bool> done{false};
    // In stepped mode this thread is the source of the blocks, so it must keep going until the
    // last wait below is over, or that wait would time out.
    std::thread mixer([&] {
        while (!done)
            keepMixing();
    });
    // Both callbacks must have run before anything is stopped; otherwise their later silence would
    // prove nothing.
    EXPECT_TRUE(watch.WaitFor(3, 3));
    // Moves the channel from x = 0 to x = 49 while blocks are being mixed, so that position
    // changes overlap with the rolloff callback.
    for (int i = 0; i < 50; ++i)
    {
        Vector position{static_cast<float>(i), 0, 1};
        EXPECT_EQ(channel.set3DAttributes(&position, nullptr), kResultOk);
    }
    ASSERT_EQ(channel.stop(), kResultOk);
    // Set after stop() has returned: a rolloff call that is still running during stop() is
    // allowed, one that begins later is not.
    watch.channelGone = true;
    {
        std::lock_guard<std::mutex> lock(watch.mutex);
        // Starting again from zero makes the next wait see new blocks. Two of them are asked for,
        // since the first may belong to a block begun before the stop.
        watch.unitCalls = 0;
    }
    EXPECT_TRUE(watch.WaitFor(2, 0));
    ASSERT_EQ(unit.release(), kResultOk);
    watch.unitGone = true;
    // More blocks mix (a ticking unit counts them) without either callback.
    description.read = Tick;
    // A second unit made from the same description, now with Tick as its read function. Four ticks
    // show that mixing went on after the watched unit was released.
    DSP ticker;
    ASSERT_EQ(system->createDSP(&description, &ticker), kResultOk);
    ASSERT_EQ(master.addDSP(ticker, nullptr), kResultOk);
    EXPECT_TRUE(watch.WaitFor(0, 0, 4));
    done = true;
    mixer.join();
    // A real-time mixer keeps mixing after this returns: the ticker goes before the watch does.
    ASSERT_EQ(ticker.release(), kResultOk);
    // Read last, once the mixing thread has been joined and the ticker released, so that the
    // blocks mixed after the release are covered.
    EXPECT_EQ(watch.lateCalls.load(), 0);
    s_Watch = nullptr;
}
} // namespace

TEST_F(AudioKitThreadTests, RealtimeMixerNeverCallsBackForAStoppedChannelOrAReleasedUnit)
{
    UseConfig(MixMode::Realtime, SinkKind::Capture);
    System* system = Create();
    // The mixer thread runs on its own; this thread only waits on the watch.
    StopAndReleaseWhileMixing(system, [] { std::this_thread::yield(); });
    ASSERT_EQ(system->release(), kResultOk);
    Forget(system);
}

TEST_F(AudioKitThreadTests, SteppedMixerNeverCallsBackForAStoppedChannelOrAReleasedUnit)
{
    UseConfig(MixMode::Stepped, SinkKind::Capture);
    System* system = Create();
    // Each pass mixes one block on the helper thread while the test's own thread stops and
    // releases, which sets the two against each other even without a mixer thread running freely.
    StopAndReleaseWhileMixing(system, [system] { test::Mix(system, 1); });
    ASSERT_EQ(system->release(), kResultOk);
    Forget(system);
}

namespace
{
// A default-constructed id belongs to no thread, so it stands for "not called yet".
std::thread::id s_ReaderThread;
Result RecordReader(Sound, void*, unsigned)
{
    s_ReaderThread = std::this_thread::get_id();
    return kResultOk;
}
} // namespace

TEST_F(AudioKitThreadTests, SteppedStreamsAreReadOnTheStreamThreadInlineOnTheCaller)
{
    for (MixMode mode : {MixMode::Stepped, MixMode::Inline})
    {
        UseConfig(mode, SinkKind::Capture);
        System* system = Started();
        CreateSoundInfo info;
        info.cbsize = kCreateSoundInfoSize;
        info.format = kFormatPcm16;
        info.numchannels = 1;
        info.defaultfrequency = 44100;
        // One second: 44100 frames of one 16-bit channel are 88200 bytes.
        info.length = 44100 * 2;
        info.pcmreadcallback = RecordReader;
        Sound stream;
        ASSERT_EQ(system->createSound(nullptr, kModeOpenUser | kModeCreateStream, &info, &stream), kResultOk);
        Channel channel;
        ASSERT_EQ(system->playSound(-1, stream, false, &channel), kResultOk);
        // Forgets reads made while the stream was created or started, so that only one caused by
        // the Mix below can set the id.
        s_ReaderThread = std::thread::id();
        ASSERT_EQ(test::Mix(system, 1), kResultOk);
        EXPECT_NE(s_ReaderThread, std::thread::id());
        // One comparison covers both modes: inline, the reader must be this thread, and stepped,
        // it must be another one.
        EXPECT_EQ(s_ReaderThread == std::this_thread::get_id(), mode == MixMode::Inline);
    }
}

namespace
{
// Where a handed-over call ran, and a unit that notes the mixer's thread.
struct ThreadCall
{
    std::thread::id ranOn;
    int runs = 0;
};
// Runs on the mixer's thread but writes to a ThreadCall on the test's stack, which works because
// the handing-over call waits until the function has run.
void NoteThread(void* data)
{
    auto* call = static_cast<ThreadCall*>(data);
    call->ranOn = std::this_thread::get_id();
    ++call->runs;
}
std::thread::id s_MixerThread;
// Copies the input through unchanged, so the unit notes the thread without altering the mix.
Result NoteMixerThread(DSPState*, float* in, float* out, unsigned length, int inCh, int)
{
    s_MixerThread = std::this_thread::get_id();
    std::copy(in, in + length * static_cast<unsigned>(inCh), out);
    return kResultOk;
}
// Carries the system into the callback; s_CallFromCallback carries the result back out to the
// test.
System* s_CallingSystem = nullptr;
Result s_CallFromCallback = kResultOk;
Result CallFromSystemCallback(System*, int, void*, void*)
{
    // A local is enough here, as the call is expected to be refused and so never to touch it.
    ThreadCall call;
    s_CallFromCallback = s_CallingSystem->callOnMixerThread(&NoteThread, &call);
    return kResultOk;
}
} // namespace

TEST_F(AudioKitThreadTests, ACallHandedToTheMixerThreadRunsThereBetweenBlocks)
{
    for (MixMode mode : {MixMode::Stepped, MixMode::Realtime})
    {
        const bool stepped = mode == MixMode::Stepped;
        SCOPED_TRACE(stepped ? "stepped" : "realtime");
        UseConfig(mode, SinkKind::Capture);
        System* system = Create();
        ThreadCall call;
        EXPECT_EQ(system->callOnMixerThread(&NoteThread, &call), kResultNotInitialised);
        ASSERT_EQ(system->init(8, 0, nullptr), kResultOk);
        EXPECT_EQ(system->callOnMixerThread(nullptr, &call), kResultInvalidParam);
        // Cleared on each pass, so that an id left by an earlier mode cannot satisfy the
        // comparison below.
        s_MixerThread = std::thread::id();
        if (stepped)
        {
            // A unit that notes the thread the blocks are mixed on.
            DSPDescription description{};
            description.read = &NoteMixerThread;
            DSP unit;
            ChannelGroup master;
            ASSERT_EQ(system->createDSP(&description, &unit), kResultOk);
            ASSERT_EQ(system->getMasterChannelGroup(&master), kResultOk);
            ASSERT_EQ(master.addDSP(unit, nullptr), kResultOk);
            ASSERT_EQ(test::Mix(system, 1), kResultOk);
        }
        // Realtime: each call waits for the running mixer to finish its block.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(system->callOnMixerThread(&NoteThread, &call), kResultOk);
        // The count can be read at once and be exact because each of the three calls returned only
        // after its function had run.
        EXPECT_EQ(call.runs, 3);
        EXPECT_NE(call.ranOn, std::this_thread::get_id());
        if (stepped)
        {
            EXPECT_EQ(call.ranOn, s_MixerThread);
            // The calls left the step count alone: one more block is one more block.
            test::TakeCapture(system);
            ASSERT_EQ(test::Mix(system, 1), kResultOk);
            // One block is 1024 frames of 2 channels, 2048 samples. The capture was emptied just
            // before the step, so a larger size would mean that the handed-over calls had mixed
            // blocks of their own.
            EXPECT_EQ(test::TakeCapture(system).size(), 1024u * 2u);
        }
        // A kit callback holds the kit's lock, which the mixer may be waiting for: refused.
        s_CallingSystem = system;
        ASSERT_EQ(system->setCallback(&CallFromSystemCallback), kResultOk);
        // Gives update() a device change to announce, which makes it run the system callback.
        test::TriggerDeviceListChange(system);
        ASSERT_EQ(system->update(), kResultOk);
        EXPECT_EQ(s_CallFromCallback, kResultInsideCallback);
        ASSERT_EQ(system->close(), kResultOk);
        EXPECT_EQ(system->callOnMixerThread(&NoteThread, &call), kResultNotInitialised);
        // Still three: the calls refused before init and after close never ran the function.
        EXPECT_EQ(call.runs, 3);
    }
    UseConfig(MixMode::Inline, SinkKind::Capture);
    ThreadCall call;
    // Inline mixing happens on the caller, so there is no mixer thread to hand the call to.
    EXPECT_EQ(Started()->callOnMixerThread(&NoteThread, &call), kResultUnsupported);
    EXPECT_EQ(call.runs, 0);
}

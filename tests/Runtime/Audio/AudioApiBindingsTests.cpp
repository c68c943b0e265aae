// The managed audio classes through their own members, from a script assembly, over a Stepped kit.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKitConfig.h"
#include "Platform/AudioKit/WavWriter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Export/iPhoneWWW.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "tests/Runtime/Audio/ScriptAudioTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/ScriptedUrlConnection.h"

using namespace audiokit;

namespace
{
// The tests call these static methods by name and read the static counters. Read writes (next %
// 1000 + 1) / 2048, so the ramp never contains a zero and cannot be mistaken for silence; Seek
// moves the same counter and leaves a trace entry. Throw fills its buffer with ones before
// raising, so silence in the mix shows that a failed read's data was discarded. ClipMembers and
// ListenerMembers give each call its own try block, so one exception does not hide the next: the
// result has one entry per member, seven for a clip and two for a listener.
const char* const kSource = R"(
using TovakEngine;
public static class Api
{
    public static int next;
    public static int reads;
    public static int Rate() { return AudioSettings.outputSampleRate; }
    public static void SetRate(int rate) { AudioSettings.outputSampleRate = rate; }
    public static void SetDsp(int length, int count) { AudioSettings.SetDSPBufferSize(length, count); }
    public static string GetDsp(int length, int count) { AudioSettings.GetDSPBufferSize(out length, out count); return length + "x" + count; }
    public static int Speaker() { return (int)AudioSettings.speakerMode; }
    public static void SetSpeaker(int mode) { AudioSettings.speakerMode = (AudioSpeakerMode)mode; }
    public static int Caps() { return (int)AudioSettings.driverCaps; }

    public static AudioClip Plain(int length, int channels) { return AudioClip.Create("plain", length, channels, 44100, false, false); }
    public static AudioClip Ramp() { return AudioClip.Create("ramp", 44100, 1, 44100, false, true, Read, Seek); }
    // A sample is filled when it is made: the reader has to be attached by then.
    public static float[] FilledSample() { next = 0; var clip = AudioClip.Create("sample", 8, 1, 44100, false, false, Read); var data = new float[8]; clip.GetData(data, 0); return data; }
    public static int thread;
    public static int MainThread() { return System.Threading.Thread.CurrentThread.ManagedThreadId; }
    public static AudioClip Throwing() { return AudioClip.Create("bad", 44100, 1, 44100, false, true, Throw); }
    static void Read(float[] data) { reads++; thread = System.Threading.Thread.CurrentThread.ManagedThreadId; for (int i = 0; i < data.Length; ++i) { data[i] = (next % 1000 + 1) / 2048f; next++; } }
    static void Seek(int position) { Trace.Add("pos" + position); next = position; }
    static void Throw(float[] data) { reads++; for (int i = 0; i < data.Length; ++i) data[i] = 1f; throw new System.InvalidOperationException("reader failed"); }
    // The private invoke methods, as native code calls them.
    public static string InvokeBoth(AudioClip clip)
    {
        var type = typeof(AudioClip);
        var flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
        type.GetMethod("InvokePCMReaderCallback_Internal", flags).Invoke(clip, new object[] { new float[4] });
        type.GetMethod("InvokePCMSetPositionCallback_Internal", flags).Invoke(clip, new object[] { 5 });
        return "ok";
    }
    public static string Describe(AudioClip clip) { return clip.channels + "/" + clip.frequency + "/" + clip.samples + "/" + clip.length + "/" + clip.isReadyToPlay; }
    public static AudioClip Bare()
    {
        var construct = typeof(AudioClip).GetMethod("Construct_Internal", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
        return (AudioClip)construct.Invoke(null, null);
    }
    public static void SetData(AudioClip clip, int count) { clip.SetData(new float[count], 0); }
    public static void SetNull(AudioClip clip) { clip.SetData(null, 0); clip.GetData(null, 0); }
    public static float[] GetData(AudioClip clip, int count) { var data = new float[count]; clip.GetData(data, 0); return data; }
    public static void SetRampData(AudioClip clip, int count) { var data = new float[count]; for (int i = 0; i < count; ++i) data[i] = i / 64f; clip.SetData(data, 0); }
    public static bool Ready(AudioClip clip) { return clip.isReadyToPlay; }

    // Each instance member on the receiver: what it raised.
    public static string ClipMembers(AudioClip clip)
    {
        string raised = "";
        System.Action[] calls = {
            () => { var x = clip.length; }, () => { var x = clip.samples; }, () => { var x = clip.channels; },
            () => { var x = clip.frequency; }, () => { var x = clip.isReadyToPlay; },
            () => clip.GetData(new float[2], 0), () => clip.SetData(new float[2], 0),
        };
        foreach (var call in calls)
        {
            try { call(); raised += "none;"; }
            catch (System.NullReferenceException e) { raised += "NRE(" + e.Message + ");"; }
        }
        return raised;
    }
    public static string Unbound() { new AudioSettings(); new Microphone(); return ClipMembers(new AudioClip()) + ListenerMembers(new AudioListener()); }
    public static string ListenerMembers(AudioListener listener)
    {
        string raised = "";
        System.Action[] calls = { () => { var x = listener.velocityUpdateMode; }, () => listener.velocityUpdateMode = AudioVelocityUpdateMode.Fixed };
        foreach (var call in calls)
        {
            try { call(); raised += "none;"; }
            catch (System.NullReferenceException e) { raised += "NRE(" + e.Message + ");"; }
        }
        return raised;
    }

    public static float Volume() { return AudioListener.volume; }
    public static void SetVolume(float volume) { AudioListener.volume = volume; }
    public static bool Paused() { return AudioListener.pause; }
    public static void SetPaused(bool pause) { AudioListener.pause = pause; }
    public static int Mode(AudioListener listener) { return (int)listener.velocityUpdateMode; }
    public static void SetMode(AudioListener listener, int mode) { listener.velocityUpdateMode = (AudioVelocityUpdateMode)mode; }
    public static float[] Spectrum(int count) { return AudioListener.GetSpectrumData(count, 0, FFTWindow.Rectangular); }
    public static float[] Output(int count) { return AudioListener.GetOutputData(count, 0); }
    public static string Negative()
    {
        string raised = "";
        try { AudioListener.GetOutputData(-1, 0); } catch (System.OverflowException) { raised += "output;"; }
        try { AudioListener.GetSpectrumData(-1, 0, FFTWindow.Hamming); } catch (System.OverflowException) { raised += "spectrum;"; }
        return raised;
    }

    public static string Devices() { return string.Join(",", Microphone.devices) + "#" + Microphone.devices.Length; }
    public static AudioClip Record(string device, int seconds) { return Microphone.Start(device, true, seconds, 8000); }
    public static bool Recording(string device) { return Microphone.IsRecording(device); }
    public static int Position(string device) { return Microphone.GetPosition(device); }
    public static void Stop(string device) { Microphone.End(device); }
    public static string DeviceCaps(string device) { int low = -1, high = -1; Microphone.GetDeviceCaps(device, out low, out high); return low + "-" + high; }
    public static string ClipName(AudioClip clip) { return clip == null ? "null" : clip.name; }
}
)";

// Adds the script above to the shared audio fixture. The tests create it inside the fresh process,
// so the script's static counters start at 0 for each.
class AudioApi : public ScriptAudioBase
{
public:
    // Passing false brings up the script side without a kit system. The result must be asserted
    // before other calls, since they need the loaded script.
    bool Start(bool withSystem = true) { return StartWith(kSource, withSystem); }

    // Returns the entries the script has traced. The seek test calls it once beforehand to discard
    // what clip creation left, and then expects the seek's entry alone.
    std::string Trace() { return Host().Trace(); }
};

// Goes from the managed wrapper to the native clip behind it. The pointer is borrowed: once the
// object is destroyed the wrapper still exists, but earlier native pointers must not be used.
AudioClip* Native(MonoObject* clip)
{
    return ScriptingObjectToObject<AudioClip>(clip);
}

} // namespace

// Follows each setting from script to the kit's call log. Assigning the rate or speaker mode
// already in use does nothing, while SetDSPBufferSize restarts even with the 1024x4 already in
// use. A refused value still restarts: 1000 Hz logs an error, init runs once and the rate stays at
// 22050. The DSP size stored in the manager outranks the script's, so 512 is reported after a
// script asks for 2048. A failed buffer query leaves 7 and 7 in the variables the script passed
// in.
TEST(AudioSettingsApi, RateBufferAndSpeakerChangesRestartTheKit)
{
    // Taking the call log also empties it, so each count covers just the calls since the last
    // take. That is why a bare take precedes the steps that expect no restart. The message log, by
    // contrast, keeps growing through the test, so its checks look for a particular text or
    // compare with a count noted beforehand. The fresh process matters because these steps restart
    // the whole kit and change settings on the shared manager.
    EXPECT_IN_FRESH_PROCESS({
        AudioApi audio;
        ASSERT_TRUE(audio.Start());
        LogCapture log(true);
        test::EnableCallLog(true);

        // The rate in use: nothing closes.
        int rate = audio.Int("Rate");
        EXPECT_EQ(rate, 44100);
        test::TakeCallLog();
        audio.Call("SetRate", {&rate});
        EXPECT_EQ(Count(test::TakeCallLog(), "System::close"), 0u);

        // A new rate: close, the format, a new start.
        int rate22 = 22050;
        audio.Call("SetRate", {&rate22});
        std::vector<std::string> calls = test::TakeCallLog();
        EXPECT_EQ(Count(calls, "System::close"), 2u) << "the close, then the restart's own close";
        EXPECT_EQ(Count(calls, "System::setSoftwareFormat(22050, 2, 0, 6, 1)"), 1u);
        EXPECT_EQ(Count(calls, "System::init"), 1u);
        EXPECT_EQ(audio.Int("Rate"), 22050);
        EXPECT_EQ(log.Count(), 0u);

        // A refused rate: the message, and the restart all the same.
        int rate1000 = 1000;
        audio.Call("SetRate", {&rate1000});
        calls = test::TakeCallLog();
        EXPECT_EQ(Reports(log, kLogTypeError, "1000Hz is an invalid output samplerate for this platform"), 1u);
        EXPECT_EQ(Count(calls, "System::init"), 1u);
        EXPECT_EQ(audio.Int("Rate"), 22050);

        // DSP buffers: no equality test, a refusal names both numbers.
        std::string inUse = audio.Text("GetDsp", {&rate, &rate});
        int length = 1024, count = 4;
        EXPECT_EQ(inUse, "1024x4");
        audio.Call("SetDsp", {&length, &count});
        calls = test::TakeCallLog();
        EXPECT_EQ(Count(calls, "System::setDSPBufferSize(1024, 4)"), 1u);
        EXPECT_EQ(Count(calls, "System::init"), 1u);
        int badLength = 100, badCount = 3;
        audio.Call("SetDsp", {&badLength, &badCount});
        EXPECT_EQ(Reports(log, kLogTypeError, "DSP ringbuffer of 100 samples (x 3) is invalid for this platform"), 1u);
        EXPECT_EQ(Count(test::TakeCallLog(), "System::init"), 1u);

        // A serialized size wins over a script's at the restart.
        audio.Manager().m_DSPBufferSize = 512;
        int script = 2048;
        audio.Call("SetDsp", {&script, &count});
        int seven = 7;
        EXPECT_EQ(audio.Text("GetDsp", {&seven, &seven}).substr(0, 4), "512x");

        // A failing query logs the kit's text and leaves the outs as passed.
        const size_t before = log.Count();
        test::InjectResult("System::getDSPBufferSize", kResultInvalidParam);
        EXPECT_EQ(audio.Text("GetDsp", {&seven, &seven}), "7x7");
        EXPECT_EQ(log.Count(), before + 1);
        EXPECT_EQ(Reports(log, kLogTypeError, AudioKitErrorText(kResultInvalidParam)), 1u);

        // Speaker mode: the started one changes nothing, another restarts.
        int started = audio.Manager().GetStartedSpeakerMode();
        EXPECT_EQ(audio.Int("Speaker"), started);
        test::TakeCallLog();
        audio.Call("SetSpeaker", {&started});
        EXPECT_EQ(Count(test::TakeCallLog(), "System::init"), 0u);
        int mono = 1;
        audio.Call("SetSpeaker", {&mono});
        EXPECT_EQ(Count(test::TakeCallLog(), "System::init"), 1u);
        EXPECT_EQ(audio.Int("Speaker"), 1);
        EXPECT_EQ(audio.Int("Caps"), audio.Manager().GetDriverSpeakerMode());
        EXPECT_EQ(audio.Int("Caps"), kSpeakerModeStereo);
        test::EnableCallLog(false);
    });
}

// With no kit there is no output to describe, so the rate reads 0 and a volume assignment has no
// effect. A spectrum request still returns an array of the requested 1024 elements, all zero, so a
// script can index it as usual. The device text "#0" is an empty joined list followed by its
// length.
TEST(AudioSettingsApi, WithoutAKitSystemTheRateIsZeroAndTheVolumeStays)
{
    // The old volume is read first and compared afterwards, so the test does not depend on what
    // the starting value is.
    EXPECT_IN_FRESH_PROCESS({
        AudioApi audio;
        ASSERT_TRUE(audio.Start(false));
        EXPECT_EQ(audio.Int("Rate"), 0);
        const float old = audio.Float("Volume");
        float half = 0.5f;
        audio.Call("SetVolume", {&half});
        EXPECT_EQ(audio.Float("Volume"), old);
        int count = 1024;
        const std::vector<float> spectrum = audio.Floats("Spectrum", {&count});
        EXPECT_EQ(spectrum.size(), 1024u);
        EXPECT_TRUE(AllZero(spectrum)) << "no master group";
        EXPECT_EQ(audio.Text("Devices"), "#0");
    });
}

// Covers the clip in four conditions: initialised, made without initialisation, destroyed, and
// absent. An initialised clip describes itself as channels, frequency, samples, length and
// readiness; the test compares the start and end of that text and skips the formatted length. The
// ramp values are multiples of 1/64, which floats hold exactly, so the round trip can be compared
// without a tolerance. A bare clip reports 0 channels, and both data calls must return quietly
// with the caller's array still zero. Null arrays are also accepted without a log entry.
TEST(AudioClipApi, PropertiesFramesAndClipsWithoutChannels)
{
    // The destroyed case comes late because the clip is used by the earlier steps, and its wrapper
    // outlives it. Seven NRE entries match the seven calls in ClipMembers; the unbound case has
    // nine, from seven clip calls and two listener calls. For a null receiver the text comes from
    // the runtime, so the test just requires that no call went through.
    EXPECT_IN_FRESH_PROCESS({
        AudioApi audio;
        ASSERT_TRUE(audio.Start());
        LogCapture log(true);

        int length = 2, stereo = 2;
        MonoObject* clip = audio.Call("Plain", {&length, &stereo});
        ASSERT_NE(Native(clip), nullptr);
        EXPECT_EQ(audio.Text("Describe", {clip}).substr(0, 10), "2/44100/2/");
        EXPECT_EQ(audio.Text("Describe", {clip}).substr(audio.Text("Describe", {clip}).size() - 5), "/True");
        EXPECT_EQ(Native(clip)->GetChannelCount(), 2);
        EXPECT_EQ(Native(clip)->GetSampleCount(), 2u);
        EXPECT_STREQ(Native(clip)->GetName(), "plain");

        // Whole frames of the array: the excess over the clip's 2 frames is what is discarded.
        struct Case
        {
            // Counts array elements, not frames; with two channels, two elements make one frame.
            int elements;
            // Elements divided by 2 channels, rounded down, minus the clip's 2 frames: 1001 gives
            // 500 - 2 = 498, 10 gives 5 - 2 = 3, and 7 gives 3 - 2 = 1. The odd last element of
            // 1001 and of 7 is not counted.
            int discarded;
        };
        for (const Case c : {Case{1001, 498}, Case{10, 3}, Case{7, 1}})
        {
            // Names the element count in any failure, since the checks are the same for each case.
            SCOPED_TRACE(c.elements);
            // Noted on each pass, because the capture spans the whole loop and each call must add
            // exactly one report.
            const size_t before = log.Count();
            // The invoke call takes arguments as non-const addresses. The script method receives
            // the int by value, so the case itself stays unchanged.
            audio.Call("SetData", {clip, const_cast<int*>(&c.elements)});
            // This has to be an assertion that stops the test: the next check reads the last
            // report, which must exist.
            ASSERT_EQ(log.Count(), before + 1);
            EXPECT_NE(log.Reports().back().message.find("Data too long to fit the audioclip: plain. " +
                                                        std::to_string(c.discarded) + " sample(s) discarded"),
                      std::string::npos)
                << log.Reports().back().message;
        }

        // Data round trip through the managed arrays.
        int four = 4;
        audio.Call("SetRampData", {clip, &four});
        EXPECT_EQ(audio.Floats("GetData", {clip, &four}), (std::vector<float>{0.0f, 1 / 64.0f, 2 / 64.0f, 3 / 64.0f}));

        // A clip made but never initialised has no channels: no data moves, nothing divides by 0.
        MonoObject* bare = audio.Call("Bare");
        ASSERT_NE(Native(bare), nullptr);
        EXPECT_NE(Native(bare)->GetInstanceID(), 0);
        EXPECT_EQ(audio.Text("Describe", {bare}).substr(0, 6), "0/0/0/");
        const size_t before = log.Count();
        audio.Call("SetData", {bare, &four});
        EXPECT_EQ(audio.Floats("GetData", {bare, &four}), std::vector<float>(4, 0.0f));
        audio.Call("SetNull", {clip});
        audio.Call("SetNull", {bare});
        EXPECT_EQ(log.Count(), before);

        // Destroyed: every member raises NullReferenceException with an empty message.
        DestroyObjectImmediate(Native(clip));
        EXPECT_EQ(audio.Text("ClipMembers", {clip}), "NRE();NRE();NRE();NRE();NRE();NRE();NRE();");
        // Wrappers made by their constructors have no native object.
        EXPECT_EQ(audio.Text("Unbound"), "NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();");
        // A null receiver raises before native code, from the runtime.
        const std::string nullRaised = audio.Text("ClipMembers", {nullptr});
        EXPECT_EQ(nullRaised.find("none"), std::string::npos) << nullRaised;
    });
}

// The clip is attached to a download that is deliberately stopped halfway. Until the rest arrives
// it has no sound, so it reports 0 channels, is not ready, and a read returns the caller's four
// zeros without a message. Completing the same connection is enough to make it ready with its one
// channel; the clip is not initialised a second time.
TEST(AudioClipApi, ADownloadClipIsReadyOnceCompleteAndTakesNoDataBefore)
{
    // The loading object must exist before the download is created, so that the request is served
    // from the registered bytes. The first delivery passes half of the file, and the second asks
    // for the full size, more than what remains, to flush the rest. The test holds its own
    // reference on the download and gives it up after the clip is destroyed, so the download
    // outlives the clip that reads from it.
    EXPECT_IN_FRESH_PROCESS({
        AudioApi audio;
        ASSERT_TRUE(audio.Start());
        std::vector<float> samples(2000, 0.25f);
        const std::vector<uint8_t> wav = EncodeWavFromFloat(samples.data(), samples.size(), 1, 44100, kFormatPcm16);
        ScriptedUrlLoading loading(0);
        loading.Serve("http://h/ramp.wav", wav);
        auto* download = static_cast<iPhoneWWW*>(WWW::Create("http://h/ramp.wav", nullptr, 0, {}, false, 0));
        download->Retain();
        ScriptedUrlConnection* connection = loading.Last();
        ASSERT_NE(connection, nullptr);
        connection->DeliverNextPiece(wav.size() / 2);
        auto* clip = static_cast<AudioClip*>(
            CreateObjectOfClass(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        ASSERT_TRUE(clip->InitStream(download, false, 0));
        MonoObject* wrapper = ToMonoObject(GetOrCreateScriptingWrapper(clip));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_FALSE(audio.Bool("Ready", {wrapper}));
        // Without its sound the clip has no channels yet: it gives no data and nothing divides by 0.
        EXPECT_EQ(clip->GetChannelCount(), 0);
        {
            LogCapture log(true);
            int four = 4;
            EXPECT_EQ(audio.Floats("GetData", {wrapper, &four}), std::vector<float>(4, 0.0f));
            EXPECT_EQ(log.Count(), 0u);
        }
        connection->DeliverNextPiece(wav.size());
        EXPECT_TRUE(audio.Bool("Ready", {wrapper}));
        EXPECT_EQ(clip->GetChannelCount(), 1);
        DestroySingleObject(clip);
        download->Release();
    });
}

// Shows both ways a reader is used. A clip that is not streamed is filled on the calling thread
// while it is being created: eight samples, 1/2048 to 8/2048. A streamed clip is read later, when
// the kit mixes, on another thread; the attached-thread count of 0 afterwards shows that thread
// does not stay registered with the scripting runtime. Seeking the channel to PCM position 100
// calls the script's Seek with 100, which gives "pos100;".
TEST(AudioClipApi, AScriptFedClipPlaysItsReaderAndSeeksThroughTheSetPositionCallback)
{
    // The clip without callbacks goes first, while the read counter is still 0, so a stray call
    // into the reader would show. The sample's thread must be compared before the stream is mixed,
    // because both readers write the same static field. The channel starts paused and has to be
    // released before mixing, or the capture would hold no ramp. It is stopped at the end so that
    // no further reads reach the script.
    EXPECT_IN_FRESH_PROCESS({
        AudioApi audio;
        ASSERT_TRUE(audio.Start());
        // Null callbacks: the invoke methods do nothing.
        int length = 100, mono = 1;
        MonoObject* plain = audio.Call("Plain", {&length, &mono});
        EXPECT_EQ(audio.Text("InvokeBoth", {plain}), "ok");
        EXPECT_EQ(audio.Static("reads"), 0);

        std::vector<float> filled;
        for (int i = 0; i < 8; ++i)
            filled.push_back(static_cast<float>(i + 1) / 2048.0f);
        EXPECT_EQ(audio.Floats("FilledSample"), filled);
        const int mainThread = audio.Int("MainThread");
        EXPECT_EQ(audio.Static("thread"), mainThread);

        MonoObject* ramp = audio.Call("Ramp");
        AudioClip* clip = Native(ramp);
        ASSERT_NE(clip, nullptr);
        ASSERT_TRUE(clip->HasSound());
        EXPECT_NE(clip->GetReadCallbackMethod(), nullptr);
        Channel channel = clip->CreateChannel();
        ASSERT_TRUE(channel != Channel{});
        channel.setPaused(false);
        ASSERT_EQ(test::Mix(audio.Kit(), 2), kResultOk);
        const std::vector<float> capture = test::TakeCapture(audio.Kit());
        EXPECT_TRUE(HoldsScriptRamp(capture, 2048));
        EXPECT_GT(audio.Static("reads"), 0);
        EXPECT_NE(audio.Static("thread"), mainThread) << "a stream is read on the kit's thread";
        EXPECT_EQ(GetAttachedScriptingThreadCount(), 0);

        audio.Trace();
        EXPECT_EQ(channel.setPosition(100, kTimeUnitPcm), kResultOk);
        EXPECT_EQ(audio.Trace(), "pos100;");
        channel.stop();
    });
}

// An exception in the reader must not leave the kit's thread or put half-written data into the
// mix. Throw has already filled the buffer with ones, so an all-zero capture proves that the
// buffer was cleared or dropped. Each failing read also has to produce its own exception report.
TEST(AudioClipApi, AThrowingReaderLogsEachReadAndGivesSilence)
{
    // Creating the clip and its channel may already have called the reader. The read counter is
    // therefore noted after both, next to the start of the log capture, so the two numbers cover
    // the same reads and can be compared for equality. How many reads two mixes cause is left
    // open, apart from being more than 0.
    EXPECT_IN_FRESH_PROCESS({
        AudioApi audio;
        ASSERT_TRUE(audio.Start());
        MonoObject* bad = audio.Call("Throwing");
        AudioClip* clip = Native(bad);
        ASSERT_NE(clip, nullptr);
        Channel channel = clip->CreateChannel();
        LogCapture log(true);
        const int readsBefore = audio.Static("reads");
        channel.setPaused(false);
        ASSERT_EQ(test::Mix(audio.Kit(), 2), kResultOk);
        EXPECT_TRUE(AllZero(test::TakeCapture(audio.Kit())));
        const int reads = audio.Static("reads") - readsBefore;
        EXPECT_GT(reads, 0);
        EXPECT_EQ(Reports(log, kLogTypeException, "reader failed"), static_cast<size_t>(reads));
        channel.stop();
    });
}

// Listener volume is stored as given, so 3 stays 3. Pausing through the script has to reach the
// source's kit channel as well as the script-visible flag, and both are checked in each direction.
// Velocity mode 0 is replaced by 2 once the listener has been updated without a rigid body,
// whereas an out-of-range 7 is kept as it is. A count of -1 must raise OverflowException for both
// output and spectrum.
TEST(AudioListenerApi, VolumePauseModesAndTheMixedOutput)
{
    // The volume is set back to 1 before the source plays, so the later mix is at normal level.
    // Update follows Play before the playing state is checked. The script's output and the direct
    // getWaveData call are made with no mix in between, so they read the same data and can be
    // equal to the bit; the check that it is not all zero keeps two silent buffers from passing.
    // At the end the source is stopped and its object destroyed before the clip it uses.
    EXPECT_IN_FRESH_PROCESS({
        AudioApi audio;
        ASSERT_TRUE(audio.Start());
        float half = 0.5f;
        audio.Call("SetVolume", {&half});
        EXPECT_EQ(audio.Float("Volume"), 0.5f);
        float loud = 3.0f;
        audio.Call("SetVolume", {&loud});
        EXPECT_EQ(audio.Float("Volume"), 3.0f) << "no clamp";
        float one = 1.0f;
        audio.Call("SetVolume", {&one});

        // A playing source pauses and resumes.
        AudioClip* toneClip = audio.WavClip(44100);
        AudioSource* source = audio.Source("Source", toneClip);
        Tovak::GameObject* sourceObject = source->GetGameObject();
        source->Play(0);
        audio.Manager().Update();
        ASSERT_TRUE(source->IsPlaying());
        MonoBoolean yes = 1;
        audio.Call("SetPaused", {&yes});
        EXPECT_TRUE(audio.Bool("Paused"));
        bool paused = false;
        source->GetChannel().getPaused(&paused);
        EXPECT_TRUE(paused);
        MonoBoolean no = 0;
        audio.Call("SetPaused", {&no});
        EXPECT_FALSE(audio.Bool("Paused"));
        source->GetChannel().getPaused(&paused);
        EXPECT_FALSE(paused);

        // The output is the kit's wave data of the master group.
        ASSERT_EQ(test::Mix(audio.Kit(), 2), kResultOk);
        int samples = 256;
        const std::vector<float> output = audio.Floats("Output", {&samples});
        std::vector<float> wave(256);
        ASSERT_EQ(audio.Manager().GetMasterGroup()->getWaveData(wave.data(), 256, 0), kResultOk);
        EXPECT_EQ(output, wave);
        EXPECT_FALSE(AllZero(output));
        EXPECT_EQ(audio.Text("Negative"), "output;spectrum;");

        // The listener's velocity update mode is its raw field.
        Tovak::GameObject* listenerObject = CreateGameObject("Listener", "Transform", "AudioListener", nullptr);
        auto* listener = listenerObject->QueryComponent<AudioListener>();
        MonoObject* wrapper = ToMonoObject(GetOrCreateScriptingWrapper(listener));
        ASSERT_NE(wrapper, nullptr);
        int zero = 0, seven = 7;
        audio.Call("SetMode", {wrapper, &zero});
        EXPECT_EQ(audio.Int("Mode", {wrapper}), 0);
        listener->Update();
        listener->FixedUpdate();
        EXPECT_EQ(audio.Int("Mode", {wrapper}), 2) << "no rigid body: per frame";
        audio.Call("SetMode", {wrapper, &seven});
        EXPECT_EQ(audio.Int("Mode", {wrapper}), 7);
        EXPECT_EQ(listener->GetVelocityUpdateMode(), 7);
        EXPECT_EQ(audio.Text("ListenerMembers", {nullptr}).find("none"), std::string::npos);
        DestroyObjectImmediate(listenerObject);
        EXPECT_EQ(audio.Text("ListenerMembers", {wrapper}), "NRE();NRE();");

        source->Stop();
        DestroyObjectImmediate(sourceObject);
        DestroySingleObject(toneClip);
    });
}

// Two drivers share the name "Mic", and the second is listed as "Mic 1" so that a script can
// address it. A name that matches no device, or null, falls back to device 0: capabilities read
// 8000-48000, and a recording started as "Nothing" shows up under "Mic" and not under "Mic 1". A
// length of 0 seconds is refused with an error and no clip. The position has to grow after mixing,
// and a stop under the unknown name ends the recording on device 0.
TEST(MicrophoneApi, DevicesGrantsAndRecording)
{
    // The drivers are replaced after the fixture has started, and Devices reports the new list at
    // once. The second driver is copied from the first and given a narrower range, so its
    // capabilities cannot be confused with those of device 0. The refusing driver is installed
    // after recording has stopped. Removing the authorization comes last, because from then on no
    // device is listed and no recording starts; the mask is not restored, as the process ends with
    // the test.
    EXPECT_IN_FRESH_PROCESS({
        test::RecordDriver mic;
        mic.name = "Mic";
        test::RecordDriver second = mic;
        second.minFrequency = 11025;
        second.maxFrequency = 22050;
        AudioApi audio;
        ASSERT_TRUE(audio.Start());
        test::SetRecordDrivers({mic, second});
        EXPECT_EQ(audio.Text("Devices"), "Mic,Mic 1#2");

        LogCapture log(true);
        MonoString* first = CreateScriptingString("Mic");
        MonoString* other = CreateScriptingString("Mic 1");
        MonoString* unknown = CreateScriptingString("Nothing");
        EXPECT_EQ(audio.Text("DeviceCaps", {other}), "11025-22050");
        EXPECT_EQ(audio.Text("DeviceCaps", {unknown}), "8000-48000") << "an unknown name is device 0";
        EXPECT_EQ(audio.Text("DeviceCaps", {nullptr}), "8000-48000");

        int zero = 0;
        EXPECT_EQ(audio.Call("Record", {first, &zero}), nullptr);
        EXPECT_EQ(Reports(log, kLogTypeError, "Length of the recording must be greater than zero (0)"), 1u);

        int seconds = 1;
        MonoObject* clip = audio.Call("Record", {unknown, &seconds});
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(audio.Text("ClipName", {clip}), "Microphone");
        EXPECT_TRUE(audio.Bool("Recording", {first})) << "recorded from device 0";
        EXPECT_FALSE(audio.Bool("Recording", {other}));
        const int start = audio.Int("Position", {first});
        ASSERT_EQ(test::Mix(audio.Kit(), 4), kResultOk);
        EXPECT_GT(audio.Int("Position", {first}), start);
        audio.Call("Stop", {unknown});
        EXPECT_FALSE(audio.Bool("Recording", {first}));

        // A refused caps query.
        test::RecordDriver refusing = mic;
        refusing.refuseCaps = true;
        test::SetRecordDrivers({refusing});
        EXPECT_EQ(audio.Text("Devices"), "Mic#1");
        audio.Text("DeviceCaps", {first});
        EXPECT_GE(Reports(log, kLogTypeError, "Failed to get record driver caps"), 1u);

        // Without the grant: no devices and no recording.
        GetUserAuthorizationManager().SetAuthorizationMask(0);
        EXPECT_EQ(audio.Text("Devices"), "#0");
        EXPECT_EQ(audio.Call("Record", {first, &seconds}), nullptr);
    });
}

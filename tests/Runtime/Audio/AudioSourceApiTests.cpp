// The managed AudioSource, AudioReverbZone and filter members, from a script assembly, over a
// Stepped kit.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKitConfig.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilterComponents.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Audio/ScriptAudioTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

using namespace audiokit;

namespace
{
// Drives the audio components through C# helpers and checks what a script sees against the native
// state behind it. Tests call the static helpers by name, passing wrapped native objects and the
// addresses of plain values, and get back numbers, strings or float arrays. Several helpers look a
// property up by reflection, so one helper can serve a whole table of property names. Every test
// runs in a fresh process with its own fixture, which must start before the first script call.
// Objects are wrapped while alive, and some wrappers are kept past destruction to exercise the
// null-reference paths.
const char* const kSourceApiSource = R"CS(
using TovakEngine;
public static class Api
{
    public static float GetF(AudioSource s, string name) { return (float)typeof(AudioSource).GetProperty(name).GetValue(s, null); }
    public static void SetF(AudioSource s, string name, float value) { typeof(AudioSource).GetProperty(name).SetValue(s, value, null); }
    public static int Priority(AudioSource s, int value) { s.priority = value; return s.priority; }
    public static int Mode(AudioSource s) { return (int)s.velocityUpdateMode; }
    public static void SetMode(AudioSource s, int value) { s.velocityUpdateMode = (AudioVelocityUpdateMode)value; }
    public static int Rolloff(AudioSource s, int value) { s.rolloffMode = (AudioRolloffMode)value; return (int)s.rolloffMode; }
    public static string Flags(AudioSource s, bool value)
    {
        s.loop = value; s.mute = value; s.bypassEffects = value; s.ignoreListenerVolume = value; s.playOnAwake = value;
        return s.loop + "," + s.mute + "," + s.bypassEffects + "," + s.ignoreListenerVolume + "," + s.playOnAwake;
    }
    public static AudioClip Clip(AudioSource s) { return s.clip; }
    public static void SetClip(AudioSource s, AudioClip c) { s.clip = c; }
    public static void Play(AudioSource s, ulong delay) { s.Play(delay); }
    public static void PlayNow(AudioSource s) { s.Play(); }
    public static void SetRate(int rate) { AudioSettings.outputSampleRate = rate; }
    public static void Stop(AudioSource s) { s.Stop(); }
    public static void Pause(AudioSource s) { s.Pause(); }
    public static bool Playing(AudioSource s) { return s.isPlaying; }
    public static string OneShot(AudioSource s, AudioClip c)
    {
        try { s.PlayOneShot(c); return "none"; }
        catch (System.NullReferenceException e) { return "NRE(" + e.Message + ")"; }
    }
    public static string Older(AudioSource s)
    {
        s.rolloffFactor = 3; s.minVolume = 3; s.maxVolume = 3;
        return s.rolloffFactor + "," + s.minVolume + "," + s.maxVolume;
    }
    public static float[] Output(AudioSource s, int count) { return s.GetOutputData(count, 0); }
    public static float[] Spectrum(AudioSource s, int count) { return s.GetSpectrumData(count, 0, FFTWindow.Hanning); }
    public static string Negative(AudioSource s)
    {
        string raised = "";
        try { s.GetOutputData(-1, 0); } catch (System.OverflowException) { raised += "output;"; }
        try { s.GetSpectrumData(-1, 0, FFTWindow.Hamming); } catch (System.OverflowException) { raised += "spectrum;"; }
        return raised;
    }
    public static void PlayAt(AudioClip c) { AudioSource.PlayClipAtPosition(c, new Vector3(1, 2, 3), 0.5f); }
    public static string PlayAtRaises(AudioClip c)
    {
        try { AudioSource.PlayClipAtPosition(c, new Vector3(1, 2, 3)); return "none"; }
        catch (System.NullReferenceException) { return "NRE"; }
    }
    public static int timeSamplesSeen = -1;
    static int next;
    public static AudioClip Ramp() { next = 0; return AudioClip.Create("ramp", 44100, 1, 44100, false, true, Read, Seek); }
    static void Read(float[] data) { for (int i = 0; i < data.Length; ++i) { data[i] = (next % 1000 + 1) / 2048f; next++; } }
    static void Seek(int position) { timeSamplesSeen = position; next = position; }
    public static void SetTimeSamples(AudioSource s, int value) { s.timeSamples = value; }
    public static int TimeSamples(AudioSource s) { return s.timeSamples; }

    // Each instance member on the receiver: what it raised.
    static string Raised(System.Action[] calls)
    {
        string raised = "";
        foreach (var call in calls)
        {
            try { call(); raised += "none;"; }
            catch (System.NullReferenceException e) { raised += "NRE(" + e.Message + ");"; }
        }
        return raised;
    }
    public static string SourceMembers(AudioSource s)
    {
        return Raised(new System.Action[] {
            () => { var x = s.volume; }, () => s.volume = 1, () => { var x = s.clip; }, () => s.clip = null,
            () => { var x = s.isPlaying; }, () => s.Play(), () => s.Stop(), () => s.Pause(),
            () => { var x = s.timeSamples; }, () => s.GetOutputData(4, 0), () => s.velocityUpdateMode = AudioVelocityUpdateMode.Fixed,
        });
    }

    public static float ZoneF(AudioReverbZone z, string name, float value)
    {
        var p = typeof(AudioReverbZone).GetProperty(name); p.SetValue(z, value, null); return (float)p.GetValue(z, null);
    }
    public static int ZoneI(AudioReverbZone z, string name, int value)
    {
        var p = typeof(AudioReverbZone).GetProperty(name); p.SetValue(z, value, null); return (int)p.GetValue(z, null);
    }
    public static int ZoneGetI(AudioReverbZone z, string name) { return (int)typeof(AudioReverbZone).GetProperty(name).GetValue(z, null); }
    public static float ZoneGetF(AudioReverbZone z, string name) { return (float)typeof(AudioReverbZone).GetProperty(name).GetValue(z, null); }
    public static void ZonePreset(AudioReverbZone z, int preset) { z.reverbPreset = (AudioReverbPreset)preset; }
    public static int ZoneGetPreset(AudioReverbZone z) { return (int)z.reverbPreset; }

    // Sets a float property of any filter and reads it back.
    public static float FilterF(Behaviour f, string name, float value)
    {
        var p = f.GetType().GetProperty(name); p.SetValue(f, value, null); return (float)p.GetValue(f, null);
    }
    public static float FilterGetF(Behaviour f, string name) { return (float)f.GetType().GetProperty(name).GetValue(f, null); }
    public static void ReverbPreset(AudioReverbFilter f, int preset) { f.reverbPreset = (AudioReverbPreset)preset; }
    public static string FilterRaises(Behaviour f, string name)
    {
        try { f.GetType().GetProperty(name).SetValue(f, 1f, null); return "none"; }
        catch (System.Reflection.TargetInvocationException e) { return e.InnerException is System.NullReferenceException && e.InnerException.Message == "" ? "NRE()" : e.InnerException.ToString(); }
    }
    public static string Unbound()
    {
        return SourceMembers(new AudioSource()) + FilterRaises(new AudioReverbZone(), "decayTime") +
               FilterRaises(new AudioLowPassFilter(), "cutoffFrequency");
    }
}
)CS";

// Binds the shared script audio fixture to the C# helpers above, so a test only has to call Start
// and then name a helper. A helper is found by its string name at run time, so renaming one in the
// C# text means renaming it in the tests too; the C++ compiler will not notice a mismatch.
class SourceApi : public ScriptAudioBase
{
public:
    // Returns whether the start worked, and the tests assert on it because nothing after it makes
    // sense without a loaded script. Passing false is how WithoutAKitSystemTheDelayStays runs the
    // same helpers with no kit system behind them.
    bool Start(bool withSystem = true) { return StartWith(kSourceApiSource, withSystem); }
};

// Gives the managed object that stands for a native one, creating it on first use. It needs a live
// native object, so take the wrapper before destroying its target. The tests rely on this order:
// they wrap a clip or source, destroy it, and then hand the old wrapper to the script to see how a
// dead object is treated.
MonoObject* Wrap(Object* object)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(object));
}

// Collects the sources that exist now, so a test can compare the count before and after a script
// call. The pointers are a snapshot: one that belongs to an object destroyed later dangles, so
// call this again after anything that creates or destroys sources.
std::vector<AudioSource*> AllSources()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(AudioSource::GetClassIDStatic(), &objects, true);
    std::vector<AudioSource*> sources;
    // The downcast is unchecked and holds only because the search above asked for the AudioSource
    // class ID. Change the two together.
    for (Object* object : objects)
        sources.push_back(static_cast<AudioSource*>(object));
    return sources;
}

} // namespace

// Works on one source from start to end, so each block inherits the state of the one before.
// Limits are checked from both sides, as with priority, where 300 reads back as 255 and -4 as 0,
// while the roll-off mode 9 and velocity mode 7 come back as given. Mode 0 turns into 2 only after
// Update and FixedUpdate have run. In the last part, SourceMembers makes 11 calls, so a dead
// source must give 11 "NRE();" entries; Unbound adds two more, without semicolons, for a zone and
// a low-pass filter that were created from script.
TEST(AudioSourceApi, PropertiesClampAsTheSourceDoes)
{
    // The whole body is an argument of a macro. Keep preprocessor directives such as #if out of
    // it, because the language leaves their effect inside macro arguments undefined.
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start());
        AudioClip* clip = audio.WavClip(4410);
        AudioSource* source = audio.Source("Source", clip);
        MonoObject* s = Wrap(source);
        ASSERT_NE(s, nullptr);

        struct Case
        {
            // Rows run in order on the same source and depend on each other. A maxDistance of 2 is
            // expected to read 4 because the row before it set minDistance to 4; moved ahead of
            // that row it would no longer test the lower bound. The volume rows end on 0.25, which
            // the check after the loop reads again from the native source.
            const char* property;
            float set;
            float expected;
        };
        const Case cases[] = {
            {"volume", 2.0f, 1.0f},        {"volume", 0.25f, 0.25f},   {"pitch", -3.0f, -3.0f},
            {"pan", -3.0f, -1.0f},         {"dopplerLevel", 9.0f, 5.0f}, {"spread", 720.0f, 360.0f},
            {"spread", 90.0f, 90.0f},      {"panLevel", 0.25f, 0.25f}, {"panLevel", 7.0f, 1.0f},
            {"minDistance", -1.0f, 0.0f},  {"minDistance", 4.0f, 4.0f}, {"maxDistance", 2.0f, 4.0f},
            {"maxDistance", 50.0f, 50.0f},
        };
        for (const Case& c : cases)
        {
            // The name is a managed string and is passed as the object itself, while the float
            // below is passed by address. Mixing up the two forms would make the runtime read the
            // wrong memory.
            MonoString* name = CreateScriptingString(c.property);
            // Copied out of the const row because the call takes the address of a plain value, not
            // the value. The local must have exactly the type of the C# parameter, here a 32-bit
            // float.
            float value = c.set;
            audio.Call("SetF", {s, name, &value});
            // Reads through a second script call, so the value has gone through the property
            // setter, the native source and the getter. Exact comparison is fine here: the
            // expected numbers, such as 0.25 and 360, have exact float forms. The message names
            // the property and the input, since a failure inside the loop would otherwise not tell
            // which row it came from.
            EXPECT_EQ(audio.Float("GetF", {s, name}), c.expected) << c.property << " = " << c.set;
        }
        EXPECT_EQ(source->panLevelCustomCurve.GetKeyCount(), 1);
        EXPECT_EQ(source->GetVolume(), 0.25f);

        int priority = 300, negative = -4;
        EXPECT_EQ(audio.Int("Priority", {s, &priority}), 255);
        EXPECT_EQ(audio.Int("Priority", {s, &negative}), 0);
        int odd = 9;
        EXPECT_EQ(audio.Int("Rolloff", {s, &odd}), 9) << "stored unchecked";

        MonoBoolean yes = 5, no = 0;
        EXPECT_EQ(audio.Text("Flags", {s, &yes}), "True,True,True,True,True");
        EXPECT_TRUE(source->Loop && source->Mute && source->BypassEffects && source->m_PlayOnAwake);
        EXPECT_EQ(audio.Text("Flags", {s, &no}), "False,False,False,False,False");

        // The velocity mode is the raw field; Auto resolves at the first update.
        int seven = 7, zero = 0;
        audio.Call("SetMode", {s, &seven});
        EXPECT_EQ(audio.Int("Mode", {s}), 7);
        audio.Call("SetMode", {s, &zero});
        EXPECT_EQ(audio.Int("Mode", {s}), 0);
        source->Update();
        source->FixedUpdate();
        EXPECT_EQ(audio.Int("Mode", {s}), 2) << "no rigid body: per frame";

        // The clip: wrapped, cleared by null or a destroyed clip, the same one does not stop.
        MonoObject* wrapped = audio.Call("Clip", {s});
        EXPECT_EQ(ScriptingObjectToObject<AudioClip>(wrapped), clip);
        source->Play();
        ASSERT_TRUE(audio.Bool("Playing", {s}));
        audio.Call("SetClip", {s, wrapped});
        EXPECT_TRUE(audio.Bool("Playing", {s})) << "the same clip changes nothing";
        AudioClip* other = audio.WavClip(100);
        MonoObject* otherWrapper = Wrap(other);
        audio.Call("SetClip", {s, otherWrapper});
        EXPECT_FALSE(audio.Bool("Playing", {s})) << "another clip stops the source first";
        EXPECT_EQ(source->m_audioClip.GetInstanceID(), other->GetInstanceID());
        DestroySingleObject(other);
        audio.Call("SetClip", {s, otherWrapper});
        EXPECT_EQ(audio.Call("Clip", {s}), nullptr) << "a destroyed clip clears";
        audio.Call("SetClip", {s, wrapped});
        audio.Call("SetClip", {s, nullptr});
        EXPECT_EQ(audio.Call("Clip", {s}), nullptr);
        EXPECT_TRUE(source->m_audioClip.IsNull());

        // Stop and Pause reach the source through their static calls.
        audio.Call("SetClip", {s, wrapped});
        audio.Call("PlayNow", {s});
        EXPECT_TRUE(source->HasChannel());
        audio.Call("Pause", {s});
        EXPECT_TRUE(source->GetPausedFlag());
        audio.Call("Stop", {s});
        EXPECT_FALSE(audio.Bool("Playing", {s}));

        // Every member raises for a destroyed source, touching nothing.
        EXPECT_EQ(audio.Text("SourceMembers", {nullptr}).find("none"), std::string::npos);
        EXPECT_EQ(audio.Text("Unbound"), "NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE()NRE()");
        DestroyObjectImmediate(source->GetGameObject());
        EXPECT_EQ(audio.Text("SourceMembers", {s}), "NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();");
        DestroySingleObject(clip);
    });
}

// The older roll-off members log one error per access and do nothing, also on a destroyed source.
TEST(AudioSourceApi, TheOlderInterfaceOnlyLogs)
{
    // Older writes three properties and then reads the same three, so one call makes six accesses:
    // two errors for each text and six in total. The setters are given 3 and the getters still
    // return 0, which shows that nothing is stored. The same wrapper is used again once the object
    // is destroyed and adds six more, giving 12, with no exception. The capture begins after the
    // source is set up, so the totals count only what follows.
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start());
        AudioSource* source = audio.Source("Source", nullptr);
        MonoObject* s = Wrap(source);
        const float minDistance = source->GetMinDistance();
        LogCapture log(true);
        EXPECT_EQ(audio.Text("Older", {s}), "0,0,0");
        const char* texts[] = {"rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.",
                               "minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.",
                               "maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead."};
        for (const char* text : texts)
            EXPECT_EQ(Reports(log, kLogTypeError, text), 2u) << text;
        EXPECT_EQ(log.Count(), 6u);
        EXPECT_EQ(source->GetMinDistance(), minDistance);
        DestroyObjectImmediate(source->GetGameObject());
        EXPECT_EQ(audio.Text("Older", {s}), "0,0,0");
        EXPECT_EQ(log.Count(), 12u);
    });
}

// Play's delay counts samples at 44100 Hz and becomes a count at the output rate.
TEST(AudioSourceApi, PlayConvertsItsDelayToTheOutputRate)
{
    // The expected count is delay * rate / 44100. One second, 44100 samples, becomes 22050 at
    // 22050 Hz and 48000 at 48000 Hz, and 12345 is unchanged at 44100 Hz. The largest 64-bit delay
    // at 48000 Hz would not fit after scaling, so it must stay at the maximum and not wrap to a
    // short delay. The second half counts kit calls: the first TakeCallLog discards what was
    // logged earlier, and each later one empties the log, so each count covers a single Play.
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start());
        AudioSource* source = nullptr;
        MonoObject* s = nullptr;
        struct Case
        {
            // Given to AudioSettings.outputSampleRate before the row's clip and source are made.
            // The last row's rate and source also serve the call-log checks after the loop.
            int rate;
            uint64_t delay;
            // Compared with the native source's scheduled delay, which is the only place where the
            // converted number can be seen; the script has no getter for it here.
            uint64_t scheduled;
        };
        const Case cases[] = {
            {22050, 44100, 22050},
            {48000, 44100, 48000},
            {44100, 12345, 12345},
            {48000, std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max()},
        };
        for (const Case& c : cases)
        {
            int rate = c.rate;
            audio.Call("SetRate", {&rate});
            // The clip and source are made anew for each row, after the rate change, so no row
            // plays through objects made under an earlier rate. The variables live outside the
            // loop because the checks below it go on using the last pair.
            source = audio.Source("Source", audio.WavClip(4410));
            s = Wrap(source);
            // The C# parameter is a ulong and is read through this address as eight bytes, so the
            // local has to be 64 bits wide. An int here would let the runtime read past it.
            uint64_t delay = c.delay;
            audio.Call("Play", {s, &delay});
            // Read directly after Play and before Stop, while the delay just asked for is still
            // the one in force.
            EXPECT_EQ(source->GetScheduledDelay(), c.scheduled) << c.rate << " " << c.delay;
            source->Stop();
        }

        // No delay: the rate is not read.
        test::EnableCallLog(true);
        test::TakeCallLog();
        uint64_t none = 0;
        audio.Call("Play", {s, &none});
        EXPECT_EQ(Count(test::TakeCallLog(), "System::getSoftwareFormat"), 0u);
        EXPECT_TRUE(source->HasChannel());
        uint64_t some = 10;
        audio.Call("Play", {s, &some});
        EXPECT_EQ(Count(test::TakeCallLog(), "System::getSoftwareFormat"), 1u);
        test::EnableCallLog(false);
        source->Stop();
    });
}

// Start(false) leaves out the kit system, and the source has no clip either. Asking for a delay of
// 44100 samples must then still return normally to the script and leave the scheduled delay at 0.
TEST(AudioSourceApi, WithoutAKitSystemTheDelayStays)
{
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start(false));
        AudioSource* source = audio.Source("Source", nullptr);
        uint64_t delay = 44100;
        audio.Call("Play", {Wrap(source), &delay});
        EXPECT_EQ(source->GetScheduledDelay(), 0u) << "nothing schedules without a kit";
    });
}

// A missing clip is nothing to play, whatever the source; a live clip on a dead source raises.
TEST(AudioSourceApi, PlayOneShotChecksTheClipFirst)
{
    // The same three clips, null, destroyed and live, are tried first on a live source and then on
    // a destroyed one. On the live source only the live clip adds an entry to the one-shot list,
    // which goes from empty to 1. On the destroyed source the first two still return "none", which
    // proves that the clip is looked at before the source; checking the source first would turn
    // both into exceptions. The expected "NRE()" also fixes the exception message as empty.
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start());
        AudioClip* clip = audio.WavClip(4410);
        AudioClip* dead = audio.WavClip(100);
        MonoObject* live = Wrap(clip);
        MonoObject* gone = Wrap(dead);
        DestroySingleObject(dead);
        AudioSource* source = audio.Source("Source", nullptr);
        MonoObject* s = Wrap(source);
        EXPECT_EQ(audio.Text("OneShot", {s, nullptr}), "none");
        EXPECT_EQ(audio.Text("OneShot", {s, gone}), "none");
        EXPECT_TRUE(source->GetOneShots().empty());
        EXPECT_EQ(audio.Text("OneShot", {s, live}), "none");
        EXPECT_EQ(source->GetOneShots().size(), 1u);
        source->Stop();
        DestroyObjectImmediate(source->GetGameObject());
        EXPECT_EQ(audio.Text("OneShot", {s, nullptr}), "none");
        EXPECT_EQ(audio.Text("OneShot", {s, gone}), "none");
        EXPECT_EQ(audio.Text("OneShot", {s, live}), "NRE()");
        DestroySingleObject(clip);
    });
}

// Before anything plays, both calls must still return arrays of the requested 256 entries, filled
// with zeros, and a count of -1 must raise an overflow exception in each. After Play, the manager
// update and the mix come before the read, so that there is mixed sound to look at. The script's
// array is then compared with getWaveData for the same count and channel. No mix runs between the
// two reads, so they see the same samples and can be compared exactly.
TEST(AudioSourceApi, OutputAndSpectrumDataOfThePlayingChannel)
{
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start());
        AudioClip* clip = audio.WavClip(44100);
        AudioSource* source = audio.Source("Source", clip);
        MonoObject* s = Wrap(source);
        int count = 256;
        std::vector<float> output = audio.Floats("Output", {s, &count});
        EXPECT_EQ(output.size(), 256u);
        EXPECT_TRUE(AllZero(output)) << "never played";
        EXPECT_TRUE(AllZero(audio.Floats("Spectrum", {s, &count})));
        EXPECT_EQ(audio.Text("Negative", {s}), "output;spectrum;");

        source->Play();
        audio.Manager().Update();
        ASSERT_EQ(test::Mix(audio.Kit(), 2), kResultOk);
        output = audio.Floats("Output", {s, &count});
        std::vector<float> wave(256);
        ASSERT_EQ(source->GetChannel().getWaveData(wave.data(), 256, 0), kResultOk);
        EXPECT_EQ(output, wave);
        EXPECT_FALSE(AllZero(output));
        source->Stop();
        DestroySingleObject(clip);
    });
}

// One object with one playing source; a clip that is gone raises before anything is made.
TEST(AudioSourceApi, PlayClipAtPositionMakesAPlayingObject)
{
    // The new object is found by counting: one more source than before, taken from the end of the
    // list. Both failing calls leave that count as it was. The lifetime check moves the clock by
    // hand, and the delayed calls run only when their manager is updated: at 0.05 s the object
    // must remain, at 0.2 s, past the 4410-sample clip's 0.1 s, it must be gone. It is looked up
    // by instance ID because the source pointer is no longer valid after destruction.
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start());
        AudioClip* clip = audio.WavClip(4410);
        MonoObject* c = Wrap(clip);
        const size_t before = AllSources().size();
        audio.Call("PlayAt", {c});
        std::vector<AudioSource*> sources = AllSources();
        ASSERT_EQ(sources.size(), before + 1);
        AudioSource* source = sources.back();
        EXPECT_EQ(source->m_audioClip.GetInstanceID(), clip->GetInstanceID());
        EXPECT_EQ(source->GetVolume(), 0.5f);
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_STREQ(source->GetGameObject()->GetName(), "One shot audio");
        const int objectID = source->GetGameObject()->GetInstanceID();

        EXPECT_EQ(audio.Text("PlayAtRaises", {nullptr}), "NRE");
        AudioClip* dead = audio.WavClip(10);
        MonoObject* gone = Wrap(dead);
        DestroySingleObject(dead);
        EXPECT_EQ(audio.Text("PlayAtRaises", {gone}), "NRE");
        EXPECT_EQ(AllSources().size(), before + 1) << "no object for a missing clip";

        // Destroyed once the clip's length (0.1 s) of game time has passed.
        ASSERT_NE(GetDelayedCallManagerPtr(), nullptr);
        ASSERT_NE(GetTimeManagerPtr(), nullptr);
        const double start = GetTimeManager().GetCurTime();
        GetTimeManager().SetTime(start + 0.05);
        GetDelayedCallManager().Update(kRunDynamicFrameRate);
        EXPECT_NE(PPtrToObject<Object>(objectID), nullptr);
        GetTimeManager().SetTime(start + 0.2);
        GetDelayedCallManager().Update(kRunDynamicFrameRate);
        EXPECT_EQ(PPtrToObject<Object>(objectID), nullptr);
    });
}

// timeSamples on a playing script-fed source reaches its set-position callback; the ramp plays.
TEST(AudioSourceApi, AScriptFedClipPlaysThroughTheSource)
{
    // Read writes (next % 1000 + 1) / 2048, so samples climb from 1/2048 to 1000/2048 and start
    // over, and none is zero, which sets the ramp apart from silence. Ramp resets the shared
    // counter before creating the clip, so playback begins at the first step. The capture is
    // emptied before the mix so that the 1024 samples checked come from that mix alone. Setting
    // timeSamples to 1000 must arrive in Seek, which records it in a static that starts at -1.
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start());
        MonoObject* ramp = audio.Call("Ramp");
        AudioSource* source = audio.Source("Source", nullptr);
        MonoObject* s = Wrap(source);
        audio.Call("SetClip", {s, ramp});
        audio.Call("PlayNow", {s});
        ASSERT_TRUE(source->HasChannel());
        audio.Manager().Update();
        test::TakeCapture(audio.Kit());
        ASSERT_EQ(test::Mix(audio.Kit(), 1), kResultOk);
        EXPECT_TRUE(HoldsScriptRamp(test::TakeCapture(audio.Kit()), 1024));
        int position = 1000;
        audio.Call("SetTimeSamples", {s, &position});
        EXPECT_EQ(audio.Static("timeSamplesSeen"), 1000);
        source->Stop();
    });
}

// Zone setters store, clamp every property and apply; the preset only loads its row.
TEST(AudioReverbZoneApi, SettersClampEveryPropertyAndApply)
{
    // The user preset is selected first so that the values set afterwards are the zone's own. The
    // rows share one zone and run in order. Later steps write m_Density = 500 directly into the
    // field and then set only the room: the density dropping to 100 shows that a setter clamps
    // more than its own property. The roll-off is set to 5 before preset 4 is chosen, so reading 0
    // proves that the preset cleared it. Choosing preset 4 again must leave the changed roomHF of
    // -3000 alone.
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start());
        Tovak::GameObject* gameObject = CreateGameObject("Zone", "Transform", "AudioReverbZone", nullptr);
        auto* zone = gameObject->QueryComponent<AudioReverbZone>();
        ASSERT_NE(zone, nullptr);
        MonoObject* z = Wrap(zone);
        int user = AudioReverbZone::kUserPreset;
        audio.Call("ZonePreset", {z, &user});

        struct IntCase
        {
            // Whole-number and float properties need separate tables because the helpers unbox the
            // reflected value, and C# unboxes only to the exact type. Reading an int property
            // through ZoneF would throw an InvalidCastException instead of converting.
            const char* property;
            int set;
            // What the same call reads back after the set. Out-of-range input lands on the nearest
            // limit, so a room of 500 gives 0, a reverb of 5000 gives 2000 and a roomHF of -20000
            // gives -10000, while 800 for reflections is in range and stays.
            int expected;
        };
        const IntCase ints[] = {{"room", 500, 0},           {"room", -2000, -2000}, {"roomHF", -20000, -10000},
                                {"roomLF", 3, 0},           {"reverb", 5000, 2000}, {"reflections", -20000, -10000},
                                {"reflections", 800, 800}};
        for (const IntCase& c : ints)
        {
            int value = c.set;
            EXPECT_EQ(audio.Int("ZoneI", {z, CreateScriptingString(c.property), &value}), c.expected) << c.property;
        }
        struct FloatCase
        {
            // The order of the last rows matters: maxDistance becomes 8 and minDistance then 12.
            // The check after the loop expects maxDistance to read 12, so the minimum pushes the
            // maximum up and is not cut down to 8 itself.
            const char* property;
            float set;
            float expected;
        };
        const FloatCase floats[] = {
            {"decayTime", 0.0f, 0.1f},        {"decayTime", 50.0f, 20.0f},       {"decayHFRatio", 3.0f, 2.0f},
            {"HFReference", 50.0f, 1000.0f},  {"LFReference", 5000.0f, 1000.0f}, {"reflectionsDelay", 0.2f, 0.2f},
            {"reflectionsDelay", 0.25f, 0.25f}, {"reflectionsDelay", 1.0f, 0.3f}, {"reflectionsDelay", 1.5f, 0.3f},
            {"reverbDelay", 0.05f, 0.05f},    {"reverbDelay", 1.0f, 0.1f},       {"roomRolloffFactor", 20.0f, 10.0f},
            {"diffusion", -1.0f, 0.0f},       {"density", 200.0f, 100.0f},       {"minDistance", -3.0f, 0.0f},
            {"maxDistance", 8.0f, 8.0f},      {"minDistance", 12.0f, 12.0f},
        };
        for (const FloatCase& c : floats)
        {
            float value = c.set;
            // ZoneF sets and reads in one script call. Limits such as 0.1 and 0.3 have no exact
            // binary form, yet equality works because both sides hold the same single-precision
            // value.
            EXPECT_EQ(audio.Float("ZoneF", {z, CreateScriptingString(c.property), &value}), c.expected) << c.property;
        }
        EXPECT_EQ(audio.Float("ZoneGetF", {z, CreateScriptingString("maxDistance")}), 12.0f)
            << "a minimum above the maximum raises it";

        // Any setter clamps the others; the user preset's room reaches the kit reverb at once.
        zone->m_Density = 500.0f;
        zone->m_Room = 900;
        int room = -1500;
        audio.Call("ZoneI", {z, CreateScriptingString("room"), &room});
        EXPECT_EQ(zone->m_Density, 100.0f);
        ASSERT_TRUE(zone->HasKitReverb());
        ReverbProperties properties;
        ASSERT_EQ(zone->GetKitReverb().getProperties(&properties), kResultOk);
        EXPECT_EQ(properties.room, -1500);

        // A new preset loads its row and zeroes the roll-off, without clamping or applying; the
        // same preset again changes nothing.
        int preset = 4;
        float rolloff = 5.0f;
        audio.Call("ZoneF", {z, CreateScriptingString("roomRolloffFactor"), &rolloff});
        audio.Call("ZonePreset", {z, &preset});
        EXPECT_EQ(audio.Int("ZoneGetPreset", {z}), 4);
        EXPECT_EQ(zone->m_RoomRolloffFactor, 0.0f);
        EXPECT_EQ(audio.Int("ZoneGetI", {z, CreateScriptingString("room")}), kReverbPresets[4].room);
        int changed = -3000;
        audio.Call("ZoneI", {z, CreateScriptingString("roomHF"), &changed});
        audio.Call("ZonePreset", {z, &preset});
        EXPECT_EQ(zone->m_RoomHF, -3000) << "the same preset again loads nothing";

        DestroyObjectImmediate(gameObject);
        EXPECT_EQ(audio.Text("FilterRaises", {z, CreateScriptingString("decayTime")}), "NRE()");
    });
}

// Filter setters store unclamped and push every parameter; the reverb filter's table preset wins.
TEST(AudioFilterApi, SettersStoreRawValuesAndPushEveryParameter)
{
    // One object carries six filters, and the later parts build on earlier values. A single set on
    // the echo must give 4 setParameter calls and one on the chorus 8, with the log emptied before
    // each. For the reverb filter, room is stored as -1234 under preset 27; under row 4 the same
    // set reads -1000, while dryLevel and reflectionsDelay keep their own values. Returning to 27
    // and setting room again reads -1234. FilterRaises looks inside the TargetInvocationException
    // because reflection wraps whatever a setter throws.
    EXPECT_IN_FRESH_PROCESS({
        SourceApi audio;
        ASSERT_TRUE(audio.Start());
        Tovak::GameObject* gameObject =
            CreateGameObject("Filtered", "Transform", "AudioSource", "AudioEchoFilter", "AudioChorusFilter",
                             "AudioLowPassFilter", "AudioHighPassFilter", "AudioDistortionFilter", "AudioReverbFilter",
                             nullptr);
        auto* echo = gameObject->QueryComponent<AudioEchoFilter>();
        auto* chorus = gameObject->QueryComponent<AudioChorusFilter>();
        auto* lowPass = gameObject->QueryComponent<AudioLowPassFilter>();
        auto* highPass = gameObject->QueryComponent<AudioHighPassFilter>();
        auto* distortion = gameObject->QueryComponent<AudioDistortionFilter>();
        auto* reverb = gameObject->QueryComponent<AudioReverbFilter>();
        ASSERT_TRUE(echo && chorus && lowPass && highPass && distortion && reverb);

        struct Case
        {
            // Held as the base type so that one table can mix filter classes. FilterF takes the
            // property from the wrapper's runtime type, so each row must name a property that its
            // own filter has.
            Object* filter;
            // Matched letter for letter at run time, including the spelling lowpassResonaceQ,
            // which differs from the native field m_LowpassResonanceQ. GetProperty returns null
            // for an unknown name, and the helper would then fail on that null before it reached
            // the filter.
            const char* property;
            float set;
            // The echo delay is kept as a whole unsigned number, so 500.7 reads 500, and both -3
            // and NaN read 0. The input 1e10 stops at 4294967295, which a float cannot hold: the
            // literal and the value read back both round to 4294967296. That is why m_Delay is
            // compared again as an integer after the loop, and why no later row may change the
            // delay.
            float expected;
        };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const Case cases[] = {
            {echo, "delay", 500.7f, 500.0f},        {echo, "delay", 250.7f, 250.0f},
            {echo, "delay", -3.0f, 0.0f},           {echo, "delay", nan, 0.0f},
            {echo, "delay", 1e10f, 4294967295.0f},  {echo, "wetMix", 7.0f, 7.0f},
            {chorus, "depth", 10.0f, 10.0f},        {chorus, "feedback", -4.0f, -4.0f},
            {lowPass, "lowpassResonaceQ", 42.0f, 42.0f}, {lowPass, "cutoffFrequency", 1e6f, 1e6f},
            {highPass, "highpassResonaceQ", 9.0f, 9.0f}, {distortion, "distortionLevel", 3.0f, 3.0f},
        };
        for (const Case& c : cases)
        {
            float value = c.set;
            // Wrapping inside the loop is fine because the wrapper is created once and then found
            // again for further rows on the same filter.
            EXPECT_EQ(audio.Float("FilterF", {Wrap(c.filter), CreateScriptingString(c.property), &value}), c.expected)
                << c.property << " = " << c.set;
        }
        EXPECT_EQ(echo->m_Delay, 4294967295u);
        EXPECT_EQ(lowPass->m_LowpassResonanceQ, 42.0f);
        EXPECT_EQ(highPass->m_HighpassResonanceQ, 9.0f);

        // Each set pushes the whole parameter set.
        ASSERT_TRUE(echo->HasDSP());
        test::EnableCallLog(true);
        test::TakeCallLog();
        float mix = 0.5f;
        audio.Call("FilterF", {Wrap(echo), CreateScriptingString("dryMix"), &mix});
        EXPECT_EQ(Count(test::TakeCallLog(), "DSP::setParameter"), 4u);
        audio.Call("FilterF", {Wrap(chorus), CreateScriptingString("rate"), &mix});
        EXPECT_EQ(Count(test::TakeCallLog(), "DSP::setParameter"), 8u);
        test::EnableCallLog(false);

        // The reverb filter: preset 27 keeps everything; under row 4 a set room reads the row's.
        MonoObject* r = Wrap(reverb);
        float room = -1234.0f, dry = -50.0f;
        audio.Call("FilterF", {r, CreateScriptingString("room"), &room});
        audio.Call("FilterF", {r, CreateScriptingString("dryLevel"), &dry});
        int user = 27, row = 4;
        audio.Call("ReverbPreset", {r, &user});
        EXPECT_EQ(audio.Float("FilterGetF", {r, CreateScriptingString("room")}), -1234.0f);
        audio.Call("ReverbPreset", {r, &row});
        EXPECT_EQ(audio.Float("FilterF", {r, CreateScriptingString("room"), &room}), -1000.0f);
        EXPECT_EQ(audio.Float("FilterGetF", {r, CreateScriptingString("dryLevel")}), -50.0f);
        float delay = 0.05f;
        EXPECT_EQ(audio.Float("FilterF", {r, CreateScriptingString("reflectionsDelay"), &delay}), 0.05f);
        audio.Call("ReverbPreset", {r, &user});
        EXPECT_EQ(audio.Float("FilterF", {r, CreateScriptingString("room"), &room}), -1234.0f);

        // A destroyed filter raises and nothing is stored.
        MonoObject* e = Wrap(echo);
        DestroyObjectImmediate(gameObject);
        EXPECT_EQ(audio.Text("FilterRaises", {e, CreateScriptingString("wetMix")}), "NRE()");
        EXPECT_EQ(audio.Text("FilterRaises", {r, CreateScriptingString("room")}), "NRE()");
        EXPECT_EQ(audio.Text("Unbound"),
                  "NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE();NRE()NRE()");
    });
}

/*
 * Runs managed scripts as audio filters and as clip data sources, and checks the mixed output
 * together with the threads the scripts ran on. Each case starts a scripting runtime in its own
 * process, builds sources, listeners or clips, and mixes a chosen number of blocks by hand, so the
 * script calls can be counted. Scripts report back through static counters and a trace string. A
 * filter's output is compared with a reference capture of the same clip. Attach counts show when
 * the mixer thread joins and leaves the runtime.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioKitConfig.h"
#include "Platform/AudioKit/WavWriter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptFilterThread.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "tests/Runtime/Audio/ScriptAudioTestSupport.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

using namespace audiokit;

namespace
{
// Managed classes used by the cases below. The feeds write (next % 1000 + 1) / 2048, running from
// 1/2048 to 1000/2048: each value is exact in a float and none is zero, so a gap, a repeat or
// silence shows up in the capture. The counters in Probe are static and run on until a case resets
// them.
const char* const kCallbackSource = R"(
using TovakEngine;
public static class Probe
{
    public static int calls;
    public static int nonZeroInput;
    public static int thread;
    public static int next;
    public static int MainThread() { return System.Threading.Thread.CurrentThread.ManagedThreadId; }
}
public class PassThrough : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        Probe.calls++;
        Probe.thread = System.Threading.Thread.CurrentThread.ManagedThreadId;
    }
}
public class Thrower : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels) { Probe.calls++; throw new System.InvalidOperationException("filter failed"); }
}
public class Generator : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        Probe.calls++;
        for (int i = 0; i < data.Length; ++i) { if (data[i] != 0f) Probe.nonZeroInput++; data[i] = 0.25f; }
    }
}
public class Halver : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        Probe.calls++;
        Probe.thread = System.Threading.Thread.CurrentThread.ManagedThreadId;
        for (int i = 0; i < data.Length; ++i) data[i] *= 0.5f;
    }
}
public class Recorder : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        Trace.Add(data.Length + "/" + channels);
        for (int i = 0; i < data.Length; ++i) data[i] *= 2f;
    }
}
// Stands in for the managed clip's two private callbacks.
public class Feed : Object
{
    void InvokePCMReaderCallback_Internal(float[] data)
    {
        Probe.calls++;
        for (int i = 0; i < data.Length; ++i) { data[i] = (Probe.next % 1000 + 1) / 2048f; Probe.next++; }
    }
    void InvokePCMSetPositionCallback_Internal(int position) { Trace.Add("pos" + position); Probe.next = position; }
}
public class SizeFeed : Object
{
    void InvokePCMReaderCallback_Internal(float[] data) { Trace.Add("n" + data.Length); for (int i = 0; i < data.Length; ++i) { data[i] = (Probe.next % 1000 + 1) / 2048f; Probe.next++; } }
    void InvokePCMSetPositionCallback_Internal(int position) {}
}
public class BadFeed : Object
{
    void InvokePCMReaderCallback_Internal(float[] data) { Probe.calls++; for (int i = 0; i < data.Length; ++i) data[i] = 1f; throw new System.InvalidOperationException("reader failed"); }
    void InvokePCMSetPositionCallback_Internal(int position) { throw new System.InvalidOperationException("seek failed"); }
}
)";

class ScriptAudio : public ScriptAudioBase
{
public:
    // Also false when the manager has no script sample buffers, since neither the filters nor the
    // feeds could then run their callbacks.
    bool Start() { return StartWith(kCallbackSource) && Manager().GetScriptSampleBuffers() != nullptr; }

    // Reads a static int of Probe through the current domain's vtable, which is where the runtime
    // keeps a class's static fields.
    int Get(const char* field)
    {
        MonoClass* probe = Host().Class("", "Probe");
        int value = 0;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), probe),
                                    mono_class_get_field_from_name(probe, field), &value);
        return value;
    }
    // Writes the same storage as Get, so a case can restart a count between its parts.
    void Set(const char* field, int value)
    {
        MonoClass* probe = Host().Class("", "Probe");
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), probe),
                                    mono_class_get_field_from_name(probe, field), &value);
    }
    int MainManagedThread()
    {
        MonoMethod* method = mono_class_get_method_from_name(Host().Class("", "Probe"), "MainThread", 0);
        // The runtime returns a boxed int, so the value has to be unboxed. Comparing it with the
        // ID a filter stored tells whether the filter ran on this thread.
        return *static_cast<int*>(mono_object_unbox(mono_runtime_invoke(method, nullptr, nullptr, nullptr)));
    }

    // Adds the script as a component of the object. The caller gets the behaviour itself, whose
    // filter unit can then be inspected.
    MonoBehaviour* AddScript(Tovak::GameObject& gameObject, const char* className)
    {
        return static_cast<MonoBehaviour*>(
            AddComponent(gameObject, MonoBehaviour::GetClassIDStatic(), Host().Script(className), nullptr));
    }
    // Plays from the start and mixes the blocks; the capture of them.
    std::vector<float> PlayAndMix(AudioSource& source, int blocks)
    {
        // Throws away what earlier mixing left behind, so that the result holds this call's blocks
        // alone.
        test::TakeCapture(Kit());
        source.Play(0);
        // The manager's update comes between starting the source and mixing, as it would in a
        // running frame.
        Manager().Update();
        EXPECT_EQ(test::Mix(Kit(), blocks), kResultOk);
        // Taken before the source stops. Every call therefore returns the clip from its beginning,
        // and two captures can be compared value by value.
        std::vector<float> capture = test::TakeCapture(Kit());
        source.Stop();
        return capture;
    }
    // A managed object of the class bound as the clip's wrapper.
    void BindWrapper(AudioClip& clip, const char* className)
    {
        MonoObject* object = mono_object_new(mono_domain_get(), Host().Class("", className));
        // Allocation alone runs no constructor; this call does, and the object is bound to the
        // clip afterwards.
        mono_runtime_object_init(object);
        BindScriptingWrapper(object, clip);
    }
};

// Logged managed exceptions whose message holds the text.
size_t ScriptExceptions(LogCapture& log, const std::string& text)
{
    // Reports of other types and exceptions with other messages are left out, so unrelated log
    // entries do not change the count.
    size_t count = 0;
    for (const LogCapture::Report& report : log.Reports())
        count += report.type == kLogTypeException && report.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

bool AllEqual(const std::vector<float>& samples, float value)
{
    for (float sample : samples)
        if (sample != value)
            return false;
    // An empty capture counts as a failure; otherwise a mix that produced nothing would pass as
    // constant.
    return !samples.empty();
}
} // namespace

TEST(AudioScriptFilter, PassesThroughThrowsAndBypassOnTheMixerThread)
{
    // The run with the script disabled is the reference: 3 blocks of 1024 frames in 2 channels
    // make 6144 values, and the first must not be zero, or silence would match silence. With the
    // script enabled, 3 blocks give 3 calls and the same values. The first script is destroyed
    // before the counter is reset, so the 3 calls and 3 logged exceptions that follow belong to
    // the throwing one. Removing the last filter brings the attach count back to 0.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        AudioClip* clip = audio.WavClip(44100);
        AudioSource* source = audio.Source("Source", clip);
        MonoBehaviour* script = audio.AddScript(*source->GetGameObject(), "PassThrough");
        ASSERT_NE(script, nullptr);
        DSP dsp = script->GetAudioCustomFilterDSP();
        ASSERT_TRUE(dsp != DSP{});
        bool bypass = true;
        dsp.getBypass(&bypass);
        EXPECT_FALSE(bypass);

        // Disabled: bypassed, and the reference output.
        script->SetEnabled(false);
        dsp.getBypass(&bypass);
        EXPECT_TRUE(bypass);
        const std::vector<float> reference = audio.PlayAndMix(*source, 3);
        EXPECT_EQ(audio.Get("calls"), 0);
        ASSERT_EQ(reference.size(), 3u * 1024u * 2u);
        EXPECT_NE(reference[0], 0.0f);

        // Enabled: the unchanged array passes the sound bit-exact, each block on the mixer
        // thread, which stays attached while the filter exists.
        script->SetEnabled(true);
        dsp.getBypass(&bypass);
        EXPECT_FALSE(bypass);
        EXPECT_EQ(audio.PlayAndMix(*source, 3), reference);
        EXPECT_EQ(audio.Get("calls"), 3);
        EXPECT_NE(audio.Get("thread"), audio.MainManagedThread());
        EXPECT_EQ(GetAttachedScriptingThreadCount(), 1);

        // A script that throws: logged every block, the block passes through.
        DestroyObjectImmediate(script);
        audio.Set("calls", 0);
        MonoBehaviour* thrower = audio.AddScript(*source->GetGameObject(), "Thrower");
        ASSERT_NE(thrower, nullptr);
        LogCapture log(true);
        EXPECT_EQ(audio.PlayAndMix(*source, 3), reference);
        EXPECT_EQ(audio.Get("calls"), 3);
        EXPECT_EQ(ScriptExceptions(log, "filter failed"), 3u);
        EXPECT_EQ(GetAttachedScriptingThreadCount(), 1);
        DestroyObjectImmediate(thrower);
        EXPECT_EQ(GetAttachedScriptingThreadCount(), 0);
    });
}

TEST(AudioScriptFilter, AClipLessSourcePlaysTheScriptAsItsGenerator)
{
    // A source without a clip has nothing to play but the script. The script counts every input
    // value that is not zero before overwriting it with 0.25, so one capture checks both input and
    // output. Two blocks mean two calls. The second part has to call Play again, because stopping
    // the source cleared the filter's link to it. The channel is checked before the script is
    // destroyed, so that its absence afterwards means something.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        AudioSource* source = audio.Source("Generator", nullptr);
        MonoBehaviour* script = audio.AddScript(*source->GetGameObject(), "Generator");
        ASSERT_NE(script, nullptr);
        LogCapture log;
        const std::vector<float> capture = audio.PlayAndMix(*source, 2);
        EXPECT_TRUE(AllEqual(capture, 0.25f));
        EXPECT_EQ(audio.Get("calls"), 2);
        EXPECT_EQ(audio.Get("nonZeroInput"), 0) << "the generator's input is silence";
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(script->GetAudioCustomFilter()->GetPlayingSource(), nullptr) << "Stop clears it";

        // Destroying the script while it plays stops the source.
        source->Play(0);
        EXPECT_EQ(script->GetAudioCustomFilter()->GetPlayingSource(), source);
        EXPECT_TRUE(source->HasChannel());
        DestroyObjectImmediate(script);
        EXPECT_FALSE(source->HasChannel());
    });
}

namespace
{
// The capture holds the reference scaled by the factor, bit for bit.
::testing::AssertionResult Scaled(const std::vector<float>& capture, const std::vector<float>& reference, float factor)
{
    // Sizes are compared first, as the loop below indexes both vectors by the reference's length.
    if (capture.size() != reference.size())
        return ::testing::AssertionFailure() << capture.size() << " values for " << reference.size();
    // Exact comparison works because the factors used are 1, 0.5 and 0.25: multiplying by a power
    // of two changes the exponent and leaves the digits alone.
    for (size_t i = 0; i < reference.size(); ++i)
        if (capture[i] != reference[i] * factor)
            return ::testing::AssertionFailure() << "value " << i << " is " << capture[i];
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(AudioScriptFilter, NoFreeAttachSlotPassesTheBlockThrough)
{
    // The order carries the case. The reference is mixed first, then four threads fill the attach
    // table, and the main thread waits until all four have reported. The script is added while the
    // table is full, so the mixer thread gets no lasting entry and its blocks come out unchanged,
    // without a call or a log entry. The holders are joined before the second mix, which
    // guarantees free entries. The blocks are then halved, and the final count of 0 shows that
    // each one detached again.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        AudioSource* source = audio.Source("Source", audio.WavClip(44100));
        const std::vector<float> reference = audio.PlayAndMix(*source, 2);

        // Four other threads hold every entry of the attach table when the filter comes.
        std::mutex mutex;
        std::condition_variable changed;
        int attached = 0;
        bool release = false;
        MonoDomain* domain = mono_domain_get();
        std::vector<std::thread> holders;
        for (int i = 0; i < 4; ++i)
            holders.emplace_back([&] {
                // Attaching happens before the lock is taken, so the holders do not wait for one
                // another while entering the runtime.
                const bool ok = AttachCurrentThreadToScripting(domain) != nullptr;
                std::unique_lock<std::mutex> lock(mutex);
                attached += ok ? 1 : 0;
                changed.notify_all();
                // Keeps this thread, and with it its table entry, alive until the main thread sets
                // the flag. The predicate covers both a spurious wake-up and a release that came
                // before the wait.
                changed.wait(lock, [&] { return release; });
                // The mutex is released first, so detaching does not run under a lock the other
                // holders need.
                lock.unlock();
                // Detaching works on the calling thread, so each holder has to do it itself, and
                // just where its own attach succeeded.
                if (ok)
                    DetachCurrentThreadFromScripting();
            });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return attached == 4; });
        }
        MonoBehaviour* script = audio.AddScript(*source->GetGameObject(), "Halver");
        ASSERT_NE(script, nullptr);
        EXPECT_FALSE(audio.Manager().GetScriptFilterThread().IsMixerThreadAttached());
        LogCapture log(true);
        EXPECT_EQ(audio.PlayAndMix(*source, 2), reference);
        EXPECT_EQ(audio.Get("calls"), 0);
        EXPECT_EQ(log.Count(), 0u);
        {
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        changed.notify_all();
        for (std::thread& holder : holders)
            holder.join();

        // Each block then attaches for itself, as a thread without a kept entry does.
        EXPECT_TRUE(Scaled(audio.PlayAndMix(*source, 2), reference, 0.5f));
        EXPECT_EQ(audio.Get("calls"), 2);
        EXPECT_EQ(GetAttachedScriptingThreadCount(), 0);
    });
}

TEST(AudioScriptFilter, TheMixerThreadStaysAttachedWhileFiltersExist)
{
    // The steps build on one another and must stay in this order: the closures capture the two
    // script pointers by reference, and a later step destroys what an earlier one created. Each
    // Halver multiplies by 0.5, so two give 0.25 and a disabled or removed one gives back its
    // factor. The reference is taken before the first filter exists. Disabling a script leaves the
    // filter count at 1 and the thread attached; the count drops when the script is destroyed or
    // the kit is closed.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        ScriptFilterThread& kept = audio.Manager().GetScriptFilterThread();
        AudioSource* source = audio.Source("Source", audio.WavClip(44100));
        const std::vector<float> reference = audio.PlayAndMix(*source, 2);
        Tovak::GameObject& object = *source->GetGameObject();
        const int mainThread = audio.MainManagedThread();

        // Each step, then the filters' count, whether the thread is kept attached, the output's
        // scale (0: not mixed) and whether the blocks ran on the managed thread of the last
        // step that ran them: one while the mixer thread stays attached, a new one after it
        // attached again.
        MonoBehaviour* first = nullptr;
        MonoBehaviour* second = nullptr;
        struct Step
        {
            // Names the step in the failure trace.
            const char* what;
            std::function<void()> change;
            // Number of filters the manager's filter thread should count after the change.
            int filters;
            // Whether the mixer thread should hold its lasting entry, which is the case as long as
            // the count is above 0.
            bool attached;
            // Expected factor between output and reference; 1 also means that no script ran during
            // the mix.
            float scale;
            // Compared with the last step whose blocks reached a script, not simply with the step
            // before. It has no effect where the scale is 0 or 1.
            bool sameThread;
        };
        const Step steps[] = {
            {"first filter", [&] { first = audio.AddScript(object, "Halver"); }, 1, true, 0.5f, false},
            {"second filter", [&] { second = audio.AddScript(object, "Halver"); }, 2, true, 0.25f, true},
            {"first removed", [&] { DestroyObjectImmediate(first); }, 1, true, 0.5f, true},
            {"disabled", [&] { second->SetEnabled(false); }, 1, true, 1.0f, true},
            {"enabled", [&] { second->SetEnabled(true); }, 1, true, 0.5f, true},
            {"last removed", [&] { DestroyObjectImmediate(second); }, 0, false, 1.0f, true},
            {"filter again", [&] { first = audio.AddScript(object, "Halver"); }, 1, true, 0.5f, false},
            {"kit restarted",
             [&] {
                 // The restart gives the filter a new kit unit and the mixer thread a new managed
                 // thread, which is why this row expects a different thread with the filter count
                 // unchanged.
                 audio.Manager().RestartAudioKit();
                 // The sample's bytes went to the kit; a fresh clip stands in for reading it again.
                 source->SetAudioClip(audio.WavClip(44100));
             },
             1, true, 0.5f, false},
            // The sources' clean-up releases their filters' units with the kit.
            {"kit closed", [&] { audio.Manager().CloseAudioKit(); }, 0, false, 0.0f, true},
        };
        int lastThread = 0;
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.what);
            step.change();
            EXPECT_EQ(kept.GetFilterCount(), step.filters);
            EXPECT_EQ(kept.IsMixerThreadAttached(), step.attached);
            EXPECT_EQ(GetAttachedScriptingThreadCount(), step.attached ? 1 : 0);
            // The kit has been closed, so there is nothing left to mix and the checks above are
            // all that apply.
            if (step.scale == 0.0f)
                continue;
            // Reset so that a step whose blocks never reach a script leaves 0 here and cannot pass
            // with the ID of an earlier step.
            audio.Set("thread", 0);
            EXPECT_TRUE(Scaled(audio.PlayAndMix(*source, 2), reference, step.scale));
            // The blocks' own attach and detach leave the kept entry as it was.
            EXPECT_EQ(GetAttachedScriptingThreadCount(), step.attached ? 1 : 0);
            // No script ran, so the field is still 0. Skipping keeps the last real thread for the
            // next comparison: the step that enables the filter again is compared with the one
            // before it was disabled.
            if (step.scale == 1.0f)
                continue;
            const int thread = audio.Get("thread");
            EXPECT_NE(thread, mainThread);
            // In the first step the last thread is 0, which no script has reported, so the
            // comparison gives the expected false.
            EXPECT_EQ(thread == lastThread, step.sameThread) << thread;
            lastThread = thread;
        }
    });
}

TEST(AudioScriptFilter, TheRuntimeStopsWithAFilterActive)
{
    // The halved output first proves that the filter is running and the mixer thread attached. The
    // source is then started again from the beginning, so the channel is live while the runtime
    // stops and the later blocks line up with the reference. If the kept thread stayed attached,
    // the clean-up would wait for it without end. After it the kit is mixed directly, and output
    // equal to the reference, not to half of it, shows that the script is no longer called.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        AudioSource* source = audio.Source("Source", audio.WavClip(44100));
        const std::vector<float> reference = audio.PlayAndMix(*source, 2);
        ASSERT_NE(audio.AddScript(*source->GetGameObject(), "Halver"), nullptr);
        EXPECT_TRUE(Scaled(audio.PlayAndMix(*source, 2), reference, 0.5f));
        ASSERT_EQ(GetAttachedScriptingThreadCount(), 1);

        // The runtime's cleanup waits for every attached thread: the kept one detaches first.
        source->Play(0);
        audio.Manager().Update();
        CleanupMonoRuntime();
        EXPECT_FALSE(audio.Manager().GetScriptFilterThread().IsMixerThreadAttached());
        EXPECT_EQ(GetAttachedScriptingThreadCount(), 0);
        // The filter's blocks pass through from then on: no thread attaches to a stopped runtime.
        test::TakeCapture(audio.Kit());
        ASSERT_EQ(test::Mix(audio.Kit(), 2), kResultOk);
        EXPECT_EQ(test::TakeCapture(audio.Kit()), reference);
        EXPECT_EQ(GetAttachedScriptingThreadCount(), 0);
    });
}

TEST(AudioScriptFilter, TheListenersScriptFilterWorksAfterAKitRestart)
{
    // The script sits on the listener's object and not on the source's, so it changes everything
    // the listener hears. ApplyFilters puts its unit into the listener's chain. The first pass
    // checks this with the kit as started, and the second repeats it after a restart without
    // adding the script or applying the filters again, so the restart itself has to bring the unit
    // back.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        AudioClip* clip = audio.WavClip(44100);
        AudioSource* source = audio.Source("Source", clip);
        const std::vector<float> reference = audio.PlayAndMix(*source, 2);
        Tovak::GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", nullptr);
        MonoBehaviour* script = audio.AddScript(*ear, "Halver");
        ASSERT_NE(script, nullptr);
        ear->QueryComponent<AudioListener>()->ApplyFilters();
        for (int pass = 0; pass < 2; ++pass)
        {
            SCOPED_TRACE(pass);
            // Reset in every pass, so that 2 blocks must mean 2 calls each time and a pass without
            // calls cannot borrow the count of the one before.
            audio.Set("calls", 0);
            const std::vector<float> halved = audio.PlayAndMix(*source, 2);
            EXPECT_EQ(audio.Get("calls"), 2);
            ASSERT_EQ(halved.size(), reference.size());
            for (size_t i = 0; i < reference.size(); ++i)
                ASSERT_EQ(halved[i], reference[i] * 0.5f) << i;
            // Runs after the second pass too; there it has nothing left to prove and merely leaves
            // a restarted kit behind.
            audio.Manager().RestartAudioKit();
            // The sample's bytes went to the kit; a fresh clip stands in for reading it again.
            source->SetAudioClip(audio.WavClip(44100));
        }
    });
}

TEST(AudioScriptFilter, ABlockLargerThanTheArrayGoesInWholeFrameParts)
{
    // The read function is called directly with a state built by hand, which allows a block larger
    // than the mixer would ask for. 4096 frames in 2 channels are 8192 values, while the shared
    // array holds 6144. The script therefore sees 6144 values (3072 frames) and then 2048 (1024
    // frames). The rising input shows where each part lands: the second begins at value 6144,
    // whose output must be 12288. The output starts at -1, so a value left unwritten is noticed.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        Tovak::GameObject* gameObject = CreateGameObject("Recorder", "Transform", nullptr);
        MonoBehaviour* script = audio.AddScript(*gameObject, "Recorder");
        ASSERT_NE(script, nullptr);
        ASSERT_EQ(audio.Manager().GetScriptSampleBuffers()->GetFilterAllocated(), 6144);
        // On the main thread, as a kit call made there would run it: no attach.
        DSPState state{script->GetOrCreateAudioCustomFilterDSP()};
        std::vector<float> in(4096 * 2);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>(i);
        std::vector<float> out(in.size(), -1.0f);
        EXPECT_EQ(AudioCustomFilterRead(&state, in.data(), out.data(), 4096, 2, 2), kResultOk);
        EXPECT_EQ(audio.Host().Trace(), "6144/2;2048/2;");
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], 2.0f * in[i]) << i;
        // A disabled behaviour's unit leaves the output alone.
        script->SetEnabled(false);
        std::vector<float> untouched(in.size(), -1.0f);
        EXPECT_EQ(AudioCustomFilterRead(&state, in.data(), untouched.data(), 4096, 2, 2), kResultOk);
        EXPECT_TRUE(AllEqual(untouched, -1.0f));
        EXPECT_EQ(audio.Host().Trace(), "");
    });
}

TEST(AudioScriptFedClip, AStreamedReaderFeedsTheKitOnItsStreamThread)
{
    // The wrapper is bound before the sound is created, since its class supplies the reader and
    // position callbacks. The ramp in the capture shows that the script's values arrive in order
    // and without gaps, and the attach count of 0 shows that the reading leaves no thread
    // attached. Reading the trace also empties it, so the calls with an unused result discard
    // older entries. The second clip is just 300 frames long: a single mixed block runs past its
    // end and has to report a wrap to position 0.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        auto* clip = static_cast<AudioClip*>(
            CreateObjectOfClass(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        audio.BindWrapper(*clip, "Feed");
        ASSERT_TRUE(clip->CreateUserSound("fed", 44100, 1, 44100, false, true));
        EXPECT_STREQ(clip->GetName(), "fed");
        ASSERT_TRUE(clip->HasSound());
        EXPECT_NE(clip->GetReadCallbackMethod(), nullptr);
        EXPECT_EQ(clip->GetSampleCount(), 44100u);
        Channel channel = clip->CreateChannel();
        ASSERT_TRUE(channel != Channel{});
        channel.setPaused(false);
        ASSERT_EQ(test::Mix(audio.Kit(), 2), kResultOk);
        const std::vector<float> capture = test::TakeCapture(audio.Kit());
        EXPECT_TRUE(HoldsScriptRamp(capture, 2048));
        EXPECT_GT(audio.Get("calls"), 0);
        EXPECT_EQ(GetAttachedScriptingThreadCount(), 0);

        // The position callback on a seek and on a loop's wrap.
        audio.Host().Trace();
        EXPECT_EQ(channel.setPosition(100, kTimeUnitPcm), kResultOk);
        EXPECT_EQ(audio.Host().Trace(), "pos100;");
        channel.stop();
        AudioClip* shortClip = static_cast<AudioClip*>(
            CreateObjectOfClass(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        audio.BindWrapper(*shortClip, "Feed");
        ASSERT_TRUE(shortClip->CreateUserSound("loop", 300, 1, 44100, false, true));
        Channel looping = shortClip->CreateChannel();
        looping.setMode(kModeLoopNormal);
        looping.setPaused(false);
        audio.Host().Trace();
        ASSERT_EQ(test::Mix(audio.Kit(), 1), kResultOk);
        EXPECT_NE(audio.Host().Trace().find("pos0;"), std::string::npos);
        looping.stop();
        DestroySingleObject(shortClip);
        DestroySingleObject(clip);
    });
}

TEST(AudioScriptFedClip, ThrowingCallbacksAreLoggedAndLeaveSilence)
{
    // The reader fills the whole array with 1 before it throws, so silence in the capture proves
    // that the data of a failed call is dropped and not played. The log is opened and the counter
    // reset after the sound exists, so both cover the same calls and one logged exception can be
    // demanded for each. The seek throws once, is logged once, and does not stop the channel from
    // being played afterwards.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        auto* clip = static_cast<AudioClip*>(
            CreateObjectOfClass(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        audio.BindWrapper(*clip, "BadFeed");
        ASSERT_TRUE(clip->CreateUserSound("bad", 44100, 1, 44100, false, true));
        Channel channel = clip->CreateChannel();
        LogCapture log(true);
        audio.Set("calls", 0);
        channel.setPosition(10, kTimeUnitPcm);
        EXPECT_EQ(ScriptExceptions(log, "seek failed"), 1u);
        channel.setPaused(false);
        ASSERT_EQ(test::Mix(audio.Kit(), 2), kResultOk);
        EXPECT_TRUE(AllEqual(test::TakeCapture(audio.Kit()), 0.0f));
        EXPECT_GT(audio.Get("calls"), 0);
        EXPECT_EQ(ScriptExceptions(log, "reader failed"), static_cast<size_t>(audio.Get("calls")));
        channel.stop();
        DestroySingleObject(clip);
    });
}

TEST(AudioScriptFedClip, LargeRequestsGoInPartsAndBadSizesMakeNoSound)
{
    // The script's array takes at most 4096 values, and each part must end on a whole frame. For 2
    // channels, 4096 frames are 8192 values, or two full parts. For 3 channels they are 12288
    // values: 4096 is not divisible by 3, so a part is cut to 4095 (1365 frames), and three of
    // them leave 3 values, the last frame. The request limit is set back to 0 before the bad sizes
    // are tried.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        test::SetMaxPcmRequestBytes(65536);
        struct Case
        {
            // Channels of the created sound, which decide how many of the array's values form
            // whole frames.
            int channels;
            // Expected trace, one entry with the array length for each reader call.
            const char* parts;
        };
        // A sample is filled at creation, on this thread, 4096 frames per kit request.
        for (const Case c : {Case{2, "n4096;n4096;"}, Case{3, "n4095;n4095;n4095;n3;"}})
        {
            SCOPED_TRACE(c.channels);
            // The ramp starts again for every clip, so the data read back can be computed from the
            // index alone.
            audio.Set("next", 0);
            auto* clip = static_cast<AudioClip*>(
                CreateObjectOfClass(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
            audio.BindWrapper(*clip, "SizeFeed");
            ASSERT_TRUE(clip->CreateUserSound("sizes", 4096, c.channels, 44100, false, false));
            ASSERT_TRUE(clip->HasSound());
            EXPECT_EQ(audio.Host().Trace(), c.parts);
            std::vector<float> data(static_cast<size_t>(4096 * c.channels));
            // Reading the whole sound back checks the joins between the parts as well: one lost or
            // repeated value would shift everything after it.
            ASSERT_TRUE(clip->GetData(data.data(), 4096, 0));
            for (size_t i = 0; i < data.size(); ++i)
                ASSERT_EQ(data[i], static_cast<float>(i % 1000 + 1) / 2048.0f) << i;
            DestroySingleObject(clip);
        }
        test::SetMaxPcmRequestBytes(0);

        // No channels, no length, no rate, or more bytes than 32 bits hold: no sound, still true.
        const int bad[][3] = {{0, 100, 44100}, {1, 0, 44100}, {1, 100, 0}, {4, 1 << 30, 44100}};
        for (const auto& b : bad)
        {
            auto* clip = static_cast<AudioClip*>(
                CreateObjectOfClass(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
            // The rows list channels, length and rate, while the call takes the length first,
            // hence the swapped indices. In the last row 4 times 2^30 is already 2^32 values, one
            // more than 32 bits can count.
            EXPECT_TRUE(clip->CreateUserSound("bad", b[1], b[0], b[2], false, true));
            EXPECT_FALSE(clip->HasSound());
            DestroySingleObject(clip);
        }
    });
}

// Tearing down the game object of a playing generator frees its components one by one: the
// source's destructor walks no sibling already freed, and the script filter does not reach the
// source freed before it.
TEST(AudioScriptFilter, TeardownOfAPlayingGeneratorTouchesNothingFreed)
{
    // Both ways of removing an object are tried, each with a new generator that is still playing
    // at that moment. An empty log and a source that can no longer be found show that the teardown
    // ran through.
    EXPECT_IN_FRESH_PROCESS({
        ScriptAudio audio;
        ASSERT_TRUE(audio.Start());
        for (bool unload : {false, true})
        {
            SCOPED_TRACE(unload ? "unloaded" : "destroyed");
            AudioSource* source = audio.Source("Generator", nullptr);
            Tovak::GameObject* gameObject = source->GetGameObject();
            MonoBehaviour* script = audio.AddScript(*gameObject, "Generator");
            ASSERT_NE(script, nullptr);
            source->Play(0);
            // Makes sure the filter really points to the source; otherwise the teardown would not
            // touch the link this case is about.
            ASSERT_EQ(script->GetAudioCustomFilter()->GetPlayingSource(), source);
            // Read now, because the source may not be touched once the object is gone. The lookup
            // by ID then answers without using the old pointer.
            const int sourceID = source->GetInstanceID();
            LogCapture log;
            if (unload)
                DeleteGameObjectAndComponents(gameObject);
            else
                DestroyObjectImmediate(gameObject);
            EXPECT_EQ(FindObjectByInstanceId(sourceID), nullptr);
            EXPECT_EQ(log.Count(), 0u);
        }
    });
}

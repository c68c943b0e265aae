// The weapon trail and the mounts of the game assembly, run as script components of a player-like
// scripting set-up on a rig the benchmark builds: a root with the unit model, an arm bone with
// the trail points and the strip, three 0.5-s attack clips moving the bone, a spawner with its
// mount points and a pool of a fixture blade and shield.
// 1. MeshStrip.Bake (3 clips, 399 samples) against the same 399 AnimationState.time sets and
//    Animation.Sample calls with no transform reads, in one run. Counter: bake_over_sample
//    (target <= 1.5).
// 2. MeshStrip.Tick on the baked replay at dt 0.05 (five steps a frame) and at dt 0.016 (one).
//    Counters: slow_frame_us and frame_us, per frame.
// 3. AttachmentSpawner.Mount of the blade and shield, and its GC.Collect alone, in one run.
//    Counters: mount_ms, collect_ms and mount_without_collect_ms (their difference).
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObjectUtilityHooks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "tests/Runtime/Mono/ManagedFixture.h"

namespace
{
using Clock = std::chrono::steady_clock;
// Both replays in BM_TickPerFrame run this many frames, and perFrame divides by the same number.
// That is 30 x 0.05 = 1.5 s of replay for the slow case and 30 x 0.016 = 0.48 s for the fast one.
constexpr int kTickFrames = 30;

// Compiled at run time against the game assembly. The rig lives in static fields, so Setup has to
// run before any other method here. Every public method returns 1 for success, the one value
// Fixture::Invoke accepts. variantCounts[6] = 3 goes with animState 6 and the three clips; clip v
// moves Arm's x from 0 to v in 0.5 s and gives 133 of the 399 samples. Blade and shield go in the
// pool slot of part 100, the part Mount asks for; if partIds lacked 100, IndexOf would give -1 and
// the store would throw.
const char* const kBenchSource = R"(
using TovakEngine;
public static class MeshStripBench
{
    static MeshStrip s_Strip;
    static UnitCharactor s_Model;
    static Animation s_Animation;
    static AttachmentSpawner s_Spawner;
    static PrefabPool s_Pool;

    static GameObject Child(string name, Transform parent, Vector3 at)
    {
        var made = new GameObject(name);
        made.transform.parent = parent;
        made.transform.localPosition = at;
        return made;
    }

    public static int Setup()
    {
        var root = new GameObject("Bench Rig");
        s_Model = (UnitCharactor)root.AddComponent(typeof(UnitCharactor));
        s_Model.variantCounts = new int[13];
        s_Model.variantCounts[6] = 3;
        s_Model.weaponKind = 1;
        s_Model.animState = 6;
        GameObject arm = Child("Arm", root.transform, Vector3.zero);
        s_Strip = (MeshStrip)arm.AddComponent(typeof(MeshStrip));
        Child("TrailA", arm.transform, new Vector3(0f, 0f, 1f));
        Child("TrailB", arm.transform, new Vector3(0f, 0f, 2f));
        s_Animation = (Animation)root.AddComponent(typeof(Animation));
        for (int v = 1; v <= 3; ++v)
        {
            var clip = new AnimationClip();
            clip.SetCurve("Arm", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0f, 0f, 0.5f, v));
            s_Animation.AddClip(clip, "Blade_Attack_v" + v);
        }
        s_Spawner = (AttachmentSpawner)root.AddComponent(typeof(AttachmentSpawner));
        Child("MountA", root.transform, new Vector3(-0.5f, 1f, 0f));
        Child("MountB", arm.transform, new Vector3(0f, 0f, 0.5f));
        Child("MountC", root.transform, new Vector3(0f, 1f, -0.5f));
        var blade = new GameObject("Bench Blade");
        blade.AddComponent(typeof(MeshStrip));
        Child("TrailA", blade.transform, new Vector3(0f, 0.3f, 0f));
        Child("TrailB", blade.transform, new Vector3(0f, 1.3f, 0f));
        var shield = new GameObject("Bench Shield");
        blade.SetActiveRecursively(false);
        shield.SetActiveRecursively(false);
        s_Pool = (PrefabPool)new GameObject("Bench Pool").AddComponent(typeof(PrefabPool));
        int slot = System.Array.IndexOf(PrefabPool.partIds, 100);
        s_Pool.partPrefabs[slot] = blade;
        s_Pool.secondPrefabs[slot] = shield;
        return Bake();
    }

    public static int Bake()
    {
        s_Strip.Bake(s_Model);
        int samples = 0;
        foreach (MeshStripSamples set in s_Strip.sampleSets)
            samples += set != null ? set.pointBSamples.Length : 0;
        return samples == 399 ? 1 : 0;
    }

    // The bake's clip work alone: play, then set the time and sample at every sample time.
    public static int SampleOnly()
    {
        for (int v = 1; v <= 3; ++v)
        {
            string name = "Blade_Attack_v" + v;
            AnimationState state = s_Animation[name];
            s_Animation.Play(name);
            int n = (int)(state.length / MeshStrip.SampleSeconds);
            for (int i = 0; i < n; ++i)
            {
                state.time = i * MeshStrip.SampleSeconds;
                s_Animation.Sample();
            }
        }
        return 1;
    }

    // One replay from its start, frames of dt each.
    public static int Tick(float dt, int frames)
    {
        s_Strip.SetEmitting(true);
        for (int i = 0; i < frames; ++i)
            s_Strip.Tick(dt);
        return s_Strip.filled == 10 ? 1 : 0;
    }

    public static int Mount()
    {
        s_Spawner.Mount(s_Pool, 1, 100);
        return s_Spawner.mountB != null ? 1 : 0;
    }

    public static int Collect()
    {
        System.GC.Collect();
        return 1;
    }
}
)";

// The clock's own duration counts whole ticks; going through double keeps the fraction, so a run
// of 2 ms gives 0.002 and not 0.
double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The cast is unchecked: it relies on T's own class ID making a T. The constructor of Fixture puts
// each result in the manager context itself.
template <class T>
T* NewManager()
{
    return static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The player-like set-up: engine, game and benchmark assemblies, messages, behaviours, the time,
// delayed-call, resource and animation managers and the engine's game-object utilities.
struct Fixture
{
    // Being a member, it is constructed before the constructor's body runs, so the body can ask
    // Started() straight away.
    ManagedFixture::PlayerScripting player;
    // Null until the assemblies have loaded; the script's class is static, so no instance is held.
    MonoClass* bench = nullptr;
    // This manager and the time manager are kept as members because EndFrame drives them; the
    // others are reached through the context alone. Both stay null if the constructor returns
    // early.
    DelayedCallManager* calls = nullptr;
    TimeManager* time = nullptr;
    // Empty means the rig is ready. Each benchmark tests it before its first Invoke and skips with
    // this text otherwise, so a failed set-up is reported and not measured.
    std::string error;

    Fixture()
    {
        // Also handed to the compiler as a reference, since the script names game types such as
        // MeshStrip and AttachmentSpawner.
        const std::string game = MonoTestRuntime::DefaultManagedDir() + "/Assembly-CSharp.dll";
        const std::string compiled = ManagedFixture::Compile("MeshStripBench", kBenchSource, {game});
        if (compiled.empty() || !player.Started())
        {
            error = "cannot compile the benchmark's script or start the runtime";
            return;
        }
        player.InstallEngine();
        player.Install(game, "Assembly-CSharp.dll");
        player.Install(compiled, "MeshStripBench.dll");
        // Index 1 is reserved, as in the player's list.
        player.Manager().SetAssemblyNames({"TovakEngine.dll", "Reserved.dll", "Assembly-CSharp.dll", "MeshStripBench.dll"});
        // Comes after the installs and the name list, because the images read below follow that
        // list: index 2 is the game and index 3 the benchmark.
        player.Manager().AfterLoad(0);
        const std::vector<MonoImage*>& images = player.Manager().GetImages();
        // The size check comes first so that indices 2 and 3 exist. The reserved entry counts
        // towards the four but its image is not tested.
        if (images.size() != 4 || images[2] == nullptr || images[3] == nullptr)
        {
            error = "cannot load the game or benchmark assembly";
            return;
        }
        // The namespace is empty because the script declares its class outside any.
        bench = mono_class_from_name(images[3], "", "MeshStripBench");
        // From here to the utility hooks the engine side is put in place. It has to be done before
        // Setup, which creates game objects, adds script components to them and parents their
        // transforms.
        GetMessageHandler().InitializeMessageIdentifiers();
        InitializeMonoBehaviourClass();
        InitializeMessageHandlers();
        RegisterDefaultTagsAndLayerMasks();
        Transform::InitializeClass();
        CreateBehaviourManagers();
        time = NewManager<TimeManager>();
        time->ResetTime();
        SetManagerInContext(kTimeManager, time);
        calls = NewManager<DelayedCallManager>();
        SetManagerInContext(kDelayedCallManager, calls);
        SetManagerInContext(kResourceManager, NewManager<ResourceManager>());
        SetManagerInContext(kAnimationManager, NewManager<AnimationManager>());
        SetGameObjectUtilityHooks(&GetEngineGameObjectUtilities());
        // The null test comes first because Invoke hands bench straight to Mono. Setup ends by
        // returning Bake's result, so passing here also means that a first bake gave exactly 399
        // samples.
        if (bench == nullptr || !Invoke("Setup"))
            error = "the rig's set-up failed";
    }

    // Runs a static method of the script, found by name and number of parameters, so overloads
    // with equal counts cannot be told apart. Each argument is the address of a plain value, which
    // must stay alive during the call. bench must not be null. The lookup is repeated on each call
    // and so is part of every time measured.
    bool Invoke(const char* name, std::vector<void*> arguments = {})
    {
        MonoMethod* method = mono_class_get_method_from_name(bench, name, static_cast<int>(arguments.size()));
        if (method == nullptr)
            return false;
        MonoObject* exception = nullptr;
        // Null stands for the missing instance of a static method. Passing the exception slot
        // makes a managed exception come back here as a value to test.
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments.data(), &exception);
        // The tests run in this order so that the result is unboxed only when there is one.
        // Reading it as an int holds because the script's public methods all return int; a bake of
        // 398 samples returns 0 and gives false.
        return exception == nullptr && result != nullptr && *static_cast<int*>(mono_object_unbox(result)) == 1;
    }

    // What the end of a frame does with destroyed objects.
    void EndFrame()
    {
        // Time advances before the delayed calls run, so they see the new frame's time.
        time->Update();
        calls->Update(kRunDynamicFrameRate);
    }
};

// Built at the first call and shared by all three benchmarks. The library may enter a benchmark
// function several times while it settles the iteration count; the runtime and the rig are still
// set up once.
Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

void BM_BakeOverSample(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.error.empty())
    {
        state.SkipWithError(f.error.c_str());
        return;
    }
    double baking = 0.0;
    double sampling = 0.0;
    for (auto _ : state)
    {
        // The two parts take turns within each iteration, so a slow spell of the machine falls on
        // both and largely cancels in the ratio. The library's own time per iteration is their
        // sum.
        auto start = Clock::now();
        const bool baked = f.Invoke("Bake");
        baking += Seconds(Clock::now() - start);
        start = Clock::now();
        const bool sampled = f.Invoke("SampleOnly");
        sampling += Seconds(Clock::now() - start);
        if (!baked || !sampled)
        {
            state.SkipWithError("a bake or the sampling failed");
            return;
        }
    }
    // A ratio of totals, not a mean of ratios: 1.2 s of baking over 1.0 s of sampling gives 1.2,
    // within the target. The test avoids dividing by zero.
    state.counters["bake_over_sample"] = sampling > 0.0 ? baking / sampling : 0.0;
}
BENCHMARK(BM_BakeOverSample)->Unit(benchmark::kMillisecond);

void BM_TickPerFrame(benchmark::State& state)
{
    Fixture& f = Get();
    // Bakes again so that the replay does not depend on which benchmarks ran before. The error
    // test stands first, so Invoke is not reached on a rig that failed to build.
    if (!f.error.empty() || !f.Invoke("Bake"))
    {
        state.SkipWithError(f.error.empty() ? "the bake failed" : f.error.c_str());
        return;
    }
    // Variables and not literals, because Invoke passes their addresses; their types must match
    // the script's float dt and int frames.
    float slow = 0.05f;
    float fast = 0.016f;
    int frames = kTickFrames;
    double slowSeconds = 0.0;
    double fastSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        // Argument order follows the script's Tick(dt, frames). Each call restarts emission, so no
        // replay continues the one before it.
        const bool slowRan = f.Invoke("Tick", {&slow, &frames});
        slowSeconds += Seconds(Clock::now() - start);
        start = Clock::now();
        const bool fastRan = f.Invoke("Tick", {&fast, &frames});
        fastSeconds += Seconds(Clock::now() - start);
        if (!slowRan || !fastRan)
        {
            state.SkipWithError("a replay failed");
            return;
        }
    }
    // Turns total seconds into microseconds a frame: 100 iterations are 3000 frames, so 0.006 s in
    // total gives 2 us.
    const double perFrame = 1e6 / (static_cast<double>(state.iterations()) * kTickFrames);
    state.counters["slow_frame_us"] = slowSeconds * perFrame;
    state.counters["frame_us"] = fastSeconds * perFrame;
}
BENCHMARK(BM_TickPerFrame)->Unit(benchmark::kMicrosecond);

void BM_MountAndCollect(benchmark::State& state)
{
    Fixture& f = Get();
    if (!f.error.empty())
    {
        state.SkipWithError(f.error.c_str());
        return;
    }
    double mounting = 0.0;
    double collecting = 0.0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        const bool mounted = f.Invoke("Mount");
        mounting += Seconds(Clock::now() - start);
        // Timed straight after the mount, on the heap as Mount left it, to estimate the share of
        // Mount that its own collection takes.
        start = Clock::now();
        const bool collected = f.Invoke("Collect");
        collecting += Seconds(Clock::now() - start);
        // Pausing affects only the library's time; the two sums above already exclude this part.
        // Ending the frame handles destroyed objects, which would otherwise pile up from one
        // iteration to the next.
        state.PauseTiming();
        f.EndFrame();
        state.ResumeTiming();
        if (!mounted || !collected)
        {
            state.SkipWithError("a mount failed");
            return;
        }
    }
    const double perCall = 1e3 / static_cast<double>(state.iterations());
    state.counters["mount_ms"] = mounting * perCall;
    state.counters["collect_ms"] = collecting * perCall;
    // An estimate from two separate timings: 9 ms a mount and 6 ms a collection give 3 ms. Noise
    // can push it below zero when the two are close.
    state.counters["mount_without_collect_ms"] = (mounting - collecting) * perCall;
}
BENCHMARK(BM_MountAndCollect)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

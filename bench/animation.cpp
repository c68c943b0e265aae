/*
 * Measures the animation code from single curve evaluations up to manager updates and managed
 * property reads. Competing variants run one after another inside the same iteration, clock
 * readings split the time between them, and the sums become counters after the loop. The library's
 * own time per iteration therefore covers all variants together, and the counters carry the
 * comparison. Engine objects may be created only after InitializeObjectsOnce; AnimatedScene and
 * the culling benchmark call it themselves, while the managed benchmark relies on the Mono test
 * runtime.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "tests/TestSupport/VectorCacheWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <unordered_set>
#include <vector>

// (1) AnimationCurve::Evaluate and EvaluateClamp at 60 Hz ordered times over 4-, 32- and 256-key
// curves against EvaluateWithoutCache at the same times, and random-order times against ordered
// ones. Counters: cached_speedup = uncached / cached time (target ≥ 3 on 32 keys),
// clamp_speedup likewise, random_vs_ordered = random / ordered Evaluate time.
// (2) Reading the rotation curves of a clip with 60 curves × 300 keys stored compressed
// (read and decompress) against the same curves stored uncompressed. Counters: ratio
// (compressed / uncompressed read time), bytes_compressed, bytes_uncompressed.
// (3) Animation::SampleInternal over M child transforms and K weighted states on two layers
// (position, rotation and scale curves of 30 keys per transform and clip) at 60 Hz times against
// a plain loop that evaluates, blends and writes the same curves. Counters: ratio (sample / plain,
// target ≤ 2), ns_per_bound_curve.
// (4) BlendOptimized against BlendGeneric, 40 transforms × 3 channels, 4 states on 2 layers.
// Counter: ratio (optimised / generic, target ≤ 0.7).
// (5) Animation::RebuildBindings of a 100-transform hierarchy with 8 clips, and the key table of
// that rebuild (insert every clip's keys, then find them) in the dense set against a
// std::unordered_set with the same hash and equality. Counters: rebuild_us, dense_table_us,
// unordered_table_us (no target).
// (6) AnimationManager::UpdateAnimations over 200 playing components with renderer culling, all
// invisible and all visible, and with culling type 0, in one run. Counter: invisible_vs_visible
// (invisible / visible time, target <= 0.1: culled components are not linked at all).
// (7) The managed round trip of AnimationState.time (get) through its internal call against an
// empty registered internal call, in one run. Counter: ratio (target <= 1.3).
namespace
{
using Clock = std::chrono::steady_clock;

// Keys lie 0.25 s apart starting at 0, so 32 keys end at 7.75 s. Each key has equal in and out
// slopes, which keeps the curve smooth across it.
AnimationCurve MakeCurve(int keys)
{
    AnimationCurve curve;
    for (int i = 0; i < keys; ++i)
    {
        Keyframe key(static_cast<float>(i) * 0.25f, std::sin(static_cast<float>(i)));
        key.inSlope = key.outSlope = std::cos(static_cast<float>(i));
        curve.AddKey(key);
    }
    return curve;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The four passes add into one sum that is handed to DoNotOptimize, so the compiler cannot drop
// the evaluations as unused.
void BM_CurveEvaluate(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    AnimationCurve curve = MakeCurve(keys);
    const float length = curve.GetRange().second;
    std::vector<float> ordered;
    // Times start on the first key and stay below the end of the range, so no pass measures
    // evaluation outside the keys. For 32 keys that is about 465 times.
    for (float t = 0.0f; t < length; t += 1.0f / 60.0f)
        ordered.push_back(t);
    std::vector<float> shuffled = ordered;
    // Shuffling a copy keeps the set of times identical, so the random pass differs from the
    // ordered one in order alone. The fixed seed repeats the same order on each run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));

    double cached = 0.0;
    double clamp = 0.0;
    double uncached = 0.0;
    double random = 0.0;
    for (auto _ : state)
    {
        float sum = 0.0f;
        const auto t0 = Clock::now();
        for (float t : ordered)
            sum += curve.Evaluate(t);
        const auto t1 = Clock::now();
        for (float t : ordered)
            sum += curve.EvaluateClamp(t);
        const auto t2 = Clock::now();
        for (float t : ordered)
            sum += curve.EvaluateWithoutCache(t);
        const auto t3 = Clock::now();
        for (float t : shuffled)
            sum += curve.Evaluate(t);
        const auto t4 = Clock::now();
        benchmark::DoNotOptimize(sum);
        cached += Seconds(t1 - t0);
        clamp += Seconds(t2 - t1);
        uncached += Seconds(t3 - t2);
        random += Seconds(t4 - t3);
    }
    // A speedup above 1 means the named variant beats EvaluateWithoutCache; random_vs_ordered runs
    // the other way, and above 1 means random order is slower.
    state.counters["cached_speedup"] = cached > 0 ? uncached / cached : 0.0;
    state.counters["clamp_speedup"] = clamp > 0 ? uncached / clamp : 0.0;
    state.counters["random_vs_ordered"] = cached > 0 ? random / cached : 0.0;
    // Total cached seconds spread over iterations times the number of ordered times, in
    // nanoseconds.
    state.counters["ns_per_cached_eval"] =
        state.iterations() > 0 ? cached * 1e9 / (static_cast<double>(state.iterations()) * ordered.size()) : 0.0;
}
BENCHMARK(BM_CurveEvaluate)->Arg(4)->Arg(32)->Arg(256);

constexpr size_t kBlockSize = 1 << 22; // one block: the whole of each stored list

// Serialises a whole list into memory and returns the bytes by value, so they outlive the local
// writer. CompleteWriting has to come before the bytes are taken.
template <class Records>
std::vector<uint8_t> Write(Records& records)
{
    VectorCacheWriter writer(kBlockSize);
    BinaryWriteTransfer transfer;
    transfer.Init(&writer);
    transfer.Transfer(records, "m_RotationCurves");
    transfer.CompleteWriting();
    return writer.Bytes();
}

// Both byte images are built once before the loop; the iterations only read them. The compressed
// side also pays for turning its curves back into QuaternionCurve, so both sides end with the same
// kind of data.
void BM_ClipRotationRead(benchmark::State& state)
{
    std::vector<QuaternionCurve> curves(60);
    for (size_t c = 0; c < curves.size(); ++c)
    {
        curves[c].path = "root/bone" + std::to_string(c);
        for (int k = 0; k < 300; ++k)
        {
            // The angle grows with the curve's index, so the 60 curves hold different data: at key
            // 100 curve 0 has a = 1 and curve 1 has a = 2. Sine and cosine of one angle give a
            // quaternion of unit length.
            const float a = 0.01f * static_cast<float>(k * (c + 1));
            KeyframeQuat key(static_cast<float>(k) / 30.0f, Quaternionf(std::sin(a), 0.0f, 0.0f, std::cos(a)));
            key.inSlope = key.outSlope = Quaternionf(std::cos(a), 0.0f, 0.0f, -std::sin(a));
            curves[c].curve.AddKey(key);
        }
    }
    std::vector<CompressedAnimationCurve> compressed(curves.size());
    for (size_t c = 0; c < curves.size(); ++c)
        compressed[c].CompressQuatCurve(curves[c]);
    std::vector<uint8_t> plain = Write(curves);
    std::vector<uint8_t> packed = Write(compressed);
    uint8_t* plainBlocks[] = {plain.data()};
    uint8_t* packedBlocks[] = {packed.data()};
    // The readers are handed pointers into plain and packed, so those vectors must stay alive and
    // unresized while the loop runs. One reader serves all iterations because each transfer starts
    // again at offset 0.
    MemoryCacherReadBlocks plainReader(plainBlocks, plain.size(), plain.size());
    MemoryCacherReadBlocks packedReader(packedBlocks, packed.size(), packed.size());

    double plainSeconds = 0.0;
    double packedSeconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        {
            // Declared inside the block so that freeing the curves also falls before t1; the
            // compressed side is scoped the same way.
            std::vector<QuaternionCurve> read;
            BinaryReadTransfer transfer;
            transfer.Init(&plainReader, 0, plain.size());
            transfer.Transfer(read, "m_RotationCurves");
            benchmark::DoNotOptimize(transfer.End());
            benchmark::DoNotOptimize(read.data());
        }
        const auto t1 = Clock::now();
        {
            std::vector<CompressedAnimationCurve> stored;
            BinaryReadTransfer transfer;
            transfer.Init(&packedReader, 0, packed.size());
            transfer.Transfer(stored, "m_CompressedRotationCurves");
            benchmark::DoNotOptimize(transfer.End());
            // Decompression writes into curves sized beforehand, one for each stored record, and
            // counts towards the compressed time.
            std::vector<QuaternionCurve> read(stored.size());
            for (size_t c = 0; c < stored.size(); ++c)
                stored[c].DecompressQuatCurve(read[c]);
            benchmark::DoNotOptimize(read.data());
        }
        const auto t2 = Clock::now();
        plainSeconds += Seconds(t1 - t0);
        packedSeconds += Seconds(t2 - t1);
    }
    // Above 1 means that reading and decompressing takes longer than reading the larger plain
    // form; the two byte counters show what that time buys.
    state.counters["ratio"] = plainSeconds > 0 ? packedSeconds / plainSeconds : 0.0;
    state.counters["bytes_compressed"] = static_cast<double>(packed.size());
    state.counters["bytes_uncompressed"] = static_cast<double>(plain.size());
}
BENCHMARK(BM_ClipRotationRead);
} // namespace

namespace
{
// Several benchmarks need the class setup, and the library may call a benchmark function more than
// once, so the flag limits the setup to the first call. Classes are registered before they are
// initialised, and message identifiers are set up before the handlers.
void InitializeObjectsOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeMessageHandlers();
}

// The cast is sound because the object is created from T's own class ID. Defaults are not applied
// here; NewTransform calls ResetDefaults itself.
template <class T>
T* NewObject()
{
    return static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Makes a game object together with its transform and returns the transform; the game object is
// reached through GetGameObject. The transform is attached before it gets its defaults and parent.
// A null parent leaves it at the top level.
Transform* NewTransform(const std::string& name, Transform* parent)
{
    auto* gameObject = NewObject<GameObject>();
    gameObject->ResetDefaults();
    gameObject->SetName(name.c_str());
    auto* transform = NewObject<Transform>();
    gameObject->AddComponentInternal(*transform);
    transform->ResetDefaults();
    if (parent != nullptr)
        transform->SetParent(parent, kKeepLocalValues);
    return transform;
}

// An animated hierarchy kept for the whole run.
struct AnimatedScene
{
    Transform* root = nullptr;
    Animation* animation = nullptr;
    std::vector<Transform*> children;
    std::vector<AnimationClip*> clips;

    // Builds a flat hierarchy, one clip for each state, and curves for all ten channels of each
    // child. The count of states must be above zero, as it divides the weight.
    AnimatedScene(int transforms, int states, int keys)
    {
        InitializeObjectsOnce();
        root = NewTransform("root", nullptr);
        animation = NewObject<Animation>();
        root->GetGameObject()->AddComponentInternal(*animation);
        // The names c0, c1 and so on are the paths the clips use below, so the two spellings must
        // stay in step.
        for (int i = 0; i < transforms; ++i)
            children.push_back(NewTransform("c" + std::to_string(i), root));
        // The order matters: indexes 0 to 2 are position, 3 to 6 rotation and 7 to 9 scale, and
        // the key values below are chosen by these indexes.
        const char* attributes[10] = {"m_LocalPosition.x", "m_LocalPosition.y", "m_LocalPosition.z",
                                      "m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z",
                                      "m_LocalRotation.w", "m_LocalScale.x",    "m_LocalScale.y",
                                      "m_LocalScale.z"};
        for (int k = 0; k < states; ++k)
        {
            auto* clip = NewObject<AnimationClip>();
            for (int i = 0; i < transforms; ++i)
                for (int a = 0; a < 10; ++a)
                {
                    AnimationCurve curve;
                    for (int key = 0; key < keys; ++key)
                    {
                        // Rotation keys get w = 1 and x, y, z within 0.1 of zero, so they stay
                        // close to the identity. Position and scale keys lie between 0.9 and 1.1,
                        // which keeps scales away from zero. Adding k makes the clips differ.
                        Keyframe frame(key / 30.0f, a >= 3 && a <= 6 ? (a == 6 ? 1.0f : 0.1f * std::sin(key + k))
                                                                    : 1.0f + 0.1f * std::sin(key + a + k));
                        curve.AddKey(frame);
                    }
                    clip->SetCurve("c" + std::to_string(i), 4, PPtr<MonoScript>(), attributes[a], &curve);
                }
            clips.push_back(clip);
            AnimationState& state = animation->CreateState("s" + std::to_string(k), clip, kWrapModeLoop);
            state.SetEnabled(true);
            // The weights of all states add up to 1: four states get 0.25 each.
            state.SetWeight(1.0f / static_cast<float>(states));
            // Even states go to layer 0 and odd ones to layer 1, so a scene with a single state
            // uses one layer only.
            state.SetLayer(k % 2);
        }
        // One sample before any timing keeps first-call work out of the measured loops. The blend
        // benchmark calls the blend functions directly and relies on this earlier sample.
        animation->SampleInternal();
    }
};

// The plain loop does the same evaluation, blending and writing with no states or layers, as a
// floor for what SampleInternal could cost.
void BM_AnimationSample(benchmark::State& state)
{
    const int transforms = static_cast<int>(state.range(0));
    const int states = static_cast<int>(state.range(1));
    AnimatedScene scene(transforms, states, 30);
    std::vector<float> times;
    // Stops before the last key at 29/30 s, so the times stay within the keys and no state loops.
    for (float t = 0.0f; t < 0.95f; t += 1.0f / 60.0f)
        times.push_back(t);
    // Allocated once outside the loop, so the plain side is not charged for memory.
    std::vector<Vector3f> positions(transforms), scales(transforms);
    std::vector<Quaternionf> rotations(transforms);
    // Has to equal the weight the scene gives its states, or the two sides would blend different
    // poses.
    const float weight = 1.0f / static_cast<float>(states);

    double sampled = 0.0;
    double plain = 0.0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (float t : times)
        {
            // Setting the state times counts as part of the sampled side.
            for (AnimationState* s : scene.animation->GetStates())
                s->SetTime(t);
            scene.animation->SampleInternal();
        }
        const auto t1 = Clock::now();
        for (float t : times)
        {
            std::fill(positions.begin(), positions.end(), Vector3f(0, 0, 0));
            std::fill(scales.begin(), scales.end(), Vector3f(0, 0, 0));
            // All zeros, not the identity: this is the start of a weighted sum, and a w of 1 here
            // would pull the result towards no rotation.
            std::fill(rotations.begin(), rotations.end(), Quaternionf(0, 0, 0, 0));
            for (AnimationClip* clip : scene.clips)
            {
                for (int i = 0; i < transforms; ++i)
                {
                    // Curve i is written to child i, which relies on the clip listing its curves
                    // in the order the scene added them.
                    positions[i] += clip->GetPositionCurves()[i].curve.EvaluateClamp(t) * weight;
                    scales[i] += clip->GetScaleCurves()[i].curve.EvaluateClamp(t) * weight;
                    const Quaternionf q = clip->GetRotationCurves()[i].curve.EvaluateClamp(t);
                    // Components are summed without a sign check. The keys of any two clips have a
                    // dot product of at least 1 - 0.03 = 0.97, so no pair lies on opposite sides.
                    rotations[i].x += q.x * weight;
                    rotations[i].y += q.y * weight;
                    rotations[i].z += q.z * weight;
                    rotations[i].w += q.w * weight;
                }
            }
            for (int i = 0; i < transforms; ++i)
            {
                scene.children[i]->GetLocalPositionForWriting() = positions[i];
                scene.children[i]->GetLocalScaleForWriting() = scales[i];
                // The weighted sum is not of unit length: x = y = z = 0.1 with w = 1 has length of
                // about 1.015.
                scene.children[i]->GetLocalRotationForWriting() = QuaternionNormalizeSafe(rotations[i]);
            }
        }
        const auto t2 = Clock::now();
        sampled += Seconds(t1 - t0);
        plain += Seconds(t2 - t1);
    }
    const double frames = static_cast<double>(state.iterations()) * static_cast<double>(times.size());
    state.counters["ratio"] = plain > 0 ? sampled / plain : 0.0;
    // Divided by the states as well as the curves, so the figure is the cost of one curve in one
    // state for one sample and can be compared between argument sets.
    state.counters["ns_per_bound_curve"] =
        frames > 0 ? sampled * 1e9 / (frames * static_cast<double>(scene.animation->GetBoundCurves().size()) * states)
                   : 0.0;
}
BENCHMARK(BM_AnimationSample)->Args({20, 1})->Args({20, 4})->Args({20, 8})->Args({200, 1})->Args({200, 4})->Args({200, 8});

// Sixty calls of each blend are timed on the same scene. No time or weight changes between them,
// so both work from the same states.
void BM_AnimationBlendOptimized(benchmark::State& state)
{
    AnimatedScene scene(40, 4, 30);
    double optimised = 0.0;
    double generic = 0.0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < 60; ++i)
            scene.animation->BlendOptimized();
        const auto t1 = Clock::now();
        for (int i = 0; i < 60; ++i)
            scene.animation->BlendGeneric();
        const auto t2 = Clock::now();
        optimised += Seconds(t1 - t0);
        generic += Seconds(t2 - t1);
    }
    state.counters["ratio"] = generic > 0 ? optimised / generic : 0.0;
}
BENCHMARK(BM_AnimationBlendOptimized);
// Times a rebuild, then the same list of keys through two table types. The tables get rotation and
// position keys only, so their figures are not a share of the rebuild time.
void BM_AnimationRebuildBindings(benchmark::State& state)
{
    // Two keys per curve keep the setup short. The eight clips share the same 100 paths, so the
    // 1600 table keys describe 200 distinct path and attribute pairs.
    AnimatedScene scene(100, 8, 2);
    std::vector<CurveBinding> keys;
    for (AnimationClip* clip : scene.clips)
    {
        // Iterated by reference so that c_str() points into the clip's own record, not into a copy
        // that ends with the loop pass.
        for (QuaternionCurve& record : clip->GetRotationCurves())
        {
            CurveBinding key;
            key.path = record.path.c_str();
            key.classID = 4;
            key.attribute = "m_LocalRotation";
            // Hashed before the timing starts, from the same path, attribute and class number that
            // the key holds.
            key.hash = ComputeBindingHash(key.path, key.attribute, 4);
            keys.push_back(key);
        }
        for (Vector3Curve& record : clip->GetPositionCurves())
        {
            CurveBinding key;
            key.path = record.path.c_str();
            key.classID = 4;
            key.attribute = "m_LocalPosition";
            key.hash = ComputeBindingHash(key.path, key.attribute, 4);
            keys.push_back(key);
        }
    }
    double rebuild = 0.0;
    double dense = 0.0;
    double unordered = 0.0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        scene.animation->RebuildBindings();
        const auto t1 = Clock::now();
        {
            AnimationBindingTable table;
            InitAnimationBindingTable(table);
            int counter = 0;
            // Copied by value because the index is changed; the list stays untouched for the
            // second table.
            for (CurveBinding key : keys)
            {
                key.index = counter;
                // The counter moves only for a new key, which keeps the indexes free of gaps. If a
                // duplicate is offered with index 5, it is refused and the next new key takes 5.
                if (table.insert(key).second)
                    ++counter;
            }
            // Each key searched for was inserted above or matched one already there, so find has a
            // result to dereference.
            for (const CurveBinding& key : keys)
                benchmark::DoNotOptimize(table.find(key)->index);
        }
        const auto t2 = Clock::now();
        {
            std::unordered_set<CurveBinding, CurveBindingHash> table;
            // Room for well over the 200 distinct keys, so growing the table is not part of the
            // figure.
            table.reserve(1024);
            int counter = 0;
            for (CurveBinding key : keys)
            {
                key.index = counter;
                if (table.insert(key).second)
                    ++counter;
            }
            for (const CurveBinding& key : keys)
                benchmark::DoNotOptimize(table.find(key)->index);
        }
        const auto t3 = Clock::now();
        rebuild += Seconds(t1 - t0);
        dense += Seconds(t2 - t1);
        unordered += Seconds(t3 - t2);
    }
    // At least 1, so that the averages never divide by zero.
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["rebuild_us"] = rebuild * 1e6 / n;
    state.counters["dense_table_us"] = dense * 1e6 / n;
    state.counters["unordered_table_us"] = unordered * 1e6 / n;
}
BENCHMARK(BM_AnimationRebuildBindings);
} // namespace

namespace
{
constexpr int kCulledComponents = 200;

// One manager and one clip serve all components. Each iteration runs the same update in three
// configurations, with the switching left out of the timing.
void BM_AnimationManagerCulling(benchmark::State& state)
{
    InitializeObjectsOnce();
    auto* manager = NewObject<AnimationManager>();
    // Registered before any component plays. At the end the context is cleared before the manager
    // is destroyed, so it never holds a dangling pointer.
    SetManagerInContext(kAnimationManager, manager);
    auto* clip = NewObject<AnimationClip>();
    clip->SetName("move");
    clip->SetWrapMode(kWrapModeLoop);
    AnimationCurve curve;
    for (int key = 0; key < 30; ++key)
        curve.AddKey(Keyframe(key / 30.0f, std::sin(static_cast<float>(key))));
    for (const char* attribute : {"m_LocalPosition.x", "m_LocalPosition.y", "m_LocalPosition.z"})
        clip->SetCurve("", 4, PPtr<MonoScript>(), attribute, &curve);
    std::vector<Animation*> animations;
    for (int i = 0; i < kCulledComponents; ++i)
    {
        Transform* transform = NewTransform("a" + std::to_string(i), nullptr);
        transform->GetGameObject()->SetActiveFlag(true);
        auto* animation = NewObject<Animation>();
        // The clip already has its name here, and PlayByName below finds it by that name.
        animation->SetClips({PPtr<AnimationClip>(clip)});
        transform->GetGameObject()->AddComponentInternal(*animation);
        animation->PlayByName("move", kStopLayerOthers);
        animations.push_back(animation);
    }
    // Renderer culling without renderers in view decides invisible; a renderer coming into view
    // makes its component visible.
    auto setUp = [&](int cullingType, bool visible) {
        // Each component is put on the update lists again after its settings change, so every
        // configuration starts from a fresh registration.
        for (Animation* animation : animations)
        {
            animation->SetCullingType(cullingType);
            animation->SetVisible(visible);
            animation->AddToUpdateLists();
        }
    };
    auto timed = [&]() {
        const auto start = Clock::now();
        manager->UpdateAnimations();
        return Seconds(Clock::now() - start);
    };
    double invisible = 0.0;
    double visible = 0.0;
    double unculled = 0.0;
    for (auto _ : state)
    {
        setUp(kCullingRendererVisibility, false);
        invisible += timed();
        setUp(kCullingRendererVisibility, true);
        visible += timed();
        // Visibility is false as in the first pass, so these two differ in the culling type alone.
        setUp(kCullingNone, false);
        unculled += timed();
    }
    state.counters["invisible_vs_visible"] = visible > 0.0 ? invisible / visible : 0.0;
    state.counters["visible_vs_no_culling"] = unculled > 0.0 ? visible / unculled : 0.0;
    // The components go first, while the manager and the clip they use still exist. Cleaning up
    // lets the function run again with a manager of its own.
    for (Animation* animation : animations)
        DestroyObjectImmediate(animation->GetGameObject());
    SetManagerInContext(kAnimationManager, nullptr);
    DestroySingleObject(manager);
    DestroySingleObject(clip);
}
BENCHMARK(BM_AnimationManagerCulling);

// Many calls for each invocation, so the cost of entering managed code is spread thin over the
// loop.
constexpr int kStateCallsPerLoop = 10000;

// The two loops have the same shape and differ only in the call inside, so the ratio isolates the
// property read. The namespace, class and method names are repeated in the registration and the
// lookups below and must match.
const char* const kStateLoopsSource = R"(
using System.Runtime.CompilerServices;
using TovakEngine;
namespace Bench {
  public static class StateLoops {
    [MethodImpl(MethodImplOptions.InternalCall)] static extern float Empty(AnimationState self);
    public static float TimeLoop(AnimationState s, int n) { float sum = 0; for (int i = 0; i < n; ++i) sum += s.time; return sum; }
    public static float EmptyLoop(AnimationState s, int n) { float sum = 0; for (int i = 0; i < n; ++i) sum += Empty(s); return sum; }
  }
}
)";

// The native side of Empty: it takes the managed object and returns a float like the declaration,
// but does no work, leaving only the cost of the transition.
float EmptyStateCall(MonoObject*)
{
    return 0.0f;
}

// A namespace-scope object, so it is constructed before main starts the benchmarks.
MonoTestRuntime::InternalCall s_EmptyStateCall("Bench.StateLoops::Empty", reinterpret_cast<const void*>(&EmptyStateCall));

void BM_AnimationStateTimeRoundTrip(benchmark::State& state)
{
    MonoTestRuntime& runtime = MonoTestRuntime::Get();
    if (!runtime.Error().empty())
    {
        state.SkipWithError(runtime.Error().c_str());
        return;
    }
    const std::string path = ManagedFixture::Compile("BenchStateLoops", kStateLoopsSource);
    // Each step yields null when the one before it failed, so the single test of the two methods
    // covers compiling, loading and lookup.
    MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
    MonoClass* loops =
        assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly), "Bench", "StateLoops") : nullptr;
    MonoMethod* timeLoop = loops != nullptr ? mono_class_get_method_from_name(loops, "TimeLoop", 2) : nullptr;
    MonoMethod* emptyLoop = loops != nullptr ? mono_class_get_method_from_name(loops, "EmptyLoop", 2) : nullptr;
    if (timeLoop == nullptr || emptyLoop == nullptr)
    {
        state.SkipWithError("cannot compile or load the loop assembly");
        return;
    }
    // Static, so the native state outlives this call and its managed wrapper, and stays the same
    // object if the function runs again.
    static AnimationState native;
    ScriptingGCHandle handle = native.GetWrapperHandle();
    MonoObject* managed = GetOrCreateNativeBackedObject(&native, handle, runtime.FindClass("AnimationState"));
    // Stored back so that a later run starts from the handle of the wrapper made here.
    native.SetWrapperHandle(handle);
    int calls = kStateCallsPerLoop;
    // Mono takes a reference argument as the object pointer itself and an int as a pointer to its
    // value.
    void* arguments[] = {managed, &calls};
    double timeSeconds = 0.0;
    double emptySeconds = 0.0;
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        auto start = Clock::now();
        // The returned float is boxed in both invocations, so that cost falls on both sides alike.
        mono_runtime_invoke(timeLoop, nullptr, arguments, &exception);
        timeSeconds += Seconds(Clock::now() - start);
        start = Clock::now();
        mono_runtime_invoke(emptyLoop, nullptr, arguments, &exception);
        emptySeconds += Seconds(Clock::now() - start);
        if (exception != nullptr)
        {
            state.SkipWithError("the loop threw");
            return;
        }
    }
    state.counters["ratio"] = emptySeconds > 0.0 ? timeSeconds / emptySeconds : 0.0;
    // Counts the calls of both loops: 20,000 in each iteration.
    state.SetItemsProcessed(state.iterations() * kStateCallsPerLoop * 2);
}
BENCHMARK(BM_AnimationStateTimeRoundTrip);
} // namespace

BENCHMARK_MAIN();

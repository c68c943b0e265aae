/*
 * Times three skinning routines on one packed vertex buffer, and the bone matrix calculation of a
 * skinned mesh renderer. MakeJob fills a Job with repeatable random vertices, bone records and
 * poses; RunLayout passes that job to the three routines in turn, sums the time of each and turns
 * the sums into counters. The routines share one source and one destination buffer, so they work
 * on the same memory. The matrix benchmark builds game objects, a mesh and a renderer through
 * Create instead, which needs InitializeObjectsOnce to have run first.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Filters/Deformation/MeshSkinning.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Matrix4x4f.h"

// Skinning of 10,000-vertex jobs: the fast path (SkinMesh), the general path (SkinMeshScalar)
// and a plain loop that transforms each vertex by each of its bones and blends the results, run
// alternately on the same data in one run. Counters: skinned vertices per second of each, and the
// fast path's speed over the other two.
namespace
{
constexpr int kVertices = 10000;
// Size of the bone palette. Record indices are drawn modulo this number, so they stay inside
// poses.
constexpr int kBones = 32;

// One generator with a fixed seed serves the whole process. Its sequence runs on from call to
// call, so the data a benchmark gets depends on which benchmarks drew numbers before it.
std::mt19937& Random()
{
    static std::mt19937 random(42);
    return random;
}

float RandomFloat(float low = -2.0f, float high = 2.0f)
{
    return std::uniform_real_distribution<float>(low, high)(Random());
}

struct Job
{
    int stride = 0;
    int bones = 0;
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> destination;
    // One record per vertex: all its float weights first, then all its 32-bit bone indices.
    std::vector<std::uint8_t> records;
    std::vector<Matrix4x4f> poses;
    // Holds raw pointers into the vectors above. Moving a Job keeps them valid because the heap
    // buffers move along; a copied Job would still point into the buffers of the one it was copied
    // from.
    SkinMeshInfo info;
};

// Position, normal, then the copy run, then the tangent when there is one: the packed layout.
Job MakeJob(int bones, int copyBytes, bool tangents)
{
    Job job;
    job.bones = bones;
    // 24 bytes are two three-float vectors. With 8 copied bytes and no tangent the stride is 32;
    // with 16 copied bytes and a tangent it is 24 + 16 + 16 = 56.
    job.stride = 24 + copyBytes + (tangents ? 16 : 0);
    job.source.resize(static_cast<std::size_t>(kVertices * job.stride));
    // The whole buffer is filled with floats, copy run and tangents included. The normals are
    // therefore not unit length, which does not matter for timing.
    for (std::size_t i = 0; i + 4 <= job.source.size(); i += 4)
    {
        const float f = RandomFloat();
        std::memcpy(job.source.data() + i, &f, 4);
    }
    job.destination.resize(job.source.size());
    // A bone takes 4 bytes of weight and 4 of index, so two bones fill 16 bytes and four fill 32.
    // The record has no room for more than four.
    const int record = bones == 2 ? 16 : 32;
    job.records.resize(static_cast<std::size_t>(kVertices * record));
    for (int v = 0; v < kVertices; ++v)
        for (int k = 0; k < bones; ++k)
        {
            // Equal weights add up to 1. The indices are drawn independently, so a vertex may name
            // the same bone twice.
            const float weight = 1.0f / static_cast<float>(bones);
            const std::int32_t index = static_cast<std::int32_t>(Random()() % kBones);
            std::memcpy(job.records.data() + v * record + 4 * k, &weight, 4);
            std::memcpy(job.records.data() + v * record + 4 * bones + 4 * k, &index, 4);
        }
    for (int i = 0; i < kBones; ++i)
    {
        Matrix4x4f m;
        for (float& f : m.m_Data)
            f = RandomFloat();
        job.poses.push_back(m);
    }
    SkinMeshInfo& info = job.info;
    info.bonesPerVertex = bones;
    info.compactSkin = job.records.data();
    info.boneCount = kBones;
    info.inVertices = job.source.data();
    info.outVertices = job.destination.data();
    // Input and output share one layout, so each offset below applies to both buffers.
    info.inStride = info.outStride = job.stride;
    info.normalOffset = 12;
    info.copyDataOffset = 24;
    info.copyDataSize = copyBytes;
    info.tangentOffset = 24 + copyBytes;
    info.skinNormals = true;
    info.skinTangents = tangents;
    info.vertexCount = kVertices;
    info.cachedPose = job.poses.data();
    return job;
}

// Multiplies by the upper three rows of the matrix. With w = 1 the fourth column is added, as a
// position needs; with w = 0 it drops out, as a direction needs. The output must not overlap the
// input, because out[0] is written before in[0] is read for the next row.
void TransformBy(const Matrix4x4f& m, const float* in, float w, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * in[0] + m.Get(row, 1) * in[1] + m.Get(row, 2) * in[2] + m.Get(row, 3) * w;
}

// Each vertex transformed by each of its bones, the transformed results blended.
void PlainLoop(const Job& job)
{
    const SkinMeshInfo& info = job.info;
    const int record = job.bones == 2 ? 16 : 32;
    for (int v = 0; v < kVertices; ++v)
    {
        const std::uint8_t* in = info.inVertices + v * info.inStride;
        std::uint8_t* out = info.outVertices + v * info.outStride;
        // Position in 0 to 2, normal in 3 to 5, tangent in 6 to 9. Slots 6 to 9 stay unset without
        // tangents, and nothing reads them then.
        float source[10];
        std::memcpy(source, in, 24);
        if (info.skinTangents)
            std::memcpy(source + 6, in + info.tangentOffset, 16);
        // Starts at zero because each bone adds its share. The three vectors blended here are
        // position, normal and the first three tangent components.
        float blended[9] = {};
        for (int k = 0; k < job.bones; ++k)
        {
            float weight;
            std::int32_t index;
            std::memcpy(&weight, job.records.data() + v * record + 4 * k, 4);
            std::memcpy(&index, job.records.data() + v * record + 4 * job.bones + 4 * k, 4);
            const Matrix4x4f& bone = info.cachedPose[index];
            float p[3], n[3], t[3];
            TransformBy(bone, source, 1.0f, p);
            TransformBy(bone, source + 3, 0.0f, n);
            for (int i = 0; i < 3; ++i)
            {
                blended[i] += weight * p[i];
                blended[3 + i] += weight * n[i];
            }
            if (info.skinTangents)
            {
                TransformBy(bone, source + 6, 0.0f, t);
                for (int i = 0; i < 3; ++i)
                    blended[6 + i] += weight * t[i];
            }
        }
        std::memcpy(out, blended, 24);
        std::memcpy(out + info.copyDataOffset, in + info.copyDataOffset, static_cast<std::size_t>(info.copyDataSize));
        if (info.skinTangents)
        {
            std::memcpy(out + info.tangentOffset, blended + 6, 12);
            // The fourth tangent component is not transformed, so it is carried over from the
            // input unchanged.
            std::memcpy(out + info.tangentOffset + 12, in + info.tangentOffset + 12, 4);
        }
    }
}

void RunLayout(benchmark::State& state, Job job)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration fast{}, general{}, plain{};
    // An untimed call first, so that the fast path, which leads each iteration, does not pay alone
    // for touching the buffers for the first time.
    SkinMesh(job.info);
    for (auto _ : state)
    {
        // Four readings bound three adjacent intervals: the end of one routine is the start of the
        // next.
        const Clock::time_point a = Clock::now();
        SkinMesh(job.info);
        // Makes the compiler treat the written vertices as observed, so the stores cannot be
        // dropped or moved past the next clock reading.
        benchmark::ClobberMemory();
        const Clock::time_point b = Clock::now();
        SkinMeshScalar(job.info);
        benchmark::ClobberMemory();
        const Clock::time_point c = Clock::now();
        PlainLoop(job);
        benchmark::ClobberMemory();
        const Clock::time_point d = Clock::now();
        fast += b - a;
        general += c - b;
        plain += d - c;
    }
    const double iterations = static_cast<double>(state.iterations()) * kVertices;
    const double f = std::chrono::duration<double>(fast).count();
    const double g = std::chrono::duration<double>(general).count();
    const double p = std::chrono::duration<double>(plain).count();
    // The sums are divisors below. If the clock saw no time pass for one of them, the counters are
    // left out.
    if (f <= 0.0 || g <= 0.0 || p <= 0.0)
        return;
    state.counters["fast_vertices_per_s"] = iterations / f;
    state.counters["general_vertices_per_s"] = iterations / g;
    state.counters["plain_vertices_per_s"] = iterations / p;
    // The vertex count cancels out of the ratio of two rates, which leaves the times swapped: 2 s
    // general against 0.5 s fast gives 4, so above 1 the fast path wins.
    state.counters["fast_over_general"] = g / f;
    state.counters["fast_over_plain"] = p / f;
}

void BM_Skin2BonesPosNormalUV(benchmark::State& state)
{
    RunLayout(state, MakeJob(2, 8, false));
}
BENCHMARK(BM_Skin2BonesPosNormalUV);

void BM_Skin4BonesPosNormalTangentTwoUVs(benchmark::State& state)
{
    RunLayout(state, MakeJob(4, 16, true));
}
BENCHMARK(BM_Skin4BonesPosNormalTangentTwoUVs);

void InitializeObjectsOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    // Set before the calls, so a second benchmark run in the same process goes straight back.
    initialized = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    InitializeMessageHandlers();
}

// The class ID comes from T itself, which is what makes the downcast valid. The object is given
// its default state before the caller sees it.
template <class T>
T* Create()
{
    T* object = static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetDefaults();
    return object;
}

// The renderer's skinning matrices for n bones on game objects of their own: bone world matrices
// (cached), times bind poses, times the base matrix. No target; the rate is reported.
void BM_CalculateSkinningMatrices(benchmark::State& state)
{
    InitializeObjectsOnce();
    const int count = static_cast<int>(state.range(0));
    std::vector<PPtr<Transform>> bones;
    std::vector<Matrix4x4f> bindPoses(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // Each bone sits on a game object of its own and is given no parent here.
        GameObject* gameObject = Create<GameObject>();
        Transform* transform = Create<Transform>();
        gameObject->AddComponentInternal(*transform);
        transform->SetLocalTRS(Vector3f(RandomFloat(), RandomFloat(), RandomFloat()),
                               AxisAngleToQuaternion(Vector3f::yAxis, RandomFloat()), Vector3f::one);
        bones.emplace_back(transform);
        // Entry i belongs to bone i, so bones, bind poses and the output array must all have count
        // entries.
        bindPoses[static_cast<std::size_t>(i)].SetTranslate(Vector3f(RandomFloat(), 0.0f, 0.0f));
    }
    Mesh* mesh = Create<Mesh>();
    mesh->SetBindposes(bindPoses.data(), static_cast<std::uint32_t>(count));
    SkinnedMeshRenderer* renderer = Create<SkinnedMeshRenderer>();
    renderer->SetBones(bones);
    renderer->SetMesh(mesh);
    Matrix4x4f base;
    base.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    std::vector<Matrix4x4f> out(static_cast<std::size_t>(count));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(renderer->CalculateSkinningMatrices(base, out.data(), count));
        benchmark::ClobberMemory();
    }
    // The rate multiplies by the iterations and divides by the elapsed time: 30 bones over 1,000
    // iterations in 1 ms make 30 million bones per second.
    state.counters["bones_per_s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CalculateSkinningMatrices)->Arg(30)->Arg(64);
} // namespace

BENCHMARK_MAIN();

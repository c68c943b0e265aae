/*
 * Compares optimised vertex, matrix, skinning and bounding box routines with plainer
 * implementations of the same work. Each benchmark prepares its inputs untimed, then hands two
 * callables to Compare, which times them in alternating batches and publishes one ratio as a
 * counter. That counter is the result to read, since the library's own time per iteration covers
 * both sides together. Both callables write to the same output buffer, and nothing checks that
 * their results agree. Inputs come from one shared generator, so they depend on the draws made
 * before.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Filters/Deformation/SkinMeshInfo.h"
#include "Runtime/Filters/Deformation/SkinningKernels.h"
#include "Runtime/Filters/Mesh/TransformVertex.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"

// Each benchmark runs a kernel and its baseline alternately on the same data in one run and
// reports the ratio of their times, so machine state affects both alike.
namespace
{
constexpr int kVertexCount = 1000;
constexpr int kRepeats = 20;

std::mt19937& Random()
{
    // The fixed seed makes the sequence repeatable, but the state lives as long as the process:
    // running a different selection of benchmarks, or one of them again, gives it different
    // numbers.
    static std::mt19937 random(42);
    return random;
}

float RandomFloat()
{
    return std::uniform_real_distribution<float>(-2.0f, 2.0f)(Random());
}

Matrix4x4f RandomMatrix()
{
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = RandomFloat();
    return m;
}

std::vector<std::uint8_t> RandomBytes(std::size_t size)
{
    // The 16 extra bytes keep a wide load that starts at the last element inside the allocation.
    // Callers that need the end of the real data must compute it from their own count, not from
    // size().
    std::vector<std::uint8_t> bytes(size + 16);
    // Filling with whole floats gives finite values between -2 and 2, where raw random bits could
    // form NaNs or infinities. A tail shorter than four bytes would stay zero.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        const float f = RandomFloat();
        std::memcpy(bytes.data() + i, &f, 4);
    }
    return bytes;
}

// Times kRepeats calls of each side per iteration and stores baseline time / kernel time (or the
// inverse with kernelOverBaseline) in the named counter.
template <class Kernel, class Baseline>
void Compare(benchmark::State& state, const char* counter, Kernel kernel, Baseline baseline,
             bool kernelOverBaseline = false)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration kernelTime{}, baselineTime{};
    // One untimed call of each side touches code and data first, so neither batch pays alone for
    // cold caches or unmapped pages.
    kernel();
    baseline();
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kRepeats; ++i)
            kernel();
        // Makes the compiler treat the written memory as observed, so it can't discard the
        // repeated stores or move them past the clock reading.
        benchmark::ClobberMemory();
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < kRepeats; ++i)
            baseline();
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        kernelTime += middle - start;
        baselineTime += end - middle;
    }
    const double k = std::chrono::duration<double>(kernelTime).count();
    const double b = std::chrono::duration<double>(baselineTime).count();
    // A zero total would make the ratio meaningless, so the counter is then left out. With 2 ms
    // for the kernel and 6 ms for the baseline the result is 3, or 0.33 when inverted.
    if (k > 0.0 && b > 0.0)
        state.counters[counter] = kernelOverBaseline ? k / b : b / k;
}

void BM_TransformVerticesStrided(benchmark::State& state)
{
    // Position, normal and uv0 interleaved: 32 bytes per vertex, 32 packed destination bytes.
    const std::vector<std::uint8_t> source = RandomBytes(kVertexCount * 32);
    std::vector<std::uint8_t> out(kVertexCount * 32 + 16);
    const Matrix4x4f m = RandomMatrix();
    const std::uint8_t* s = source.data();
    // The offsets follow the layout: 12 bytes of position, 12 of normal from offset 12, and 8 of
    // uv0 from 24, ending at the stride of 32.
    Compare(
        state, "speedup_over_general_path",
        [&] { TransformVerticesStrided(s, s + 12, nullptr, s + 24, nullptr, nullptr, out.data(), m, kVertexCount, 32); },
        [&] {
            TransformVerticesStridedScalar(s, s + 12, nullptr, s + 24, nullptr, nullptr, out.data(), m, kVertexCount,
                                           32);
        });
}
BENCHMARK(BM_TransformVerticesStrided);

void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    constexpr int kCount = 256;
    std::vector<Matrix4x4f> a(kCount), b(kCount), out(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        a[i] = RandomMatrix();
        b[i] = RandomMatrix();
    }
    Compare(
        state, "speedup_over_scalar_twin",
        [&] {
            for (int i = 0; i < kCount; ++i)
                MultiplyMatrices4x4NEON(a[i], b[i], out[i]);
        },
        [&] {
            for (int i = 0; i < kCount; ++i)
                MultiplyMatrices4x4(a[i], b[i], out[i]);
        });
}
BENCHMARK(BM_MultiplyMatrices4x4);

// Position, normal, tangent and a 16-byte copy run: 56 bytes per vertex.
void BM_SkinVertices(benchmark::State& state, int bonesPerVertex, SkinVerticesFunction kernel,
                     SkinVerticesFunction twin)
{
    constexpr int kBoneCount = 32;
    constexpr int kStride = 56;
    const int bones = bonesPerVertex;
    // One bone needs just a 4-byte index. Otherwise a record holds a float weight and an int index
    // per bone: 2 * 8 = 16 bytes, or 4 * 8 = 32.
    const int kRecord = bones == 1 ? 4 : bones == 2 ? 16 : 32;
    std::vector<Matrix4x4f> matrices(kBoneCount);
    for (Matrix4x4f& bone : matrices)
        bone = RandomMatrix();
    const std::vector<std::uint8_t> source = RandomBytes(kVertexCount * kStride);
    std::vector<std::uint8_t> records(kVertexCount * kRecord);
    for (int v = 0; v < kVertexCount; ++v)
    {
        std::uint8_t* record = records.data() + v * kRecord;
        if (bones == 1)
        {
            const std::int32_t index = v % kBoneCount;
            std::memcpy(record, &index, 4);
            continue;
        }
        for (int b = 0; b < bones; ++b)
        {
            const float weight = 1.0f / static_cast<float>(bones);
            // The step of 7 shares no factor with 32, so successive vertices reach every matrix,
            // and the offsets of 3 give one vertex distinct bones. Vertex 5, bone 2 gets (35 + 6)
            // % 32 = 9.
            const std::int32_t index = (v * 7 + b * 3) % kBoneCount;
            std::memcpy(record + 4 * b, &weight, 4);
            // Indices follow all the weights: with four bones, bone 1 has its weight at byte 4 and
            // its index at byte 20.
            std::memcpy(record + 4 * (bones + b), &index, 4);
        }
    }
    std::vector<std::uint8_t> out(kVertexCount * kStride);
    // Computed from the vertex count because source.size() includes the padding, which must not be
    // skinned as vertices.
    const std::uint8_t* end = source.data() + kVertexCount * kStride;
    Compare(
        state, "speedup_over_scalar_twin",
        [&] { kernel(matrices.data(), source.data(), end, records.data(), out.data()); },
        [&] { twin(matrices.data(), source.data(), end, records.data(), out.data()); });
}
// The bone count selects the record layout, so it must match the layout both functions read.
BENCHMARK_CAPTURE(BM_SkinVertices, OneBone, 1, SkinVertices1BonePosNormalTangentCopy16NEON,
                  SkinVertices1BonePosNormalTangentCopy16);
BENCHMARK_CAPTURE(BM_SkinVertices, TwoBones, 2, SkinVertices2BonesPosNormalTangentCopy16NEON,
                  SkinVertices2BonesPosNormalTangentCopy16);
BENCHMARK_CAPTURE(BM_SkinVertices, FourBones, 4, SkinVertices4BonesPosNormalTangentCopy16NEON,
                  SkinVertices4BonesPosNormalTangentCopy16);

void BM_MultiplyMatrixArrayWithBase(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<Matrix4x4f> a(count), b(count), out(count);
    for (int i = 0; i < count; ++i)
    {
        a[i] = RandomMatrix();
        b[i] = RandomMatrix();
    }
    const Matrix4x4f base = RandomMatrix();
    Compare(
        state, "speedup_over_twin_products",
        [&] { MultiplyMatrixArrayWithBase4x4NEON(base, a.data(), b.data(), out.data(), count); },
        [&] {
            // Takes two full products per element, a * b first and then base times that result.
            for (int i = 0; i < count; ++i)
            {
                Matrix4x4f inner;
                MultiplyMatrices4x4(a[i], b[i], inner);
                MultiplyMatrices4x4(base, inner, out[i]);
            }
        });
}
BENCHMARK(BM_MultiplyMatrixArrayWithBase)->Arg(30)->Arg(64)->Arg(128);

// The box of the eight transformed corners.
[[gnu::noinline]] AABB TransformCorners(const AABB& box, const Matrix4x4f& m)
{
    const Vector3f lo = box.GetMin();
    const Vector3f hi = box.GetMax();
    MinMaxAABB result;
    // Each bit of corner picks the low or high end of one axis: 5 is binary 101, giving hi.x,
    // lo.y, hi.z.
    for (int corner = 0; corner < 8; ++corner)
        result.Encapsulate(m.MultiplyPoint3(
            Vector3f(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z)));
    return result.ToAABB();
}

void BM_TransformAABB(benchmark::State& state)
{
    constexpr int kCount = 256;
    std::vector<AABB> boxes(kCount), out(kCount);
    // Adding 2 moves the second vector's components into the range 0 to 4, so none is negative.
    for (AABB& box : boxes)
        box = AABB(Vector3f(RandomFloat(), RandomFloat(), RandomFloat()),
                   Vector3f(RandomFloat() + 2.0f, RandomFloat() + 2.0f, RandomFloat() + 2.0f));
    Matrix4x4f m;
    // The quaternion is of unit length to rounding: 0.04 + 0.16 + 0.01 + 0.79 = 1.
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.2f, 0.4f, 0.1f, 0.888819f), Vector3f(2, 1, 3));
    Compare(
        state, "speedup_over_eight_corners",
        [&] {
            for (int i = 0; i < kCount; ++i)
                out[i] = TransformAABB(boxes[i], m);
        },
        [&] {
            for (int i = 0; i < kCount; ++i)
                out[i] = TransformCorners(boxes[i], m);
        });
}
BENCHMARK(BM_TransformAABB);

// Kept out of line so the baseline remains a real call instead of merging into the timing loop.
// The last copy ends 12 bytes past (count - 1) * stride, on both sides.
[[gnu::noinline]] void StridedCopy12(const std::uint8_t* source, int sourceStride, std::uint8_t* destination,
                                     int destinationStride, int count)
{
    for (int i = 0; i < count; ++i)
        std::memcpy(destination + i * destinationStride, source + i * sourceStride, 12);
}

void BM_CopyVertexChannels(benchmark::State& state)
{
    // The positions out of a 60-byte stream into a packed position stream.
    VertexData source;
    source.Resize(kVertexCount, kAllVertexChannelsMask);
    std::memset(source.GetDataPtr(), 0x3c, source.GetDataSize());
    VertexData destination;
    destination.Resize(kVertexCount, 1);
    // The ratio is inverted here, so a value below 1 means the channel copy is the faster side.
    // The strides 60 and 12 are written by hand and must change with the channel masks given to
    // Resize.
    Compare(
        state, "time_over_strided_loop",
        [&] {
            CopyVertexChannels(source.GetDataPtr(), kVertexCount, source.GetChannels(), destination.GetDataPtr(),
                               destination.GetChannels(), 1);
        },
        [&] { StridedCopy12(source.GetDataPtr(), 60, destination.GetDataPtr(), 12, kVertexCount); },
        true);
}
BENCHMARK(BM_CopyVertexChannels);
} // namespace

BENCHMARK_MAIN();

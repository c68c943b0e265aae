/*
 * Measures two matrix operations on reproducible random input: the 4x4 product, by the library's
 * kernel and by a plain triple loop, and the 3x4 transform of points embedded in larger vertices.
 * Both products run through one benchmark template over identical matrices, so their item rates
 * can be compared directly. Inputs and outputs are allocated before the timed loops, and the
 * results are forced to memory in each iteration so the work can't be optimised away.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

namespace
{
// At 64 bytes for 16 floats, each of the three arrays holds 16 KiB of matrix elements.
constexpr int kMatrixCount = 256;

// A fixed seed yields the same matrices on every run, so both products get equal input; seeds 1
// and 2 make the left and right operands differ.
std::vector<Matrix4x4f> MakeMatrices(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<Matrix4x4f> matrices(kMatrixCount);
    for (Matrix4x4f& m : matrices)
        for (int i = 0; i < 16; ++i)
            m[i] = value(random);
    return matrices;
}

// The textbook product, kept out of line so it competes with the kernel on equal terms.
[[gnu::noinline]] void NaiveMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(row, k) * b.Get(k, column);
            // Written while later elements still need the inputs, so out must not be the same
            // matrix as a or b.
            out.Get(row, column) = sum;
        }
}

template <void (*Multiply)(const Matrix4x4f&, const Matrix4x4f&, Matrix4x4f&)>
void BM_Multiply4x4(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = MakeMatrices(1);
    const std::vector<Matrix4x4f> b = MakeMatrices(2);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrixCount; ++i)
            Multiply(a[i], b[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK_TEMPLATE(BM_Multiply4x4, MultiplyMatrices4x4NEON)->Name("Multiply4x4/Kernel");
BENCHMARK_TEMPLATE(BM_Multiply4x4, NaiveMultiply)->Name("Multiply4x4/NaiveTripleLoop");

// The transform touches just the position; the other fields set the distance between points, which
// is passed as sizeof(Vertex).
struct Vertex
{
    Vector3f position;
    Vector3f normal;
    float uv[2];
    unsigned color;
};

void BM_TransformPoints3x4Strided(benchmark::State& state)
{
    constexpr size_t kVertexCount = 100000;
    std::vector<Vertex> vertices(kVertexCount);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (Vertex& v : vertices)
        v.position = Vector3f(value(random), value(random), value(random));
    // Copying gives the output its full size and has its memory written once before timing starts.
    std::vector<Vertex> out = vertices;

    Matrix4x4f m;
    m.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), Vector3f(2.0f, 2.0f, 2.0f));
    for (auto _ : state)
    {
        TransformPoints3x4Strided(m, &vertices[0].position, sizeof(Vertex), &out[0].position, sizeof(Vertex), kVertexCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Reports points per second, while the counter below gives the inverse: 10 iterations in one
    // millisecond are 1,000,000 points, or 1 nanosecond each.
    state.SetItemsProcessed(state.iterations() * kVertexCount);
    // Seconds per point; the report prints it with an SI prefix (n for nanoseconds).
    state.counters["time_per_point"] = benchmark::Counter(
        double(kVertexCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TransformPoints3x4Strided);
} // namespace

BENCHMARK_MAIN();

// Decompressing a stored mesh walks each packed channel once: CompressedMesh::Decompress of a
// 10,000-vertex mesh with every channel and a four-bone skin, against memcpy of that mesh's raw
// vertex data, index buffer and skin, timed in the same iterations ("decompress_over_memcpy",
// aimed at 20 or less). Compress of the same mesh is reported against the same copy
// ("compress_over_memcpy").
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "tests/TestSupport/TestObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// Kept below 65,536 so that every vertex index, at most 9999 here, fits the 16-bit indices built
// below.
constexpr std::uint32_t kVertices = 10000;

struct CompressionBench
{
    CompressionBench()
    {
        EnsureObjectModelInitialized();
        source = NewTestObject<Mesh>();
        source->ResetDefaults();
        target = NewTestObject<Mesh>();
        target->ResetDefaults();
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<Vector2f> uv0, uv1;
        std::vector<ColorRGBA32> colors;
        std::vector<BoneInfluence> skin;
        for (std::uint32_t v = 0; v < kVertices; ++v)
        {
            // The angle runs from 0 to 9.999 radians, so the vertices go around the circle about
            // 1.6 times and positions, normals and uv0 vary along the mesh.
            const float a = 0.001f * static_cast<float>(v);
            positions.emplace_back(std::cos(a) * 5.0f, static_cast<float>(v % 100) * 0.1f, std::sin(a) * 5.0f);
            normals.emplace_back(std::cos(a), 0.0f, std::sin(a));
            // Perpendicular to the normal, as cos·(-sin) + sin·cos is 0. The fourth component
            // alternates, -1 for even vertices and 1 for odd, so both signs have to be stored.
            tangents.emplace_back(-std::sin(a), 0.0f, std::cos(a), v % 2 ? 1.0f : -1.0f);
            uv0.emplace_back(a, static_cast<float>(v % 100) * 0.01f);
            uv1.emplace_back(1.0f - a, 0.5f);
            // The cast wraps every 256 vertices: vertex 300 gets red 44.
            colors.emplace_back(static_cast<std::uint8_t>(v), 128, 64, 255);
            const int bone = static_cast<int>(v % 30);
            // Four weights that sum to 1, on consecutive bones; with v % 30 as the first, bone
            // indices range from 0 to 32.
            skin.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {bone, bone + 1, bone + 2, bone + 3}});
        }
        source->SetVertices(positions.data(), kVertices);
        source->SetNormals(normals.data(), kVertices);
        source->SetTangents(tangents.data(), kVertices);
        source->SetUV(0, uv0.data(), kVertices);
        source->SetUV(1, uv1.data(), kVertices);
        source->SetColors32(colors.data(), kVertices);
        std::vector<std::uint16_t> indices;
        // Each triangle starts one vertex after the last, giving 9,998 triangles and 29,994
        // indices, so the index data carries real weight in both the packing and the copy.
        for (std::uint32_t t = 0; t + 2 < kVertices; ++t)
            for (std::uint32_t k = 0; k < 3; ++k)
                indices.push_back(static_cast<std::uint16_t>(t + k));
        source->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false);
        source->SetBoneWeights(skin.data(), kVertices);
        // Packed once during setup, so the decompression loop times only unpacking.
        compressed.Compress(*source, 1);
        // The copy targets are sized here from the finished source mesh, because Copy takes its
        // lengths from them and must not allocate while timed.
        rawVertices.resize(source->GetVertexData().GetDataSize());
        rawIndices.resize(source->GetIndexBuffer().size());
        rawSkin.resize(kVertices);
    }
    ~CompressionBench()
    {
        DestroySingleObject(source);
        DestroySingleObject(target);
    }

    // The baseline: copies vertex data, indices and skin in one timed stretch. rawSkin counts
    // elements rather than bytes, hence the sizeof in its length.
    Clock::duration Copy()
    {
        const Clock::time_point start = Clock::now();
        std::memcpy(rawVertices.data(), source->GetVertexData().GetDataPtr(), rawVertices.size());
        std::memcpy(rawIndices.data(), source->GetIndexBuffer().data(), rawIndices.size());
        std::memcpy(rawSkin.data(), source->GetBoneWeights().data(), rawSkin.size() * sizeof(BoneInfluence));
        // Nothing reads the copies afterwards; this keeps the compiler from removing them.
        benchmark::ClobberMemory();
        return Clock::now() - start;
    }

    Mesh* source = nullptr;
    Mesh* target = nullptr;
    CompressedMesh compressed;
    std::vector<std::uint8_t> rawVertices, rawIndices;
    std::vector<BoneInfluence> rawSkin;
};

double Ratio(Clock::duration a, Clock::duration b)
{
    // A zero denominator yields 0.0 instead of a division by zero; 40 ms against 2 ms yields 20.
    return b.count() > 0 ? static_cast<double>(a.count()) / static_cast<double>(b.count()) : 0.0;
}

void BM_DecompressAgainstMemcpy(benchmark::State& state)
{
    CompressionBench bench;
    Clock::duration decompress{}, copy{};
    for (auto _ : state)
    {
        // The target mesh is reused, so iterations after the first unpack into a mesh that has
        // already been filled.
        const Clock::time_point start = Clock::now();
        const bool ok = bench.compressed.Decompress(*bench.target);
        benchmark::DoNotOptimize(ok);
        decompress += Clock::now() - start;
        copy += bench.Copy();
    }
    // A ratio of the summed times, not a mean of per-iteration ratios, so one odd iteration weighs
    // little.
    state.counters["decompress_over_memcpy"] = Ratio(decompress, copy);
}
// The library's own time column covers decompression and copy together; only the counter separates
// them.
BENCHMARK(BM_DecompressAgainstMemcpy)->Unit(benchmark::kMillisecond);

void BM_CompressAgainstMemcpy(benchmark::State& state)
{
    CompressionBench bench;
    Clock::duration compress{}, copy{};
    for (auto _ : state)
    {
        // A fresh object for each iteration, made before the clock starts and destroyed after the
        // copy, so growing its arrays is timed but freeing them is not.
        CompressedMesh out;
        const Clock::time_point start = Clock::now();
        out.Compress(*bench.source, 1);
        benchmark::DoNotOptimize(out.m_Vertices.m_Data.data());
        compress += Clock::now() - start;
        copy += bench.Copy();
    }
    state.counters["compress_over_memcpy"] = Ratio(compress, copy);
}
BENCHMARK(BM_CompressAgainstMemcpy)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

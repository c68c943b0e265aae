// Drawing an unchanged mesh costs a flag and mask comparison and the buffer's lost check on
// top of the device draw: DrawSubMesh against the same DrawVBO called directly, timed in the
// same iterations ("drawsubmesh_over_direct", aimed at 1.5 or less). Also the cost of a draw
// after SetColors32 every frame, which re-sends the vertices ("setcolors_draw_over_direct").
// "checks_over_direct" times the up-to-date checks alone, against the same direct draws;
// "drawsubmesh_less_checks_over_direct" is the draw with their time taken out; "drawsubmesh_ns"
// and "direct_ns" are the two loops' times per draw.
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kVertices = 1000;
constexpr int kDraws = 1000;

// One 1,000-vertex mesh on the recording device with a buffer that only counts.
struct MeshBench
{
    MeshBench()
    {
        EnsureObjectModelInitialized();
        vbo.recording = false;
        device.vboAnswer = &vbo;
        SetGfxDevice(&device);
        mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        std::vector<Vector3f> positions;
        for (int v = 0; v < kVertices; ++v)
            positions.emplace_back(static_cast<float>(v % 32), static_cast<float>(v / 32), 0.0f);
        mesh->SetVertices(positions.data(), kVertices);
        std::vector<std::uint16_t> indices;
        for (int t = 0; t + 2 < kVertices; t += 3)
            for (int k = 0; k < 3; ++k)
                indices.push_back(static_cast<std::uint16_t>(t + k));
        mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false);
        colors.assign(kVertices, ColorRGBA32(255, 128, 0, 255));
        mesh->SetColors32(colors.data(), kVertices);
        mesh->AfterLoad(0);
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelColor, 2);
        DrawSubMesh(channels, *mesh, 0);
    }
    ~MeshBench()
    {
        DestroySingleObject(mesh);
        SetGfxDevice(nullptr);
    }

    Clock::duration Direct()
    {
        const SubMesh& range = mesh->GetSubMesh(0);
        VBO* buffer = &vbo;
        benchmark::DoNotOptimize(buffer);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kDraws; ++i)
            buffer->DrawVBO(channels, range.firstByte, range.indexCount, static_cast<int>(range.isTriStrip),
                            static_cast<int>(range.triangleCount), range.firstVertex, range.vertexCount, 0);
        return Clock::now() - start;
    }

    // The same draws through the mesh. Like Direct, a function of its own: neither loop pays for
    // the registers the benchmark's own loop holds. And as Direct holds its buffer, the mesh is
    // taken once before the timed loop instead of being read from the fixture for every draw.
    [[gnu::noinline]] Clock::duration ThroughMesh()
    {
        Mesh& target = *mesh;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kDraws; ++i)
            DrawSubMesh(channels, target, 0);
        return Clock::now() - start;
    }

    RecordingGfxDevice device;
    RecordingVBO vbo;
    Mesh* mesh = nullptr;
    ChannelAssigns channels;
    std::vector<ColorRGBA32> colors;
};

double Ratio(Clock::duration a, Clock::duration b)
{
    return b.count() > 0 ? static_cast<double>(a.count()) / static_cast<double>(b.count()) : 0.0;
}

// The checks DrawSubMesh must make before it draws an unchanged mesh (dirty flags, channel
// masks, the buffer's lost check, the sub-mesh clamp), timed alone: "checks_over_direct" is the
// part of "drawsubmesh_over_direct" they account for.
[[gnu::noinline]] Clock::duration UpToDateChecks(MeshBench& bench)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kDraws; ++i)
    {
        std::uint32_t missing = 0;
        VBO* buffer = bench.mesh->GetUpToDateVBO(bench.channels.GetSourceMap(), missing);
        const SubMesh* range = bench.mesh->GetSubMeshCount() != 0 ? &GetSubMeshClamped(*bench.mesh, 0) : nullptr;
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(range);
    }
    return Clock::now() - start;
}

void BM_DrawSubMeshAgainstDirectDraw(benchmark::State& state)
{
    MeshBench bench;
    Clock::duration mesh{}, direct{}, checks{};
    for (auto _ : state)
    {
        mesh += bench.ThroughMesh();
        direct += bench.Direct();
        checks += UpToDateChecks(bench);
    }
    benchmark::DoNotOptimize(bench.vbo.drawCount);
    const double draws = static_cast<double>(state.iterations()) * kDraws;
    state.counters["drawsubmesh_over_direct"] = Ratio(mesh, direct);
    state.counters["drawsubmesh_ns"] = draws > 0 ? std::chrono::duration<double, std::nano>(mesh).count() / draws : 0.0;
    state.counters["direct_ns"] = draws > 0 ? std::chrono::duration<double, std::nano>(direct).count() / draws : 0.0;
    state.counters["checks_over_direct"] = Ratio(checks, direct);
    // What the draw costs beyond the device draw once the checks' own time is taken out.
    state.counters["drawsubmesh_less_checks_over_direct"] = Ratio(mesh > checks ? mesh - checks : Clock::duration{}, direct);
}
BENCHMARK(BM_DrawSubMeshAgainstDirectDraw)->Unit(benchmark::kMillisecond);

void BM_DrawAfterSetColors32AgainstDirectDraw(benchmark::State& state)
{
    MeshBench bench;
    Clock::duration edited{}, direct{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kDraws; ++i)
        {
            bench.mesh->SetColors32(bench.colors.data(), kVertices);
            DrawSubMesh(bench.channels, *bench.mesh, 0);
        }
        edited += Clock::now() - start;
        direct += bench.Direct();
    }
    const double frames = static_cast<double>(state.iterations()) * kDraws;
    state.counters["setcolors_draw_over_direct"] = Ratio(edited, direct);
    state.counters["setcolors_draw_ns"] =
        frames > 0 ? std::chrono::duration<double, std::nano>(edited).count() / frames : 0.0;
}
BENCHMARK(BM_DrawAfterSetColors32AgainstDirectDraw)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

/*
 * Times terrain work against plainer or lower-level forms of it: height edits and queries, base
 * map blending, patch rendering, detail meshes, managed calls, trees and component culling. The
 * scene structs build their engine objects in the constructor and release them in the destructor;
 * the benchmark functions run the compared work in the same iteration, sum the seconds and report
 * ratios or means. What the benchmark library sees as iteration time is set by hand from those
 * spans. Scenes with engine objects need InitializeTerrainBenchOnce first, which also starts the
 * scripting world that later benchmarks share.
 */
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Filters/Mesh/Mesh.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "tests/TestSupport/RecordingGfxDevice.h"

#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "tests/Runtime/Mono/ManagedFixture.h"

#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Seconds from start to this call. The clock is steady, so the result cannot be negative.
double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A 513 x 513 grid, 1000 x 600 x 1000 units, of gentle hills.
void MakeHills(Heightmap& map)
{
    // The resolution is set before the block of heights, which covers the full 513 x 513 grid. The
    // values stay between 0.25 and 0.75, and the last argument asks for the patch errors at once.
    map.SetResolution(513);
    map.SetSize(Vector3f(1000.0f, 600.0f, 1000.0f));
    std::vector<float> values(513 * 513);
    for (int j = 0; j < 513; ++j)
        for (int i = 0; i < 513; ++i)
            values[j * 513 + i] = 0.5f + 0.25f * std::sin(i * 0.05f) * std::cos(j * 0.07f);
    map.SetHeights(0, 0, 513, 513, values.data(), false);
}

// Diagonal bands of heights between 0.3 and 0.69. Each round shifts the bands by one sample, so
// two consecutive rounds differ everywhere: the first sample is 0.31 in round 1 and 0.32 in round
// 2.
std::vector<float> Block(int round)
{
    std::vector<float> block(64 * 64);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
            block[j * 64 + i] = 0.3f + 0.01f * static_cast<float>((i + j + round) % 40);
    return block;
}
} // namespace

// Target: delayed_ratio at most 0.5: a 64 x 64 SetHeights that defers the patch errors against
// one that computes them, both timed in every iteration. recompute_ratio is the deferred call
// plus RecomputeInvalidPatchErrors against the immediate call.
static void BM_SetHeightsDelayedAgainstImmediate(benchmark::State& state)
{
    Heightmap map(nullptr);
    MakeHills(map);
    std::vector<int> recomputed;
    double delayed = 0.0, immediate = 0.0, recompute = 0.0;
    int round = 0;
    for (auto _ : state)
    {
        // Built before the clock starts. Both calls of an iteration get a fresh block, so neither
        // writes heights that are already there.
        const std::vector<float> block = Block(++round);
        Clock::time_point start = Clock::now();
        map.SetHeights(200, 136, 64, 64, block.data(), true);
        const double d = Seconds(start);
        start = Clock::now();
        // Runs between the two edits, so the errors the first one deferred are settled before the
        // immediate edit is timed.
        map.RecomputeInvalidPatchErrors(recomputed);
        const double r = Seconds(start);
        const std::vector<float> other = Block(++round);
        start = Clock::now();
        map.SetHeights(200, 136, 64, 64, other.data(), false);
        const double i = Seconds(start);
        delayed += d;
        recompute += r;
        immediate += i;
        // Only the deferred edit counts as iteration time, and the library picks the number of
        // iterations from it. The other spans reach the report through the counters alone.
        state.SetIterationTime(d);
        benchmark::DoNotOptimize(recomputed.data());
    }
    state.counters["delayed_ratio"] = immediate > 0.0 ? delayed / immediate : 0.0;
    // With 20 us deferred, 70 us for the recomputation and 100 us immediate, delayed_ratio is 0.2
    // and recompute_ratio 0.9.
    state.counters["recompute_ratio"] = immediate > 0.0 ? (delayed + recompute) / immediate : 0.0;
}
BENCHMARK(BM_SetHeightsDelayedAgainstImmediate)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Report only: interpolated_ratio is GetInterpolatedHeight's time per query over GetHeight's.
static void BM_InterpolatedAgainstSampleHeight(benchmark::State& state)
{
    Heightmap map(nullptr);
    MakeHills(map);
    constexpr int kQueries = 4096;
    double interpolated = 0.0, sampled = 0.0;
    float sink = 0.0f;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        // 509 and 503 are different primes, so no pair of coordinates comes up twice within 4096
        // queries. The quotients stay below 1, and in the second loop the remainders stay inside
        // the 513 samples.
        for (int q = 0; q < kQueries; ++q)
            sink += map.GetInterpolatedHeight(static_cast<float>(q % 509) / 509.0f, static_cast<float>(q % 503) / 503.0f);
        const double a = Seconds(start);
        start = Clock::now();
        for (int q = 0; q < kQueries; ++q)
            sink += map.GetHeight(q % 509, q % 503);
        const double b = Seconds(start);
        interpolated += a;
        sampled += b;
        state.SetIterationTime(a);
    }
    // Both loops add into sink. Using it here keeps the compiler from removing the queries.
    benchmark::DoNotOptimize(sink);
    state.counters["interpolated_ratio"] = sampled > 0.0 ? interpolated / sampled : 0.0;
}
BENCHMARK(BM_InterpolatedAgainstSampleHeight)->UseManualTime();

namespace
{
// The player's scripting world on the engine assembly (every internal call registered), started
// once for the process; null when it cannot start.
struct ScriptingWorld
{
    ManagedFixture::PlayerScripting player;
    // Stays null when the runtime does not start, which is how GetScriptingWorld recognises a
    // failed start.
    MonoImage* engine = nullptr;
    // Created below and advanced by the culling benchmark once per frame.
    TimeManager* time = nullptr;

    ScriptingWorld()
    {
        // Leaves before any class or message setup, so InitializeTerrainBenchOnce has to do its
        // own share in that case.
        if (!player.Started())
            return;
        player.InstallEngine();
        // The names are set before AfterLoad, and the engine image is asked for only after it.
        player.Manager().SetAssemblyNames({"TovakEngine.dll"});
        player.Manager().AfterLoad(0);
        engine = player.Manager().GetEngineImage();
        GetMessageHandler().InitializeMessageIdentifiers();
        RegisterDefaultTagsAndLayerMasks();
        InitializeMonoBehaviourClass();
        TerrainCollider::InitializeClass();
        Transform::InitializeClass();
        CreateBehaviourManagers();
        time = static_cast<TimeManager*>(
            CreateObjectOfClass(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // Reset before it is placed in the manager context, so whoever looks it up there finds a
        // time manager that is ready.
        time->ResetTime();
        SetManagerInContext(kTimeManager, time);
    }
    // Null when the world has no engine image or the image has no such class, so callers check the
    // result before they look up methods.
    MonoClass* EngineClass(const char* name) const
    {
        return engine != nullptr ? mono_class_from_name(engine, "TovakEngine", name) : nullptr;
    }
};

ScriptingWorld* GetScriptingWorld()
{
    // Built on the first call and kept until the process ends, so all benchmarks use one runtime.
    // A failed start is remembered too and is not tried again.
    static ScriptingWorld world;
    return world.engine != nullptr ? &world : nullptr;
}
} // namespace

namespace
{
void InitializeTerrainBenchOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    // Set first, so the setup runs once however many scenes ask for it.
    initialized = true;
    // The scripting world registers and initialises the classes, whether or not it starts.
    if (GetScriptingWorld() == nullptr)
    {
        // The scripting world's constructor makes these same two calls when it starts, so they are
        // needed only when it did not.
        GetMessageHandler().InitializeMessageIdentifiers();
        RegisterDefaultTagsAndLayerMasks();
    }
    // Needed on both paths, and placed after the message identifiers have been set up.
    InitializeMessageHandlers();
}

// A texture of noise that is the same on each run for the same seed. The fill writes four bytes
// per texel, so the format must be a 32-bit one, as both callers' formats are.
Texture2D* NewBenchTexture(int width, int height, int format, bool mips, std::uint32_t seed)
{
    auto* texture = static_cast<Texture2D*>(
        CreateObjectOfClass(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitTexture(width, height, format, mips ? Texture2D::kMipmapMask : 0, 1);
    std::uint8_t* pixels = texture->GetRawImageData();
    for (int i = 0; i < width * height * 4; ++i)
    {
        // A linear congruential step that relies on unsigned wraparound. The top byte is used
        // because the low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    // The smaller levels are derived from the largest, so this has to follow the fill.
    if (mips)
        texture->RebuildMipMap();
    return texture;
}

// A terrain of 1000 x 1000 units with the splats and 512 x 512 alpha maps, base map 512.
struct BasemapScene
{
    TerrainData* data = nullptr;
    // Owns the splat textures as well as the alpha maps; the database refers to the same objects.
    std::vector<Texture2D*> textures;

    explicit BasemapScene(int splats)
    {
        InitializeTerrainBenchOnce();
        data = static_cast<TerrainData*>(
            CreateObjectOfClass(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        MakeHills(data->GetHeightmap());
        SplatDatabase& database = data->GetSplatDatabase();
        std::vector<SplatPrototype> prototypes(static_cast<size_t>(splats));
        for (int i = 0; i < splats; ++i)
        {
            textures.push_back(NewBenchTexture(256, 256, kTexFormatRGBA32, true, 17u + static_cast<std::uint32_t>(i)));
            prototypes[i].texture = textures.back();
            // Each splat gets its own tiling: 15, 20, 25 and 30 units wide for the first four.
            prototypes[i].tileSize = Vector2f(15.0f + 5.0f * static_cast<float>(i), 15.0f);
        }
        database.GetSplatPrototypes() = prototypes;
        // One alpha texture carries the weights of four splats in its four channels: 4 splats need
        // one texture, 8 need two.
        for (int k = 0; k * 4 < splats; ++k)
        {
            textures.push_back(NewBenchTexture(512, 512, kTexFormatARGB32, false, 99u + static_cast<std::uint32_t>(k)));
            database.GetAlphaTextures().push_back(textures.back());
        }
        database.SetStoredResolutions(512, 512);
    }
    ~BasemapScene()
    {
        // The terrain data goes first because its splat database still refers to the textures.
        DestroySingleObject(data);
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
    }

    // The plain way: every splat sampled bilinearly in floats at its tiling, weighted by the
    // bilinear alpha, into the same base map, mips rebuilt.
    void FloatBlend(const std::vector<std::vector<float>>& texels, const std::vector<float>& alpha)
    {
        SplatDatabase& database = data->GetSplatDatabase();
        Texture2D* base = database.GetBaseMap();
        const int R = 512, A = 512, T = 256;
        const int n = static_cast<int>(database.GetSplatPrototypes().size());
        std::uint8_t* out = base->GetRawImageData();
        // Samples one channel of a square, interleaved image, wrapping at the borders. Texel
        // centres lie at half positions: in a 256 texel image, u = 0.5 / 256 gives x = 0 and so
        // exactly texel 0.
        const auto bilinear = [](const float* image, int size, int channels, int channel, float u, float v) {
            const float x = u * static_cast<float>(size) - 0.5f, y = v * static_cast<float>(size) - 0.5f;
            const float fx = std::floor(x), fy = std::floor(y);
            const float tx = x - fx, ty = y - fy;
            const auto at = [&](int i, int j) {
                // The remainder of a negative number is negative in C++. Adding the size once
                // repairs that: -1 becomes 255 in a 256 texel image.
                i = ((i % size) + size) % size;
                j = ((j % size) + size) % size;
                return image[(static_cast<size_t>(j) * size + i) * channels + channel];
            };
            const int i0 = static_cast<int>(fx), j0 = static_cast<int>(fy);
            return (at(i0, j0) * (1 - tx) + at(i0 + 1, j0) * tx) * (1 - ty) + (at(i0, j0 + 1) * (1 - tx) + at(i0 + 1, j0 + 1) * tx) * ty;
        };
        for (int j = 0; j < R; ++j)
        {
            for (int c = 0; c < R; ++c)
            {
                // The centre of the output pixel, as a fraction of the terrain.
                const float u = (static_cast<float>(c) + 0.5f) / R, v = (static_cast<float>(j) + 0.5f) / R;
                float sum[3] = {0, 0, 0};
                for (int i = 0; i < n; ++i)
                {
                    // Alpha holds n interleaved weights per sample, so the splat number is the
                    // channel.
                    const float weight = bilinear(alpha.data(), A, n, i, u, v);
                    // A tile of 15 units repeats about 66.7 times over 1000 units, so the
                    // coordinates run far past 1 and depend on the wrapping above.
                    const float repeat = 1000.0f / database.GetSplatPrototypes()[i].tileSize.x;
                    for (int b = 0; b < 3; ++b)
                        sum[b] += weight * bilinear(texels[i].data(), T, 4, b, u * repeat, v * repeat);
                }
                // The alpha maps are noise and the weights need not add up to 1, so a sum can pass
                // 255. It is capped before the cast, because converting a float that is out of
                // range is undefined.
                for (int b = 0; b < 3; ++b)
                    out[(static_cast<size_t>(j) * R + c) * 4 + b] = static_cast<std::uint8_t>(std::min(sum[b], 255.0f));
                out[(static_cast<size_t>(j) * R + c) * 4 + 3] = 0;
            }
        }
        base->RebuildMipMap();
    }
};
} // namespace

// Target: basemap_over_float at most 1.0: the fixed-point base map at R = 512 against a float
// bilinear blend of the same splat textures and alpha maps, both timed in every iteration.
static void BM_BasemapAgainstFloatBlend(benchmark::State& state)
{
    BasemapScene scene(static_cast<int>(state.range(0)));
    SplatDatabase& database = scene.data->GetSplatDatabase();
    // An untimed first run, so the timed ones do not include first-time work.
    database.RecalculateBasemap(false);
    std::vector<std::vector<float>> texels;
    for (const SplatPrototype& splat : database.GetSplatPrototypes())
    {
        const Texture2D* texture = splat.texture.Resolve();
        // Only the 256 x 256 top level is taken; the raw data goes on with the smaller levels. The
        // conversion to float happens once, outside the loop, so the float blend is charged for
        // sampling and not for unpacking.
        std::vector<float> values(256 * 256 * 4);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = texture->GetRawImageData()[i];
        texels.push_back(std::move(values));
    }
    std::vector<std::uint8_t> bytes;
    // One byte per splat and sample at 512 x 512. Divided by 255 they become the weights from 0 to
    // 1 that FloatBlend reads.
    database.GetSplatBytes(bytes, 512);
    std::vector<float> alpha(bytes.begin(), bytes.end());
    for (float& a : alpha)
        a /= 255.0f;
    double fixed = 0.0, plain = 0.0;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        // Both ways write the same base map texture, so neither gains from a smaller target or
        // from fewer mip levels.
        database.RecalculateBasemap(false);
        const double f = Seconds(start);
        start = Clock::now();
        scene.FloatBlend(texels, alpha);
        const double p = Seconds(start);
        fixed += f;
        plain += p;
        state.SetIterationTime(f);
    }
    state.counters["basemap_over_float"] = plain > 0.0 ? fixed / plain : 0.0;
}
BENCHMARK(BM_BasemapAgainstFloatBlend)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace
{
// Nine renderers of one 1025 x 1025 terrain (levels 6) in a 3 x 3 block, and a camera flying a
// fixed loop over the middle one.
struct FlightScene
{
    TerrainData* data = nullptr;
    Tovak::GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    // Row by row: the renderer of column x and row z is at z * 3 + x, which puts the middle one at
    // index 4.
    std::vector<std::unique_ptr<TerrainRenderer>> renderers;
    // Triangles in a patch for each of the 16 edge masks, filled in the constructor and used to
    // count what the middle terrain draws.
    int triangles[16] = {};

    FlightScene()
    {
        InitializeTerrainBenchOnce();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        data = static_cast<TerrainData*>(
            CreateObjectOfClass(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(1025);
        map.SetSize(Vector3f(2000.0f, 400.0f, 2000.0f));
        std::vector<float> values(1025 * 1025);
        // Long hills of 0.2 with a finer ripple of 0.05 on top, which keeps the heights between
        // 0.25 and 0.75.
        for (int j = 0; j < 1025; ++j)
            for (int i = 0; i < 1025; ++i)
                values[j * 1025 + i] = 0.5f + 0.2f * std::sin(i * 0.02f) * std::cos(j * 0.03f) + 0.05f * std::sin(i * 0.2f + j * 0.1f);
        map.SetHeights(0, 0, 1025, 1025, values.data(), false);
        for (int z = 0; z < 3; ++z)
            for (int x = 0; x < 3; ++x)
                renderers.push_back(std::make_unique<TerrainRenderer>(
                    0, data, Vector3f(2000.0f * static_cast<float>(x), 0.0f, 2000.0f * static_cast<float>(z)), -1));
        // Null outside the block, so the outer terrains get no neighbour on their open sides.
        const auto at = [this](int x, int z) -> TerrainRenderer* {
            return x >= 0 && x < 3 && z >= 0 && z < 3 ? renderers[static_cast<size_t>(z * 3 + x)].get() : nullptr;
        };
        // A second pass, because a renderer can only be given neighbours that already exist. The
        // order is lower x, higher z, higher x, lower z.
        for (int z = 0; z < 3; ++z)
            for (int x = 0; x < 3; ++x)
                at(x, z)->SetNeighbors(at(x - 1, z), at(x, z + 1), at(x + 1, z), at(x, z - 1));
        cameraObject = CreateGameObject("Flight Camera", "Transform", "Camera", nullptr);
        camera = cameraObject->QueryComponent<Camera>();
        camera->SetFov(60.0f);
        for (unsigned mask = 0; mask < 16; ++mask)
        {
            unsigned count = 0;
            // The call hands over a new index array. Only its length matters here, so the array is
            // freed straight away and count / 3 is kept.
            delete[] TerrainIndexGenerator::BuildPatchTriangles(mask, count);
            triangles[mask] = static_cast<int>(count / 3);
        }
    }
    ~FlightScene()
    {
        // The emitted renderers go while the camera that lists them still exists, then the terrain
        // renderers, and the data they were built on goes last.
        ClearEmitted();
        renderers.clear();
        DestroyObjectImmediate(cameraObject, true);
        DestroySingleObject(data);
    }
    // The camera's list holds plain pointers, and this scene deletes what they point to. Without
    // it the renderers of each frame would pile up on those of the frame before.
    void ClearEmitted()
    {
        for (IntermediateRenderer* renderer : camera->GetIntermediateRenderers())
            delete renderer;
        camera->GetIntermediateRenderers().clear();
    }
    void Fly(int frame)
    {
        // 0.02 radians a frame makes a lap of about 314 frames. The circle of radius 700 around
        // (3000, 3000) stays above the middle terrain, which spans 2000 to 4000 on both axes. The
        // camera's rotation is left alone.
        const float t = 0.02f * static_cast<float>(frame);
        cameraObject->QueryComponent<Transform>()->SetPosition(
            Vector3f(3000.0f + 700.0f * std::sin(t), 450.0f + 50.0f * std::sin(2.0f * t), 3000.0f + 700.0f * std::cos(t)));
    }
    // Steps 1, 2 and 3 on all nine; with teleport every mesh goes first.
    double Frame(bool teleport)
    {
        // Clearing and throwing away meshes happen before the clock starts, so a teleport frame is
        // charged for building meshes but not for freeing them.
        ClearEmitted();
        if (teleport)
            for (auto& renderer : renderers)
                renderer->CleanupMeshes();
        const Clock::time_point start = Clock::now();
        // Each step is finished on all nine renderers before the next begins, so a terrain in step
        // 2 has neighbours that are all through step 1.
        for (auto& renderer : renderers)
            renderer->RenderStep1(camera, 0, 5.0f, 500.0f);
        for (auto& renderer : renderers)
            renderer->RenderStep2();
        for (auto& renderer : renderers)
            renderer->RenderStep3(camera, 0, false);
        return Seconds(start);
    }
};
} // namespace

// Target: steady_over_teleport at most 0.25: steps 1 to 3 of nine neighbouring terrains per frame
// along a fixed flight, against the same frames with every mesh thrown away first. Reported:
// patches_drawn and meshes_built_per_frame of the steady frames, and lod_triangle_ratio, the
// middle terrain's triangles drawn over those of its 4096 finest patches.
static void BM_RendererStepsSteadyAgainstTeleport(benchmark::State& state)
{
    FlightScene scene;
    double steady = 0.0, teleport = 0.0;
    long long frames = 0, drawn = 0, built = 0, middleTriangles = 0;
    int frame = 0;
    scene.Fly(frame);
    // An untimed first frame builds the starting meshes; otherwise the first steady frame would be
    // a teleport.
    scene.Frame(false);
    for (auto _ : state)
    {
        scene.Fly(++frame);
        // The created count of a renderer is a running total. Reading it before and after the
        // steady frame gives the meshes of that frame alone, since the teleport frame comes after
        // the second reading.
        int createdBefore = 0;
        for (auto& renderer : scene.renderers)
            createdBefore += renderer->GetCounters().meshesCreated;
        const double s = scene.Frame(false);
        int createdAfter = 0;
        for (auto& renderer : scene.renderers)
        {
            createdAfter += renderer->GetCounters().meshesCreated;
            for (const TerrainPatch& node : renderer->GetPatches())
                drawn += node.state == TerrainPatch::kDrawn ? 1 : 0;
        }
        // Index 4 is column 1, row 1: the middle terrain. The lower four bits of the edge mask
        // select the triangle count worked out in the scene.
        for (const TerrainPatch& node : scene.renderers[4]->GetPatches())
            if (node.state == TerrainPatch::kDrawn)
                middleTriangles += scene.triangles[node.edgeMask & 15];
        built += createdAfter - createdBefore;
        // Same camera position as the steady frame, so both spans cover the same view.
        const double t = scene.Frame(true);
        // The next steady frame starts from meshes of this view again.
        steady += s;
        teleport += t;
        ++frames;
        state.SetIterationTime(s);
    }
    state.counters["steady_over_teleport"] = teleport > 0.0 ? steady / teleport : 0.0;
    state.counters["patches_drawn"] = frames > 0 ? static_cast<double>(drawn) / static_cast<double>(frames) : 0.0;
    state.counters["meshes_built_per_frame"] = frames > 0 ? static_cast<double>(built) / static_cast<double>(frames) : 0.0;
    // The finest level has 64 x 64 = 4096 patches of 16 x 16 quads, or 512 triangles each:
    // 2,097,152 in all. A mean of about 210,000 drawn triangles would report 0.1.
    state.counters["lod_triangle_ratio"] =
        frames > 0 ? static_cast<double>(middleTriangles) / static_cast<double>(frames) / (4096.0 * 512.0) : 0.0;
}
BENCHMARK(BM_RendererStepsSteadyAgainstTeleport)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace
{
// A 129 x 129 hill terrain with 2 x 2 detail patches of 16 x 16 samples, whose prototypes carry
// their cached geometry directly: three billboard quads, or one mesh of 200 vertices.
struct DetailScene
{
    TerrainData* data = nullptr;

    explicit DetailScene(bool meshes)
    {
        InitializeTerrainBenchOnce();
        data = static_cast<TerrainData*>(
            CreateObjectOfClass(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(129);
        map.SetSize(Vector3f(128.0f, 20.0f, 128.0f));
        DetailDatabase& details = data->GetDetailDatabase();
        // 32 samples a side in patches of 16, which makes the 2 x 2 patches.
        details.SetDetailResolution(32, 16);
        std::vector<DetailPrototype> prototypes(meshes ? 1 : 3);
        for (DetailPrototype& prototype : prototypes)
        {
            const int n = meshes ? 200 : 4;
            // The render mode decides which requests pick up a prototype, so the benchmark has to
            // ask for the same mode it set here.
            prototype.renderMode = meshes ? kDetailVertexLitMesh : kDetailBillboardGrass;
            for (int i = 0; i < n; ++i)
            {
                // The vertices step along x and alternate between heights 0 and 1, which gives a
                // zigzag band.
                prototype.vertices.emplace_back(0.01f * static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
                prototype.normals.emplace_back(0.0f, 1.0f, 0.0f);
                prototype.uvs.emplace_back(0.5f, 0.5f);
                prototype.colors.emplace_back(255, 255, 255, 255);
            }
            for (int i = 0; i + 2 < n; i += 2)
                for (int k : {0, 1, 2})
                    prototype.triangles.push_back(static_cast<std::uint16_t>(i + k));
        }
        details.GetDetailPrototypes() = prototypes;
        // Every sample of each layer asks for the same value, 4, so the patches carry equal loads.
        const std::vector<int> values(32 * 32, 4);
        for (int layer = 0; layer < static_cast<int>(prototypes.size()); ++layer)
            details.SetLayers(0, 0, 32, 32, layer, values.data());
        // No users, no renderer: nothing heard the notification.
        details.ResetDirtyDetails();
    }
    ~DetailScene() { DestroySingleObject(data); }
    DetailDatabase& Details() { return data->GetDetailDatabase(); }
};

// Vertex bytes followed by index bytes, copied out so that they can still be compared after the
// mesh is destroyed.
std::vector<std::uint8_t> MeshBytes(const Mesh& mesh)
{
    const VertexData& vertices = mesh.GetVertexData();
    std::vector<std::uint8_t> bytes(vertices.GetDataPtr(), vertices.GetDataPtr() + vertices.GetDataSize());
    bytes.insert(bytes.end(), mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end());
    return bytes;
}
} // namespace

// Target: detail_over_plain at most 1.5: BuildPatchMesh of one 16 x 16 patch with three billboard
// layers of value 4 at density 1, against the same count and generation passes writing into
// plain arrays without a Mesh. Reported: us_per_billboard_instance of the mesh builds,
// us_per_mesh_instance of a 200-vertex mesh prototype's builds, and identical_bytes, 1 when every
// repeated build gives the same vertex and index bytes.
static void BM_DetailPatchMeshAgainstPlainArrays(benchmark::State& state)
{
    // Separate scenes, because one carries billboard prototypes and the other a single mesh
    // prototype.
    DetailScene billboards(false);
    DetailScene meshes(true);
    const Vector3f size(128.0f, 20.0f, 128.0f);
    double built = 0.0, plain = 0.0, meshBuilt = 0.0;
    long long billboardInstances = 0, meshInstances = 0;
    bool identical = true;
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> firstMesh;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        Mesh* mesh = billboards.Details().BuildPatchMesh(1, 0, size, kDetailBillboardGrass, 1.0f);
        const double b = Seconds(start);

        start = Clock::now();
        int vertexCount = 0, indexCount = 0;
        // Patch 1 in the flat list is the patch (1, 0) built above: with two patches in a row, 0 *
        // 2 + 1 = 1. Both sides have to work on the same patch for the ratio to mean anything.
        billboards.Details().ComputePatchVertexCount(billboards.Details().GetPatches()[1], kDetailBillboardGrass, 1.0f,
                                                     vertexCount, indexCount);
        // Created anew in each iteration inside the timed span, so the plain side pays for its
        // arrays as well.
        DetailPatchGeometry geometry;
        // Takes the counts from the pass just before, so the two calls must use the same patch,
        // mode and density.
        billboards.Details().GeneratePatchGeometry(1, 0, size, kDetailBillboardGrass, 1.0f, vertexCount, indexCount, geometry);
        benchmark::DoNotOptimize(geometry.vertices.data());
        const double p = Seconds(start);

        start = Clock::now();
        Mesh* prototypeMesh = meshes.Details().BuildPatchMesh(1, 0, size, kDetailVertexLitMesh, 1.0f);
        meshBuilt += Seconds(start);

        // Checked before the meshes are read below.
        if (mesh == nullptr || prototypeMesh == nullptr)
        {
            state.SkipWithError("no detail mesh");
            break;
        }
        // A billboard instance has 4 vertices and a mesh instance 200, so the vertex count gives
        // the number of instances.
        billboardInstances += mesh->GetVertexCount() / 4;
        meshInstances += prototypeMesh->GetVertexCount() / 200;
        std::vector<std::uint8_t> bytes = MeshBytes(*mesh);
        std::vector<std::uint8_t> meshBytes = MeshBytes(*prototypeMesh);
        // The first iteration supplies the reference bytes. Later ones are compared with it, and
        // one difference keeps identical false from then on.
        if (first.empty())
        {
            first = std::move(bytes);
            firstMesh = std::move(meshBytes);
        }
        else
        {
            identical = identical && bytes == first && meshBytes == firstMesh;
        }
        // Each build returned a new mesh, so both are released in the same iteration, after their
        // bytes were copied and outside the timed spans.
        DestroySingleObject(mesh);
        DestroySingleObject(prototypeMesh);
        built += b;
        plain += p;
        state.SetIterationTime(b);
    }
    state.counters["detail_over_plain"] = plain > 0.0 ? built / plain : 0.0;
    // Seconds times 1e6 gives microseconds, divided over all instances built. Without instances
    // the counter is 0.
    state.counters["us_per_billboard_instance"] =
        billboardInstances > 0 ? built * 1e6 / static_cast<double>(billboardInstances) : 0.0;
    state.counters["us_per_mesh_instance"] = meshInstances > 0 ? meshBuilt * 1e6 / static_cast<double>(meshInstances) : 0.0;
    state.counters["identical_bytes"] = identical ? 1.0 : 0.0;
}
BENCHMARK(BM_DetailPatchMeshAgainstPlainArrays)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Target: getheights_managed_over_native at most 1.5: TerrainData.GetHeights of the whole 513 x 513
// heightmap through the embedded runtime (a new float[513, 513] each call) against
// Heightmap::GetHeights into a plain buffer, both in every iteration. The call must return a new
// array: getheights_without_allocation takes out the allocation of one (timed on its own in the
// same iterations: the runtime's allocation, its clearing and the collections it sets off).
static void BM_GetHeightsManagedAgainstNative(benchmark::State& state)
{
    // Comes before the terrain data is created. It also starts the scripting world that the next
    // line asks for.
    InitializeTerrainBenchOnce();
    ScriptingWorld* world = GetScriptingWorld();
    if (world == nullptr)
    {
        state.SkipWithError("the scripting world did not start");
        return;
    }
    MonoClass* klass = world->EngineClass("TerrainData");
    // The 4 is the number of parameters, which picks the overload taking x, y, width and height.
    MonoMethod* getHeights = klass != nullptr ? mono_class_get_method_from_name(klass, "GetHeights", 4) : nullptr;
    auto* data = static_cast<TerrainData*>(
        CreateObjectOfClass(TerrainData::GetClassIDStatic(), 0, kMemTerrain, kCreateObjectDefault));
    if (getHeights == nullptr || data == nullptr)
    {
        state.SkipWithError("no managed TerrainData.GetHeights");
        return;
    }
    MakeHills(data->GetHeightmap());
    // Creates the managed object without running a constructor; the binding below is what connects
    // it to the native data.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    // A pinned handle: the only reference to the wrapper is in native code, and the handle keeps
    // the collector from freeing or moving it until the end of the benchmark.
    const std::uint32_t pin = mono_gchandle_new(wrapper, 1);
    BindScriptingWrapper(wrapper, *data);
    int x = 0, y = 0, width = 513, height = 513;
    // The runtime expects value arguments as pointers to the values, in the order of the
    // parameters.
    void* arguments[] = {&x, &y, &width, &height};
    MonoObject* exception = nullptr;
    // An untimed trial call. It gets the method compiled before the loop and shows whether it
    // raises, so the timed calls measure only repeated use.
    mono_runtime_invoke(getHeights, wrapper, arguments, &exception);
    if (exception != nullptr)
    {
        // Names the kind of exception in the report instead of just stating that there was one.
        MonoClass* kind = mono_object_get_class(exception);
        state.SkipWithError((std::string("GetHeights raised ") + mono_class_get_namespace(kind) + "." +
                             mono_class_get_name(kind)).c_str());
        return;
    }
    // Allocated once, so the native side is timed for copying only, while the managed side returns
    // a new array on each call.
    std::vector<float> plain(513 * 513);
    double managed = 0.0, native = 0.0, allocation = 0.0;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        MonoObject* result = mono_runtime_invoke(getHeights, wrapper, arguments, &exception);
        benchmark::DoNotOptimize(result);
        const double managedSeconds = Seconds(start);
        start = Clock::now();
        data->GetHeightmap().GetHeights(0, 0, 513, 513, plain.data());
        benchmark::ClobberMemory();
        const double nativeSeconds = Seconds(start);
        start = Clock::now();
        // Allocates an array of the same element type and shape as the managed call returns, to
        // learn what that part costs. The array is dropped at once.
        benchmark::DoNotOptimize(NewScriptingArray2D(mono_get_single_class(), 513, 513));
        allocation += Seconds(start);
        managed += managedSeconds;
        native += nativeSeconds;
        // The iteration time is the sum of both calls here, so the library's own time column is
        // not the managed time alone.
        state.SetIterationTime(managedSeconds + nativeSeconds);
    }
    state.counters["getheights_managed_over_native"] = native > 0.0 ? managed / native : 0.0;
    // With 1.5 ms managed, 0.6 ms of it for allocation, and 0.9 ms native, the two counters read
    // 1.67 and 1.0.
    state.counters["getheights_without_allocation"] = native > 0.0 ? (managed - allocation) / native : 0.0;
    // The handle is released before the native object that the wrapper is bound to goes away.
    mono_gchandle_free(pin);
    DestroySingleObject(data);
}
BENCHMARK(BM_GetHeightsManagedAgainstNative)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace
{
// 50,000 trees of three prototypes over a 1000 x 1000 terrain, drawn for a camera orbiting its
// middle on the recording device (which keeps no calls), with imposter support.
struct TreeScene
{
    // Declared first, so it is destroyed after the other members. The destructor has taken it out
    // of use as the current device by then.
    RecordingGfxDevice device;
    ScriptMapper* mapper = nullptr;
    TerrainData* data = nullptr;
    // Shaders, meshes and materials in the order they were made. The destructor walks this
    // backwards, so a material goes before the shader it was created from.
    std::vector<Object*> made;
    Tovak::GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<TreeRenderer> renderer;
    // Closer than 70 + 5 units a tree may be a mesh, up to 400 it is a billboard, and beyond that
    // it is not drawn. At most 50 trees stay meshes.
    static constexpr float kBillboardDistance = 70.0f;
    static constexpr float kTreeDistance = 400.0f;
    static constexpr float kCrossFade = 5.0f;
    static constexpr int kMaxMeshTrees = 50;

    TreeScene()
    {
        InitializeTerrainBenchOnce();
        device.recording = false;
        // The reset comes before the two flags are set, since it would otherwise clear them again.
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().hasVertexPrograms = true;
        // Started before any shader is made, and shut down in the destructor only after the
        // shaders are gone.
        ShaderLang::InitShaderLang();
        mapper = static_cast<ScriptMapper*>(
            CreateObjectOfClass(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // The mapper has to be in the context before shaders are looked up by name; the lambda
        // below adds each one to it.
        SetManagerInContext(kScriptMapper, mapper);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        // Builds a minimal shader from a name and optional tags, registers it with the mapper and
        // records it for the destructor. The local variable hides the member of the same name,
        // hence the explicit this.
        const auto shader = [this](const std::string& name, const std::string& tags) {
            auto* made = static_cast<Shader*>(
                CreateObjectOfClass(Shader::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            made->SetScript("Shader \"" + name + "\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _MainTex (\"M\", 2D) = "
                            "\"white\" {} _Cutoff (\"A\", Float) = 0.5 } SubShader { " + tags + " Pass { } } }");
            mapper->GetShaders().Add(made->GetInstanceID(), made->GetName());
            this->made.push_back(made);
            return made;
        };
        // Made before the bark shader, whose BillboardShader tag refers to it by name.
        shader("Bench/TreeImposter", "");
        Shader* bark = shader("Bench/TreeBark", "Tags { \"BillboardShader\" = \"Bench/TreeImposter\" }");
        shader("Hidden/TerrainEngine/BillboardTree", "");

        data = static_cast<TerrainData*>(
            CreateObjectOfClass(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        data->GetHeightmap().SetResolution(129);
        // The height data is not set, so only the size matters: tree positions are fractions of
        // it.
        data->GetHeightmap().SetSize(Vector3f(1000.0f, 50.0f, 1000.0f));
        std::vector<TreePrototype> prototypes;
        for (int i = 0; i < 3; ++i)
        {
            // Three sizes of box: 1 x 6, 2 x 9 and 3 x 12 units.
            const float width = 1.0f + static_cast<float>(i);
            const float height = 6.0f + 3.0f * static_cast<float>(i);
            Mesh* mesh = CreateMeshFromCode(4);
            const float x = width * 0.5f;
            // The base lies at height 0, so a tree stands on its position. Corners 0 to 3 are the
            // bottom and 4 to 7 the top, in the same order around.
            const Vector3f corners[8] = {Vector3f(-x, 0, -x), Vector3f(x, 0, -x), Vector3f(x, 0, x), Vector3f(-x, 0, x),
                                         Vector3f(-x, height, -x), Vector3f(x, height, -x), Vector3f(x, height, x),
                                         Vector3f(-x, height, x)};
            mesh->SetVertices(corners, 8);
            // Two triangles for each of the six faces, 36 indices in all.
            const std::uint16_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
            mesh->SetTrianglesU16(triangles, 36, 0, false);
            // The bounds come from the vertices set above. Culling depends on them, here and in
            // the naive loop.
            mesh->RecalculateBounds();
            made.push_back(mesh);
            Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(bark, 0);
            made.push_back(material);
            Tovak::GameObject* prefab = CreateGameObject("Bench Tree", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            prefab->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
            MeshRenderer* meshRenderer = prefab->QueryComponent<MeshRenderer>();
            meshRenderer->SetMaterialCount(1);
            meshRenderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
            // Kept apart from the other objects because game objects are destroyed through a
            // different call.
            prefabs.push_back(prefab);
            TreePrototype prototype;
            prototype.prefab = prefab;
            prototypes.push_back(prototype);
        }
        data->GetTreeDatabase().SetTreePrototypes(prototypes);
        std::vector<TreeInstance> trees(50000);
        std::uint32_t seed = 12345u;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // A 24-bit number divided by 2 to the 24th. A float holds both exactly, so the result
            // lies in 0 to 1 and does not reach 1.
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (size_t i = 0; i < trees.size(); ++i)
        {
            trees[i].position = Vector3f(next(), 0.0f, next());
            // The prototypes take turns, so each gets about a third of the trees. The scales below
            // range from 0.8 to 1.2.
            trees[i].index = static_cast<int>(i % 3);
            trees[i].widthScale = 0.8f + 0.4f * next();
            trees[i].heightScale = 0.8f + 0.4f * next();
        }
        data->GetTreeDatabase().GetInstances() = trees;
        // Created after the instances are in place, so that it is built over the full set of
        // trees.
        renderer = std::make_unique<TreeRenderer>(data->GetTreeDatabase(), Vector3f(0.0f, 0.0f, 0.0f), -1);
        cameraObject = CreateGameObject("Orbit Camera", "Transform", "Camera", nullptr);
        camera = cameraObject->QueryComponent<Camera>();
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        // Far beyond the tree distance of 400, so the distances limit what is drawn and not the
        // far plane.
        camera->SetFar(2000.0f);
    }
    ~TreeScene()
    {
        // Needs the camera, so it comes before the camera object is destroyed.
        ClearEmitted();
        renderer.reset();
        DestroyObjectImmediate(cameraObject, true);
        for (Tovak::GameObject* prefab : prefabs)
            DestroyObjectImmediate(prefab, true);
        DestroySingleObject(data);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroySingleObject(*it);
        // The mapper leaves the context before it is destroyed, so no lookup can find it
        // afterwards.
        SetManagerInContext(kScriptMapper, nullptr);
        DestroySingleObject(mapper);
        Shader::Cleanup();
        ShaderLang::CleanupShaderLang();
        SetGfxDevice(nullptr);
        GetGraphicsCaps().Reset();
    }
    void ClearEmitted()
    {
        for (IntermediateRenderer* emitted : camera->GetIntermediateRenderers())
            delete emitted;
        camera->GetIntermediateRenderers().clear();
    }
    // Round the middle at radius 300, 40 up, looking at the middle: a fifth of a degree a frame.
    void Orbit(int frame)
    {
        // 0.0034906586 radians are 0.2 degrees, so a full round takes 1800 frames.
        const float a = 0.0034906586f * static_cast<float>(frame);
        Transform* transform = cameraObject->QueryComponent<Transform>();
        transform->SetPosition(Vector3f(500.0f + 300.0f * std::sin(a), 40.0f, 500.0f + 300.0f * std::cos(a)));
        // At angle 0 the camera is at z = 800 and has to look back towards z = 500, hence the 180
        // degrees; the yaw then grows with the angle. The factor turns radians into degrees.
        transform->SetLocalEulerAngles(Vector3f(5.0f, 180.0f + a * 57.295776f, 0.0f));
        // Tells the camera about the move before anything reads its matrices for this frame.
        camera->OnTransformChanged();
    }
    // Every tree's box against the frustum and the distances, as the renderer sorts its mesh
    // trees: farthest first, the farthest beyond the cap becoming billboards. The mesh trees' count.
    size_t Naive(std::vector<TreeInstance>& meshTrees, std::vector<TreeInstance>& billboards) const
    {
        // The caller passes the same vectors each frame. Clearing them keeps their storage, so the
        // loop is not charged for allocating again.
        meshTrees.clear();
        billboards.clear();
        Plane planes[6];
        ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
        const Vector3f eye = cameraObject->QueryComponent<Transform>()->GetPosition();
        const Vector3f size = data->GetHeightmap().GetSize();
        const auto& render = data->GetTreeDatabase().GetRenderPrototypes();
        // 75 units: inside the cross-fade band a tree still counts as a mesh tree.
        const float meshLimit = kBillboardDistance + kCrossFade;
        for (const TreeInstance& tree : data->GetTreeDatabase().GetInstances())
        {
            // Positions are stored as fractions of the terrain's size. The renderer was given the
            // origin as its position, so no offset is added.
            const Vector3f w(tree.position.x * size.x, tree.position.y * size.y, tree.position.z * size.z);
            const AABB& bounds = render[static_cast<size_t>(tree.index)]->bounds;
            // The width scale applies to x and z and the height scale to y, for the centre as well
            // as the extent, because the box is measured from the foot of the tree.
            const AABB box(w + Vector3f(tree.widthScale * bounds.m_Center.x, tree.heightScale * bounds.m_Center.y,
                                        tree.widthScale * bounds.m_Center.z),
                           Vector3f(tree.widthScale * bounds.m_Extent.x, tree.heightScale * bounds.m_Extent.y,
                                    tree.widthScale * bounds.m_Extent.z));
            if (!IntersectAABBFrustumFull(box, planes))
                continue;
            // Horizontal distance, left squared to save the root and compared with squared limits:
            // a tree 50 units away has 2500, below 75 squared = 5625, so it is a mesh tree.
            const float dx = w.x - eye.x, dz = w.z - eye.z;
            // A copy, since the distance is written into it and the database's instances are
            // read-only here.
            TreeInstance seen = tree;
            seen.temporaryDistance = dx * dx + dz * dz;
            if (seen.temporaryDistance < meshLimit * meshLimit)
                meshTrees.push_back(seen);
            else if (seen.temporaryDistance < kTreeDistance * kTreeDistance)
                billboards.push_back(seen);
        }
        const auto farthestFirst = [](const TreeInstance& a, const TreeInstance& b) {
            return a.temporaryDistance > b.temporaryDistance;
        };
        // Farthest first, so the trees to be demoted end up at the front. Equal distances keep
        // their database order.
        std::stable_sort(meshTrees.begin(), meshTrees.end(), farthestFirst);
        if (meshTrees.size() > static_cast<size_t>(kMaxMeshTrees))
        {
            // With 60 mesh trees the excess is 10: the ten farthest are appended to the billboards
            // and removed from the front, leaving the nearest 50.
            const auto excess = static_cast<std::ptrdiff_t>(meshTrees.size()) - kMaxMeshTrees;
            billboards.insert(billboards.end(), meshTrees.begin(), meshTrees.begin() + excess);
            meshTrees.erase(meshTrees.begin(), meshTrees.begin() + excess);
        }
        return meshTrees.size();
    }

    // One game object per prototype, owned by the scene and destroyed before the meshes and
    // materials it uses.
    std::vector<Tovak::GameObject*> prefabs;
};
} // namespace

// Target: trees_over_naive at most 0.3: TreeRenderer::Render of 50,000 trees of three prototypes
// for a camera orbiting the terrain's middle, against a loop testing every tree's box against
// the frustum and the distances (no cells), which finds the same mesh trees. Reported:
// billboard_resorts_per_frame (only on sector changes) and imposter_rerenders_per_frame.
static void BM_TreeRendererAgainstNaive(benchmark::State& state)
{
    TreeScene scene;
    std::vector<TreeInstance> meshTrees, billboards;
    double rendered = 0.0, naive = 0.0;
    long long frames = 0;
    int frame = 0;
    // One untimed frame lets the renderer do its first sort and its first imposters.
    scene.Orbit(frame);
    scene.renderer->Render(scene.camera, {}, TreeScene::kBillboardDistance, TreeScene::kTreeDistance,
                           TreeScene::kCrossFade, TreeScene::kMaxMeshTrees, 0);
    scene.ClearEmitted();
    // Both counts are running totals. They are read after that first frame, so only the work of
    // the timed frames is reported.
    const int sortsBefore = scene.renderer->GetSectorSortCount();
    const int rendersBefore = scene.renderer->GetImposter()->GetRenderCount();
    for (auto _ : state)
    {
        scene.Orbit(++frame);
        Clock::time_point start = Clock::now();
        // Both sides get the same camera and the same limits; the naive loop takes its limits from
        // the same constants of the scene.
        scene.renderer->Render(scene.camera, {}, TreeScene::kBillboardDistance, TreeScene::kTreeDistance,
                               TreeScene::kCrossFade, TreeScene::kMaxMeshTrees, 0);
        const double r = Seconds(start);
        start = Clock::now();
        const size_t found = scene.Naive(meshTrees, billboards);
        benchmark::DoNotOptimize(billboards.data());
        const double n = Seconds(start);
        // A check that the two sides did the same work. It compares the number of mesh trees and
        // not which ones they are.
        if (found != scene.renderer->GetMeshTrees().size())
        {
            state.SkipWithError("the naive loop found other mesh trees");
            break;
        }
        // Outside both timed spans, so freeing the emitted renderers is charged to neither side.
        scene.ClearEmitted();
        rendered += r;
        naive += n;
        ++frames;
        state.SetIterationTime(r);
    }
    state.counters["trees_over_naive"] = naive > 0.0 ? rendered / naive : 0.0;
    // Resorts since the starting count, averaged over the timed frames.
    state.counters["billboard_resorts_per_frame"] =
        frames > 0 ? static_cast<double>(scene.renderer->GetSectorSortCount() - sortsBefore) / static_cast<double>(frames) : 0.0;
    state.counters["imposter_rerenders_per_frame"] =
        frames > 0 ? static_cast<double>(scene.renderer->GetImposter()->GetRenderCount() - rendersBefore) / static_cast<double>(frames)
                   : 0.0;
}
BENCHMARK(BM_TreeRendererAgainstNaive)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace
{
// Nine managed Terrain components in a 3 x 3 square over one 513 x 513 asset, each on its own
// game object, and one camera above them; the engine's culling hook, called as a camera's
// culling calls it.
struct ComponentScene
{
    TerrainData* data = nullptr;
    std::vector<Tovak::GameObject*> terrains;
    Tovak::GameObject* cameraObject = nullptr;
    // Stays null when the constructor gives up early, which the destructor has to allow for.
    Camera* camera = nullptr;
    MonoMethod* cull = nullptr;
    // One plain renderer per component, at the same position and on the same data, as the
    // yardstick for what the component adds.
    std::vector<std::unique_ptr<TerrainRenderer>> natives;
    // Empty when the scene is usable. The constructor returns early on failure and leaves the
    // reason here, so callers check it before using the camera.
    std::string error;

    explicit ComponentScene(ScriptingWorld& world)
    {
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        data = static_cast<TerrainData*>(
            CreateObjectOfClass(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        MakeHills(data->GetHeightmap());
        MonoClass* terrainClass = world.EngineClass("Terrain");
        cull = terrainClass != nullptr ? mono_class_get_method_from_name(terrainClass, "CullAllTerrains", 1) : nullptr;
        // A property setter is an ordinary method with the prefix set_ and one parameter.
        MonoMethod* setData = terrainClass != nullptr ? mono_class_get_method_from_name(terrainClass, "set_terrainData", 1) : nullptr;
        if (cull == nullptr || setData == nullptr)
        {
            error = "no managed Terrain.CullAllTerrains";
            return;
        }
        // All nine components are given the same managed object, since they share one terrain.
        MonoObject* dataWrapper = ToMonoObject(GetOrCreateScriptingWrapper(data));
        for (int z = 0; z < 3; ++z)
        {
            for (int x = 0; x < 3; ++x)
            {
                Tovak::GameObject* object = CreateGameObject("Terrain", "Transform", nullptr);
                object->QueryComponent<Transform>()->SetPosition(
                    Vector3f(1000.0f * static_cast<float>(x), 0.0f, 1000.0f * static_cast<float>(z)));
                auto* behaviour = static_cast<MonoBehaviour*>(
                    CreateObjectOfClass(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
                // The behaviour gets its script before it joins the game object and before its
                // managed wrapper is asked for.
                behaviour->SetScript(CreateMonoScriptFromClass(terrainClass));
                object->AddComponentInternal(*behaviour);
                MonoObject* terrain = ToMonoObject(GetOrCreateScriptingWrapper(behaviour));
                // An object argument is passed as the reference itself, unlike a number, for which
                // the runtime wants a pointer to the value.
                void* arguments[] = {dataWrapper};
                MonoObject* exception = nullptr;
                mono_runtime_invoke(setData, terrain, arguments, &exception);
                if (exception != nullptr)
                {
                    error = "setting the terrain data raised";
                    return;
                }
                // Activated only after the data is set, so the component already has its terrain
                // when it becomes active.
                object->Activate();
                terrains.push_back(object);
                // The same heightmap steps without the component, for the comparison.
                natives.push_back(std::make_unique<TerrainRenderer>(
                    0, data, Vector3f(1000.0f * static_cast<float>(x), 0.0f, 1000.0f * static_cast<float>(z)), -1));
            }
        }
        cameraObject = CreateGameObject("Cull Camera", "Transform", "Camera", nullptr);
        camera = cameraObject->QueryComponent<Camera>();
        camera->SetFov(60.0f);
        camera->SetFar(3000.0f);
    }
    ~ComponentScene()
    {
        // The camera may be missing after a failed construction, and clearing goes through it.
        if (camera != nullptr)
            ClearEmitted();
        // The renderers go before the terrain data they were built on, which is destroyed last.
        natives.clear();
        for (Tovak::GameObject* object : terrains)
            DestroyObjectImmediate(object, true);
        if (cameraObject != nullptr)
            DestroyObjectImmediate(cameraObject, true);
        DestroySingleObject(data);
    }
    void ClearEmitted()
    {
        for (IntermediateRenderer* emitted : camera->GetIntermediateRenderers())
            delete emitted;
        camera->GetIntermediateRenderers().clear();
    }
    void Fly(int frame)
    {
        // A circle of radius 400 around (1500, 1500), the centre of the square, at a height of
        // 500. The yaw equals the angle on the circle, so the camera looks outwards, tilted by 30
        // degrees.
        const float t = 0.02f * static_cast<float>(frame);
        Transform* transform = cameraObject->QueryComponent<Transform>();
        transform->SetPosition(Vector3f(1500.0f + 400.0f * std::sin(t), 500.0f, 1500.0f + 400.0f * std::cos(t)));
        transform->SetLocalEulerAngles(Vector3f(30.0f, t * 57.295776f, 0.0f));
        camera->OnTransformChanged();
    }
    // As a camera's culling calls it: the camera current, its culling mask; false when it raised.
    bool CullAllTerrains()
    {
        // Set for the length of the call and cleared again afterwards, so the managed code finds
        // this camera as the current one and later code does not.
        GetRenderManager().SetCurrentCamera(camera);
        // All bits set, so no layer is masked out.
        int mask = -1;
        void* arguments[] = {&mask};
        MonoObject* exception = nullptr;
        // The method is static, so there is no object to pass.
        mono_runtime_invoke(cull, nullptr, arguments, &exception);
        GetRenderManager().SetCurrentCamera(nullptr);
        return exception == nullptr;
    }
    // The three heightmap steps, each run on all nine before the next. The numbers have to match
    // what the component uses, or the comparison of drawn patches in the benchmark fails.
    void NativeSteps()
    {
        for (auto& renderer : natives)
            renderer->RenderStep1(camera, 0, 5.0f, 1000.0f); // the component's defaults
        for (auto& renderer : natives)
            renderer->RenderStep2();
        for (auto& renderer : natives)
            renderer->RenderStep3(camera, 0, false);
    }
};
} // namespace

// Reported: cullallterrains_ms, Terrain.CullAllTerrains for one camera over a 3 x 3 square of
// terrain components per frame (no trees or details), and native_steps_ms, the heightmap steps of
// nine native terrain renderers for the same camera in the same run: the difference is what the
// component's passes around the native steps cost.
static void BM_CullAllTerrains(benchmark::State& state)
{
    InitializeTerrainBenchOnce();
    ScriptingWorld* world = GetScriptingWorld();
    if (world == nullptr)
    {
        state.SkipWithError("the scripting world did not start");
        return;
    }
    ComponentScene scene(*world);
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    int frame = 0;
    scene.Fly(frame);
    // The first cull is not timed and also shows whether the managed code raises at all.
    if (!scene.CullAllTerrains())
    {
        state.SkipWithError("CullAllTerrains raised");
        return;
    }
    // The patches the component emitted are counted and cleared before the native steps emit
    // theirs, so the two counts do not add up in one list.
    const size_t drawn = scene.camera->GetIntermediateRenderers().size();
    scene.ClearEmitted();
    scene.NativeSteps();
    // The timing only makes sense if both sides draw the same number of patches, and more than
    // none. Otherwise the benchmark stops here with an error.
    if (drawn == 0 || scene.camera->GetIntermediateRenderers().size() != drawn)
    {
        state.SkipWithError("the component and the native steps draw different patches");
        return;
    }
    scene.ClearEmitted();
    double managed = 0.0, native = 0.0;
    long long frames = 0;
    for (auto _ : state)
    {
        scene.Fly(++frame);
        // Moves engine time on by a frame before the cull, outside the timed span.
        world->time->Update();
        Clock::time_point start = Clock::now();
        scene.CullAllTerrains();
        const double m = Seconds(start);
        // Each side starts from an empty list, and the clearing is charged to neither.
        scene.ClearEmitted();
        start = Clock::now();
        scene.NativeSteps();
        const double n = Seconds(start);
        scene.ClearEmitted();
        managed += m;
        native += n;
        ++frames;
        state.SetIterationTime(m);
    }
    // Total seconds times 1e3, divided by the frames: the mean milliseconds per frame. The native
    // counter below is formed the same way, so the two can be subtracted.
    state.counters["cullallterrains_ms"] = frames > 0 ? managed * 1e3 / static_cast<double>(frames) : 0.0;
    state.counters["native_steps_ms"] = frames > 0 ? native * 1e3 / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_CullAllTerrains)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

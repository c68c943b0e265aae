// Also: the ES 1.x device's repeated combiners and render-state sets (at the end).
// Cost of going through the GL function table: 1M calls of glIsEnabled(GL_BLEND) per iteration
// on a current OpenGL ES 2.0 context, through the table (recording off), straight into the
// driver's exported entry point, and through the table while recording. The table should cost
// at most 1.1 times the direct call ("table_over_direct" reports the ratio measured in one run).
#include <benchmark/benchmark.h>

#include "Platform/GLES/GLCallRecorder.h"
#include "Platform/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Camera/TextureCombinerReuse.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ShaderErrors.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Calls per timed loop. It is large enough that the two clock reads around a loop add next to
// nothing to the time per call.
constexpr int kCalls = 1000000;

// The context is created on first use and shared by the ES 2.0 benchmarks. A failed creation is
// remembered as null, so later calls return null without another attempt.
GLESContext* BenchContext()
{
    static std::unique_ptr<GLESContext> context = [] {
        GLESContextOptions options;
        options.width = 64;
        options.height = 64;
        return GLESContext::Create(options);
    }();
    return context.get();
}

// Callers must return when this gives false, as the benchmark has then been marked as skipped. It
// tests that the context exists but does not make it current, so a benchmark that switches to
// another context has to switch back.
bool RequireContext(benchmark::State& state)
{
    if (BenchContext())
        return true;
    state.SkipWithError("no OpenGL ES 2.0 context");
    return false;
}

using Clock = std::chrono::steady_clock;

// Per-call time in nanoseconds over the timed loops.
void ReportNanosecondsPerCall(benchmark::State& state, Clock::duration elapsed)
{
    // Expects one run of kCalls calls per iteration, so a loop of another length needs its own
    // count. Three iterations taking 30 ms in total give 30 ms / 3,000,000 = 10 ns per call.
    state.SetItemsProcessed(state.iterations() * kCalls);
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["ns_per_call"] =
        calls > 0 ? std::chrono::duration<double, std::nano>(elapsed).count() / calls : 0.0;
}

// The results are folded into a return value that the caller hands to DoNotOptimize, so the calls
// have a visible use. Being kept out of line, this loop and the direct one are compiled as
// separate functions of the same shape.
[[gnu::noinline]] GLboolean CallsThroughTable()
{
    GLboolean any = GL_FALSE;
    for (int i = 0; i < kCalls; ++i)
        any |= GL().IsEnabled(GL_BLEND);
    return any;
}

// The same loop as CallsThroughTable except for the call itself. Any change to one loop has to be
// made in the other, or their ratio also measures the difference between the loops.
[[gnu::noinline]] GLboolean CallsDirect()
{
    GLboolean any = GL_FALSE;
    for (int i = 0; i < kCalls; ++i)
        any |= glIsEnabled(GL_BLEND);
    return any;
}

void BM_IsEnabledThroughTable(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    Clock::duration elapsed{};
    for (auto _ : state)
    {
        // The time is taken by hand around the million calls and summed over the iterations, which
        // leaves the benchmark loop's own bookkeeping out of ns_per_call.
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(CallsThroughTable());
        elapsed += Clock::now() - start;
    }
    ReportNanosecondsPerCall(state, elapsed);
}
BENCHMARK(BM_IsEnabledThroughTable)->Unit(benchmark::kMillisecond);

void BM_IsEnabledDirect(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    Clock::duration elapsed{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(CallsDirect());
        elapsed += Clock::now() - start;
    }
    ReportNanosecondsPerCall(state, elapsed);
}
BENCHMARK(BM_IsEnabledDirect)->Unit(benchmark::kMillisecond);

// Both loops timed in every iteration, so drift between runs does not enter the ratio.
void BM_TableOverDirectRatio(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    Clock::duration table{};
    Clock::duration direct{};
    for (auto _ : state)
    {
        // One clock reading ends the table loop and starts the direct loop. The direct time is
        // added first, because that line reads the clock again, while the table time needs two
        // readings already taken.
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(CallsThroughTable());
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(CallsDirect());
        direct += Clock::now() - middle;
        table += middle - start;
    }
    state.counters["table_over_direct"] =
        direct.count() > 0 ? static_cast<double>(table.count()) / static_cast<double>(direct.count()) : 0.0;
}
BENCHMARK(BM_TableOverDirectRatio)->Unit(benchmark::kMillisecond);

void BM_IsEnabledRecording(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    // The recorder lives for the whole benchmark, so the calls in the timed loop below are made
    // while it exists. The other IsEnabled benchmarks create none.
    GLCallRecorder recorder;
    Clock::duration elapsed{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        GLboolean any = GL_FALSE;
        for (int i = 0; i < kCalls; ++i)
        {
            // The log is cleared after every 4,096th call of an iteration. A million calls give
            // 244 clears and leave 576 calls, which the next iteration's first clear removes, so
            // at most 4,672 calls are held at once.
            any |= GL().IsEnabled(GL_BLEND);
            // Keeps the log small; clearing keeps its capacity, so nothing is allocated.
            if ((i & 4095) == 4095)
                recorder.Clear();
        }
        benchmark::DoNotOptimize(any);
        elapsed += Clock::now() - start;
    }
    ReportNanosecondsPerCall(state, elapsed);
}
BENCHMARK(BM_IsEnabledRecording)->Unit(benchmark::kMillisecond);

// Render-state sets on the ES 2.0 device: a repeated set of the same objects must cost next to
// nothing ("same_over_direct", target 0.1 of the direct GL loop, and no GL call), alternating two
// blend objects one glBlendFuncSeparate per set ("alternating_over_direct", target 1.2).
struct StateBench
{
    // The device is owned here, while the state objects below are plain pointers obtained from it
    // and are not released by this struct. They must not be used once the device is gone.
    std::unique_ptr<GfxDevice> device;
    const DeviceBlendState* blendA = nullptr;
    const DeviceBlendState* blendB = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;

    // Resets the global capabilities before the device is created. The result is false without a
    // device or when one of the state objects is null, so after true the loops can use the
    // pointers unchecked.
    bool Create()
    {
        GetGraphicsCaps().Reset();
        device.reset(CreateGfxDeviceGLES20());
        if (!device)
            return false;
        GfxBlendState blend;
        blend.srcBlend = blend.srcBlendAlpha = kBlendSrcAlpha;
        blend.dstBlend = blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
        blendA = device->CreateBlendState(blend);
        // The descriptor is reused, so blendB differs from blendA in its source factors alone and
        // keeps the destination factors. Alternating between them therefore asks for a real change
        // of blend function.
        blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
        blendB = device->CreateBlendState(blend);
        GfxDepthState depthState;
        depthState.depthWrite = 1;
        depthState.depthFunc = kFuncLEqual;
        depth = device->CreateDepthState(depthState);
        raster = device->CreateRasterState(GfxRasterState());
        return blendA && blendB && depth && raster;
    }
};

// The baseline sends two GL calls per pass, two million in all, with the colour source factor
// changing each time. "Direct" here means past the device: the calls still go through the GL()
// table.
[[gnu::noinline]] void DirectBlendCalls()
{
    for (int i = 0; i < kCalls; ++i)
    {
        GL().BlendFuncSeparate((i & 1) ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA);
        GL().Enable(GL_BLEND);
    }
}

// Each pass makes three sets, so one run makes three million, measured against the two million GL
// calls of DirectBlendCalls. After an alternating run blendB is current, so the very first set
// here is a real change and the rest are repeats.
[[gnu::noinline]] void SameStateSets(StateBench& bench)
{
    for (int i = 0; i < kCalls; ++i)
    {
        bench.device->SetBlendState(bench.blendA, 0.0f);
        bench.device->SetDepthState(bench.depth);
        bench.device->SetRasterState(bench.raster);
    }
}

// Even passes set blendA and odd ones blendB, so inside the loop no set repeats the one before it.
// The loop ends on an odd index and leaves blendB current.
[[gnu::noinline]] void AlternatingBlendSets(StateBench& bench)
{
    for (int i = 0; i < kCalls; ++i)
        bench.device->SetBlendState((i & 1) ? bench.blendB : bench.blendA, 0.0f);
}

void BM_StateSetsAgainstDirectGL(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    StateBench bench;
    // The device needs a current context, which is why the context is checked first. On failure
    // the benchmark is marked and left before its loop.
    if (!bench.Create())
    {
        state.SkipWithError("no ES 2.0 device");
        return;
    }
    // GL calls made by a run of repeated sets once the objects are current.
    SameStateSets(bench);
    std::uint64_t repeatedCalls = 0;
    {
        // The block ends the recorder's life before the timed loops, so recording cannot slow
        // them. The count is read while the recorder still exists.
        GLCallRecorder recorder;
        for (int i = 0; i < 1000; ++i)
        {
            bench.device->SetBlendState(bench.blendA, 0.0f);
            bench.device->SetDepthState(bench.depth);
            bench.device->SetRasterState(bench.raster);
        }
        repeatedCalls = recorder.GetTotalCount();
    }
    Clock::duration direct{}, same{}, alternating{};
    for (auto _ : state)
    {
        // Four readings bound three groups that follow each other directly, so no time falls
        // between them and the direct group can serve as the base for both ratios.
        const Clock::time_point t0 = Clock::now();
        DirectBlendCalls();
        const Clock::time_point t1 = Clock::now();
        SameStateSets(bench);
        const Clock::time_point t2 = Clock::now();
        AlternatingBlendSets(bench);
        const Clock::time_point t3 = Clock::now();
        direct += t1 - t0;
        same += t2 - t1;
        alternating += t3 - t2;
    }
    // The base is converted once and tested before each division. With no measured ticks both
    // ratios report 0 instead of dividing by zero.
    const double directTicks = static_cast<double>(direct.count());
    state.counters["same_over_direct"] = directTicks > 0 ? static_cast<double>(same.count()) / directTicks : 0.0;
    state.counters["alternating_over_direct"] =
        directTicks > 0 ? static_cast<double>(alternating.count()) / directTicks : 0.0;
    // A repeat consists of a blend, a depth and a raster set, so this is GL calls per group of
    // three. A single stray call in the 1,000 repeats would show as 0.001.
    state.counters["gl_calls_per_repeated_set"] = static_cast<double>(repeatedCalls) / 1000.0;
}
BENCHMARK(BM_StateSetsAgainstDirectGL)->Unit(benchmark::kMillisecond);

// The ES 2.0 device installed as the engine's device, for benchmarks that draw through it.
struct InstalledDevice
{
    std::unique_ptr<GfxDeviceGLES20> device;
    // Resets the global capabilities before creating the device, then installs it. The engine's
    // pointer does not own the device; the unique_ptr does, so this object has to outlive whatever
    // draws through the device.
    InstalledDevice()
    {
        GetGraphicsCaps().Reset();
        device.reset(static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20()));
        SetGfxDevice(device.get());
    }
    // The order matters: the fixed-function caches are emptied while the device is still
    // installed, then the engine's pointer is cleared. The device itself is destroyed after this
    // body, when its member is.
    ~InstalledDevice()
    {
        EmptyFixedFunctionCaches();
        SetGfxDevice(nullptr);
    }
    InstalledDevice(const InstalledDevice&) = delete;
    InstalledDevice& operator=(const InstalledDevice&) = delete;
};

// These counts shape both the generated shader text and the direct calls it is compared with, so
// changing one changes both sides. With 20, 4 and 4, a direct pass makes 1 program, 20 vector, 4
// matrix and 8 texture calls, 33 in all.
constexpr int kGlslVectors = 20;
constexpr int kGlslMatrices = 4;
constexpr int kGlslSamplers = 4;
constexpr int kApplyRepeats = 1000;

// Builds one text with a vertex and a fragment section under their own #ifdef. The uniforms all
// feed the colour or the position, so the linker has no unused ones to drop, which would leave
// them without a location.
std::string MakeGlslBenchText()
{
    std::string text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvarying vec4 c;\n";
    // The sum grows by one term per vector: after two rounds it reads "_glesVertex + _V0 + _V1".
    std::string sum = "_glesVertex";
    for (int i = 0; i < kGlslVectors; ++i)
    {
        text += "uniform vec4 _V" + std::to_string(i) + ";\n";
        sum += " + _V" + std::to_string(i);
    }
    std::string matrices = "_glesVertex";
    for (int i = 0; i < kGlslMatrices; ++i)
    {
        text += "uniform mat4 _M" + std::to_string(i) + ";\n";
        // Each round wraps the earlier expression: two rounds give "_M1 * (_M0 * (_glesVertex))".
        // The brackets make every product a matrix times a vector instead of a matrix times a
        // matrix.
        matrices = "_M" + std::to_string(i) + " * (" + matrices + ")";
    }
    text += "void main() { c = " + sum + "; gl_Position = " + matrices + "; }\n#endif\n";
    text += "#ifdef FRAGMENT\nvarying lowp vec4 c;\n";
    // The samplers are chained the same way, as "c * texture2D(_T0, c.xy) * ...". The interpolated
    // colour also serves as the texture coordinate, so no further varying is needed.
    std::string samples = "c";
    for (int i = 0; i < kGlslSamplers; ++i)
    {
        text += "uniform sampler2D _T" + std::to_string(i) + ";\n";
        samples += " * texture2D(_T" + std::to_string(i) + ", c.xy)";
    }
    text += "void main() { gl_FragColor = " + samples + "; }\n#endif\n";
    return text;
}

// values must point to at least 16 floats: the vector calls read the first four and the matrix
// calls read all sixteen. The location arrays have to hold kGlslVectors and kGlslMatrices entries.
[[gnu::noinline]] void DirectUniformCalls(GLuint program, const GLint* vectors, const GLint* matrices,
                                          const float* values)
{
    GL().UseProgram(program);
    for (int i = 0; i < kGlslVectors; ++i)
        GL().Uniform4fv(vectors[i], 1, values);
    for (int i = 0; i < kGlslMatrices; ++i)
        GL().UniformMatrix4fv(matrices[i], 1, GL_FALSE, values);
    for (int i = 0; i < kGlslSamplers; ++i)
    {
        // The unit has to be selected before the bind, because glBindTexture acts on the active
        // unit. Units 0 to 3 get the texture names 1 to 4, and nothing is drawn with them in this
        // benchmark.
        GL().ActiveTexture(GL_TEXTURE0 + i);
        GL().BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(i + 1));
    }
}

// ApplyGlslProgram of a program with 20 vectors, 4 matrices and 4 samplers against the same
// uniform and bind calls issued directly ("apply_over_direct", target at most 2).
void BM_ApplyGlslProgramAgainstDirectGL(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    InstalledDevice installed;
    ShaderErrors errors;
    // The sub-program owns the GPU program fetched from it, so it stays in scope for the whole
    // run. Declared after the installed device, it is destroyed before it.
    ShaderLang::SubProgram owner("!!GLES" + MakeGlslBenchText(), errors);
    auto* program = static_cast<GlslGpuProgramGLES20*>(owner.GetGpuProgram());
    // A missing program and a GL name of 0 are treated alike, as a failed build, since the uniform
    // locations below need a linked program.
    if (!program || program->GetGLProgram(0) == 0)
    {
        state.SkipWithError("the benchmark program did not build");
        return;
    }
    ShaderLang::PropertySheet sheet;
    // The identity matrix is the value of the four matrix properties and also the 16 floats that
    // the direct calls read.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLint vectors[kGlslVectors], matrices[kGlslMatrices];
    const GLuint gl = program->GetGLProgram(0);
    // The same name goes to both sides: as a property in the sheet for the device and as a GL
    // location for the direct calls. The vectors differ in x, from 0 for _V0 to about 1.9 for
    // _V19.
    for (int i = 0; i < kGlslVectors; ++i)
    {
        const std::string name = "_V" + std::to_string(i);
        FastPropertyName id;
        id.Init(name.c_str());
        sheet.SetVector(id, 0.1f * i, 0.2f, 0.3f, 0.4f);
        vectors[i] = GL().GetUniformLocation(gl, name.c_str());
    }
    for (int i = 0; i < kGlslMatrices; ++i)
    {
        const std::string name = "_M" + std::to_string(i);
        FastPropertyName id;
        id.Init(name.c_str());
        sheet.SetMatrix(id, matrix);
        matrices[i] = GL().GetUniformLocation(gl, name.c_str());
    }
    installed.device->DisableFog();
    Clock::duration apply{}, direct{};
    for (auto _ : state)
    {
        // Applying is timed as 1,000 calls in a row and so is the direct group, so one clock
        // reading is spread over many calls.
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kApplyRepeats; ++i)
            benchmark::DoNotOptimize(ApplyGlslProgram(*program, &sheet, *installed.device));
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < kApplyRepeats; ++i)
            DirectUniformCalls(gl, vectors, matrices, matrix);
        const Clock::time_point t2 = Clock::now();
        apply += t1 - t0;
        direct += t2 - t1;
    }
    // Time per single apply is the total over iterations times 1,000. The direct figure uses the
    // same divisor, as its loop has the same length.
    const double applies = static_cast<double>(state.iterations()) * kApplyRepeats;
    state.counters["apply_ns"] = applies > 0 ? std::chrono::duration<double, std::nano>(apply).count() / applies : 0;
    state.counters["direct_ns"] = applies > 0 ? std::chrono::duration<double, std::nano>(direct).count() / applies : 0;
    state.counters["apply_over_direct"] =
        direct.count() > 0 ? static_cast<double>(apply.count()) / static_cast<double>(direct.count()) : 0.0;
}
BENCHMARK(BM_ApplyGlslProgramAgainstDirectGL)->Unit(benchmark::kMillisecond);

// First use of 50 distinct fixed-function keys (generate, compile, link) against the warm lookup
// of the same keys ("first_over_warm": what a level-load hitch costs; no target).
void BM_FixedFunctionFirstUseAgainstWarmLookup(benchmark::State& state)
{
    // Building programs needs a current context, so the check comes before the device is created.
    if (!RequireContext(state))
        return;
    InstalledDevice installed;
    std::vector<FixedFunctionStateGLES20> keys;
    for (int i = 0; i < 50; ++i)
    {
        FixedFunctionStateGLES20 key;
        key.texUnitCount = 1 + i % 3;
        for (int u = 0; u < key.texUnitCount; ++u)
            key.colorCombiner[u] = key.alphaCombiner[u] = 0x00010100u | static_cast<std::uint32_t>(u + i) % 4u;
        key.fogMode = static_cast<std::int8_t>(i % 4);
        key.lightingOn = static_cast<std::uint8_t>((i / 4) % 2);
        key.lightCount = key.lightingOn ? 4 : 0;
        key.alphaTestFunc = static_cast<std::int8_t>((i / 8) % 2 ? 5 : 0);
        keys.push_back(key);
    }
    Clock::duration first{}, warm{};
    for (auto _ : state)
    {
        // Emptying the caches comes before the first clock reading, so the first pass has to build
        // its programs anew and the cost of discarding the old ones is left out. The second pass
        // asks for the same keys straight after and finds them built.
        EmptyFixedFunctionCaches();
        const Clock::time_point t0 = Clock::now();
        for (const FixedFunctionStateGLES20& key : keys)
            benchmark::DoNotOptimize(GetFixedFunctionProgramGLES20(key));
        const Clock::time_point t1 = Clock::now();
        for (const FixedFunctionStateGLES20& key : keys)
            benchmark::DoNotOptimize(GetFixedFunctionProgramGLES20(key));
        const Clock::time_point t2 = Clock::now();
        first += t1 - t0;
        warm += t2 - t1;
    }
    // The two times are reported in different units, microseconds for a first use and nanoseconds
    // for a warm lookup. The ratio further down is taken from the raw clock ticks, so the units do
    // not enter it.
    state.counters["first_use_us_per_key"] =
        std::chrono::duration<double, std::micro>(first).count() / (50.0 * static_cast<double>(state.iterations()));
    state.counters["warm_ns_per_key"] =
        std::chrono::duration<double, std::nano>(warm).count() / (50.0 * static_cast<double>(state.iterations()));
    state.counters["first_over_warm"] =
        warm.count() > 0 ? static_cast<double>(first.count()) / static_cast<double>(warm.count()) : 0.0;
}
BENCHMARK(BM_FixedFunctionFirstUseAgainstWarmLookup)->Unit(benchmark::kMillisecond);

// A multiple of eight, so in the alternating loops each of the eight fog and blend combinations
// gets the same 1,250 draws.
constexpr int kChunkDraws = 10000;

// Three floats and a packed colour make 16 bytes without padding. The quads are copied into
// dynamic chunks byte for byte, so the field order must match the layout of a chunk with position
// and colour; the raw loops use the size as their stride.
struct ChunkVertex
{
    float x, y, z;
    std::uint32_t color;
};
// The corners go round the quad and reach from -1 to 1, which fills the viewport under an identity
// matrix. The colour's bytes are FF 00 00 FF, opaque red when read as four unsigned bytes.
const ChunkVertex kQuad[4] = {{-1, -1, 0, 0xFF0000FFu}, {1, -1, 0, 0xFF0000FFu}, {1, 1, 0, 0xFF0000FFu}, {-1, 1, 0, 0xFF0000FFu}};

// A fixed-function pass without textures on an 8 x 8 viewport.
void SetUpChunkPass(GfxDeviceGLES20& device, TextureCombinersHandle& combiners)
{
    // Fields not set here keep the defaults of GfxBlendState. The 0.5 passed with the blend state
    // is the same value the benchmark passes for its own blend objects later.
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    device.SetBlendState(device.CreateBlendState(blend), 0.5f);
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    device.SetViewport(0, 0, 8, 8);
    ShaderLang::TextureStage none;
    // The stage count is 0, yet a real stage is passed, so the pointer is valid. The handle goes
    // back through the reference parameter, and the caller needs it later to delete the combiners.
    combiners = device.CreateTextureCombiners(0, &none, nullptr, true, false);
    device.SetTextureCombiners(combiners, nullptr);
    device.DisableFog();
}

[[gnu::noinline]] void DeviceChunkDraws(GfxDeviceGLES20& device, const ChannelAssigns& channels, bool alternate,
                                        const DeviceBlendState* const* blends)
{
    // The chunk buffer is fetched once for the loop, while a new chunk is requested for each draw.
    // The mask names the position and colour channels, the two that ChunkVertex holds.
    DynamicVBO* dynamic = device.GetDynamicVBO();
    const std::uint32_t mask = 1u << kShaderChannelVertex | 1u << kShaderChannelColor;
    for (int i = 0; i < kChunkDraws; ++i)
    {
        if (alternate)
        {
            // Fog changes on every draw and the blend object every four: draw 6 has fog mode 2 and
            // blends[1], draw 8 is back at mode 0 and blends[0]. That cycles through 4 x 2 = 8
            // combinations.
            GfxFogParams fog;
            fog.mode = i % 4;
            fog.end = 10.0f;
            device.EnableFog(fog);
            device.SetBlendState(blends[(i / 4) % 2], 0.5f);
        }
        void* vertices = nullptr;
        void* indices = nullptr;
        dynamic->GetChunk(mask, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices);
        // The order is get, fill, release, draw. The release reports the 4 vertices and 0 indices
        // really written, and the draw is given the quad's two triangles.
        std::memcpy(vertices, kQuad, sizeof(kQuad));
        dynamic->ReleaseChunk(4, 0);
        dynamic->DrawChunk(channels, 2);
    }
}

// A hand-written program of the quads' two attributes; fragment is its colour expression.
GLuint LinkRawProgram(const char* fragment, GLint& mvp)
{
    // The vertex stage is fixed, so the programs differ only in the fragment text passed in. That
    // text has to declare the varying v exactly as it is written here.
    const char* vs = "attribute vec4 p; attribute vec4 c; uniform mat4 m; varying lowp vec4 v;\n"
                     "void main() { v = c; gl_Position = m * p; }\n";
    const GLuint v = GL().CreateShader(GL_VERTEX_SHADER);
    const GLuint f = GL().CreateShader(GL_FRAGMENT_SHADER);
    GL().ShaderSource(v, 1, &vs, nullptr);
    GL().ShaderSource(f, 1, &fragment, nullptr);
    GL().CompileShader(v);
    GL().CompileShader(f);
    const GLuint program = GL().CreateProgram();
    GL().AttachShader(program, v);
    GL().AttachShader(program, f);
    // Attribute locations take effect at the next link, so both are bound before LinkProgram. The
    // raw loops rely on position being 0 and colour being 1.
    GL().BindAttribLocation(program, 0, "p");
    GL().BindAttribLocation(program, 1, "c");
    GL().LinkProgram(program);
    // GL keeps a shader marked for deletion as long as it is attached, so deleting both here
    // leaves the program intact and lets them go together with it.
    GL().DeleteShader(v);
    GL().DeleteShader(f);
    GLint linked = 0;
    GL().GetProgramiv(program, GL_LINK_STATUS, &linked);
    // The location is written whether or not the link worked, so callers may use it only when the
    // returned name is not 0. A program that failed to link is deleted before returning.
    mvp = GL().GetUniformLocation(program, "m");
    if (linked == GL_TRUE)
        return program;
    GL().DeleteProgram(program);
    return 0;
}

// Four colour variants times two alpha-test variants. RawProgram's arrays are sized by it, and the
// index i % 4 + 4 * blend in RawEightKeyDraws stays within 0 to 7.
constexpr int kRawKeys = 8;

// Holds the GL objects of the raw side. Nothing is freed by a destructor: Destroy has to be called
// while the context is current.
struct RawProgram
{
    GLuint program = 0;
    GLuint quadIndices = 0;
    GLint mvp = -1;
    // The eight-key loop's programs: four fog-like colour variants, each with and without an
    // alpha test, as many as the device's keys.
    GLuint keyPrograms[kRawKeys] = {};
    GLint keyMvp[kRawKeys] = {};
    bool Create()
    {
        // Two triangles, 1-2-0 and 2-3-0, cover the quad and share the edge between corners 0 and
        // 2. The data is static and is uploaded once for both raw loops.
        static const std::uint16_t indices[6] = {1, 2, 0, 2, 3, 0};
        GL().GenBuffers(1, &quadIndices);
        GL().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
        GL().BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        program = LinkRawProgram("varying lowp vec4 v; void main() { gl_FragColor = v; }\n", mvp);
        for (int key = 0; key < kRawKeys; ++key)
        {
            char fragment[200];
            // Keys 0 to 3 scale the colour by 1/4 to 4/4, and keys 4 to 7 do the same with the
            // discard added. Key 5 gives "v * 2.0 / 4.0" followed by the alpha test.
            std::snprintf(fragment, sizeof(fragment),
                          "varying lowp vec4 v; void main() { lowp vec4 c = v * %d.0 / 4.0;%s gl_FragColor = c; }\n",
                          key % 4 + 1, key >= 4 ? " if (c.a <= 0.5) discard;" : "");
            keyPrograms[key] = LinkRawProgram(fragment, keyMvp[key]);
            if (keyPrograms[key] == 0)
                return false;
        }
        return program != 0;
    }
    // glDeleteProgram ignores the name 0, so entries that were not filled do no harm here.
    void Destroy()
    {
        GL().DeleteProgram(program);
        for (GLuint keyProgram : keyPrograms)
            GL().DeleteProgram(keyProgram);
        GL().DeleteBuffers(1, &quadIndices);
    }
};

// The same quads: client-memory vertices, indices from a quad element buffer.
[[gnu::noinline]] void RawChunkDraws(const RawProgram& raw, ChunkVertex* staging)
{
    // One identity matrix is uploaded again for each draw, so the raw loop pays for a matrix per
    // draw too.
    const Matrix4x4f identity;
    // With buffer 0 bound, the attribute pointers below are read as addresses in client memory.
    // The null passed to glDrawElements is in turn an offset into the bound index buffer.
    GL().BindBuffer(GL_ARRAY_BUFFER, 0);
    GL().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.quadIndices);
    GL().UseProgram(raw.program);
    GL().EnableVertexAttribArray(0);
    GL().EnableVertexAttribArray(1);
    for (int i = 0; i < kChunkDraws; ++i)
    {
        // The vertices are copied for each draw, as the device loop copies them into its chunk.
        // Client arrays are read when the draw is issued, so one staging quad can be reused.
        std::memcpy(staging, kQuad, sizeof(kQuad));
        GL().VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ChunkVertex), &staging->x);
        // The colour is passed as four normalised bytes, so 255 arrives in the shader as 1.0.
        GL().VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ChunkVertex), &staging->color);
        GL().UniformMatrix4fv(raw.mvp, 1, GL_FALSE, identity.m_Data);
        GL().DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }
}

// The same quads switching programs and blend state as the device's eight-key loop does: the
// program every draw (fog mode i % 4), the blend every four draws.
[[gnu::noinline]] void RawEightKeyDraws(const RawProgram& raw, ChunkVertex* staging)
{
    const Matrix4x4f identity;
    // The bindings are made again instead of being taken over from the loop before, so this loop
    // can run on its own or in another order.
    GL().BindBuffer(GL_ARRAY_BUFFER, 0);
    GL().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.quadIndices);
    GL().EnableVertexAttribArray(0);
    GL().EnableVertexAttribArray(1);
    for (int i = 0; i < kChunkDraws; ++i)
    {
        // Draws 0 to 3 have blend 0 and draws 4 to 7 blend 1. The GL blend call is made when i % 4
        // is 0, which is exactly where the value changes.
        const int blend = (i / 4) % 2;
        if (i % 4 == 0)
            GL().BlendFuncSeparate(GL_ONE, blend ? GL_ZERO : GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        // Draw 6 has i % 4 = 2 and blend 1, which gives key 6. The matrix location has to come
        // from the same key, since a location belongs to one program.
        const int key = i % 4 + 4 * blend;
        GL().UseProgram(raw.keyPrograms[key]);
        std::memcpy(staging, kQuad, sizeof(kQuad));
        GL().VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ChunkVertex), &staging->x);
        GL().VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ChunkVertex), &staging->color);
        GL().UniformMatrix4fv(raw.keyMvp[key], 1, GL_FALSE, identity.m_Data);
        GL().DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }
}

// 10,000 draws of a 4-vertex dynamic chunk through the draw preparation with one warm key and
// with eight alternating keys, against the same draws as raw GL calls: one hand-written program
// for the one key ("one_key_over_raw"), eight programs switched as the device switches them for
// the eight keys ("eight_keys_over_raw"); target at most 2 each.
void BM_DynamicChunkDrawsAgainstRawGL(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    InstalledDevice installed;
    // Taken once the device is installed; the reference is valid as long as the InstalledDevice
    // is, which is the whole benchmark.
    GfxDeviceGLES20& device = *installed.device;
    TextureCombinersHandle combiners = nullptr;
    SetUpChunkPass(device, combiners);
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    blend.alphaTest = kFuncGreater;
    // Both objects come from one descriptor and differ in the alpha test alone: blends[0] tests
    // for greater, blends[1] has the test disabled. The second slot stays null until the
    // descriptor has been changed.
    const DeviceBlendState* blends[2] = {device.CreateBlendState(blend), nullptr};
    blend.alphaTest = kFuncDisabled;
    blends[1] = device.CreateBlendState(blend);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    channels.Bind(kShaderChannelColor, 2);
    RawProgram raw;
    // Needs the context but not the device's state. A single program that fails to link ends the
    // benchmark, because the eight-key loop draws with all of them.
    if (!raw.Create())
    {
        state.SkipWithError("the raw program did not link");
        return;
    }
    std::vector<ChunkVertex> staging(4);
    DeviceChunkDraws(device, channels, true, blends); // warm every key
    Clock::duration one{}, eight{}, direct{}, directEight{};
    for (auto _ : state)
    {
        // The warm-up loop's last draw, 9,999, leaves fog mode 3 on. The one-key loop changes no
        // state itself, so its single state, no fog and no alpha test, is set here before the
        // clock starts.
        device.DisableFog();
        device.SetBlendState(blends[1], 0.5f);
        const Clock::time_point t0 = Clock::now();
        DeviceChunkDraws(device, channels, false, blends);
        // glFinish waits until the GL has carried out the commands so far. Without it, work queued
        // by one group would be paid for by the next one's timing.
        GL().Finish();
        const Clock::time_point t1 = Clock::now();
        DeviceChunkDraws(device, channels, true, blends);
        GL().Finish();
        const Clock::time_point t2 = Clock::now();
        RawChunkDraws(raw, staging.data());
        GL().Finish();
        const Clock::time_point t3 = Clock::now();
        RawEightKeyDraws(raw, staging.data());
        GL().Finish();
        const Clock::time_point t4 = Clock::now();
        // The device's attribute and program caches must not trust what the raw loop left.
        device.InvalidateState();
        // The pass is set up again once the state has been invalidated. Both steps lie after the
        // last clock reading, so the four groups do not pay for them.
        SetUpChunkPass(device, combiners);
        one += t1 - t0;
        eight += t2 - t1;
        direct += t3 - t2;
        directEight += t4 - t3;
    }
    device.DeleteTextureCombiners(combiners);
    // The raw objects are deleted by hand while the context is still current; the device goes
    // afterwards, at the end of the scope.
    raw.Destroy();
    const double draws = static_cast<double>(state.iterations()) * kChunkDraws;
    // One divisor serves the four groups, as each makes kChunkDraws draws per iteration. It
    // cancels out again in the ratios below.
    const auto ns = [draws](Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / draws; };
    state.counters["one_key_ns_per_draw"] = ns(one);
    state.counters["eight_keys_ns_per_draw"] = ns(eight);
    state.counters["raw_ns_per_draw"] = ns(direct);
    state.counters["raw_eight_keys_ns_per_draw"] = ns(directEight);
    state.counters["one_key_over_raw"] = direct.count() > 0 ? ns(one) / ns(direct) : 0.0;
    state.counters["eight_keys_over_raw"] = directEight.count() > 0 ? ns(eight) / ns(directEight) : 0.0;
}
BENCHMARK(BM_DynamicChunkDrawsAgainstRawGL)->Unit(benchmark::kMillisecond);

// Mesh draws of 5 meshes with 3 channel masks, with and without the vertex array caches
// ("vao_ns_per_draw", "plain_ns_per_draw"; report only: on llvmpipe they may not pay off).
void BM_MeshDrawsWithAndWithoutVertexArrays(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    InstalledDevice installed;
    GfxDeviceGLES20& device = *installed.device;
    TextureCombinersHandle combiners = nullptr;
    SetUpChunkPass(device, combiners);
    // One quad stored as a separate array for each channel, which is how VertexBufferData takes
    // its pointers. It is declared at function level, so the arrays outlive the buffers filled
    // from them.
    struct Mesh
    {
        float positions[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        std::uint32_t colors[4] = {~0u, ~0u, ~0u, ~0u};
        float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    } mesh;
    std::vector<VBO*> vbos;
    // The five buffers have equal contents but are separate objects, so going from one to the next
    // still changes the buffers that a draw uses.
    for (int i = 0; i < 5; ++i)
    {
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = mesh.positions;
        data.channels[kShaderChannelColor] = mesh.colors;
        data.channels[kShaderChannelTexCoord0] = mesh.uv;
        data.vertexCount = 4;
        IndexBufferData indices;
        indices.indices = mesh.indices;
        indices.count = 6;
        VBO* vbo = device.CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(indices);
        vbos.push_back(vbo);
    }
    // The three sets grow by one channel at a time: position, then colour, then texture
    // coordinates. The third starts as a copy of the second.
    ChannelAssigns masks[3];
    masks[0].Bind(kShaderChannelVertex, 1);
    masks[1].Bind(kShaderChannelVertex, 1);
    masks[1].Bind(kShaderChannelColor, 2);
    masks[2] = masks[1];
    masks[2].Bind(kShaderChannelTexCoord0, 5);
    constexpr int kRounds = 200;
    // The channel set changes with every draw and the mesh after every third, so neighbouring
    // draws differ in their vertex set-up. One run makes 200 x 5 x 3 = 3,000 draws, and the
    // closing Finish counts their execution in.
    const auto drawAll = [&]() {
        for (int round = 0; round < kRounds; ++round)
            for (VBO* vbo : vbos)
                for (const ChannelAssigns& mask : masks)
                    vbo->DrawVBO(mask, 0, 6, 0, 2, 0, 4, 0);
        GL().Finish();
    };
    // A reference to the global capabilities, not a copy, so writing the flag below switches the
    // path for the draws that follow.
    GfxCapabilities& caps = GetGraphicsCaps();
    const bool hadArrays = caps.hasVertexArrayObject;
    Clock::duration withArrays{}, without{};
    for (auto _ : state)
    {
        // The flag is put back to its first value rather than set to true. On a context without
        // vertex array objects both runs then take the plain path, and the two figures should come
        // out close.
        caps.hasVertexArrayObject = hadArrays;
        const Clock::time_point t0 = Clock::now();
        drawAll();
        const Clock::time_point t1 = Clock::now();
        caps.hasVertexArrayObject = false;
        drawAll();
        const Clock::time_point t2 = Clock::now();
        withArrays += t1 - t0;
        without += t2 - t1;
    }
    // The global flag is restored after the loop, since its last pass leaves it false and later
    // users of these capabilities would see that.
    caps.hasVertexArrayObject = hadArrays;
    // The buffers are handed back to the device that made them, which has to happen before it is
    // destroyed at the end of the scope.
    for (VBO* vbo : vbos)
        device.DeleteVBO(vbo);
    device.DeleteTextureCombiners(combiners);
    // 15 is the 5 meshes times the 3 channel sets; it has to follow if either number changes.
    const double draws = static_cast<double>(state.iterations()) * kRounds * 15;
    state.counters["vao_ns_per_draw"] = std::chrono::duration<double, std::nano>(withArrays).count() / draws;
    state.counters["plain_ns_per_draw"] = std::chrono::duration<double, std::nano>(without).count() / draws;
}
BENCHMARK(BM_MeshDrawsWithAndWithoutVertexArrays)->Unit(benchmark::kMillisecond);

// ARGB32 -> RGBA32 conversion of a 1024^2 level as the upload does it, against memcpy of the
// same bytes ("convert_over_memcpy": target at most 4).
void BM_ARGB32ConversionAgainstMemcpy(benchmark::State& state)
{
    // A level of 1024 x 1024 pixels of 4 bytes has rows of 4,096 bytes and 4,194,304 bytes in all.
    // The work is done in main memory, so no GL context is asked for.
    constexpr int kSize = 1024;
    // The source is initialised first, so its size can be used for the destination in the same
    // declaration. Its bytes are all equal, which means the channel order cannot be checked from
    // the result; the timing is what counts.
    std::vector<std::uint8_t> source(kSize * kSize * 4, 0x5A), destination(source.size());
    ImageReference from(kSize, kSize, kSize * 4, kTexFormatARGB32, source.data());
    ImageReference to(kSize, kSize, kSize * 4, kTexFormatRGBA32, destination.data());
    Clock::duration convert{}, copy{};
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        // The conversion and the copy write to the same destination from the same source, so both
        // touch the same amount of memory. Passing the pointer to DoNotOptimize after each one
        // keeps the written bytes in use.
        BlitImage(from, to);
        benchmark::DoNotOptimize(destination.data());
        const Clock::time_point t1 = Clock::now();
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        const Clock::time_point t2 = Clock::now();
        convert += t1 - t0;
        copy += t2 - t1;
    }
    state.counters["convert_over_memcpy"] =
        copy.count() > 0 ? static_cast<double>(convert.count()) / static_cast<double>(copy.count()) : 0.0;
}
BENCHMARK(BM_ARGB32ConversionAgainstMemcpy)->Unit(benchmark::kMillisecond);

// Immediate-mode quads against the same geometry through one dynamic chunk
// ("immediate_over_chunk": target at most 3; vertices per second of both).
void BM_ImmediateModeAgainstDynamicChunk(benchmark::State& state)
{
    if (!RequireContext(state))
        return;
    InstalledDevice installed;
    GfxDeviceGLES20& device = *installed.device;
    TextureCombinersHandle combiners = nullptr;
    SetUpChunkPass(device, combiners);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    channels.Bind(kShaderChannelColor, 2);
    // A batch is 500 quads or 2,000 vertices, and 20 batches make 40,000 vertices per group in
    // each iteration.
    constexpr int kQuads = 500;
    constexpr int kRepeats = 20;
    // The batch is prepared once outside the loop. The chunk side copies it in one piece, while
    // the immediate side walks through it vertex by vertex.
    std::vector<ChunkVertex> quads;
    for (int q = 0; q < kQuads; ++q)
        quads.insert(quads.end(), kQuad, kQuad + 4);
    Clock::duration immediate{}, chunk{};
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        for (int r = 0; r < kRepeats; ++r)
        {
            device.ImmediateBegin(2);
            // The colour is given again for each vertex, so a batch costs 2,000 colour and 2,000
            // vertex calls. It is the same red that the quads' packed colour holds.
            for (const ChunkVertex& v : quads)
            {
                device.ImmediateColor(1.0f, 0.0f, 0.0f, 1.0f);
                device.ImmediateVertex(v.x, v.y, v.z);
            }
            device.ImmediateEnd();
        }
        GL().Finish();
        const Clock::time_point t1 = Clock::now();
        DynamicVBO* dynamic = device.GetDynamicVBO();
        for (int r = 0; r < kRepeats; ++r)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            // One chunk takes the whole batch, so the fixed cost of getting, releasing and drawing
            // it is spread over 2,000 vertices. The draw is given 1,000 triangles, two per quad.
            dynamic->GetChunk(1u << kShaderChannelVertex | 1u << kShaderChannelColor, kQuads * 4, 0,
                              DynamicVBO::kDrawQuads, &vertices, &indices);
            std::memcpy(vertices, quads.data(), quads.size() * sizeof(ChunkVertex));
            dynamic->ReleaseChunk(kQuads * 4, 0);
            dynamic->DrawChunk(channels, kQuads * 2);
        }
        GL().Finish();
        const Clock::time_point t2 = Clock::now();
        immediate += t1 - t0;
        chunk += t2 - t1;
    }
    device.DeleteTextureCombiners(combiners);
    // The same vertex total divides into both times, so the two rates can be compared directly;
    // the ratio below is made from the times themselves.
    const double vertices = static_cast<double>(state.iterations()) * kRepeats * kQuads * 4;
    state.counters["immediate_vertices_per_s"] = vertices / std::chrono::duration<double>(immediate).count();
    state.counters["chunk_vertices_per_s"] = vertices / std::chrono::duration<double>(chunk).count();
    state.counters["immediate_over_chunk"] =
        chunk.count() > 0 ? static_cast<double>(immediate.count()) / static_cast<double>(chunk.count()) : 0.0;
}
BENCHMARK(BM_ImmediateModeAgainstDynamicChunk)->Unit(benchmark::kMillisecond);
// The ES 1.x device on an 8 x 8 OpenGL ES 1.1 screen. A two-stage SetTextureCombiners repeated
// with the same setup and sheet (the reuse switch off) must skip every glTexEnv through the word
// caches: "combiners_over_direct", target at most 0.5 of sending the setup's glActiveTexture /
// glTexEnvi / glTexEnvf group directly each time. The repeated render-state sets report their
// time per set and the GL calls per repeat counted by the recorder (target 0).
constexpr int kCombinerRepeats = 100000;

// A second, separate context with API version 1. Like the ES 2.0 one it is created on first use
// and a failure is remembered; its users have to make it current themselves.
GLESContext* BenchContextES1()
{
    static std::unique_ptr<GLESContext> context = [] {
        GLESContextOptions options;
        options.apiVersion = 1;
        options.width = 8;
        options.height = 8;
        return GLESContext::Create(options);
    }();
    return context.get();
}

// The group a two-stage modulate setup sends when nothing is cached.
[[gnu::noinline]] void DirectCombinerCalls()
{
    // Each unit gets one glActiveTexture and 13 glTexEnv calls. With the switch back to unit 0, a
    // repeat sends 2 x 14 + 1 = 29 calls.
    for (int i = 0; i < kCombinerRepeats; ++i)
    {
        for (GLenum unit = 0; unit < 2; ++unit)
        {
            GL().ActiveTexture(GL_TEXTURE0 + unit);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
            // Unit 0 multiplies its texture by the primary colour, and unit 1 multiplies the
            // result of unit 0 by its own texture. The alpha sources below follow the same rule.
            GL().TexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, unit == 0 ? GL_TEXTURE : GL_PREVIOUS);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, unit == 0 ? GL_PRIMARY_COLOR : GL_TEXTURE);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
            GL().TexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, unit == 0 ? GL_TEXTURE : GL_PREVIOUS);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, unit == 0 ? GL_PRIMARY_COLOR : GL_TEXTURE);
            GL().TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
            GL().TexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
        }
        GL().ActiveTexture(GL_TEXTURE0);
    }
}

// Sets one handle over and over without a property sheet. Whatever it still costs is the device's
// own checking, provided the setup was made current before the loop.
[[gnu::noinline]] void RepeatedCombiners(GfxDevice& device, TextureCombinersHandle setup)
{
    for (int i = 0; i < kCombinerRepeats; ++i)
        device.SetTextureCombiners(setup, nullptr);
}

void BM_ES1CombinersAgainstDirectGL(benchmark::State& state)
{
    GLESContext* context = BenchContextES1();
    // Making the context current comes before the device is created, since the device's GL calls
    // go to whichever context is current.
    if (!context || !context->MakeCurrent())
    {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    std::unique_ptr<GfxDevice> device(CreateGfxDeviceGLES());
    ShaderLang::TextureStage stages[2];
    // Colour and alpha share one word per stage. The two stages describe the same chain that
    // DirectCombinerCalls sends by hand, so a change to one needs the same change in the other.
    stages[0].colorCombiner = stages[0].alphaCombiner =
        MakeCombinerWord(1, kCombinerSourceTexture, kCombinerModulate, kCombinerSourcePrimary);
    stages[1].colorCombiner = stages[1].alphaCombiner =
        MakeCombinerWord(1, kCombinerSourcePrevious, kCombinerModulate, kCombinerSourceTexture);
    TextureCombinersHandle setup = device->CreateTextureCombiners(2, stages, nullptr, false, false);
    SetTextureCombinerReuse(false);
    // The first set brings the GL up to date. The second one, made under the recorder, is a true
    // repeat, and its glTexEnvi and glTexEnvf calls are what texenv_calls_per_repeat reports.
    device->SetTextureCombiners(setup, nullptr);
    std::uint64_t texEnvCalls = 0;
    {
        GLCallRecorder recorder;
        device->SetTextureCombiners(setup, nullptr);
        texEnvCalls = recorder.GetCount(GLEntry::TexEnvi) + recorder.GetCount(GLEntry::TexEnvf);
    }
    Clock::duration ours{};
    Clock::duration direct{};
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        RepeatedCombiners(*device, setup);
        const Clock::time_point t1 = Clock::now();
        DirectCombinerCalls();
        const Clock::time_point t2 = Clock::now();
        // The direct group left GL behind the caches: they are made true again, untimed.
        device->InvalidateState();
        // This set sends the whole setup again after the invalidation, so the next iteration's
        // timed loop starts with a repeat.
        device->SetTextureCombiners(setup, nullptr);
        ours += t1 - t0;
        direct += t2 - t1;
    }
    // The combiners go before the device that made them, and both go before the context is
    // switched below, so any GL clean-up still reaches the ES 1.1 context.
    device->DeleteTextureCombiners(setup);
    device.reset();
    state.counters["combiners_over_direct"] =
        direct.count() > 0 ? static_cast<double>(ours.count()) / static_cast<double>(direct.count()) : 0.0;
    state.counters["texenv_calls_per_repeat"] = static_cast<double>(texEnvCalls);
    // The ES 2.0 benchmarks check that their context exists but do not make it current, so it has
    // to be made current again here. This call may also be the one that creates it.
    if (BenchContext())
        BenchContext()->MakeCurrent();
}
BENCHMARK(BM_ES1CombinersAgainstDirectGL)->Unit(benchmark::kMillisecond);

void BM_ES1RepeatedStateSets(benchmark::State& state)
{
    GLESContext* context = BenchContextES1();
    if (!context || !context->MakeCurrent())
    {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    std::unique_ptr<GfxDevice> device(CreateGfxDeviceGLES());
    GfxBlendState blendState;
    blendState.srcBlend = blendState.srcBlendAlpha = kBlendSrcAlpha;
    blendState.dstBlend = blendState.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = device->CreateBlendState(blendState);
    GfxDepthState depthState;
    depthState.depthWrite = 1;
    depthState.depthFunc = kFuncLEqual;
    const DeviceDepthState* depth = device->CreateDepthState(depthState);
    GfxRasterState rasterState;
    rasterState.cullMode = kCullBack;
    const DeviceRasterState* raster = device->CreateRasterState(rasterState);
    // One set of each object before the loop makes them current, so the sets inside the loop are
    // all repeats.
    device->SetBlendState(blend, 0.5f);
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    Clock::duration blendTime{}, depthTime{}, rasterTime{};
    std::uint64_t calls = 0;
    std::uint64_t sets = 0;
    for (auto _ : state)
    {
        // A new recorder per iteration starts from zero, and its total is read before it goes out
        // of scope. It is present during the timings, so GL calls made there would add recording
        // time too.
        GLCallRecorder recorder;
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kCombinerRepeats; ++i)
            device->SetBlendState(blend, 0.5f);
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < kCombinerRepeats; ++i)
            device->SetDepthState(depth);
        const Clock::time_point t2 = Clock::now();
        for (int i = 0; i < kCombinerRepeats; ++i)
            device->SetRasterState(raster);
        const Clock::time_point t3 = Clock::now();
        blendTime += t1 - t0;
        depthTime += t2 - t1;
        rasterTime += t3 - t2;
        calls += recorder.GetTotalCount();
        // Each iteration adds three loops of 100,000, so 300,000 sets. The counter below divides
        // the recorded calls by this total and so gives GL calls per single set.
        sets += 3 * kCombinerRepeats;
    }
    const double repeats = static_cast<double>(state.iterations()) * kCombinerRepeats;
    state.counters["blend_ns_per_set"] = std::chrono::duration<double, std::nano>(blendTime).count() / repeats;
    state.counters["depth_ns_per_set"] = std::chrono::duration<double, std::nano>(depthTime).count() / repeats;
    state.counters["raster_ns_per_set"] = std::chrono::duration<double, std::nano>(rasterTime).count() / repeats;
    state.counters["gl_calls_per_repeat"] = sets > 0 ? static_cast<double>(calls) / static_cast<double>(sets) : 0.0;
    // The device is destroyed while its own context is still current, and the ES 2.0 context is
    // brought back after that.
    device.reset();
    if (BenchContext())
        BenchContext()->MakeCurrent();
}
BENCHMARK(BM_ES1RepeatedStateSets)->Unit(benchmark::kMillisecond);

// 10k draws of one 24-vertex, 36-index mesh through GLESVBO::DrawVBO with a warm state, against
// the same draws as raw ES 1.1 calls ("vbo_over_raw": target at most 1.3), with the dynamic
// buffer's chunks of the same mesh beside them ("dynamic_over_raw", report only).
void BM_ES1MeshDrawsAgainstRawGL(benchmark::State& state)
{
    GLESContext* context = BenchContextES1();
    if (!context || !context->MakeCurrent())
    {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    std::unique_ptr<GfxDevice> device(CreateGfxDeviceGLES());
    // The device is installed for the draws below and has to be taken out again before it is
    // destroyed at the end.
    SetGfxDevice(device.get());
    // Eight floats, 32 bytes, interleaved. The raw draws use the offsets 0, 12 and 24 into it, and
    // the dynamic chunks are filled from it byte for byte, so it must match their layout of
    // position, normal and texture coordinate.
    struct Vertex
    {
        float position[3], normal[3], uv[2];
    };
    std::vector<Vertex> vertices(24);
    std::vector<float> positions, normals, uvs;
    // The same values are stored twice, interleaved for the raw and chunk draws and as separate
    // arrays for UpdateVertexData. The points all lie on the line y = -x (v = 12 gives 0, 0, 0),
    // so the triangles have no area and filling pixels hardly enters the times.
    for (int v = 0; v < 24; ++v)
    {
        const float f = static_cast<float>(v) / 24.0f;
        vertices[v] = {{f - 0.5f, 0.5f - f, 0.0f}, {0.0f, 0.0f, -1.0f}, {f, 1.0f - f}};
        positions.insert(positions.end(), vertices[v].position, vertices[v].position + 3);
        normals.insert(normals.end(), vertices[v].normal, vertices[v].normal + 3);
        uvs.insert(uvs.end(), vertices[v].uv, vertices[v].uv + 2);
    }
    std::vector<std::uint16_t> indices;
    // Each face uses four vertices of its own: face 2 gives 8, 9, 10, 8, 10, 11. Six faces make 36
    // indices or 12 triangles, the numbers passed to the draws below.
    for (int face = 0; face < 6; ++face)
        for (int i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<std::uint16_t>(face * 4 + i));
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = positions.data();
    data.channels[kShaderChannelNormal] = normals.data();
    data.channels[kShaderChannelTexCoord0] = uvs.data();
    data.vertexCount = 24;
    IndexBufferData indexData;
    indexData.indices = indices.data();
    indexData.count = 36;
    VBO* vbo = device->CreateVBO();
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(indexData);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    channels.Bind(kShaderChannelNormal, 3);
    channels.Bind(kShaderChannelTexCoord0, 5);
    const std::uint32_t mask = 1u << kShaderChannelVertex | 1u << kShaderChannelNormal | 1u << kShaderChannelTexCoord0;
    DynamicVBO* dynamic = device->GetDynamicVBO();

    // The raw side gets its own buffer object of 24 x 32 = 768 bytes. It belongs to this function,
    // not to the device, and is deleted by hand after the loop.
    GLuint buffer = 0;
    GL().GenBuffers(1, &buffer);
    GL().BindBuffer(GL_ARRAY_BUFFER, buffer);
    GL().BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                    GL_STATIC_DRAW);
    constexpr int kDraws = 10000;
    // The three lambdas issue the same number of draws of the same mesh and end with glFinish, so
    // each one's time includes the execution of its own commands.
    const auto ours = [&] {
        for (int i = 0; i < kDraws; ++i)
            vbo->DrawVBO(channels, 0, 36, 0, 12, 0, 24, 0);
        GL().Finish();
    };
    const auto chunks = [&] {
        for (int i = 0; i < kDraws; ++i)
        {
            void* chunkVertices = nullptr;
            void* chunkIndices = nullptr;
            // A refused chunk ends the loop before the null pointers could be written to. The
            // counts given on release equal those requested, 24 vertices and 36 indices.
            if (!dynamic->GetChunk(mask, 24, 36, DynamicVBO::kDrawIndexedTriangles, &chunkVertices, &chunkIndices))
                break;
            std::memcpy(chunkVertices, vertices.data(), vertices.size() * sizeof(Vertex));
            std::memcpy(chunkIndices, indices.data(), indices.size() * sizeof(std::uint16_t));
            dynamic->ReleaseChunk(24, 36);
            dynamic->DrawChunk(channels, 12);
        }
        GL().Finish();
    };
    const auto raw = [&] {
        const GLsizei stride = sizeof(Vertex);
        for (int i = 0; i < kDraws; ++i)
        {
            GL().BindBuffer(GL_ARRAY_BUFFER, buffer);
            // With a buffer bound to GL_ARRAY_BUFFER, these pointer arguments are byte offsets
            // into it, which is why offsetof is cast to a pointer.
            GL().VertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
            GL().NormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Vertex, normal)));
            GL().TexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Vertex, uv)));
            GL().DrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, indices.data());
        }
        GL().Finish();
    };
    // Gives plain clock ticks as a double. They are used in ratios alone, so the unit does not
    // matter.
    const auto timed = [](const auto& run) {
        const Clock::time_point start = Clock::now();
        run();
        return static_cast<double>((Clock::now() - start).count());
    };
    // Each iteration pairs the three groups; the ratios are the medians of the iterations'
    // ratios, so a burst of load on the shared machine during one group does not decide them.
    // Which of ours and raw goes first alternates.
    std::vector<double> vboRatios, dynamicRatios;
    bool oursFirst = true;
    for (auto _ : state)
    {
        double oursTime = 0.0, rawTime = 0.0;
        // The client arrays are enabled before the clock starts, so the raw time covers the
        // pointer set-up and the draws. rawTime is written through the reference capture.
        const auto runRaw = [&] {
            DisableClientStatesGLES();
            GL().EnableClientState(GL_VERTEX_ARRAY);
            GL().EnableClientState(GL_NORMAL_ARRAY);
            GL().ClientActiveTexture(GL_TEXTURE0);
            GL().EnableClientState(GL_TEXTURE_COORD_ARRAY);
            rawTime = timed(raw);
            // The raw group went behind the device's client-array mask: start it from nothing again.
            DisableClientStatesGLES();
        };
        const auto runOurs = [&] {
            vbo->DrawVBO(channels, 0, 36, 0, 12, 0, 24, 0); // warm state
            oursTime = timed(ours);
        };
        // The comma runs the two calls from left to right, so both branches time both groups and
        // differ just in their order.
        if (oursFirst)
            runOurs(), runRaw();
        else
            runRaw(), runOurs();
        oursFirst = !oursFirst;
        // The chunks run after the other two in each iteration, whichever of those went first.
        const double chunkTime = timed(chunks);
        // Both ratios share the raw time as divisor and are stored together, so the two lists stay
        // equally long. An iteration without measurable raw time is dropped.
        if (rawTime > 0.0)
        {
            vboRatios.push_back(oursTime / rawTime);
            dynamicRatios.push_back(chunkTime / rawTime);
        }
    }
    // The buffers are released first, then the engine's device pointer is cleared, and the device
    // goes last, with the ES 1.1 context still current.
    GL().DeleteBuffers(1, &buffer);
    device->DeleteVBO(vbo);
    SetGfxDevice(nullptr);
    device.reset();
    // nth_element puts the value at index size / 2 in its sorted place without sorting the rest,
    // and it reorders the caller's list. With 5 values that is the third smallest, with 4 also the
    // third, the upper of the middle two. An empty list gives 0.
    const auto median = [](std::vector<double>& values) {
        if (values.empty())
            return 0.0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    state.counters["vbo_over_raw"] = median(vboRatios);
    state.counters["dynamic_over_raw"] = median(dynamicRatios);
    if (BenchContext())
        BenchContext()->MakeCurrent();
}
BENCHMARK(BM_ES1MeshDrawsAgainstRawGL)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

// The particle renderer's costs, each against a baseline timed in the same iterations:
// (a) quad generation per render mode into a host buffer, against a memcpy of the same 208 bytes
//     a particle ("over_memcpy"; billboards at 1535 particles: 8 or less), and a 5333-particle
//     chunk in jobs against the same chunk on one thread ("job_speedup", with "cores");
// (b) sorting 10,000 particles by depth, random and presorted, against std::sort of the (index,
//     key) pairs alone ("sort_over_std"; 2.5 or less);
// (c) a frame of 10,000 billboards of one system through ParticleSystemRenderer::Render on the ES
//     2.0 device (surfaceless, 480 x 320), against a raw loop that uploads the same 40,000
//     precomputed vertices into one buffer and draws them with the same program and quad indices;
//     both end in a one-pixel read-back ("engine_over_raw"; 1.5 or less).
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Platform/GLES/GLESContext.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/ParticleSystem/ParticleQuads.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRenderValues.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSort.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Threads/JobScheduler.h"
#include "tests/TestSupport/TestObjects.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Ratio(Clock::duration over, Clock::duration base)
{
    return base.count() > 0 ? static_cast<double>(over.count()) / static_cast<double>(base.count()) : 0.0;
}

// count particles spread in front of the camera (view space −z), sizes and rotations varied,
// moving, with a 4 × 4 sheet position each.
struct Storage
{
    ParticleSystemParticles particles;
    ParticleRenderValues values;

    explicit Storage(int count, unsigned seed = 7)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        particles.Resize(count);
        values.color.resize(static_cast<std::size_t>(count));
        values.size.resize(static_cast<std::size_t>(count));
        values.sheetFrame.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            particles.position[i] = Vector3f(unit(random) * 4.0f, unit(random) * 3.0f, -6.0f + unit(random) * 2.0f);
            particles.velocity[i] = Vector3f(unit(random), unit(random), unit(random));
            particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            particles.rotation[i] = unit(random) * 3.0f;
            particles.size[i] = 0.1f;
            particles.color[i] = ColorRGBA32(255, 160, 60, 200);
            particles.lifetime[i] = particles.startLifetime[i] = 2.0f;
            values.color[i] = particles.color[i];
            values.size[i] = 0.05f + 0.1f * (unit(random) + 1.0f);
            values.sheetFrame[i] = 0.5f * (unit(random) + 1.0f) * 0.99f;
        }
    }
};

// The job scheduler a case runs with, as the engine makes one at start-up; the case removes the
// one it made, so no case runs with or without workers depending on which ran before it.
class ScopedJobScheduler
{
public:
    ScopedJobScheduler() : m_Made(GetJobSchedulerPtr() == nullptr)
    {
        if (m_Made)
            CreateJobScheduler(GetProcessorCount());
    }
    ~ScopedJobScheduler()
    {
        if (m_Made)
            DestroyJobScheduler();
    }
    ScopedJobScheduler(const ScopedJobScheduler&) = delete;
    ScopedJobScheduler& operator=(const ScopedJobScheduler&) = delete;

private:
    bool m_Made;
};

ParticleRenderContext QuadContext(int mode)
{
    ParticleRenderContext context;
    context.renderMode = mode;
    context.tilesX = context.tilesY = 4;
    context.maxParticleSize = 0.5f;
    context.farPlaneWidth = 1150.0f;
    context.farClip = 1000.0f;
    context.velocityScale = 0.2f;
    return context;
}

// (a) One chunk of count particles: the engine's generation (jobs from 1536 on), a memcpy of the
// same bytes, and for the job case the same chunk on one thread.
void BM_GenerateQuads(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const bool jobs = count >= 1536;
    std::unique_ptr<ScopedJobScheduler> scheduler;
    if (jobs)
        scheduler = std::make_unique<ScopedJobScheduler>();
    const Storage storage(count);
    const ParticleRenderContext context = QuadContext(mode);
    const std::size_t bytes = 4u * static_cast<std::size_t>(count) * sizeof(ParticleVertex);
    std::vector<ParticleVertex> out(4u * static_cast<std::size_t>(count));
    std::vector<std::uint8_t> source(bytes, 1), copy(bytes);
    Clock::duration engine{}, plain{}, single{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        GenerateParticleQuadChunk(context, storage.particles, storage.values, 0, count, out.data());
        benchmark::ClobberMemory();
        engine += Clock::now() - start;
        start = Clock::now();
        std::memcpy(copy.data(), source.data(), bytes);
        benchmark::ClobberMemory();
        plain += Clock::now() - start;
        if (jobs)
        {
            start = Clock::now();
            GenerateParticleQuads(ParticleQuadJob{&context, &storage.particles, &storage.values, 0, count, out.data()});
            benchmark::ClobberMemory();
            single += Clock::now() - start;
        }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(copy.data());
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine_us"] = std::chrono::duration<double, std::micro>(engine).count() / iterations;
    state.counters["memcpy_us"] = std::chrono::duration<double, std::micro>(plain).count() / iterations;
    state.counters["over_memcpy"] = Ratio(engine, plain);
    if (jobs)
    {
        state.counters["job_speedup"] = Ratio(single, engine);
        state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    }
}
BENCHMARK(BM_GenerateQuads)
    ->ArgNames({"mode", "n"})
    ->ArgsProduct({{0, 1, 2, 3}, {1535, 5333}})
    ->Unit(benchmark::kMicrosecond);

// (b) The storage's twelve arrays sorted by view depth against std::sort of the pairs alone, both
// from the same starting order each iteration.
void BM_SortParticlesByKey(benchmark::State& state)
{
    constexpr int kCount = 10000;
    const bool presorted = state.range(0) != 0;
    Storage storage(kCount);
    storage.particles.CreateAxisOfRotation();
    storage.particles.CreateEmitAccumulator();
    const Matrix4x4f view; // identity: the key is −z
    if (presorted)
        SortParticlesByKey(storage.particles, view, ParticleSortKey::ViewDepth);
    const Vector3f* firstPosition = storage.particles.position.data();
    std::vector<Vector3f> positions(firstPosition, firstPosition + kCount);
    std::vector<std::pair<int, int>> pairs(kCount), original(kCount);
    for (int i = 0; i < kCount; ++i)
        original[static_cast<std::size_t>(i)] = {i, ParticleSortKeyFromScaled(positions[static_cast<std::size_t>(i)].z * 40000.0f)};
    Clock::duration engine{}, plain{};
    for (auto _ : state)
    {
        std::copy(positions.begin(), positions.end(), storage.particles.position.data());
        pairs = original;
        Clock::time_point start = Clock::now();
        SortParticlesByKey(storage.particles, view, ParticleSortKey::ViewDepth);
        benchmark::ClobberMemory();
        engine += Clock::now() - start;
        start = Clock::now();
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        benchmark::ClobberMemory();
        plain += Clock::now() - start;
    }
    benchmark::DoNotOptimize(pairs.data());
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine_us"] = std::chrono::duration<double, std::micro>(engine).count() / iterations;
    state.counters["std_sort_us"] = std::chrono::duration<double, std::micro>(plain).count() / iterations;
    state.counters["sort_over_std"] = Ratio(engine, plain);
}
BENCHMARK(BM_SortParticlesByKey)->ArgName("presorted")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// (c) The frame on the real device.
constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kFrameParticles = 10000;

const char* const kVertexProgram = "attribute vec4 p;\n"
                                   "attribute vec4 col;\n"
                                   "uniform mat4 m;\n"
                                   "varying lowp vec4 c;\n"
                                   "void main() { gl_Position = m * p; c = col; }\n";
const char* const kFragmentProgram = "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n";

// The raw program as the engine's one-pass shader: the same text under the engine's names.
const char* const kShader =
    "Shader \"Bench/ParticleColor\" {\n"
    " SubShader { Pass { Tags { \"LightMode\" = \"Always\" }\n"
    "  Cull Off ZWrite Off\n"
    "  Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" Vertex Bind \"color\" Color \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesColor;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "varying lowp vec4 c;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; c = _glesColor; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 c;\n"
    "void main() { gl_FragColor = c; }\n"
    "#endif\n"
    "\" } }\n"
    "  Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n"
    " } }\n"
    "}\n";

class Engine
{
public:
    static Engine& Get()
    {
        static Engine engine;
        return engine;
    }
    bool Ready() const { return m_Context != nullptr && m_Device != nullptr && m_System != nullptr; }

    void Frame()
    {
        GetRenderManager().RenderCameras();
        std::uint8_t pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel[0]);
    }
    // The raw loop binds its program, buffers and blend state behind the device, which keeps what
    // it last set: after it, outside the timing, the device forgets what it believes GL holds.
    void Resume() { m_Device->InvalidateState(); }
    ParticleSystem& GetSystem() { return *m_System; }
    Camera& GetCamera() { return *m_Camera; }

private:
    Engine()
    {
        EnsureObjectModelInitialized();
        GetMessageHandler().InitializeMessageIdentifiers();
        CallClassInitFunctions();
        InitializeMessageHandlers();
        GLESContextOptions options;
        options.width = kWidth;
        options.height = kHeight;
        m_Context = GLESContext::Create(options);
        if (m_Context == nullptr)
            return;
        GetGraphicsCaps().Reset();
        m_Device.reset(static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20()));
        if (m_Device == nullptr)
            return;
        SetGfxDevice(m_Device.get());
        ShaderLang::InitShaderLang();
        SetManagerInContext(kScriptMapper, NewTestObject<ScriptMapper>());
        SetManagerInContext(kTimeManager, NewTestObject<TimeManager>());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kWidth, kHeight));
        m_Device->SetViewport(0, 0, kWidth, kHeight);
        SetManagerInContext(kRenderSettings, NewTestObject<RenderSettings>());
        auto* quality = NewTestObject<QualitySettings>();
        quality->ResetDefaults();
        SetManagerInContext(kQualitySettings, quality);
        SetManagerInContext(kBuildSettings, NewTestObject<BuildSettings>());
        SetManagerInContext(kScene, NewTestObject<Tovak::Scene>());
        Tovak::Material* material = Tovak::Material::CreateMaterialFromText(kShader, 0);
        Tovak::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = cameraObject->QueryComponent<Camera>();
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(1000.0f);

        // The particles in front of the camera (which looks along +z): world z from 4 to 8.
        Tovak::GameObject* gameObject = CreateGameObject("Particles", "Transform", "ParticleSystem", nullptr);
        m_System = gameObject->QueryComponent<ParticleSystem>();
        m_System->GetEmissionModule().SetEnabled(false);
        Storage storage(kFrameParticles);
        std::vector<ParticleSystemParticle> records(kFrameParticles);
        storage.particles.CreateAxisOfRotation();
        storage.particles.CreateEmitAccumulator();
        storage.particles.CopyToRecords(records.data(), kFrameParticles);
        for (ParticleSystemParticle& r : records)
        {
            r.position.z = -r.position.z;
            r.size = 0.15f;
        }
        m_System->SetParticles(records.data(), kFrameParticles);
        auto* renderer = gameObject->QueryComponent<ParticleSystemRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
        renderer->SetParticleWorldAABB(AABB(Vector3f(0, 0, 6), Vector3f(6, 5, 3)));
        Renderer::UpdateAllPendingRenderers();
    }

    std::unique_ptr<GLESContext> m_Context;
    std::unique_ptr<GfxDeviceGLES20> m_Device;
    Camera* m_Camera = nullptr;
    ParticleSystem* m_System = nullptr;
};

// The raw loop: the same vertices (generated once, as the engine writes them for this camera),
// uploaded into one buffer every frame and drawn as quads through a shared index buffer.
class RawParticles
{
public:
    explicit RawParticles(const std::vector<ParticleVertex>& vertices, const Matrix4x4f& projection)
        : m_Vertices(vertices), m_Projection(projection)
    {
        m_Program = glCreateProgram();
        for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, kVertexProgram}, {GL_FRAGMENT_SHADER, kFragmentProgram}})
        {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(m_Program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(m_Program, 0, "p");
        glBindAttribLocation(m_Program, 1, "col");
        glLinkProgram(m_Program);
        m_Matrix = glGetUniformLocation(m_Program, "m");
        const std::size_t quads = m_Vertices.size() / 4;
        std::vector<std::uint16_t> indices;
        indices.reserve(quads * 6);
        for (std::size_t q = 0; q < quads; ++q)
        {
            const auto base = static_cast<std::uint16_t>(4 * q);
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(static_cast<std::uint16_t>(base + k));
        }
        glGenBuffers(1, &m_Buffer);
        glGenBuffers(1, &m_Indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        m_IndexCount = static_cast<GLsizei>(indices.size());
    }
    ~RawParticles()
    {
        glDeleteBuffers(1, &m_Buffer);
        glDeleteBuffers(1, &m_Indices);
        glDeleteProgram(m_Program);
    }
    void Frame()
    {
        glClearColor(0.2f, 0.4f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(m_Program);
        glUniformMatrix4fv(m_Matrix, 1, GL_FALSE, m_Projection.m_Data);
        glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Vertices.size() * sizeof(ParticleVertex)),
                     m_Vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex),
                              reinterpret_cast<const void*>(offsetof(ParticleVertex, color)));
        glDrawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, nullptr);
        glDisableVertexAttribArray(1);
        std::uint8_t pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel[0]);
    }

private:
    std::vector<ParticleVertex> m_Vertices;
    Matrix4x4f m_Projection;
    GLuint m_Program = 0;
    GLint m_Matrix = -1;
    GLuint m_Buffer = 0;
    GLuint m_Indices = 0;
    GLsizei m_IndexCount = 0;
};

// Whether anything but the clear colour is in the frame.
bool FrameIsDrawn()
{
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (!(pixels[i] == 51 && pixels[i + 1] == 102 && pixels[i + 2] == 204))
            return true;
    return false;
}

void BM_ParticleFrame(benchmark::State& state)
{
    const ScopedJobScheduler scheduler;
    Engine& engine = Engine::Get();
    if (!engine.Ready())
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // An earlier run's raw loop deleted the buffers it had bound.
    engine.Resume();
    engine.Frame();
    const bool engineDraws = FrameIsDrawn();
    // The raw loop's vertices: the engine's own for this camera, in view space.
    Camera& camera = engine.GetCamera();
    ParticleSystem& system = engine.GetSystem();
    ParticleRenderContext context;
    context.view = camera.GetWorldToCameraMatrix();
    context.maxParticleSize = 0.5f;
    context.farPlaneWidth = camera.CalculateFarPlaneWorldWidth();
    context.farClip = camera.GetFar();
    ParticleRenderValues values;
    system.UpdateRenderValues(system.GetParticles(), values);
    std::vector<ParticleVertex> vertices(4u * kFrameParticles);
    GenerateParticleQuads(ParticleQuadJob{&context, &system.GetParticles(), &values, 0, kFrameParticles, vertices.data()});
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 0.3f, 1000.0f);
    RawParticles raw(vertices, projection);
    raw.Frame();
    engine.Resume();
    if (!engineDraws || !FrameIsDrawn())
    {
        state.SkipWithError(engineDraws ? "the raw loop draws nothing" : "the engine draws nothing");
        return;
    }
    Clock::duration engineTime{}, rawTime{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        engine.Frame();
        engineTime += Clock::now() - start;
        start = Clock::now();
        raw.Frame();
        rawTime += Clock::now() - start;
        engine.Resume();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_us"] = std::chrono::duration<double, std::micro>(engineTime).count() / frames;
    state.counters["raw_us"] = std::chrono::duration<double, std::micro>(rawTime).count() / frames;
    state.counters["engine_over_raw"] = Ratio(engineTime, rawTime);
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

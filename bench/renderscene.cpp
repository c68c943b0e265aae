// A frame of N mesh renderers through the engine against a raw ES 2.0 loop drawing the same N
// meshes, both on one surfaceless 480 x 320 context and timed in the same iterations
// ("engine_over_raw"; the target at N = 200 is 1.5 or less). Engine: N game objects with their own
// 24-vertex cube mesh, mesh filter and mesh renderer, one material whose one "ALWAYS" pass is
// the raw loop's program, one camera with a solid clear, no lights, dynamic batching off unless
// the second argument is 1; a frame is RenderManager::RenderCameras and a one-pixel read-back.
// Raw: the same cubes in their own vertex and index buffers, one program, per mesh the matrix,
// the two buffer binds, the attribute pointer and a 36-index draw; a clear and the read-back.
// The engine's draw path binds each mesh's own vertex array object where GL has them, which this
// driver charges for beyond the binds above: a second raw loop draws the same cubes through one
// vertex array object each (bind, matrix, draw), the calls the engine's path makes, and
// "engine_over_raw_arrays" is the engine's frame over that one ("raw_arrays_us"); it runs after
// the first raw loop, so the first keeps the state it met before. "engine_gl_calls_per_cube" is
// the GL calls of one recorded engine frame over N, outside the timing: the raw loop with arrays
// makes three per cube (bind, matrix, draw) and five per frame.
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Platform/GLES/GLCallRecorder.h"
#include "Platform/GLES/GLESContext.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Graphics/Transform.h"
#include "Platform/GLES/GLFunctions.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "tests/TestSupport/TestObjects.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kColumns = 20;
constexpr float kSpacing = 1.5f;

const char* const kVertexProgram = "attribute vec3 p;\n"
                                   "uniform mat4 m;\n"
                                   "varying vec4 c;\n"
                                   "void main() { gl_Position = m * vec4(p, 1.0); c = vec4(p + 0.5, 1.0); }\n";
const char* const kFragmentProgram = "varying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n";

// The raw program as the engine's one-pass shader: the same text under the engine's names.
const char* const kShader =
    "Shader \"Bench/Flat\" {\n"
    " SubShader { Pass { Tags { \"LightMode\" = \"Always\" }\n"
    "  Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" Vertex \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "varying vec4 c;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; c = vec4(_glesVertex.xyz + 0.5, 1.0); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 c;\n"
    "void main() { gl_FragColor = c; }\n"
    "#endif\n"
    "\" } }\n"
    "  Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n"
    " } }\n"
    "}\n";

struct CubeData
{
    std::vector<Vector3f> positions;
    std::vector<std::uint16_t> indices;
};

CubeData MakeCubeData()
{
    CubeData cube;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int face = 0; face < 6; ++face)
    {
        const Vector3f n = axes[face / 2] * (face % 2 == 0 ? 1.0f : -1.0f);
        const Vector3f u = axes[(face / 2 + 1) % 3], v = axes[(face / 2 + 2) % 3];
        const std::uint16_t first = static_cast<std::uint16_t>(cube.positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            cube.positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
        for (int i : {0, 1, 2, 0, 2, 3})
            cube.indices.push_back(static_cast<std::uint16_t>(first + i));
    }
    return cube;
}

Vector3f GridPosition(int i)
{
    return Vector3f((static_cast<float>(i % kColumns) - 0.5f * (kColumns - 1)) * kSpacing,
                    static_cast<float>(i / kColumns) * kSpacing, 0.0f);
}

// The camera's distance that keeps the whole grid of count cubes in view.
float CameraDistance(int count)
{
    const int rows = (count + kColumns - 1) / kColumns;
    const float halfHeight = std::max(rows * kSpacing, kColumns * kSpacing / 1.5f) * 0.5f + 1.0f;
    return halfHeight / std::tan(30.0f * 3.14159265f / 180.0f) + 1.0f;
}

class Engine
{
public:
    static Engine& Get()
    {
        static Engine engine;
        return engine;
    }
    bool Ready() const { return m_Context != nullptr && m_Device != nullptr; }

    void Build(int count, bool dynamicBatching)
    {
        Clear();
        m_Build->SetEnableDynamicBatching(dynamicBatching);
        const CubeData cube = MakeCubeData();
        for (int i = 0; i < count; ++i)
        {
            Mesh* mesh = NewTestObject<Mesh>();
            mesh->ResetDefaults();
            mesh->SetVertices(cube.positions.data(), static_cast<std::uint32_t>(cube.positions.size()));
            mesh->SetTrianglesU16(cube.indices.data(), static_cast<std::uint32_t>(cube.indices.size()), 0, false);
            mesh->AfterLoad(0);
            m_Meshes.push_back(mesh);
            Tovak::GameObject* gameObject = CreateGameObject("cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            m_Objects.push_back(gameObject);
            gameObject->QueryComponent<Transform>()->SetPosition(GridPosition(i));
            gameObject->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
            MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Tovak::Material>(m_Material), 0);
        }
        const Vector3f center = GridPosition(((count + kColumns - 1) / kColumns - 1) * kColumns) * 0.5f;
        m_CameraObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, center.y, -CameraDistance(count)));
        Renderer::UpdateAllPendingRenderers();
    }
    void Frame()
    {
        GetRenderManager().RenderCameras();
        std::uint8_t pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel[0]);
    }
    Vector3f CameraPosition() { return m_CameraObject->QueryComponent<Transform>()->GetPosition(); }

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
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kWidth, kHeight));
        m_Device->SetViewport(0, 0, kWidth, kHeight);
        auto* settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, settings);
        auto* quality = NewTestObject<QualitySettings>();
        quality->ResetDefaults();
        SetManagerInContext(kQualitySettings, quality);
        m_Build = NewTestObject<BuildSettings>();
        SetManagerInContext(kBuildSettings, m_Build);
        SetManagerInContext(kScene, NewTestObject<Tovak::Scene>());
        m_Material = Tovak::Material::CreateMaterialFromText(kShader, 0);
        m_CameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        Camera* camera = m_CameraObject->QueryComponent<Camera>();
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(1000.0f);
    }
    void Clear()
    {
        for (Tovak::GameObject* gameObject : m_Objects)
            DestroyObjectImmediate(gameObject);
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Objects.clear();
        m_Meshes.clear();
    }

    std::unique_ptr<GLESContext> m_Context;
    std::unique_ptr<GfxDeviceGLES20> m_Device;
    BuildSettings* m_Build = nullptr;
    Tovak::Material* m_Material = nullptr;
    Tovak::GameObject* m_CameraObject = nullptr;
    std::vector<Tovak::GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};

// The raw loop's state: a program, per cube a vertex and an index buffer and its matrix.
class RawScene
{
public:
    explicit RawScene(int count, const Vector3f& camera)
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
        glLinkProgram(m_Program);
        m_Matrix = glGetUniformLocation(m_Program, "m");
        const CubeData cube = MakeCubeData();
        Matrix4x4f projection, view, viewProjection;
        projection.SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 0.3f, 1000.0f);
        view.SetTranslate(Vector3f(-camera.x, -camera.y, camera.z)); // looks along +z: z flipped
        view.Get(2, 2) = -1.0f;
        MultiplyMatrices4x4(projection, view, viewProjection);
        for (int i = 0; i < count; ++i)
        {
            GLuint buffers[2];
            glGenBuffers(2, buffers);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.positions.size() * sizeof(Vector3f)),
                         cube.positions.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.indices.size() * 2), cube.indices.data(),
                         GL_STATIC_DRAW);
            Matrix4x4f world, mvp;
            world.SetTranslate(GridPosition(i));
            MultiplyMatrices4x4(viewProjection, world, mvp);
            m_Cubes.push_back({buffers[0], buffers[1], mvp, 0});
        }
        if (!GetGraphicsCaps().hasVertexArrayObject)
            return;
        for (Cube& cube : m_Cubes)
        {
            GL().GenVertexArraysOES(1, &cube.array);
            GL().BindVertexArrayOES(cube.array);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cube.indices);
            glBindBuffer(GL_ARRAY_BUFFER, cube.vertices);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        }
        GL().BindVertexArrayOES(0);
    }
    bool HasArrays() const { return !m_Cubes.empty() && m_Cubes[0].array != 0; }
    ~RawScene()
    {
        for (const Cube& cube : m_Cubes)
        {
            const GLuint buffers[2] = {cube.vertices, cube.indices};
            glDeleteBuffers(2, buffers);
            if (cube.array != 0)
                GL().DeleteVertexArraysOES(1, &cube.array);
        }
        glDeleteProgram(m_Program);
    }
    void Frame()
    {
        // Into the screen framebuffer the engine's device has bound.
        glClearColor(0.2f, 0.4f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(m_Program);
        glEnableVertexAttribArray(0);
        for (const Cube& cube : m_Cubes)
        {
            glUniformMatrix4fv(m_Matrix, 1, GL_FALSE, cube.mvp.m_Data);
            glBindBuffer(GL_ARRAY_BUFFER, cube.vertices);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cube.indices);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        std::uint8_t pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel[0]);
    }
    // The same frame through each cube's vertex array object; none is left bound.
    void FrameWithArrays()
    {
        glClearColor(0.2f, 0.4f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(m_Program);
        for (const Cube& cube : m_Cubes)
        {
            GL().BindVertexArrayOES(cube.array);
            glUniformMatrix4fv(m_Matrix, 1, GL_FALSE, cube.mvp.m_Data);
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        GL().BindVertexArrayOES(0);
        std::uint8_t pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel[0]);
    }

private:
    struct Cube
    {
        GLuint vertices, indices;
        Matrix4x4f mvp;
        GLuint array;
    };
    GLuint m_Program = 0;
    GLint m_Matrix = -1;
    std::vector<Cube> m_Cubes;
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

void BM_RenderScene(benchmark::State& state)
{
    Engine& engine = Engine::Get();
    if (!engine.Ready())
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    engine.Build(count, state.range(1) != 0);
    RawScene raw(count, engine.CameraPosition());
    // The raw loops bind their program, buffers and vertex arrays behind the engine's device, which
    // keeps what it set: after each, outside the timing, the engine's program is made current again
    // and the device is told to forget its vertex state.
    GLint engineProgram = 0;
    const auto backToTheEngine = [&] {
        glUseProgram(static_cast<GLuint>(engineProgram));
        DisableVertexAttribArraysGLES20();
    };
    DisableVertexAttribArraysGLES20();
    // Both must draw the grid.
    engine.Frame();
    glGetIntegerv(GL_CURRENT_PROGRAM, &engineProgram);
    const bool engineDraws = FrameIsDrawn();
    raw.Frame();
    backToTheEngine();
    if (!engineDraws || !FrameIsDrawn())
    {
        state.SkipWithError(engineDraws ? "the raw loop draws nothing" : "the engine draws nothing");
        return;
    }
    if (raw.HasArrays())
    {
        raw.FrameWithArrays();
        backToTheEngine();
        if (!FrameIsDrawn())
        {
            state.SkipWithError("the raw loop with vertex array objects draws nothing");
            return;
        }
    }
    double engineCalls = 0.0;
    {
        GLCallRecorder recorder;
        engine.Frame();
        engineCalls = static_cast<double>(recorder.GetTotalCount());
    }
    Clock::duration engineTime{};
    Clock::duration rawTime{};
    Clock::duration rawArraysTime{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        engine.Frame();
        engineTime += Clock::now() - start;
        start = Clock::now();
        raw.Frame();
        rawTime += Clock::now() - start;
        backToTheEngine();
        if (raw.HasArrays())
        {
            start = Clock::now();
            raw.FrameWithArrays();
            rawArraysTime += Clock::now() - start;
            backToTheEngine();
        }
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["engine_us"] = std::chrono::duration<double, std::micro>(engineTime).count() / frames;
    state.counters["raw_us"] = std::chrono::duration<double, std::micro>(rawTime).count() / frames;
    state.counters["engine_gl_calls_per_cube"] = engineCalls / count;
    state.counters["engine_over_raw"] =
        rawTime.count() > 0 ? static_cast<double>(engineTime.count()) / static_cast<double>(rawTime.count()) : 0.0;
    if (raw.HasArrays())
    {
        state.counters["raw_arrays_us"] = std::chrono::duration<double, std::micro>(rawArraysTime).count() / frames;
        state.counters["engine_over_raw_arrays"] =
            rawArraysTime.count() > 0
                ? static_cast<double>(engineTime.count()) / static_cast<double>(rawArraysTime.count())
                : 0.0;
    }
}
BENCHMARK(BM_RenderScene)
    ->ArgNames({"n", "dynamic_batching"})
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({1000, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

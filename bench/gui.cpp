// GUILayer::RenderGUILayer with 10, 100 and 1,000 GUITexture elements on the recording device
// (recording off), against a baseline in the same run that sorts the same z values and writes the
// same 16 vertices per element into a chunk. Target: at most 3x the baseline at 100 elements
// (counter vs_baseline). The per-element cost of resolving an instance ID to its element is
// reported as resolve_ns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/SerializedFileBuilder.h"
#include "tests/TestSupport/TestObjects.h"
#include "tests/TestSupport/TestTempFolder.h"

#include <fstream>
#include <sstream>

namespace
{
// Hands out one reusable buffer; draws nothing.
class BenchVBO : public DynamicVBO
{
public:
    bool GetChunk(std::uint32_t, std::uint32_t maxVertices, std::uint32_t maxIndices, int, void** vertices,
                  void** indices) override
    {
        if (m_Vertices.size() < maxVertices * 24u)
            m_Vertices.resize(maxVertices * 24u);
        if (m_Indices.size() < maxIndices)
            m_Indices.resize(maxIndices);
        *vertices = m_Vertices.data();
        if (indices != nullptr)
            *indices = m_Indices.data();
        return true;
    }
    void ReleaseChunk(std::uint32_t, std::uint32_t) override {}
    void DrawChunk(const ChannelAssigns&, int) override {}

private:
    std::vector<std::uint8_t> m_Vertices;
    std::vector<std::uint16_t> m_Indices;
};

struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

struct Fixture
{
    RecordingGfxDevice device;
    BenchVBO vbo;
    TestTempFolder folder;
    std::unique_ptr<PathNamePersistentManager> persistent;
    GUILayer* layer = nullptr;
    Texture2D* texture = nullptr;
    std::vector<int> elements;
    std::string error;

    Fixture()
    {
        EnsureObjectModelInitialized();
        GetMessageHandler().InitializeMessageIdentifiers();
        CallClassInitFunctions();
        InitializeMessageHandlers();
        GetGraphicsCaps().Reset();
        GetGraphicsCaps().shaderLevel = 30;
        GetGraphicsCaps().hasVertexPrograms = true;
        device.dynamicVBOAnswer = &vbo;
        device.recording = false;
        SetGfxDevice(&device);
        ShaderLang::InitShaderLang();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));

        // The default resources with the GUI texture shader, as the data builder writes them.
        std::ifstream in(std::string(TOVAK_BENCH_SHADER_DIR) + "/Internal-GUITexture.shader", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        SerializedFileBuilder builder;
        Shader* stored = NewTestObject<Shader>();
        stored->ResetDefaults();
        if (!stored->SetScript(text.str()))
        {
            error = "cannot parse the GUI texture shader";
            return;
        }
        builder.AddObject(9002, Shader::GetClassIDStatic(), SerializedFileBuilder::ObjectBytes(*stored, 0));
        DestroySingleObject(stored);
        persistent = std::make_unique<PathNamePersistentManager>(2);
        persistent->SetPathRedirect("library/tovak default resources",
                                    folder.WriteFile("tovak default resources", builder.Build()));
        GetDefaultResourceManager().InitBuiltinResources();

        Tovak::GameObject* camera = CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
        layer = camera != nullptr ? camera->QueryComponent<GUILayer>() : nullptr;
        texture = NewTestObject<Texture2D>();
        texture->ResetDefaults();
        if (layer == nullptr || !texture->InitTexture(16, 16, kTexFormatRGBA32, 0))
            error = "cannot create the camera or the texture";
    }

    // count elements on the layer, z descending so that the sort has work to do.
    void SetElementCount(int count)
    {
        for (int id : elements)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediate(object);
        elements.clear();
        for (int i = 0; i < count; ++i)
        {
            Tovak::GameObject* gameObject = CreateGameObject("E", "Transform", "GUITexture", nullptr);
            gameObject->QueryComponent<Transform>()->SetLocalPosition(
                Vector3f(0.001f * static_cast<float>(i % 97), 0.001f * static_cast<float>(i % 89),
                         static_cast<float>(count - i)));
            gameObject->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
            GUITexture* element = gameObject->QueryComponent<GUITexture>();
            element->SetPixelInset(Rectf(-8.0f, -8.0f, 16.0f, 16.0f));
            element->SetBorders(2, 2, 2, 2);
            element->SetTexture(texture);
            elements.push_back(gameObject->GetInstanceID());
        }
        layer->RenderGUILayer();
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Sorts the z values and writes 16 bordered vertices per element: the work without the lookups,
// matrices and passes.
double BaselineNanos(int count, int iterations)
{
    std::vector<std::pair<float, int>> order(static_cast<size_t>(count));
    std::vector<GUIVertex> chunk(16);
    const auto start = std::chrono::steady_clock::now();
    for (int it = 0; it < iterations; ++it)
    {
        for (int i = 0; i < count; ++i)
            order[static_cast<size_t>(i)] = {static_cast<float>(count - i), i};
        std::sort(order.begin(), order.end());
        for (const auto& entry : order)
        {
            const float x = static_cast<float>(entry.second);
            for (int k = 0; k < 16; ++k)
                chunk[static_cast<size_t>(k)] = GUIVertex{x + static_cast<float>(k & 3), static_cast<float>(k >> 2), 0.0f,
                                                          ColorRGBA32(128, 128, 128, 128), 0.25f * static_cast<float>(k & 3),
                                                          0.25f * static_cast<float>(k >> 2)};
            benchmark::DoNotOptimize(chunk.data());
        }
        benchmark::ClobberMemory();
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / iterations;
}

double ResolveNanos(const std::vector<int>& ids, int iterations)
{
    const auto start = std::chrono::steady_clock::now();
    for (int it = 0; it < iterations; ++it)
        for (int id : ids)
            benchmark::DoNotOptimize(PPtrToObject<GUIElement>(id));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / iterations /
           static_cast<double>(std::max<size_t>(ids.size(), 1));
}

void BM_RenderGUILayer(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    fixture.SetElementCount(count);
    const auto start = std::chrono::steady_clock::now();
    std::int64_t runs = 0;
    for (auto _ : state)
    {
        fixture.layer->RenderGUILayer();
        ++runs;
    }
    const auto end = std::chrono::steady_clock::now();
    const double measured = std::chrono::duration<double, std::nano>(end - start).count() /
                            static_cast<double>(std::max<std::int64_t>(runs, 1));
    const int repeats = static_cast<int>(std::clamp<std::int64_t>(runs, 1, 1000));
    state.counters["vs_baseline"] = measured / BaselineNanos(count, repeats);
    state.counters["resolve_ns"] = ResolveNanos(fixture.elements, repeats);
    state.counters["ns_per_element"] = measured / count;
}
BENCHMARK(BM_RenderGUILayer)->Arg(10)->Arg(100)->Arg(1000);
} // namespace

BENCHMARK_MAIN();

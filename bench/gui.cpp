// GUILayer::RenderGUILayer with 10, 100 and 1,000 GUITexture elements on the recording device
// (recording off), against a baseline in the same run that sorts the same z values and writes the
// same 16 vertices per element into a chunk. Target: at most 3x the baseline at 100 elements
// (counter vs_baseline; cpu_vs_baseline compares the two in thread CPU time, in alternating
// blocks). The per-element cost of resolving an instance ID to its element is reported as
// resolve_ns.
// The managed GUI through the embedded runtime on the GUI native double, JIT warmed: style
// lookups by mixed-case name in a skin of 20 slots and 50 custom styles against a Dictionary
// probe of the pre-lowered names in the same run (target: find_over_dictionary at most 3), and a
// repaint of 100 labels with string content, whose managed allocation in bytes is reported as
// allocations_per_repaint (target 0). Allocations are the runtime's own count (its profiler's
// allocation events), checked first against a call that allocates (probe_bytes).
// A frame of 50 labels of 20 characters through a native style, each measured (CalcSize) and drawn
// on the recording device (recording off), with the text layouts cached against the same frame
// after the layout cache was flushed, same run: cached_over_flushed (target at most 0.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "bench/BitmapFont.h"
#include "bench/ThreadCpuTime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GUI/TextUtil.h"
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
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/GUINativeDouble.h"
#include "tests/TestSupport/ManagedAllocationCounter.h"
#include "tests/TestSupport/MonoTestRuntime.h"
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
    // Grows the buffers when a request exceeds them and otherwise hands out the same memory, so
    // passes after the largest one allocate nothing here. The pointers hold until a later call
    // grows a buffer, and a new chunk overwrites the previous one.
    bool GetChunk(std::uint32_t, std::uint32_t maxVertices, std::uint32_t maxIndices, int, void** vertices,
                  void** indices) override
    {
        // A vertex is taken as 24 bytes, the size of GUIVertex below: three floats, a four-byte
        // colour and two floats. Sixteen vertices need 384 bytes. A wider vertex format would need
        // a larger factor.
        if (m_Vertices.size() < maxVertices * 24u)
            m_Vertices.resize(maxVertices * 24u);
        if (m_Indices.size() < maxIndices)
            m_Indices.resize(maxIndices);
        *vertices = m_Vertices.data();
        // A caller that wants no indices may pass null here; the vertex pointer, in contrast, is
        // written without a check.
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

// The baseline's vertex, with position, colour and one texture coordinate, so that it writes as
// many bytes per vertex as the chunk buffer above reserves.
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
    // Declared after folder, so it is destroyed first and the file it reads outlives it.
    std::unique_ptr<PathNamePersistentManager> persistent;
    GUILayer* layer = nullptr;
    Texture2D* texture = nullptr;
    std::vector<int> elements;
    // Empty when set-up succeeded. The constructor returns at the first shader that fails to
    // parse, leaving layer and texture null, so a benchmark has to check this before it touches
    // them.
    std::string error;

    Fixture()
    {
        // The object model, message identifiers and class set-up come before the first object is
        // created. The steps below lean on one another in the same way: device before shaders,
        // shaders before the resource file, the file before the camera.
        EnsureObjectModelInitialized();
        GetMessageHandler().InitializeMessageIdentifiers();
        CallClassInitFunctions();
        InitializeMessageHandlers();
        // Reset comes before the two assignments, which would otherwise be overwritten by it.
        GetGraphicsCaps().Reset();
        GetGraphicsCaps().shaderLevel = 30;
        GetGraphicsCaps().hasVertexPrograms = true;
        device.dynamicVBOAnswer = &vbo;
        device.recording = false;
        SetGfxDevice(&device);
        ShaderLang::InitShaderLang();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));

        // The default resources with the GUI texture shader, as the data builder writes them.
        SerializedFileBuilder builder;
        // Each row pairs the object's ID in the built file with the shader source stored under it.
        const std::pair<int, const char*> rows[] = {{9000, "Internal-GUITextureClip.shader"},
                                                    {9001, "Internal-GUITextureClipText.shader"},
                                                    {9002, "Internal-GUITexture.shader"},
                                                    {9003, "Internal-GUITextureBlit.shader"}};
        for (const auto& [row, name] : rows)
        {
            std::ifstream in(std::string(TOVAK_BENCH_SHADER_DIR) + "/" + name, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            Shader* stored = NewTestObject<Shader>();
            stored->ResetDefaults();
            if (!stored->SetScript(text.str()))
            {
                error = std::string("cannot parse ") + name;
                return;
            }
            builder.AddObject(row, Shader::GetClassIDStatic(), SerializedFileBuilder::ObjectBytes(*stored, 0));
            // The builder has been given the serialized bytes by now, so the temporary shader is
            // no longer needed.
            DestroySingleObject(stored);
        }
        persistent = std::make_unique<PathNamePersistentManager>(2);
        // The redirect is in place before the resource manager starts, so that its lookup of the
        // built-in library arrives at the file written in the temporary folder.
        persistent->SetPathRedirect("library/tovak default resources",
                                    folder.WriteFile("tovak default resources", builder.Build()));
        GetDefaultResourceManager().InitBuiltinResources();

        // The null pointer ends the variable list of component names and must stay last.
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
        // Elements are remembered by instance ID, not by pointer, so one that has gone meanwhile
        // resolves to null and is skipped. Removing the old set first keeps the layer at exactly
        // the count asked for.
        for (int id : elements)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediate(object);
        elements.clear();
        for (int i = 0; i < count; ++i)
        {
            Tovak::GameObject* gameObject = CreateGameObject("E", "Transform", "GUITexture", nullptr);
            // The remainders spread the elements over small offsets. With count 1000, element 100
            // lands at x = 0.003, y = 0.011 and z = 900.
            gameObject->QueryComponent<Transform>()->SetLocalPosition(
                Vector3f(0.001f * static_cast<float>(i % 97), 0.001f * static_cast<float>(i % 89),
                         static_cast<float>(count - i)));
            gameObject->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
            GUITexture* element = gameObject->QueryComponent<GUITexture>();
            element->SetPixelInset(Rectf(-8.0f, -8.0f, 16.0f, 16.0f));
            // Borders on all four sides cut the quad into a grid of 4 by 4 points, the 16 vertices
            // per element that the baseline writes.
            element->SetBorders(2, 2, 2, 2);
            element->SetTexture(texture);
            elements.push_back(gameObject->GetInstanceID());
        }
        // One untimed pass, so that first-use work on the new elements stays out of the figures.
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
    // Both buffers are allocated before the clock starts, so the returned time leaves them out.
    // CpuRatio times the whole call from outside and includes them.
    std::vector<std::pair<float, int>> order(static_cast<size_t>(count));
    std::vector<GUIVertex> chunk(16);
    const auto start = std::chrono::steady_clock::now();
    for (int it = 0; it < iterations; ++it)
    {
        // Refilled each round because the sort leaves the list ascending. For count 3 the pairs
        // are (3,0), (2,1), (1,2), and sorting turns them round; without the refill later rounds
        // would sort sorted data.
        for (int i = 0; i < count; ++i)
            order[static_cast<size_t>(i)] = {static_cast<float>(count - i), i};
        std::sort(order.begin(), order.end());
        for (const auto& entry : order)
        {
            const float x = static_cast<float>(entry.second);
            // The low two bits of k are the column and the next two the row: k = 6 is column 2,
            // row 1, with u = 0.5 and v = 0.25.
            for (int k = 0; k < 16; ++k)
                chunk[static_cast<size_t>(k)] = GUIVertex{x + static_cast<float>(k & 3), static_cast<float>(k >> 2), 0.0f,
                                                          ColorRGBA32(128, 128, 128, 128), 0.25f * static_cast<float>(k & 3),
                                                          0.25f * static_cast<float>(k >> 2)};
            // Makes the chunk count as read, or the compiler could drop the writes, since nothing
            // else looks at the vertices.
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
    // The total is divided by the rounds and then by the number of IDs; an empty list divides by
    // 1, which avoids a division by zero.
    return std::chrono::duration<double, std::nano>(end - start).count() / iterations /
           static_cast<double>(std::max<size_t>(ids.size(), 1));
}

// The comparison in the thread's CPU time, which leaves out the turns a loaded host gives other
// programs: blocks of layer passes alternate with blocks of baseline passes, each block long
// enough that reading the clock costs nothing next to it. Within a block the caches hold one
// side's data only, so this ratio runs somewhat below the interleaved one.
double CpuRatio(Fixture& fixture, int count)
{
    // Aims at about 5,000 elements a block but at least ten passes: 10 elements give 500 passes,
    // 100 give 50, and 1,000 give 10 rather than 5.
    const int perBlock = std::max(10, 5000 / count);
    double layer = 0;
    double baseline = 0;
    for (int block = 0; block < 10; ++block)
    {
        double start = ThreadCpuSeconds();
        // Two clock reads per pass on both sides, as the baseline takes its own time.
        for (int i = 0; i < perBlock; ++i)
        {
            const auto passStart = std::chrono::steady_clock::now();
            fixture.layer->RenderGUILayer();
            benchmark::DoNotOptimize(std::chrono::steady_clock::now() - passStart);
        }
        layer += ThreadCpuSeconds() - start;
        // The same variable is restarted between the halves, so neither side's CPU time contains
        // the other's.
        start = ThreadCpuSeconds();
        for (int i = 0; i < perBlock; ++i)
            benchmark::DoNotOptimize(BaselineNanos(count, 1));
        baseline += ThreadCpuSeconds() - start;
    }
    return baseline > 0 ? layer / baseline : 0.0;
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
    // Elements are rebuilt for each argument before the timing loop, since the fixture is shared
    // and still holds the set of the previous run.
    fixture.SetElementCount(count);
    // Each layer pass is followed by one baseline pass, so that a loaded machine's pauses fall on
    // both sides alike instead of on whichever ran in a busier moment.
    double measuredSum = 0;
    double baselineSum = 0;
    std::int64_t runs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        fixture.layer->RenderGUILayer();
        measuredSum += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        // The baseline runs inside the benchmark loop, so the library's own time per iteration
        // covers both sides. The layer's cost has to be read from the counters.
        baselineSum += BaselineNanos(count, 1);
        ++runs;
    }
    const double measured = measuredSum / static_cast<double>(std::max<std::int64_t>(runs, 1));
    // The resolve measurement takes as many rounds as the loop ran, held between 1 and 1,000 so
    // that a long run does not stretch it further.
    const int repeats = static_cast<int>(std::clamp<std::int64_t>(runs, 1, 1000));
    // A ratio of sums, not a mean of ratios: 30 us of layer passes against 12 us of baseline
    // passes gives 2.5, and one odd iteration counts by its length alone.
    state.counters["vs_baseline"] = baselineSum > 0 ? measuredSum / baselineSum : 0.0;
    state.counters["cpu_vs_baseline"] = CpuRatio(fixture, count);
    state.counters["resolve_ns"] = ResolveNanos(fixture.elements, repeats);
    state.counters["ns_per_element"] = measured / count;
}
BENCHMARK(BM_RenderGUILayer)->Arg(10)->Arg(100)->Arg(1000);

// Fifty labels of twenty characters, each different, in a bitmap font made here.
struct StyleFrame
{
    Font* font = nullptr;
    GUIStyle style;
    std::vector<std::u16string> texts;

    StyleFrame()
    {
        font = MakeBenchBitmapFont(10.0f, Rectf(0.0f, -2.0f, 8.0f, -12.0f), 19.0f, 16);
        // The style refers to its font by instance ID, so the font object has to stay alive as
        // long as the frame is used.
        style.font = font->GetInstanceID();
        style.padding = GUIEdgeOffsets{4, 4, 4, 4};
        style.states[0].textColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        for (int i = 0; i < 50; ++i)
        {
            // The two letters keep the texts distinct, which gives each label a layout of its own.
            // For i = 30 they are E and b; the second letter changes after 26 labels.
            std::u16string text = u"label ";
            text += static_cast<char16_t>(u'A' + i % 26);
            text += static_cast<char16_t>(u'a' + i / 26);
            text += u" abcdefghijkl";
            // Six characters, two letters and a tail of thirteen make 21, so the last one is cut
            // to reach 20.
            texts.push_back(text.substr(0, 20));
        }
    }

    void Run()
    {
        float y = 0.0f;
        for (const std::u16string& text : texts)
        {
            UTF16View view;
            // The view borrows the string's storage, with char16_t read as 16-bit units, so texts
            // must not change while a view is in use.
            view.text = reinterpret_cast<const uint16_t*>(text.data());
            view.length = static_cast<int>(text.size());
            // The measured size becomes the rectangle of the draw that follows, so each label asks
            // for its text twice in a frame, once to measure and once to draw.
            const Vector2f size = style.CalcSize(view, nullptr);
            style.Draw(Rectf(10.0f, y, size.x, size.y), view, nullptr, false, false, false, false);
            // Labels overlap in steps of 6, which puts the last at y = 294, still inside the
            // 320-high window.
            y += 6.0f;
        }
    }
};

void BM_GUIStyleFrame(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    // Built after the fixture check, since its constructor creates a font and reads its instance
    // ID. Being static, it survives repeated calls of this function by the library, so the font is
    // made once.
    static StyleFrame frame;
    // Fills the layout cache before the clock starts, so the loop below measures frames whose
    // layouts are already there.
    frame.Run();
    const auto start = std::chrono::steady_clock::now();
    std::int64_t runs = 0;
    for (auto _ : state)
    {
        frame.Run();
        ++runs;
    }
    const auto end = std::chrono::steady_clock::now();
    const double cached = std::chrono::duration<double, std::nano>(end - start).count() /
                          static_cast<double>(std::max<std::int64_t>(runs, 1));
    // Flushed frames are the dear ones, so they follow the loop's count only up to 200.
    const int repeats = static_cast<int>(std::clamp<std::int64_t>(runs, 1, 200));
    const auto flushedStart = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
    {
        // The flush sits inside the timed span, so its own cost counts towards the flushed frame.
        TextMeshGenerator2::Flush();
        frame.Run();
    }
    const auto flushedEnd = std::chrono::steady_clock::now();
    const double flushed = std::chrono::duration<double, std::nano>(flushedEnd - flushedStart).count() / repeats;
    // Both are means per frame, so the differing numbers of runs cancel out: 40 us cached against
    // 100 us flushed gives 0.4.
    state.counters["cached_over_flushed"] = cached / flushed;
    state.counters["cached_frame_us"] = cached / 1000.0;
    state.counters["flushed_frame_us"] = flushed / 1000.0;
}
BENCHMARK(BM_GUIStyleFrame);

// Setup has to run first: it fills the skin and the name tables, then sets private GUI state by
// reflection and makes a Repaint event current, so GUI calls work outside a real pass. Those
// private members are named in strings, so renaming one fails at run time, not at compile time.
// Names and lowered keep the same order, which lets Find and Probe look up the same styles. The
// layout methods create their Event before the first reading of AllocatedBytes, which keeps it out
// of the result.
const char* const kManagedGUISource = R"cs(
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using TovakEngine;
public static class GUIBench
{
    // The runtime's own count of this thread's managed bytes (the profiler's allocation events).
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern long AllocatedBytes();

    static object kept;

    // Proves the count moves: 100 references and a string of 50 characters.
    public static long Allocates()
    {
        long before = AllocatedBytes();
        kept = new object[100];
        kept = new string('x', 50);
        return AllocatedBytes() - before;
    }

    const BindingFlags kInternal = BindingFlags.Instance | BindingFlags.Static | BindingFlags.NonPublic;
    static GUISkin skin;
    static string[] names;
    static string[] lowered;
    static Dictionary<string, GUIStyle> table;

    static string MixedCase(string name, int seed)
    {
        char[] letters = name.ToCharArray();
        for (int i = 0; i < letters.Length; ++i)
            if (((i + seed) & 1) == 0)
                letters[i] = char.ToUpperInvariant(letters[i]);
        return new string(letters);
    }

    public static void Setup(GUISkin live)
    {
        skin = live;
        typeof(GUISkin).GetMethod("OnEnable", kInternal).Invoke(skin, null);
        string[] keys = (string[])typeof(GUISkin).GetField("slotKeys", kInternal).GetValue(null);
        GUIStyle[] custom = new GUIStyle[50];
        for (int i = 0; i < custom.Length; ++i)
        {
            custom[i] = new GUIStyle();
            custom[i].name = MixedCase("customstyle" + i, i);
        }
        skin.customStyles = custom;
        List<string> all = new List<string>();
        for (int i = 0; i < keys.Length; ++i)
            all.Add(MixedCase(keys[i], i));
        foreach (GUIStyle style in custom)
            all.Add(MixedCase(style.name.ToLowerInvariant(), 1));
        names = all.ToArray();
        lowered = new string[names.Length];
        table = new Dictionary<string, GUIStyle>();
        for (int i = 0; i < names.Length; ++i)
        {
            lowered[i] = names[i].ToLowerInvariant();
            table[lowered[i]] = skin.FindStyleOrNull(names[i]);
        }

        typeof(GUIUtility).GetField("insideGUIPass", kInternal).SetValue(null, true);
        GUI.skin = skin;
        Event repaint = new Event();
        repaint.storedType = EventType.Repaint;
        Event.current = repaint;
        typeof(GUIUtility).GetField("currentIDList", kInternal)
            .SetValue(null, Activator.CreateInstance(typeof(GUI).Assembly.GetType("TovakEngine.IDList"), true));
    }

    public static int Find()
    {
        int found = 0;
        for (int i = 0; i < names.Length; ++i)
            if (skin.FindStyleOrNull(names[i]) != null)
                ++found;
        return found;
    }

    public static int Probe()
    {
        int found = 0;
        GUIStyle style;
        for (int i = 0; i < lowered.Length; ++i)
            if (table.TryGetValue(lowered[i], out style) && style != null)
                ++found;
        return found;
    }

    // Managed bytes allocated by a repaint of 100 labels.
    public static long Repaint()
    {
        long before = AllocatedBytes();
        for (int i = 0; i < 100; ++i)
            GUI.Label(new Rect(10, 2 * i, 100, 20), "Label text");
        return AllocatedBytes() - before;
    }

    // Managed bytes allocated by a repaint of 200 buttons and 50 horizontal sliders.
    public static long ControlsRepaint()
    {
        long before = AllocatedBytes();
        for (int i = 0; i < 200; ++i)
            GUI.Button(new Rect(10, 2 * i, 100, 20), "Button text");
        for (int i = 0; i < 50; ++i)
            GUI.HorizontalSlider(new Rect(120, 4 * i, 100, 12), 0.5f, 0.0f, 1.0f);
        return AllocatedBytes() - before;
    }

    // --- Automatic layout: 200 buttons in 20 nested groups against explicit rectangles ---

    delegate object OpenGroupCall(GUIStyle style, LayoutOption[] options, Type groupType);
    static Action<int> beginLayout;
    static OpenGroupCall openGroup;
    static Action closeGroup;
    static Action finishLayout;
    static Type groupType;
    static FieldInfo isVertical;
    static GUIStyle layoutButton;
    static GUIStyle noStyle;
    static GUIControlContent buttonContent;

    static void SetupLayout()
    {
        Type u = typeof(GUILayoutUtility);
        beginLayout = (Action<int>)Delegate.CreateDelegate(typeof(Action<int>), u.GetMethod("BeginLayout", kInternal));
        openGroup = (OpenGroupCall)Delegate.CreateDelegate(typeof(OpenGroupCall), u.GetMethod("OpenGroup", kInternal));
        closeGroup = (Action)Delegate.CreateDelegate(typeof(Action), u.GetMethod("CloseGroup", kInternal));
        finishLayout = (Action)Delegate.CreateDelegate(typeof(Action), u.GetMethod("FinishLayout", kInternal));
        groupType = typeof(GUI).Assembly.GetType("TovakEngine.LayoutGroup");
        isVertical = groupType.GetField("isVertical");
        noStyle = (GUIStyle)typeof(GUIStyle).GetProperty("GUIStyleNone", kInternal).GetValue(null, null);
        layoutButton = new GUIStyle();
        layoutButton.margin = new GUIEdgeInsets(4, 4, 4, 4);
        buttonContent = new GUIControlContent("Button text");
    }

    static long LaidOut(EventType type)
    {
        if (beginLayout == null)
            SetupLayout();
        Event evt = new Event();
        evt.storedType = type;
        long before = AllocatedBytes();
        Event.current = evt;
        beginLayout(1);
        for (int g = 0; g < 20; ++g)
        {
            object group = openGroup(noStyle, null, groupType);
            if (type == EventType.Layout)
                isVertical.SetValue(group, (g & 1) == 0);
            for (int i = 0; i < 10; ++i)
                GUI.Button(GUILayoutUtility.GetRect(buttonContent, layoutButton), buttonContent, layoutButton);
        }
        for (int g = 0; g < 20; ++g)
            closeGroup();
        finishLayout();
        return AllocatedBytes() - before;
    }

    static GUIControlContent[] segments;

    // The same 200 buttons through the automatic-layout front end, in two nested scroll views,
    // with a toolbar of three segments opening every other group.
    static long AutoLaidOut(EventType type)
    {
        if (beginLayout == null)
            SetupLayout();
        if (segments == null)
            segments = new GUIControlContent[] { new GUIControlContent("1"), new GUIControlContent("2"),
                                                 new GUIControlContent("3") };
        Event evt = new Event();
        evt.storedType = type;
        long before = AllocatedBytes();
        Event.current = evt;
        beginLayout(1);
        GUIAutoLayout.BeginScrollView(Vector2.zero);
        GUIAutoLayout.BeginScrollView(Vector2.zero);
        for (int g = 0; g < 20; ++g)
        {
            if ((g & 1) == 0)
            {
                GUIAutoLayout.Toolbar(0, segments);
                GUIAutoLayout.BeginVertical();
            }
            else
            {
                GUIAutoLayout.BeginHorizontal();
            }
            for (int i = 0; i < 10; ++i)
                GUIAutoLayout.Button(buttonContent, layoutButton);
        }
        for (int g = 19; g >= 0; --g)
        {
            if ((g & 1) == 0)
                GUIAutoLayout.EndVertical();
            else
                GUIAutoLayout.EndHorizontal();
        }
        GUIAutoLayout.EndScrollView();
        GUIAutoLayout.EndScrollView();
        finishLayout();
        return AllocatedBytes() - before;
    }

    public static long AutoLayoutEvent() { return AutoLaidOut(EventType.Layout); }
    public static long AutoLayoutRepaint() { return AutoLaidOut(EventType.Repaint); }

    public static long LayoutEvent() { return LaidOut(EventType.Layout); }
    public static long LayoutRepaint() { return LaidOut(EventType.Repaint); }

    static long Explicit(EventType type)
    {
        if (beginLayout == null)
            SetupLayout();
        Event evt = new Event();
        evt.storedType = type;
        long before = AllocatedBytes();
        Event.current = evt;
        for (int i = 0; i < 200; ++i)
            GUI.Button(new Rect(10 + (i % 10) * 40, 2 * (i / 10), 36, 20), buttonContent, layoutButton);
        return AllocatedBytes() - before;
    }

    public static long ExplicitLayout() { return Explicit(EventType.Layout); }
    public static long ExplicitRepaint() { return Explicit(EventType.Repaint); }

    // The same number of labels.
    public static long LabelsRepaint()
    {
        long before = AllocatedBytes();
        for (int i = 0; i < 250; ++i)
            GUI.Label(new Rect(10, 2 * i, 100, 20), "Label text");
        return AllocatedBytes() - before;
    }
}
)cs";

// Owns the compiled script class and the one-time set-up behind the managed benchmarks. Bench may
// be null when error is set, so callers test error before using Call.
struct ManagedGUI
{
    MonoClass* bench = nullptr;
    std::string error;

    ManagedGUI()
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        // Setup binds a real native object, so the engine side has to be up first. Asking for the
        // fixture here also builds it when a filter runs managed benchmarks alone.
        if (!GetFixture().error.empty())
        {
            error = GetFixture().error;
            return;
        }
        const std::string path = ManagedFixture::Compile("GUIBench", kManagedGUISource);
        // A failed compile gives an empty path, which passes through as a null assembly and a null
        // class to the single check below.
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        bench = assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly), "", "GUIBench") : nullptr;
        MonoClass* skinClass = runtime.FindClass("GUISkin");
        if (bench == nullptr || skinClass == nullptr)
        {
            error = "cannot compile or load the GUI bench assembly";
            return;
        }
        // A skin whose wrapper stands for a native object, so the lookups see it alive.
        MonoObject* skin = mono_object_new(runtime.Domain(), skinClass);
        // A pinned handle that is not released: the collector neither moves nor frees the skin,
        // although native code holds a plain pointer to it.
        mono_gchandle_new(skin, 1);
        Object* native = CreateObjectOfClass(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        BindScriptingWrapper(skin, *native);
        // A reference-type argument is passed as the object pointer itself, unlike a value type,
        // which Mono takes by address.
        void* arguments[] = {skin};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(bench, "Setup", 1), nullptr, arguments, &exception);
        if (exception != nullptr)
            error = "the GUI bench set-up raised";
    }

    // The call's integer answer; -1 when it raised.
    long long Call(const char* name) const
    {
        MonoObject* exception = nullptr;
        MonoObject* result =
            mono_runtime_invoke(mono_class_get_method_from_name(bench, name, 0), nullptr, nullptr, &exception);
        if (exception != nullptr || result == nullptr)
            return -1;
        // Mono returns a value type boxed, and the width read has to match it. Find and Probe
        // return a 32-bit int, the byte-counting methods a long; another return type would need a
        // case here. A method returning nothing gives a null result and so -1.
        const char* type = mono_class_get_name(mono_object_get_class(result));
        return std::string(type) == "Int64" ? *static_cast<std::int64_t*>(mono_object_unbox(result))
                                            : *static_cast<std::int32_t*>(mono_object_unbox(result));
    }
};

ManagedGUI& GetManagedGUI()
{
    // One instance for the process, so Setup runs once and its styles, tables and current event
    // are shared by the benchmarks that follow.
    static ManagedGUI managed;
    return managed;
}

// Switched on before the runtime starts; the allocation figures below come from it.
const ManagedAllocationCounter kAllocationCounter("GUIBench::AllocatedBytes");

// The allocation figures mean nothing unless the counter sees a call that does allocate: 100
// references and 50 characters are at least 900 bytes.
bool AllocationCounterWorks(benchmark::State& state, ManagedGUI& managed)
{
    const long long probe = managed.Call("Allocates");
    state.counters["probe_bytes"] = static_cast<double>(probe);
    // A probe that raised comes back as -1 and so fails this test too.
    if (!ManagedAllocationCounter::Enabled() || probe < 900)
    {
        state.SkipWithError("the managed allocation counter does not count");
        return false;
    }
    return true;
}

// Lookups and their baseline alternate in one run, so the machine's state skews no ratio.
void BM_FindStyleOrNull(benchmark::State& state)
{
    ManagedGUI& managed = GetManagedGUI();
    // Seventy is the skin's 20 slots plus the 50 custom styles. The calls also compile both
    // methods before the timing starts, and testing error first keeps Call away from a null class.
    if (!managed.error.empty() || managed.Call("Find") != 70 || managed.Call("Probe") != 70)
    {
        state.SkipWithError(managed.error.empty() ? "the lookups found the wrong styles" : managed.error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration find{}, probe{};
    for (auto _ : state)
    {
        // Both spans contain the same invoke and unboxing costs, which pulls the ratio slightly
        // towards 1; looking up 70 names per call keeps that share small.
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(managed.Call("Find"));
        find += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(managed.Call("Probe"));
        probe += Clock::now() - start;
    }
    state.counters["find_over_dictionary"] =
        probe.count() > 0 ? std::chrono::duration<double>(find).count() / std::chrono::duration<double>(probe).count()
                          : 0.0;
    // Total time over iterations over the 70 names: 1,000 iterations taking 7 ms give 100 ns a
    // lookup.
    state.counters["find_ns"] = std::chrono::duration<double, std::nano>(find).count() /
                                static_cast<double>(std::max<std::int64_t>(state.iterations(), 1)) / 70.0;
}
BENCHMARK(BM_FindStyleOrNull);

void BM_LabelRepaint(benchmark::State& state)
{
    ManagedGUI& managed = GetManagedGUI();
    // This untimed call gets one-time work, such as JIT compiling the label path, done before
    // bytes are counted.
    if (!managed.error.empty() || managed.Call("Repaint") < 0)
    {
        state.SkipWithError(managed.error.empty() ? "the repaint raised" : managed.error.c_str());
        return;
    }
    if (!AllocationCounterWorks(state, managed))
        return;
    long long bytes = 0;
    for (auto _ : state)
    {
        // The double keeps a record per draw; it is emptied outside the measured call.
        state.PauseTiming();
        // Without this the records would pile up over the iterations, and their growth would weigh
        // on the time of later calls.
        GUINativeDouble::Get().calls.clear();
        state.ResumeTiming();
        // Keeps the largest count seen, so a single repaint that allocates shows up instead of
        // being averaged away.
        bytes = std::max(bytes, managed.Call("Repaint"));
    }
    state.counters["allocations_per_repaint"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LabelRepaint);

// A repaint of 200 buttons and 50 sliders against one of 250 labels, alternating in one run.
void BM_GUIControlsRepaint(benchmark::State& state)
{
    ManagedGUI& managed = GetManagedGUI();
    // Runs each method once, which compiles it and shows whether it raises before the loop depends
    // on it.
    if (!managed.error.empty() || managed.Call("ControlsRepaint") < 0 || managed.Call("LabelsRepaint") < 0)
    {
        state.SkipWithError(managed.error.empty() ? "the repaint raised" : managed.error.c_str());
        return;
    }
    if (!AllocationCounterWorks(state, managed))
        return;
    using Clock = std::chrono::steady_clock;
    Clock::duration controls{}, labels{};
    long long controlBytes = 0, labelBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        GUINativeDouble::Get().calls.clear();
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        controlBytes = std::max(controlBytes, managed.Call("ControlsRepaint"));
        controls += Clock::now() - start;
        // The records are emptied again between the halves, so the labels start from the same
        // state as the controls did.
        state.PauseTiming();
        GUINativeDouble::Get().calls.clear();
        state.ResumeTiming();
        start = Clock::now();
        labelBytes = std::max(labelBytes, managed.Call("LabelsRepaint"));
        labels += Clock::now() - start;
    }
    const double runs = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["controls_allocations_per_repaint"] = static_cast<double>(controlBytes);
    state.counters["labels_allocations_per_repaint"] = static_cast<double>(labelBytes);
    // Each side draws 250 elements, 200 buttons plus 50 sliders or 250 labels, so one divisor
    // serves both and the two figures compare directly.
    state.counters["ns_per_control"] = std::chrono::duration<double, std::nano>(controls).count() / runs / 250.0;
    state.counters["ns_per_label"] = std::chrono::duration<double, std::nano>(labels).count() / runs / 250.0;
    state.counters["vs_labels"] = labels.count() > 0 ? std::chrono::duration<double>(controls).count() /
                                                           std::chrono::duration<double>(labels).count()
                                                     : 0.0;
}
BENCHMARK(BM_GUIControlsRepaint);

// The layout pass lays out at the screen's size: 480 x 320 here.
int BenchScreenWidth()
{
    return 480;
}
int BenchScreenHeight()
{
    return 320;
}
// These namespace-scope objects are constructed before main, so the screen calls are on record
// before a benchmark starts the runtime. Each string must match the managed property getter by
// full name.
const MonoTestRuntime::InternalCall kBenchScreenWidth("TovakEngine.Screen::get_width",
                                                      reinterpret_cast<const void*>(&BenchScreenWidth));
const MonoTestRuntime::InternalCall kBenchScreenHeight("TovakEngine.Screen::get_height",
                                                       reinterpret_cast<const void*>(&BenchScreenHeight));

// One layout and one repaint event of 200 buttons in 20 nested groups, placed by the layout
// engine through GetRect (vs_explicit) and through the automatic-layout front end inside two
// nested scroll views with ten toolbars (auto_vs_explicit), against the same buttons at explicit
// rectangles, alternating in one run.
void BM_GUI_LayoutOnGUI(benchmark::State& state)
{
    ManagedGUI& managed = GetManagedGUI();
    // The order matters: in each pair the layout event runs before the repaint. Group directions
    // are set during the layout event alone, and the repaint takes its rectangles from what that
    // event worked out. All six calls also warm the JIT.
    if (!managed.error.empty() || managed.Call("LayoutEvent") < 0 || managed.Call("LayoutRepaint") < 0 ||
        managed.Call("AutoLayoutEvent") < 0 || managed.Call("AutoLayoutRepaint") < 0 ||
        managed.Call("ExplicitLayout") < 0 || managed.Call("ExplicitRepaint") < 0)
    {
        state.SkipWithError(managed.error.empty() ? "the layout events raised" : managed.error.c_str());
        return;
    }
    if (!AllocationCounterWorks(state, managed))
        return;
    using Clock = std::chrono::steady_clock;
    Clock::duration laidOut{}, autoLaidOut{}, explicitly{};
    long long layoutBytes = 0, repaintBytes = 0, explicitBytes = 0, autoRepaintBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        GUINativeDouble::Get().calls.clear();
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        // Layout and repaint are timed as one span, because a repaint needs the layout just before
        // it; their bytes are kept apart.
        layoutBytes = std::max(layoutBytes, managed.Call("LayoutEvent"));
        repaintBytes = std::max(repaintBytes, managed.Call("LayoutRepaint"));
        laidOut += Clock::now() - start;
        state.PauseTiming();
        GUINativeDouble::Get().calls.clear();
        state.ResumeTiming();
        start = Clock::now();
        // The front end's layout event is timed with its repaint, but its bytes are dropped; the
        // repaint's alone are reported.
        managed.Call("AutoLayoutEvent");
        autoRepaintBytes = std::max(autoRepaintBytes, managed.Call("AutoLayoutRepaint"));
        autoLaidOut += Clock::now() - start;
        state.PauseTiming();
        GUINativeDouble::Get().calls.clear();
        state.ResumeTiming();
        start = Clock::now();
        // Sums the bytes of both events, whereas the layout side reports them as two counters. To
        // compare, add layout_allocations and repaint_allocations.
        explicitBytes = std::max(explicitBytes, managed.Call("ExplicitLayout") + managed.Call("ExplicitRepaint"));
        explicitly += Clock::now() - start;
    }
    const double runs = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    // Each span holds two events, hence the division by 2: three iterations taking 1,200 us in all
    // give 200 us per event.
    state.counters["layout_event_us"] = std::chrono::duration<double, std::micro>(laidOut).count() / runs / 2.0;
    state.counters["explicit_event_us"] = std::chrono::duration<double, std::micro>(explicitly).count() / runs / 2.0;
    state.counters["layout_allocations"] = static_cast<double>(layoutBytes);
    state.counters["repaint_allocations"] = static_cast<double>(repaintBytes);
    state.counters["explicit_allocations"] = static_cast<double>(explicitBytes);
    state.counters["vs_explicit"] = explicitly.count() > 0 ? std::chrono::duration<double>(laidOut).count() /
                                                                 std::chrono::duration<double>(explicitly).count()
                                                           : 0.0;
    state.counters["auto_repaint_allocations"] = static_cast<double>(autoRepaintBytes);
    // Shares its denominator with vs_explicit, so the gap between the two ratios is what the front
    // end, scroll views and toolbars add over bare GetRect calls.
    state.counters["auto_vs_explicit"] = explicitly.count() > 0
                                             ? std::chrono::duration<double>(autoLaidOut).count() /
                                                   std::chrono::duration<double>(explicitly).count()
                                             : 0.0;
}
BENCHMARK(BM_GUI_LayoutOnGUI);
} // namespace

BENCHMARK_MAIN();

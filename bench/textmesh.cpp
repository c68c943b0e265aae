// TextMesh.text set from managed code, for texts of 8, 32, 128 and 512 characters.
// Baselines in the same run: an empty registered internal call, and TextMeshLayout::Fill of the
// same text into a preallocated buffer plus a copy of its vertex bytes.
// Targets: a same-text set at most 3x the empty call at 32 characters (counter same_vs_empty);
// a new-text set at most 2x Fill plus the copy (counter new_vs_fill).
// Allocations per set, by a counting malloc: a same-text set allocates only the binding's UTF-8
// conversion, a new-text set adds the index array and the layout's UTF-16 copy (counters
// same_allocs and new_allocs).
#include <benchmark/benchmark.h>

#include "bench/CountingMalloc.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
constexpr int kCallsPerLoop = 200;

const char* const kLoopsSource = R"(
using System.Runtime.CompilerServices;
using TovakEngine;
namespace Bench {
  public static class TextLoops {
    [MethodImpl(MethodImplOptions.InternalCall)] static extern void Empty(object self);
    public static void EmptyLoop(TextMesh self, string a, string b, int n) { for (int i = 0; i < n; ++i) Empty(self); }
    public static void SameLoop(TextMesh self, string a, string b, int n) { for (int i = 0; i < n; ++i) self.text = a; }
    public static void NewLoop(TextMesh self, string a, string b, int n) { for (int i = 0; i < n; ++i) self.text = (i & 1) == 0 ? a : b; }
  }
}
)";

void EmptyCall(MonoObject*)
{
}
MonoTestRuntime::InternalCall s_Empty("Bench.TextLoops::Empty", reinterpret_cast<const void*>(&EmptyCall));

struct Fixture
{
    MonoMethod* emptyLoop = nullptr;
    MonoMethod* sameLoop = nullptr;
    MonoMethod* newLoop = nullptr;
    MonoObject* wrapper = nullptr;
    TextMesh* text = nullptr;
    Font* font = nullptr;
    std::string error;

    Fixture()
    {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty())
        {
            error = runtime.Error();
            return;
        }
        EnsureObjectModelInitialized();
        const std::string path = ManagedFixture::Compile("BenchTextLoops", kLoopsSource);
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        if (assembly == nullptr)
        {
            error = "cannot compile or load the loop assembly";
            return;
        }
        MonoClass* loops = mono_class_from_name(mono_assembly_get_image(assembly), "Bench", "TextLoops");
        emptyLoop = mono_class_get_method_from_name(loops, "EmptyLoop", 4);
        sameLoop = mono_class_get_method_from_name(loops, "SameLoop", 4);
        newLoop = mono_class_get_method_from_name(loops, "NewLoop", 4);

        // A bitmap font with a glyph for every printable ASCII character.
        font = NewTestObject<Font>();
        font->ResetDefaults();
        font->SetGridFont(false);
        for (unsigned int c = 32; c < 127; ++c)
        {
            CharacterInfo glyph;
            glyph.index = c;
            glyph.width = 8.0f;
            glyph.vert = Rectf(0.0f, 0.0f, 8.0f, -12.0f);
            glyph.uv = Rectf(0.0f, 0.0f, 0.0625f, 0.0625f);
            font->GetCharacterRects().push_back(glyph);
        }
        font->SetLineSpacing(14.0f);
        font->AfterLoad(1);

        text = NewTestObject<TextMesh>();
        text->ResetDefaults();
        text->SetFont(font->GetInstanceID());
        wrapper = mono_object_new(runtime.Domain(), runtime.FindClass("TextMesh"));
        mono_gchandle_new(wrapper, 1);
        wrapper = BindScriptingWrapper(wrapper, *text);
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

std::string TextOf(int length, char first)
{
    std::string text;
    for (int i = 0; i < length; ++i)
        text += static_cast<char>(i % 13 == 12 ? ' ' : first + i % 20);
    return text;
}

// Allocations per call of one run of the loop.
double AllocationsPerCall(MonoMethod* loop, void** arguments)
{
    MonoObject* exception = nullptr;
    return CountingMalloc::CountedMallocs([&] { mono_runtime_invoke(loop, nullptr, arguments, &exception); }) /
           kCallsPerLoop;
}

double SecondsOf(MonoMethod* loop, void** arguments)
{
    const auto start = std::chrono::steady_clock::now();
    MonoObject* exception = nullptr;
    mono_runtime_invoke(loop, nullptr, arguments, &exception);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TextMeshSetText(benchmark::State& state)
{
    Fixture& fixture = Get();
    if (!fixture.error.empty() || fixture.sameLoop == nullptr)
    {
        state.SkipWithError(fixture.error.empty() ? "loop method missing" : fixture.error.c_str());
        return;
    }
    const int length = static_cast<int>(state.range(0));
    const std::string a = TextOf(length, 'A');
    const std::string b = TextOf(length, 'a');
    MonoString* managedA = mono_string_new(mono_domain_get(), a.c_str());
    MonoString* managedB = mono_string_new(mono_domain_get(), b.c_str());
    mono_gchandle_new(reinterpret_cast<MonoObject*>(managedA), 1);
    mono_gchandle_new(reinterpret_cast<MonoObject*>(managedB), 1);
    int calls = kCallsPerLoop;
    void* arguments[] = {fixture.wrapper, managedA, managedB, &calls};

    // The native baseline: Fill into room made once, then a copy of the vertex bytes.
    TextMeshLayout layout;
    layout.SetFont(fixture.font);
    layout.m_LineSpacing = 1.0f;
    layout.m_CharacterSize = 0.1f;
    layout.m_TabWidth = 3.2f;
    layout.SetText(a);
    std::vector<TextVertex> vertices(4 * static_cast<size_t>(length));
    std::vector<TextVertex> copy(vertices.size());
    std::vector<uint16_t> indices(6 * static_cast<size_t>(length));

    // Warm once so that the mesh has room for either text, then count.
    SecondsOf(fixture.newLoop, arguments);
    SecondsOf(fixture.sameLoop, arguments);
    const double sameAllocations = AllocationsPerCall(fixture.sameLoop, arguments);
    const double newAllocations = AllocationsPerCall(fixture.newLoop, arguments);

    double empty = 0.0;
    double same = 0.0;
    double fresh = 0.0;
    double fill = 0.0;
    for (auto _ : state)
    {
        empty += SecondsOf(fixture.emptyLoop, arguments);
        same += SecondsOf(fixture.sameLoop, arguments);
        fresh += SecondsOf(fixture.newLoop, arguments);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCallsPerLoop; ++i)
        {
            int vertexCount = 0;
            int indexCount = 0;
            AABB box;
            layout.Fill(vertices.data(), indices.data(), vertexCount, indexCount, box);
            std::memcpy(copy.data(), vertices.data(), static_cast<size_t>(vertexCount) * sizeof(TextVertex));
            benchmark::DoNotOptimize(copy.data());
        }
        fill += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["same_vs_empty"] = empty > 0.0 ? same / empty : 0.0;
    state.counters["new_vs_fill"] = fill > 0.0 ? fresh / fill : 0.0;
    state.counters["same_allocs"] = sameAllocations;
    state.counters["new_allocs"] = newAllocations;
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_TextMeshSetText)->Arg(8)->Arg(32)->Arg(128)->Arg(512);
} // namespace

BENCHMARK_MAIN();

// The scene base's text wrapping through the game assembly in the embedded runtime, JIT warmed:
// SceneBase.WrapText of a 120-word text at width 650 (it rebuilds the text mesh once per word to
// measure it, as the game needs) against one set of the final wrapped text, alternating in one
// run. The text is put back to its unwrapped form between rounds, outside the timing.
// Prints wrap_over_single (target at most 150) and the rebuilds one wrap makes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "bench/BitmapFont.h"
#include "bench/GameScriptsFixture.h"
#include "tests/TestSupport/TestObjects.h"

namespace
{
const char* const kWrapBenchSource = R"(
using System.Text;
using TovakEngine;
public static class WrapBench
{
    const int Words = 120;
    const float Width = 650f;
    static TextMesh text;
    static string original;
    static string wrapped;

    public static int Setup(Font font)
    {
        var holder = new GameObject("Wrapped Text");
        holder.AddComponent(typeof(MeshRenderer));
        text = (TextMesh)holder.AddComponent(typeof(TextMesh));
        text.font = font;
        var words = new StringBuilder();
        for (int i = 0; i < Words; ++i)
        {
            if (i > 0)
                words.Append(' ');
            // Words of 2 to 9 letters, so lines break at different places.
            words.Append(new string((char)('a' + i % 26), 2 + (i * 7) % 8));
        }
        original = words.ToString();
        Reset();
        if (text.renderer.bounds.size.x <= Width)
            return -2;
        SceneBase.WrapText(text, Width);
        wrapped = text.text;
        return wrapped.Split('\n').Length - 1;
    }

    public static int Reset()
    {
        text.text = original;
        return 0;
    }

    public static int Wrap()
    {
        SceneBase.WrapText(text, Width);
        return text.text.Length;
    }

    public static int Single()
    {
        text.text = wrapped;
        return text.text.Length;
    }
}
)";

// Every glyph 100 wide, so a 650-wide line holds a few words.
Font* MakeWrapFont()
{
    return MakeBenchBitmapFont(100.0f, Rectf(0.0f, -20.0f, 80.0f, -100.0f), 120.0f, 100);
}

struct WrapFixture
{
    GameScriptsFixture scripts{"WrapBench", kWrapBenchSource};
    MonoMethod* setup = scripts.Method("Setup", 1);
    MonoMethod* reset = scripts.Method("Reset", 0);
    MonoMethod* wrap = scripts.Method("Wrap", 0);
    MonoMethod* single = scripts.Method("Single", 0);
    int lines = -1;

    WrapFixture()
    {
        if (!scripts.Error().empty())
            return;
        // Text meshes hand their mesh to the renderer through the mesh renderer's hook, and the
        // renderer's bounds follow the mesh through its messages, so the tables are built again.
        InitializeMeshRendererClass();
        InitializeMessageHandlers();
        void* args[] = {GameScriptsFixture::Wrap(*MakeWrapFont())};
        lines = GameScriptsFixture::Run(setup, args);
    }
};

void BM_WrapText(benchmark::State& state)
{
    static WrapFixture fixture;
    if (!fixture.scripts.Error().empty())
    {
        state.SkipWithError(fixture.scripts.Error().c_str());
        return;
    }
    if (fixture.lines < 2)
    {
        state.SkipWithError("the text did not wrap: no font, no renderer bounds or a method raised");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration wrapping{}, single{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.wrap));
        wrapping += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(GameScriptsFixture::Run(fixture.single));
        single += Clock::now() - start;
        state.PauseTiming();
        GameScriptsFixture::Run(fixture.reset);
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["wrap_us"] = std::chrono::duration<double, std::micro>(wrapping).count() / iterations;
    state.counters["single_us"] = std::chrono::duration<double, std::micro>(single).count() / iterations;
    // One set per word plus the final one; the first measurement reads the text as it stands.
    state.counters["rebuilds"] = 120 + 1;
    state.counters["lines"] = fixture.lines;
    state.counters["wrap_over_single"] =
        single.count() > 0 ? static_cast<double>(wrapping.count()) / static_cast<double>(single.count()) : 0.0;
}
BENCHMARK(BM_WrapText)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

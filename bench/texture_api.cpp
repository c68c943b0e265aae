// Texture pixel access from managed code through the real internal calls, each against memcpy of
// the same bytes in the same run.
// 1. GetPixels32 and SetPixels32 of a 1024 x 1024 RGBA32 texture (4 MB) against memcpy of 4 MB.
//    Counters: get32_ratio and set32_ratio (managed / memcpy). Target: at most 3 each.
// 2. GetPixels and SetPixels (float colours, 16 MB of managed data) against memcpy of the 4 MB
//    of texture pixels. Counters: get_ratio and set_ratio, reported without a target.
#include <benchmark/benchmark.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/ManagedFixture.h"

namespace
{
constexpr int kSize = 1024;
constexpr std::size_t kBytes = static_cast<std::size_t>(kSize) * kSize * 4;

const char* const kLoopsSource = R"(
using TovakEngine;
namespace Bench {
  public static class TextureLoops {
    public static Texture2D Make(int size) { return new Texture2D(size, size, TextureFormat.RGBA32, false); }
    public static Color32[] Pixels32(Texture2D t) { return t.GetPixels32(); }
    public static Color[] Pixels(Texture2D t) { return t.GetPixels(); }
    public static int Get32(Texture2D t) { return t.GetPixels32(0).Length; }
    public static void Set32(Texture2D t, Color32[] p) { t.SetPixels32(p, 0); }
    public static int Get(Texture2D t) { return t.GetPixels(0).Length; }
    public static void Set(Texture2D t, Color[] p) { t.SetPixels(p, 0); }
  }
}
)";

using Clock = std::chrono::steady_clock;

struct Fixture
{
    ManagedFixture::PlayerScripting player;
    MonoClass* loops = nullptr;
    MonoObject* texture = nullptr;
    MonoObject* pixels32 = nullptr;
    MonoObject* pixels = nullptr;
    std::string error;

    Fixture()
    {
        if (!player.LoadEngineAndScripts("BenchTextureLoops", kLoopsSource))
        {
            error = "cannot start the runtime or compile the loops";
            return;
        }
        loops = mono_class_from_name(player.Manager().GetImages()[2], "Bench", "TextureLoops");
        int size = kSize;
        void* sizeArgument[] = {&size};
        texture = Keep(Invoke("Make", sizeArgument));
        void* textureArgument[] = {texture};
        pixels32 = texture != nullptr ? Keep(Invoke("Pixels32", textureArgument)) : nullptr;
        pixels = texture != nullptr ? Keep(Invoke("Pixels", textureArgument)) : nullptr;
        const std::size_t count = static_cast<std::size_t>(kSize) * kSize;
        if (texture == nullptr || pixels32 == nullptr || pixels == nullptr ||
            mono_array_length(reinterpret_cast<MonoArray*>(pixels32)) != count ||
            mono_array_length(reinterpret_cast<MonoArray*>(pixels)) != count)
            error = "cannot make the texture or its pixel arrays";
    }

    // Pinned at once: the collector does not see this fixture's fields.
    MonoObject* Keep(MonoObject* object)
    {
        if (object != nullptr)
            mono_gchandle_new(object, 1);
        return object;
    }

    MonoObject* Invoke(const char* name, void** arguments)
    {
        MonoMethod* method = mono_class_get_method_from_name(loops, name, -1);
        MonoObject* exception = nullptr;
        MonoObject* result = method != nullptr ? mono_runtime_invoke(method, nullptr, arguments, &exception) : nullptr;
        if (method == nullptr || exception != nullptr)
            error = std::string("the loop ") + name + " failed";
        return result;
    }
};

Fixture& Loops()
{
    static Fixture fixture;
    return fixture;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Each iteration runs the managed member once and memcpy of the texture's bytes once; array is
// the fixture's pixel array the member writes from (none for the reads).
void BM_PixelsAgainstMemcpy(benchmark::State& state, const char* member, MonoObject* Fixture::*array,
                            const char* counter)
{
    Fixture& fixture = Loops();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    std::vector<std::uint8_t> from(kBytes, 7), to(kBytes);
    void* arguments[] = {fixture.texture, array != nullptr ? fixture.*array : nullptr};
    Clock::duration managed{}, copied{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(fixture.Invoke(member, arguments));
        const Clock::time_point middle = Clock::now();
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const Clock::time_point end = Clock::now();
        managed += middle - start;
        copied += end - middle;
    }
    if (!fixture.error.empty())
        state.SkipWithError(fixture.error.c_str());
    state.counters[counter] = Seconds(copied) > 0.0 ? Seconds(managed) / Seconds(copied) : 0.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK_CAPTURE(BM_PixelsAgainstMemcpy, GetPixels32, "Get32", nullptr, "get32_ratio");
BENCHMARK_CAPTURE(BM_PixelsAgainstMemcpy, SetPixels32, "Set32", &Fixture::pixels32, "set32_ratio");
BENCHMARK_CAPTURE(BM_PixelsAgainstMemcpy, GetPixels, "Get", nullptr, "get_ratio");
BENCHMARK_CAPTURE(BM_PixelsAgainstMemcpy, SetPixels, "Set", &Fixture::pixels, "set_ratio");
} // namespace

BENCHMARK_MAIN();

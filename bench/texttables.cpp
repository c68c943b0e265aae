// The interface text table through the embedded runtime, JIT warmed: deciphering the build's
// 288-key table and reading it into UIText, against reading the same plain text without
// deciphering. Prints load_over_parse (reported, no target).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/TestPaths.h"

namespace
{
// Setup must run first: it fills the static strings that Load and Parse read. Those two end in the
// same ReadTable call and differ only in the Decode before it, so their time difference is the
// cost of deciphering.
const char* const kTextTablesBenchSource = R"(
public static class TextTablesBench
{
    static string cipher;
    static string plain;

    public static int Setup(string enciphered)
    {
        cipher = enciphered;
        bool ok;
        plain = TextAssetCipher.Decode(cipher, GameLiterals.TableKey, out ok);
        return ok ? plain.Length : 0;
    }

    public static int Load()
    {
        bool ok;
        UIText.ReadTable(TextAssetCipher.Decode(cipher, GameLiterals.TableKey, out ok));
        return UIText.NoOrder.Length;
    }

    public static int Parse()
    {
        UIText.ReadTable(plain);
        return UIText.NoOrder.Length;
    }
}
)";

// The lambda runs once, on the first call, and its result is kept. A failure is kept too, as null,
// so later calls do not retry.
MonoClass* TextTablesBenchClass()
{
    static MonoClass* klass = []() -> MonoClass* {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty() || runtime.Game() == nullptr)
            return nullptr;
        // The script uses types it does not define, so the game assembly is passed as a reference.
        const std::string path = ManagedFixture::Compile("TextTablesBench", kTextTablesBenchSource,
                                                         {runtime.ManagedDir() + "/Assembly-CSharp.dll"});
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        if (assembly == nullptr)
            return nullptr;
        MonoClass* found = mono_class_from_name(mono_assembly_get_image(assembly), "", "TextTablesBench");
        MonoMethod* setup = found != nullptr ? mono_class_get_method_from_name(found, "Setup", 1) : nullptr;
        if (setup == nullptr)
            return nullptr;
        // Binary mode keeps the bytes as stored, with no line-ending translation. A file that
        // cannot be opened raises no error here and yields an empty string.
        std::ifstream in(std::string(TovakTestPaths::GameTablesDir()) + "/UiTextEnglish.txt", std::ios::binary);
        const std::string cipher((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        void* args[] = {mono_string_new(runtime.Domain(), cipher.c_str())};
        MonoObject* exception = nullptr;
        MonoObject* length = mono_runtime_invoke(setup, nullptr, args, &exception);
        // The tests run in order, so the boxed int is unboxed only when Setup returned normally.
        // Setup returns 0 when decoding fails, which rejects the class.
        return exception == nullptr && length != nullptr && *static_cast<int*>(mono_object_unbox(length)) > 0
                   ? found
                   : nullptr;
    }();
    return klass;
}

// Passing an exception slot brings a managed throw back as a value, reported as false. The int
// result arrives boxed, so a normal return is never null.
bool RunTextTables(MonoMethod* method)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    benchmark::DoNotOptimize(result);
    return exception == nullptr && result != nullptr;
}

// Load and parse alternate in one run, so the machine's state skews no ratio.
void BM_LoadOverParse(benchmark::State& state)
{
    MonoClass* klass = TextTablesBenchClass();
    MonoMethod* load = klass != nullptr ? mono_class_get_method_from_name(klass, "Load", 0) : nullptr;
    MonoMethod* parse = klass != nullptr ? mono_class_get_method_from_name(klass, "Parse", 0) : nullptr;
    // A missing class leaves both methods null, so one test covers every set-up failure. The two
    // calls also serve as the warm-up: each method is compiled by the JIT before any timing
    // starts.
    if (load == nullptr || parse == nullptr || !RunTextTables(load) || !RunTextTables(parse))
    {
        state.SkipWithError("benchmark set-up failed or a method raised");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration loading{}, parsing{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        RunTextTables(load);
        loading += Clock::now() - start;
        start = Clock::now();
        RunTextTables(parse);
        parsing += Clock::now() - start;
    }
    // Turns the summed times into averages per call, since each iteration runs each method once.
    const double iterations = static_cast<double>(state.iterations());
    state.counters["load_us"] = std::chrono::duration<double, std::micro>(loading).count() / iterations;
    state.counters["parse_us"] = std::chrono::duration<double, std::micro>(parsing).count() / iterations;
    // Uses the sums directly because the iteration count cancels out: 300 us against 200 us gives
    // 1.5, meaning deciphering adds half the cost of parsing.
    state.counters["load_over_parse"] =
        parsing.count() > 0 ? static_cast<double>(loading.count()) / static_cast<double>(parsing.count()) : 0.0;
}
BENCHMARK(BM_LoadOverParse)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

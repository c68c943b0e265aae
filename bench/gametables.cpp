// The shared game table reader through the embedded runtime, JIT warmed: a 2,000-row, 18-column
// plain table (integer, real and text columns) through GameTable.ReadText with a row builder that
// parses every column, against String.Split('\t') of the same lines only, in the same run. Prints
// reader_over_split (target at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// Setup builds the text that both timed methods read, so it has to run before them. Of the 18
// columns, six are integers, six reals and six texts, chosen by column % 3: row 2 holds 36 in
// column 0, 2.25 in column 1 and "name 2-2" in column 2. Reader adds what it parses to the static
// sum, so the parsed values are used. Both Reader and Split return their row count, 2,000 for this
// table.
const char* const kGameTablesBenchSource = R"(
using System.IO;
using System.Text;
public static class GameTablesBench
{
    static string plain;
    static int sum;

    public static int Setup()
    {
        var builder = new StringBuilder();
        for (int row = 0; row < 2000; ++row)
        {
            for (int column = 0; column < 18; ++column)
            {
                if (column > 0)
                    builder.Append('\t');
                switch (column % 3)
                {
                case 0: builder.Append(row * 18 + column); break;
                case 1: builder.Append((row + column * 0.25f).ToString("R", System.Globalization.CultureInfo.InvariantCulture)); break;
                default: builder.Append("name ").Append(row).Append('-').Append(column); break;
                }
            }
            builder.Append('\n');
        }
        plain = builder.ToString();
        return plain.Length;
    }

    public static int Reader()
    {
        int rows = 0;
        GameTable.ReadText(plain, columns => {
            for (int column = 0; column < 18; ++column)
            {
                switch (column % 3)
                {
                case 0: sum += GameTable.Int(columns, column); break;
                case 1: sum += (int)GameTable.Real(columns, column); break;
                default: sum += GameTable.Text(columns, column).Length; break;
                }
            }
            ++rows;
        });
        return rows;
    }

    public static int Split()
    {
        int rows = 0;
        var reader = new StringReader(plain);
        string line;
        while ((line = reader.ReadLine()) != null)
            rows += line.Split('\t').Length > 1 ? 1 : 0;
        return rows;
    }
}
)";

// Compiles the C# source against the game assembly, loads it and runs Setup, once per process. A
// failure at any step gives null, and the static keeps that null, so a later call does not try
// again.
MonoClass* GameTablesBenchClass()
{
    static MonoClass* klass = []() -> MonoClass* {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty() || runtime.Game() == nullptr)
            return nullptr;
        const std::string path = ManagedFixture::Compile("GameTablesBench", kGameTablesBenchSource,
                                                         {runtime.ManagedDir() + "/Assembly-CSharp.dll"});
        MonoAssembly* assembly = path.empty() ? nullptr : mono_domain_assembly_open(runtime.Domain(), path.c_str());
        if (assembly == nullptr)
            return nullptr;
        MonoClass* found = mono_class_from_name(mono_assembly_get_image(assembly), "", "GameTablesBench");
        MonoMethod* setup = found != nullptr ? mono_class_get_method_from_name(found, "Setup", 0) : nullptr;
        MonoObject* exception = nullptr;
        // Setup's returned length is not looked at; a null result or a raised exception counts as
        // failure. A class handed out here therefore has its table text ready.
        if (setup == nullptr || mono_runtime_invoke(setup, nullptr, nullptr, &exception) == nullptr || exception)
            return nullptr;
        return found;
    }();
    return klass;
}

// Runs one static method without arguments. It succeeds when nothing was raised and the unboxed
// int is 2000, the row count of the table, so a method that loses rows fails as well.
bool RunGameTablesBench(MonoMethod* method)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    benchmark::DoNotOptimize(result);
    return exception == nullptr && result != nullptr && *static_cast<int*>(mono_object_unbox(result)) == 2000;
}

// Reader and split alternate in one run, so the machine's state skews no ratio.
void BM_ReaderOverSplit(benchmark::State& state)
{
    MonoClass* klass = GameTablesBenchClass();
    MonoMethod* reader = klass != nullptr ? mono_class_get_method_from_name(klass, "Reader", 0) : nullptr;
    MonoMethod* split = klass != nullptr ? mono_class_get_method_from_name(klass, "Split", 0) : nullptr;
    // Running each method once here checks its row count and also gets it compiled by the JIT
    // before the timed loop. The null tests come first, so a missing method is not invoked.
    if (reader == nullptr || split == nullptr || !RunGameTablesBench(reader) || !RunGameTablesBench(split))
    {
        state.SkipWithError("benchmark set-up failed or a method raised");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration reading{}, splitting{};
    for (auto _ : state)
    {
        // The result is ignored inside the loop, since both methods were checked above. Each
        // timing includes one invoke and one unboxing, small beside 2,000 rows.
        Clock::time_point start = Clock::now();
        RunGameTablesBench(reader);
        reading += Clock::now() - start;
        start = Clock::now();
        RunGameTablesBench(split);
        splitting += Clock::now() - start;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["reader_ms"] = std::chrono::duration<double, std::milli>(reading).count() / iterations;
    state.counters["split_ms"] = std::chrono::duration<double, std::milli>(splitting).count() / iterations;
    // The ratio divides clock ticks of the same clock, so no unit conversion is needed; zero ticks
    // for the split report 0.
    state.counters["reader_over_split"] =
        splitting.count() > 0 ? static_cast<double>(reading.count()) / static_cast<double>(splitting.count()) : 0.0;
}
BENCHMARK(BM_ReaderOverSplit)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

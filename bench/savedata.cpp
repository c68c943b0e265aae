// The game's saved data through the embedded runtime, JIT warmed: SaveData.Save then Load of 20
// sections of 20 values plus N news-like entries (N = 10, 1,000, 10,000), against the same plain
// text through UTF-8 and Base64 only with a raw file write and read. Prints microseconds per KB of
// plain text and save_over_base64 (target at most 3, growing linearly with N).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "Platform/UIKit/UserDefaults.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// Managed half of the benchmark. Setup leaves the plain text and the raw file's path in static
// fields that Base64Only reads, and the tree in SaveData.root for SaveLoad, so it must run before
// either of them. Even values are ints and odd ones floats: in section 3, value4 is 3 * 1000 + 4 =
// 3004 and value5 is (3 + 1) / 8 = 0.5.
const char* const kSaveBenchSource = R"(
using System;
using System.IO;
using System.Text;
public static class SaveBench
{
    static string plain;
    static string path;

    // The tree a campaign saves, with n message lines of the kind the log keeps.
    public static int Setup(int news, string file)
    {
        path = file;
        SaveData.slot = 0;
        SaveData.root = new SaveEntry();
        for (int s = 0; s < 20; ++s)
        {
            SaveEntry section = SaveData.SetString(null, "section" + s, "");
            for (int v = 0; v < 20; ++v)
            {
                if (v % 2 == 0)
                    SaveData.SetInt(section, "value" + v, s * 1000 + v);
                else
                    SaveData.SetFloat(section, "value" + v, (s + 1) / (float)(v + 3));
            }
        }
        SaveEntry log = SaveData.SetString(null, "messages", "");
        for (int i = 0; i < news; ++i)
        {
            SaveEntry line = SaveData.SetString(log, "line" + i, "");
            SaveData.SetString(line, "text", "The garrison of territory " + i + " grew by 12 units");
            SaveData.SetInt(line, "day", i / 3);
            SaveData.SetInt(line, "hour", i % 24);
        }
        plain = SaveData.WriteEntry(SaveData.root);
        return Encoding.UTF8.GetByteCount(plain);
    }

    public static int SaveLoad()
    {
        SaveData.Save();
        SaveData.Load();
        return SaveData.root.children.Count;
    }

    public static int Base64Only()
    {
        File.WriteAllText(path, Convert.ToBase64String(Encoding.UTF8.GetBytes(plain)));
        return Encoding.UTF8.GetString(Convert.FromBase64String(File.ReadAllText(path))).Length;
    }
}
)";

// Handles of the three managed methods; SaveBench hands them out as a full set or not at all.
struct SaveBenchMethods
{
    MonoMethod* setup = nullptr;
    MonoMethod* saveLoad = nullptr;
    MonoMethod* base64 = nullptr;
};

// Compiles the source and looks the methods up on the first call. The result sits in a static, so
// a failure is remembered too and later calls return null without compiling again.
const SaveBenchMethods* SaveBench()
{
    static const SaveBenchMethods* methods = []() -> const SaveBenchMethods* {
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        if (!runtime.Error().empty() || runtime.Game() == nullptr)
            return nullptr;
        // The source uses SaveData and SaveEntry, hence the reference to the game's assembly.
        const std::string path = ManagedFixture::Compile("SaveBench", kSaveBenchSource,
                                                         {runtime.ManagedDir() + "/Assembly-CSharp.dll"});
        if (path.empty())
            return nullptr;
        MonoAssembly* assembly = mono_domain_assembly_open(runtime.Domain(), path.c_str());
        if (assembly == nullptr)
            return nullptr;
        MonoClass* klass = mono_class_from_name(mono_assembly_get_image(assembly), "", "SaveBench");
        if (klass == nullptr)
            return nullptr;
        // Static because its address is returned and has to outlive the lambda.
        static SaveBenchMethods found;
        // The last argument is the parameter count: Setup takes an int and a string, the other two
        // nothing.
        found.setup = mono_class_get_method_from_name(klass, "Setup", 2);
        found.saveLoad = mono_class_get_method_from_name(klass, "SaveLoad", 0);
        found.base64 = mono_class_get_method_from_name(klass, "Base64Only", 0);
        // One missing method fails the whole set, so callers have a single pointer to test.
        return found.setup && found.saveLoad && found.base64 ? &found : nullptr;
    }();
    return methods;
}

// The benchmark's own folder, removed when the program ends.
struct SaveBenchFolder
{
    // The process ID in the name keeps two runs at the same time out of each other's files.
    SaveBenchFolder()
        : path((std::filesystem::temp_directory_path() / ("tovak-savedata-bench-" + std::to_string(getpid()))).string())
    {
        std::filesystem::create_directories(path);
    }
    ~SaveBenchFolder()
    {
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing; an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// Calls a static method without parameters, hence the two null arguments. Both methods return an
// int, which arrives boxed, so a null result counts as failure just like an exception.
bool RunSaveBench(MonoMethod* method)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    benchmark::DoNotOptimize(result);
    return exception == nullptr && result != nullptr;
}

// The plain text's size in bytes; 0 when the set-up failed.
int SetUpSaveBench(const SaveBenchMethods& methods, int news)
{
    // Made on the first call and shared by all values of N.
    static const SaveBenchFolder scratch;
    const std::string& folder = scratch.path;
    // The preference store writes its file on every save, as on the device.
    SetStandardUserDefaultsPath(folder + "/prefs.plist");
    int count = news;
    MonoString* file = mono_string_new(MonoTestRuntime::Get().Domain(), (folder + "/raw.txt").c_str());
    // The runtime takes a value type by the address of its value and a reference type as the
    // object pointer itself.
    void* args[] = {&count, file};
    MonoObject* exception = nullptr;
    MonoObject* bytes = mono_runtime_invoke(methods.setup, nullptr, args, &exception);
    if (exception != nullptr || bytes == nullptr)
        return 0;
    // Setup's int comes back boxed; unboxing gives a pointer to the value inside the object.
    return *static_cast<int*>(mono_object_unbox(bytes));
}

// Save and load alternate with the baseline in one run, so the machine's state skews no ratio.
void BM_SaveLoad(benchmark::State& state)
{
    const SaveBenchMethods* methods = SaveBench();
    const int bytes = methods != nullptr ? SetUpSaveBench(*methods, static_cast<int>(state.range(0))) : 0;
    // A null methods pointer gives bytes == 0, so the test stops before dereferencing it. The two
    // calls here are untimed: they get both methods compiled and show that neither raises, as the
    // loop ignores their results.
    if (bytes == 0 || !RunSaveBench(methods->saveLoad) || !RunSaveBench(methods->base64))
    {
        state.SkipWithError("benchmark set-up failed or a method raised");
        return;
    }
    using Clock = std::chrono::steady_clock;
    // The framework's own time covers both halves of an iteration, so each half is summed here.
    Clock::duration save{}, base64{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        RunSaveBench(methods->saveLoad);
        save += Clock::now() - start;
        start = Clock::now();
        RunSaveBench(methods->base64);
        base64 += Clock::now() - start;
    }
    const double kilobytes = bytes / 1024.0;
    const double iterations = static_cast<double>(state.iterations());
    // Total microseconds over iterations, then over size: 3,000 us in 10 iterations of 2,048 bytes
    // is 3,000 / 10 / 2 = 150 us per KB.
    state.counters["save_us_per_kb"] = std::chrono::duration<double, std::micro>(save).count() / iterations / kilobytes;
    state.counters["base64_us_per_kb"] =
        std::chrono::duration<double, std::micro>(base64).count() / iterations / kilobytes;
    // Both totals cover the same iterations and bytes, so these cancel and the raw totals suffice.
    // A zero baseline yields 0 instead of a division by zero.
    state.counters["save_over_base64"] = base64.count() > 0 ? static_cast<double>(save.count()) / base64.count() : 0.0;
    state.counters["plain_kb"] = kilobytes;
}
BENCHMARK(BM_SaveLoad)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

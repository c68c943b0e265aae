// The managed web-request helpers through the embedded runtime, JIT warmed: URL and
// quoted-printable encoding of 1 MiB of mixed text against the class library's URI escaping and a
// plain block copy, and a form body of one 1 MiB file and 20 text fields against writing the same
// bytes to a memory stream. Targets: url_over_escape_data_string at most 2, body_over_stream at
// most 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// Compiles a script class whose parameterless methods each do one piece of work and return a
// length, then calls them from native code, first one by one and then interleaved for ratios.
// Setup must run first, as the other methods read the static fields it fills. Its random generator
// has a fixed seed, so the input is the same on each run: about 80% common characters, 17% rare
// ones and 3% non-ASCII. The text has 1048576 characters, which the piece arithmetic cuts into
// exactly 32 pieces of 32768 for the library's escaping.
const char* const kSource = R"(
using System;
using System.IO;
using System.Text;
using TovakEngine;
public static class WWWBench
{
    const int Size = 1 << 20;
    static string text;
    static string[] pieces;
    static byte[] bytes;
    static byte[] copy;
    static byte[] file;
    static WWWPostForm form;
    static string[] names;
    static byte[][] values;

    // Mostly letters and digits, with spaces, reserved characters and a few non-ASCII letters.
    public static void Setup()
    {
        System.Random random = new System.Random(7);
        const string common = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
        const string rare = " :/?#&=+%\"<>";
        StringBuilder builder = new StringBuilder(Size);
        while (builder.Length < Size)
        {
            int pick = random.Next(100);
            if (pick < 80)
                builder.Append(common[random.Next(common.Length)]);
            else if (pick < 97)
                builder.Append(rare[random.Next(rare.Length)]);
            else
                builder.Append('\u00e9');
        }
        text = builder.ToString(0, Size);
        // The library refuses texts of more than about 64 K characters at once.
        pieces = new string[(Size + 32767) / 32768];
        for (int i = 0; i < pieces.Length; i++)
            pieces[i] = text.Substring(i * 32768, Math.Min(32768, Size - i * 32768));
        bytes = Encoding.UTF8.GetBytes(text);
        copy = new byte[bytes.Length];

        file = new byte[Size];
        random.NextBytes(file);
        form = new WWWPostForm();
        form.AddBinaryField("upload", file, "upload.bin");
        names = new string[20];
        values = new byte[20][];
        for (int i = 0; i < 20; i++)
        {
            names[i] = "field" + i;
            form.AddTextField(names[i], "value number " + i);
            values[i] = Encoding.UTF8.GetBytes("value number " + i);
        }
    }

    public static int UrlEncode() { return WWWTextCodec.UrlEncode(text).Length; }
    public static int QpEncode() { return WWWTextCodec.QpEncode(text).Length; }
    public static int EscapeDataString()
    {
        StringBuilder escaped = new StringBuilder(Size * 2);
        foreach (string piece in pieces)
            escaped.Append(Uri.EscapeDataString(piece));
        return escaped.ToString().Length;
    }
    public static int BlockCopy()
    {
        Buffer.BlockCopy(bytes, 0, copy, 0, bytes.Length);
        return copy.Length;
    }
    public static int Body() { return form.body.Length; }
    // The same field bytes written one after another, without any framing.
    public static int StreamWrite()
    {
        MemoryStream stream = new MemoryStream(1024);
        stream.Write(file, 0, file.Length);
        for (int i = 0; i < values.Length; i++)
        {
            byte[] name = Encoding.UTF8.GetBytes(names[i]);
            stream.Write(name, 0, name.Length);
            stream.Write(values[i], 0, values[i].Length);
        }
        return stream.ToArray().Length;
    }
}
)";

// Returns the script class only after Setup has finished without raising, so a non-null result
// means the static fields are filled. The static holds the outcome for the whole process: a null
// is kept too, and compiling is not tried again.
MonoClass* BenchClass()
{
    static MonoClass* klass = [] () -> MonoClass* {
        // Checked before anything else, because the steps below need the runtime and its domain.
        if (!MonoTestRuntime::Get().Error().empty())
            return nullptr;
        const std::string path = ManagedFixture::Compile("WWWBench", kSource);
        if (path.empty())
            return nullptr;
        MonoAssembly* assembly = mono_domain_assembly_open(MonoTestRuntime::Get().Domain(), path.c_str());
        if (assembly == nullptr)
            return nullptr;
        // The namespace is empty because the source declares the class outside any namespace.
        MonoClass* found = mono_class_from_name(mono_assembly_get_image(assembly), "", "WWWBench");
        MonoMethod* setup = found != nullptr ? mono_class_get_method_from_name(found, "Setup", 0) : nullptr;
        MonoObject* exception = nullptr;
        if (setup == nullptr)
            return nullptr;
        // Setup is static and takes nothing, hence the two nulls. It returns void, so it cannot go
        // through Run, which takes a null result for a failure.
        mono_runtime_invoke(setup, nullptr, nullptr, &exception);
        return exception == nullptr ? found : nullptr;
    }();
    return klass;
}

// Finds only methods without parameters. Null means that the class could not be prepared or has no
// such method, and callers test for it before they call Run.
MonoMethod* Method(const char* name)
{
    MonoClass* klass = BenchClass();
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, 0) : nullptr;
}

// One managed call; false when it raised.
bool Run(MonoMethod* method)
{
    // With somewhere to store it, a managed exception comes back here as an object for the caller
    // to test.
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    benchmark::DoNotOptimize(result);
    // The measured methods return int, which the runtime hands back boxed, so success gives a
    // non-null object.
    return exception == nullptr && result != nullptr;
}

// Measures one script method by itself; the name has to match a method in the source above.
void BM_Managed(benchmark::State& state, const char* name)
{
    MonoMethod* method = Method(name);
    // The order matters: the null test guards the call. That first call also gets the method
    // compiled by the JIT before timing starts, and shows that it does not raise.
    if (method == nullptr || !Run(method))
    {
        state.SkipWithError("benchmark method missing or raised");
        return;
    }
    for (auto _ : state)
        Run(method);
    // Counts the nominal 1 MiB per call for each method, so the throughput figures share one
    // scale. The arithmetic is 64-bit, as 2048 iterations already reach 2^31 bytes.
    state.SetBytesProcessed(state.iterations() * (int64_t(1) << 20));
}
// The second argument only labels the case in the output, as in BM_Managed/UrlEncode; the string
// is what selects the method.
BENCHMARK_CAPTURE(BM_Managed, UrlEncode, "UrlEncode");
BENCHMARK_CAPTURE(BM_Managed, QpEncode, "QpEncode");
BENCHMARK_CAPTURE(BM_Managed, EscapeDataString, "EscapeDataString");
BENCHMARK_CAPTURE(BM_Managed, BlockCopy, "BlockCopy");
BENCHMARK_CAPTURE(BM_Managed, Body, "Body");
BENCHMARK_CAPTURE(BM_Managed, StreamWrite, "StreamWrite");

// The measured members and their baselines alternate in one run, so the machine's state skews no
// ratio.
void BM_Ratios(benchmark::State& state)
{
    // The ratios below refer to these entries by position, so a reordering here has to be carried
    // over to the ratio calls.
    const char* names[] = {"UrlEncode", "QpEncode", "EscapeDataString", "BlockCopy", "Body", "StreamWrite"};
    MonoMethod* methods[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        methods[i] = Method(names[i]);
        // Each method is run once before the loop, so that JIT compilation stays out of the sums
        // and a raising method ends the benchmark early.
        if (methods[i] == nullptr || !Run(methods[i]))
        {
            state.SkipWithError("benchmark method missing or raised");
            return;
        }
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration spent[6] = {};
    for (auto _ : state)
    {
        // One call of each method per round gives all six sums the same number of calls, so they
        // can be divided without scaling.
        for (int i = 0; i < 6; ++i)
        {
            const Clock::time_point start = Clock::now();
            Run(methods[i]);
            spent[i] += Clock::now() - start;
        }
    }
    // Divides the total time of entry a by that of entry b: 30 ms over 20 ms gives 1.5. If b has
    // no measured time, the result is 0 instead of a division by zero.
    auto ratio = [&](int a, int b) {
        return spent[b].count() > 0 ? std::chrono::duration<double>(spent[a]).count() /
                                          std::chrono::duration<double>(spent[b]).count()
                                    : 0.0;
    };
    // Entry 2 escapes the same text piece by piece and joins the results, so both sides handle the
    // same characters.
    state.counters["url_over_escape_data_string"] = ratio(0, 2);
    state.counters["qp_over_escape_data_string"] = ratio(1, 2);
    state.counters["url_over_block_copy"] = ratio(0, 3);
    // Entry 4 reads the form's body; entry 5 writes the file and the field names and values to a
    // stream and copies the result out.
    state.counters["body_over_stream"] = ratio(4, 5);
}
// The time reported for this case is that of a whole round of six calls; the comparison is in the
// counters.
BENCHMARK(BM_Ratios);
} // namespace

BENCHMARK_MAIN();

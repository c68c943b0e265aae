// User information of notifications between platform values and managed values: a 100-entry
// nested dictionary (strings, numbers, dates, byte lists, nested dictionaries and arrays)
// converted to a managed Hashtable and back, against building the same Hashtable in managed code.
// Target: the round trip at most 10x the managed build (counter vs_managed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <string>

#include "Platform/UIKit/PlatformValue.h"
#include "PlatformDependent/iPhonePlayer/NotificationValueConversion.h"
#include "tests/Runtime/Mono/ManagedFixture.h"

namespace
{
// The managed source below has its own literal 100; change both together, or the two sides no
// longer do the same amount of work.
constexpr int kEntries = 100;

// Compiled at run time by BuilderMethod. Its switch must stay in step with MakeUserInfo, case by
// case, since the comparison only means something when both sides produce the same values.
constexpr char kBuilderSource[] = R"cs(
using System;
using System.Collections;
public static class UserInfoBuilder
{
    // The same values as the benchmark's platform dictionary.
    public static object Build()
    {
        Hashtable info = new Hashtable();
        for (int i = 0; i < 100; ++i)
        {
            string key = "key" + i;
            switch (i % 6)
            {
            case 0: info[key] = "value " + i; break;
            case 1: info[key] = i; break;
            case 2: info[key] = i * 0.5; break;
            case 3: info[key] = new DateTime(631139040000000000L + i * 10000000L); break;
            case 4:
            {
                ArrayList bytes = new ArrayList();
                for (int b = 0; b < 16; ++b)
                    bytes.Add((byte)(i + b));
                info[key] = bytes;
                break;
            }
            default:
            {
                Hashtable nested = new Hashtable();
                nested["name"] = "nested " + i;
                nested["count"] = (long)i;
                ArrayList list = new ArrayList();
                list.Add(1);
                list.Add(2);
                list.Add("three");
                nested["list"] = list;
                info[key] = nested;
                break;
            }
            }
        }
        return info;
    }
}
)cs";

// Builds the platform side of the comparison. The keys are distinct, so the dictionary ends with
// one entry per index, which RoundTrip relies on when it compares counts.
PlatformValue MakeUserInfo()
{
    PlatformValue info = PlatformValue::Dictionary();
    for (int i = 0; i < kEntries; ++i)
    {
        const std::string key = "key" + std::to_string(i);
        // Spreads the indices over six kinds of value: 100 is 16 times 6 plus 4, so cases 0 to 3
        // come up 17 times and the last two 16 times.
        switch (i % 6)
        {
        case 0: info.Set(key, PlatformValue::String("value " + std::to_string(i))); break;
        // The type letter goes with the managed side, where this entry is an int; the nested count
        // below uses another letter because it is a long there.
        case 1: info.Set(key, PlatformValue::Integer(i, 'i')); break;
        case 2: info.Set(key, PlatformValue::Real(i * 0.5, 'd')); break;
        // The managed counterpart adds 10000000 ticks of 100 ns for each index, so its dates lie
        // one second apart per step.
        case 3: info.Set(key, PlatformValue::Date(i)); break;
        case 4:
        {
            std::vector<uint8_t> bytes;
            // Index 10 gives the bytes 10 to 25. The largest index that gets here is 94, ending at
            // 109, so the cast never wraps.
            for (int b = 0; b < 16; ++b)
                bytes.push_back(static_cast<uint8_t>(i + b));
            info.Set(key, PlatformValue::Data(bytes));
            break;
        }
        default:
        {
            // The nested dictionary and its list are each filled completely before being handed to
            // their parent, so it does not matter whether Set keeps a copy.
            PlatformValue nested = PlatformValue::Dictionary();
            nested.Set("name", PlatformValue::String("nested " + std::to_string(i)));
            nested.Set("count", PlatformValue::Integer(i, 'q'));
            PlatformValue list = PlatformValue::Array();
            list.Append(PlatformValue::Integer(1, 'i'));
            list.Append(PlatformValue::Integer(2, 'i'));
            list.Append(PlatformValue::String("three"));
            nested.Set("list", list);
            info.Set(key, nested);
            break;
        }
        }
    }
    return info;
}

MonoMethod* BuilderMethod()
{
    // Compiled on the first call and kept for the process, so compilation never falls into a timed
    // loop. A null result is kept too: after a failure, later calls return null without trying
    // again.
    static MonoMethod* method = [] {
        MonoClass* klass = ManagedFixture::CompileAndLoadClass("NotificationBench", kBuilderSource, "", "UserInfoBuilder");
        return klass != nullptr ? mono_class_get_method_from_name(klass, "Build", 0) : nullptr;
    }();
    return method;
}

// Converts to a Hashtable and back, and reports success only if both conversions worked and the
// number of top-level entries is unchanged. Values and nested contents are not compared.
bool RoundTrip(const PlatformValue& info)
{
    MonoObject* table = nullptr;
    if (!HashtableFromPlatformDictionary(info, table) || table == nullptr)
        return false;
    PlatformValue back;
    const bool converted = PlatformValueFromScriptingObject(table, back);
    benchmark::DoNotOptimize(back);
    return converted && back.GetEntries().size() == info.GetEntries().size();
}

// Runs the static builder, hence no target object and no arguments. An exception raised in managed
// code comes back through the last parameter and makes the result false.
bool BuildManaged(MonoMethod* method)
{
    MonoObject* exception = nullptr;
    MonoObject* table = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    benchmark::DoNotOptimize(table);
    return exception == nullptr && table != nullptr;
}

void BM_RoundTrip(benchmark::State& state)
{
    if (!MonoTestRuntime::Get().Error().empty())
    {
        state.SkipWithError(MonoTestRuntime::Get().Error().c_str());
        return;
    }
    // Built once ahead of the loop, so only the conversions are timed.
    const PlatformValue info = MakeUserInfo();
    for (auto _ : state)
        if (!RoundTrip(info))
        {
            state.SkipWithError("conversion failed");
            return;
        }
}
BENCHMARK(BM_RoundTrip);

void BM_ManagedBuild(benchmark::State& state)
{
    // BuilderMethod is called only when the runtime came up without an error. It needs a working
    // runtime, and a failed attempt would be remembered.
    MonoMethod* method = MonoTestRuntime::Get().Error().empty() ? BuilderMethod() : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("managed builder not available");
        return;
    }
    for (auto _ : state)
        if (!BuildManaged(method))
        {
            state.SkipWithError("managed builder raised");
            return;
        }
}
BENCHMARK(BM_ManagedBuild);

// Both in one run, in alternating order; the counter is the median of the per-iteration ratios,
// so a collection that happens to fall into one side does not decide it.
void BM_RoundTripOverManaged(benchmark::State& state)
{
    MonoMethod* method = MonoTestRuntime::Get().Error().empty() ? BuilderMethod() : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("managed builder not available");
        return;
    }
    const PlatformValue info = MakeUserInfo();
    // One untimed run of each side, so that first-call costs such as compiling the managed method
    // do not end up in the first ratio.
    RoundTrip(info);
    BuildManaged(method);
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    bool nativeFirst = true;
    for (auto _ : state)
    {
        Clock::duration nativeTime{}, managedTime{};
        for (int side = 0; side < 2; ++side)
        {
            // True when this side's turn belongs to the native conversion. With nativeFirst true
            // the order is native, managed; with it false, side 0 gives false and side 1 gives
            // true, so managed goes first. Either way each runs once.
            const bool native = (side == 0) == nativeFirst;
            const Clock::time_point start = Clock::now();
            if (native)
                RoundTrip(info);
            else
                BuildManaged(method);
            (native ? nativeTime : managedTime) += Clock::now() - start;
        }
        nativeFirst = !nativeFirst;
        // An iteration whose managed time reads as zero adds no ratio, which avoids a division by
        // zero.
        if (managedTime.count() > 0)
            ratios.push_back(std::chrono::duration<double>(nativeTime).count() /
                             std::chrono::duration<double>(managedTime).count());
    }
    if (!ratios.empty())
    {
        // A full sort is not needed, only the middle element in its place. With an even number of
        // ratios this is the upper of the two middle ones: 3, 5, 8 and 9 give 8. With no ratios at
        // all the counter is left unset.
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        state.counters["vs_managed"] = ratios[ratios.size() / 2];
    }
}
BENCHMARK(BM_RoundTripOverManaged);
} // namespace

BENCHMARK_MAIN();

// SHA1HexString of 64-byte names, as the web cache hashes a download's name into its folder
// name (reported in ns per name).
#include "Runtime/Misc/SHA1.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
void BM_SHA1HexStringOf64ByteName(benchmark::State& state)
{
    std::string name(64, 'a');
    unsigned counter = 0;
    for (auto _ : state)
    {
        // A different name each time, so nothing is hoisted out of the loop.
        name[0] = static_cast<char>('a' + (counter++ % 26));
        std::string digest = SHA1HexString(name.data(), name.size());
        benchmark::DoNotOptimize(digest.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64);
}
BENCHMARK(BM_SHA1HexStringOf64ByteName);
} // namespace

BENCHMARK_MAIN();

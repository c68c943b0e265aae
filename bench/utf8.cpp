/*
 * Measures UTF-8 to UTF-16 conversion against a loop that only widens bytes. Both benchmarks read
 * the same text, built once on first use, and write into a buffer allocated before timing. Both
 * count input bytes, so their rates compare directly even though they write different numbers of
 * units.
 */
#include "Runtime/Utilities/UTF8Conversion.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

// UTF-8 to UTF-16 conversion of 1 MiB of mixed text (ASCII with two-, three- and four-byte
// sequences) against a loop that only widens each byte; both report bytes per second.

namespace
{
constexpr size_t kTextSize = 1024 * 1024;

const std::string& MixedText()
{
    static const std::string text = [] {
        // Some literals are split because a hex escape takes in every hex digit that follows:
        // "\xAC12" would be read as one escape, and so would "\x9Fe".
        const char* pieces[] = {"Castle gate ", "caf\xC3\xA9 ", "\xE2\x82\xAC" "12 ", "\xF0\x9F\x98\x80 ",
                                "Stra\xC3\x9F" "e ", "\xE6\x97\xA5\xE6\x9C\xAC ", "units: 42\n"};
        std::string result;
        // Repeats the seven pieces, 54 bytes in total, until the size is reached. 19418 rounds
        // make 1048572 bytes, so the cut falls four bytes into the next "Castle gate ".
        for (size_t i = 0; result.size() < kTextSize; ++i)
            result += pieces[i % (sizeof(pieces) / sizeof(pieces[0]))];
        // Cut at a sequence boundary.
        while (result.size() > kTextSize)
            result.pop_back();
        // Drops trailing continuation and lead bytes until the text ends in ASCII, so no sequence
        // is left cut in half. With the present pieces the text ends in "Cast" and nothing is
        // dropped; other pieces could leave it a few bytes short of kTextSize.
        while ((static_cast<unsigned char>(result.back()) & 0xC0) == 0x80 ||
               static_cast<unsigned char>(result.back()) >= 0xC0)
            result.pop_back();
        return result;
    }();
    return text;
}

void BM_ConvertUTF8BufferToUTF16(benchmark::State& state)
{
    const std::string& text = MixedText();
    // One unit per input byte is enough: sequences of one to three bytes give one unit, and four
    // bytes give a surrogate pair.
    std::vector<uint16_t> units(text.size());
    for (auto _ : state)
    {
        size_t written = 0;
        const bool converted = ConvertUTF8BufferToUTF16(text.data(), text.size(), units.data(), written);
        benchmark::DoNotOptimize(converted);
        benchmark::DoNotOptimize(units.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertUTF8BufferToUTF16)->Unit(benchmark::kMicrosecond);

void BM_ByteWideningCopy(benchmark::State& state)
{
    const std::string& text = MixedText();
    std::vector<uint16_t> units(text.size());
    for (auto _ : state)
    {
        // Read as unsigned so that bytes above 0x7F widen to themselves: 0xC3 becomes 0x00C3,
        // where a signed char would give 0xFFC3.
        const unsigned char* source = reinterpret_cast<const unsigned char*>(text.data());
        for (size_t i = 0; i < text.size(); ++i)
            units[i] = source[i];
        benchmark::DoNotOptimize(units.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ByteWideningCopy)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();

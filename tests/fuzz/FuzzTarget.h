#pragma once

// One fuzz entry per parser of outside bytes. Each target file defines its entry with
// TOVAK_FUZZ_TARGET(name); the libFuzzer build turns the entry into the fuzzer's callback, the
// normal build registers it with the corpus replay, which feeds it every saved input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace TovakFuzz
{
using Entry = int (*)(const uint8_t* data, size_t size);

struct Target
{
    const char* name;
    Entry entry;
    Target* next;
};

inline Target*& Targets()
{
    static Target* first = nullptr;
    return first;
}

struct Registration
{
    Registration(const char* name, Entry entry) : target{name, entry, Targets()} { Targets() = &target; }
    Target target;
};

// The input the fuzzer is running, or none.
struct Input
{
    const uint8_t* data = nullptr;
    size_t size = 0;
};
inline Input& CurrentInput()
{
    static Input input;
    return input;
}

// A property the target checks failed: a crash, so the fuzzer keeps the input. The script
// runtime's abort handler can end the process before the fuzzer writes the input out, so it is
// printed here first (hex, for xxd -r -p).
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    const Input& input = CurrentInput();
    if (input.data != nullptr)
    {
        std::fprintf(stderr, "input (%zu bytes): ", input.size);
        for (size_t i = 0; i < input.size; ++i)
            std::fprintf(stderr, "%02x", input.data[i]);
        std::fprintf(stderr, "\n");
    }
    std::fflush(stderr);
    std::abort();
}

// Engine output would drown the fuzzer's own; the replay keeps it, to show with a failing file.
void QuietEngineOutput();
} // namespace TovakFuzz

#define TOVAK_FUZZ_CHECK(condition) \
    do                              \
    {                               \
        if (!(condition))           \
            ::TovakFuzz::Fail(#condition); \
    } while (0)

#if defined(TOVAK_LIBFUZZER)
#define TOVAK_FUZZ_TARGET(name)                                                        \
    static int TovakFuzzEntry_##name(const uint8_t* data, size_t size);                \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)            \
    {                                                                                  \
        ::TovakFuzz::CurrentInput() = {data, size};                                    \
        const int result = TovakFuzzEntry_##name(data, size);                          \
        ::TovakFuzz::CurrentInput() = {};                                              \
        return result;                                                                 \
    }                                                                                  \
    static int TovakFuzzEntry_##name(const uint8_t* data, size_t size)
#else
#define TOVAK_FUZZ_TARGET(name)                                                                     \
    static int TovakFuzzEntry_##name(const uint8_t* data, size_t size);                             \
    static ::TovakFuzz::Registration s_TovakFuzzRegistration_##name(#name, &TovakFuzzEntry_##name); \
    static int TovakFuzzEntry_##name(const uint8_t* data, size_t size)
#endif

// Work a target does once before its inputs (starting the script runtime, looking up its
// methods): under the fuzzer it runs before the first input, outside the per-input timeout,
// which would otherwise count it against that input; the replay leaves it to the first input.
#if defined(TOVAK_LIBFUZZER)
#define TOVAK_FUZZ_PREPARE(name)                                                     \
    static void TovakFuzzPrepare_##name();                                           \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                               \
    {                                                                                \
        TovakFuzzPrepare_##name();                                                   \
        return 0;                                                                    \
    }                                                                                \
    static void TovakFuzzPrepare_##name()
#else
#define TOVAK_FUZZ_PREPARE(name) [[maybe_unused]] static void TovakFuzzPrepare_##name()
#endif

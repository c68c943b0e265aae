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

// A property the target checks failed: a crash, so the fuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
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
        return TovakFuzzEntry_##name(data, size);                                      \
    }                                                                                  \
    static int TovakFuzzEntry_##name(const uint8_t* data, size_t size)
#else
#define TOVAK_FUZZ_TARGET(name)                                                                     \
    static int TovakFuzzEntry_##name(const uint8_t* data, size_t size);                             \
    static ::TovakFuzz::Registration s_TovakFuzzRegistration_##name(#name, &TovakFuzzEntry_##name); \
    static int TovakFuzzEntry_##name(const uint8_t* data, size_t size)
#endif

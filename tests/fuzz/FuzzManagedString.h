#pragma once

// The managed string the game's fuzz targets hand their readers.

#include "Runtime/Mono/MonoGCUnsafeRegion.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/TestSupport/MonoTestRuntime.h"

#include <cstdio>
#include <vector>

namespace TovakFuzz
{
// The UTF-16 units as a string of the test runtime's domain. Native code runs in the runtime's
// GC-safe state, where a collection this allocation starts would abort the runtime: it allocates
// GC-unsafe.
inline MonoString* NewManagedString(const std::vector<mono_unichar2>& units)
{
    mono_unichar2 none = 0;
    MonoGCUnsafeRegion region;
    return mono_string_new_utf16(MonoTestRuntime::Get().Domain(), units.empty() ? &none : units.data(),
                                 static_cast<int32_t>(units.size()));
}

// Fails the target when a managed call raised, with the exception's text.
inline void CheckNoManagedException(MonoObject* exception)
{
    if (exception == nullptr)
        return;
    MonoObject* raised = nullptr;
    MonoString* text = mono_object_to_string(exception, &raised);
    char* utf8 = text != nullptr && raised == nullptr ? mono_string_to_utf8(text) : nullptr;
    std::fprintf(stderr, "managed exception: %s\n", utf8 != nullptr ? utf8 : "(no text)");
    mono_free(utf8);
    Fail("exception == nullptr");
}
} // namespace TovakFuzz

#pragma once

// The game-tests assembly's fuzz entries (its GameFuzzSupport class), run in the embedded runtime.

#include "tests/fuzz/FuzzManagedString.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/TestSupport/MonoTestRuntime.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TovakFuzz
{
// The static method of that name and parameter count; the target fails without it.
inline MonoMethod* GameFuzzSupportMethod(const char* name, int parameters)
{
    QuietEngineOutput();
    MonoTestRuntime& runtime = MonoTestRuntime::Get();
    TOVAK_FUZZ_CHECK(runtime.Error().empty());
    TOVAK_FUZZ_CHECK(runtime.Game() != nullptr);
    std::string error;
    MonoImage* tests = runtime.Assembly("GameTests.dll", error);
    TOVAK_FUZZ_CHECK(tests != nullptr);
    MonoClass* support = mono_class_from_name(tests, "", "GameFuzzSupport");
    TOVAK_FUZZ_CHECK(support != nullptr);
    MonoMethod* method = mono_class_get_method_from_name(support, name, parameters);
    TOVAK_FUZZ_CHECK(method != nullptr);
    return method;
}

// The bytes, one character each, as the text argument of a one-text entry; nothing may raise.
inline void InvokeWithText(MonoMethod* method, const uint8_t* data, size_t size)
{
    std::vector<mono_unichar2> units(data, data + size);
    MonoString* text = NewManagedString(units);
    void* args[] = {text};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, args, &exception);
    CheckNoManagedException(exception);
}
} // namespace TovakFuzz

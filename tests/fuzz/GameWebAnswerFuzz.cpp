// The game's web answer readers on outside bytes, through the game assembly in the embedded
// runtime: the bytes (one character each) as the body of an upload answer, a ranking page and a
// server time. Each reader succeeds or fails; nothing may raise, and a page's columns hold exactly
// its row count (checked on the managed side).

#include "tests/fuzz/FuzzTarget.h"

#include "tests/fuzz/FuzzManagedString.h"
#include "tests/TestSupport/MonoTestRuntime.h"

#include <vector>

namespace
{
MonoMethod* WebAnswerReader()
{
    static MonoMethod* const reader = [] {
        TovakFuzz::QuietEngineOutput();
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        TOVAK_FUZZ_CHECK(runtime.Error().empty());
        TOVAK_FUZZ_CHECK(runtime.Game() != nullptr);
        std::string error;
        MonoImage* tests = runtime.Assembly("GameTests.dll", error);
        TOVAK_FUZZ_CHECK(tests != nullptr);
        MonoClass* support = mono_class_from_name(tests, "", "GameFuzzSupport");
        TOVAK_FUZZ_CHECK(support != nullptr);
        MonoMethod* method = mono_class_get_method_from_name(support, "ReadWebAnswer", 1);
        TOVAK_FUZZ_CHECK(method != nullptr);
        return method;
    }();
    return reader;
}
} // namespace

TOVAK_FUZZ_TARGET(game_web_answer)
{
    MonoMethod* reader = WebAnswerReader();
    std::vector<mono_unichar2> units(data, data + size);
    MonoString* text = TovakFuzz::NewManagedString(units);
    void* args[] = {text};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(reader, nullptr, args, &exception);
    TOVAK_FUZZ_CHECK(exception == nullptr);
    return 0;
}

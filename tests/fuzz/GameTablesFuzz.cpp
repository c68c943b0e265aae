// The game's table readers on outside bytes, through the game assembly in the embedded runtime:
// the deciphered text (one character per byte) handed to the reader byte 0 chooses. Nothing may
// raise.
//
// Readers by selector, in filing order, append only:
//   0 UIText.ReadTable   1 ItemText.ReadTable

#include "tests/fuzz/FuzzTarget.h"

#include "tests/TestSupport/MonoTestRuntime.h"

#include <iterator>
#include <vector>

namespace
{
constexpr const char* kGameTableReaders[] = {
    "UIText:ReadTable(string)",
    "ItemText:ReadTable(string)",
};

const std::vector<MonoMethod*>& TableReaders()
{
    static const std::vector<MonoMethod*> readers = [] {
        TovakFuzz::QuietEngineOutput();
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        TOVAK_FUZZ_CHECK(runtime.Error().empty());
        TOVAK_FUZZ_CHECK(runtime.Game() != nullptr);
        std::vector<MonoMethod*> found;
        for (const char* reader : kGameTableReaders)
        {
            found.push_back(runtime.FindGameMethod(reader));
            TOVAK_FUZZ_CHECK(found.back() != nullptr);
        }
        return found;
    }();
    return readers;
}
} // namespace

TOVAK_FUZZ_TARGET(game_tables)
{
    if (size == 0)
        return 0;
    const std::vector<MonoMethod*>& readers = TableReaders();
    // One character per byte.
    std::vector<mono_unichar2> units(data + 1, data + size);
    mono_unichar2 none = 0;
    MonoString* text = mono_string_new_utf16(MonoTestRuntime::Get().Domain(), units.empty() ? &none : units.data(),
                                             static_cast<int32_t>(units.size()));
    void* args[] = {text};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(readers[data[0] % readers.size()], nullptr, args, &exception);
    TOVAK_FUZZ_CHECK(exception == nullptr);
    return 0;
}

// The game's saved-data reader on outside bytes, through the game assembly in the embedded
// runtime: the bytes (one character each) as the slot's stored text, or enciphered under the
// save key as the plain tree text, through SaveData.Load, then every getter on every node of the
// result. Nothing may raise, and no more nodes are read than the text has lines.
//
// Layout: one byte choosing the form, the rest the text. Selectors, append only:
//   0 stored slot text   1 plain tree text   2 restore all (the game's restore steps after the load)

#include "tests/fuzz/FuzzTarget.h"

#include "Platform/UIKit/UserDefaults.h"
#include "tests/fuzz/FuzzManagedString.h"
#include "tests/TestSupport/MonoTestRuntime.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct SaveMethods
{
    MonoMethod* load = nullptr;
    MonoMethod* encrypt = nullptr;
    MonoMethod* slotKey = nullptr;
    MonoMethod* setPref = nullptr;
    MonoMethod* readTree = nullptr;
    MonoMethod* restoreAll = nullptr;
};

const SaveMethods& SaveReader()
{
    static const SaveMethods methods = [] {
        TovakFuzz::QuietEngineOutput();
        // The preferences in memory.
        SetStandardUserDefaultsPath(std::string());
        SaveMethods found;
        MonoTestRuntime& runtime = MonoTestRuntime::Get();
        TOVAK_FUZZ_CHECK(runtime.Error().empty());
        TOVAK_FUZZ_CHECK(runtime.Game() != nullptr);
        std::string error;
        MonoImage* tests = runtime.Assembly("GameTests.dll", error);
        TOVAK_FUZZ_CHECK(tests != nullptr);
        found.load = runtime.FindGameMethod("SaveData:Load()");
        found.encrypt = runtime.FindGameMethod("SaveData:EncryptText(string)");
        found.slotKey = runtime.FindGameMethod("SaveData:SlotKey(int)");
        found.setPref = runtime.FindMethod("TovakEngine.PlayerPrefs:SetString(string,string)");
        MonoClass* support = mono_class_from_name(tests, "", "GameFuzzSupport");
        TOVAK_FUZZ_CHECK(support != nullptr);
        found.readTree = mono_class_get_method_from_name(support, "ReadSaveTree", 0);
        found.restoreAll = mono_class_get_method_from_name(support, "RestoreAll", 0);
        TOVAK_FUZZ_CHECK(found.load && found.encrypt && found.slotKey && found.setPref && found.readTree &&
                         found.restoreAll);
        return found;
    }();
    return methods;
}

MonoObject* InvokeSaveReader(MonoMethod* method, void** args)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
    TovakFuzz::CheckNoManagedException(exception);
    return result;
}
} // namespace

TOVAK_FUZZ_TARGET(game_save)
{
    if (size == 0)
        return 0;
    const SaveMethods& save = SaveReader();
    // One character per byte.
    std::vector<mono_unichar2> units(data + 1, data + size);
    MonoString* text = TovakFuzz::NewManagedString(units);
    const uint8_t selector = data[0] % 3;
    if (selector != 0)
    {
        void* args[] = {text};
        text = reinterpret_cast<MonoString*>(InvokeSaveReader(save.encrypt, args));
        TOVAK_FUZZ_CHECK(text != nullptr);
    }
    int slot = 0;
    void* keyArgs[] = {&slot};
    MonoObject* key = InvokeSaveReader(save.slotKey, keyArgs);
    void* setArgs[] = {key, text};
    InvokeSaveReader(save.setPref, setArgs);
    // Restore all loads the slot itself, then runs every restore step of the game data.
    if (selector != 2)
        InvokeSaveReader(save.load, nullptr);
    MonoObject* nodes = InvokeSaveReader(selector == 2 ? save.restoreAll : save.readTree, nullptr);
    const int read = *static_cast<int*>(mono_object_unbox(nodes));
    const size_t lines = static_cast<size_t>(std::count(units.begin(), units.end(), mono_unichar2('\n'))) +
                         static_cast<size_t>(std::count(units.begin(), units.end(), mono_unichar2('\r'))) + 1;
    if (selector != 0)
        TOVAK_FUZZ_CHECK(static_cast<size_t>(read) < lines);
    return 0;
}

TOVAK_FUZZ_PREPARE(game_save)
{
    (void)SaveReader();
}

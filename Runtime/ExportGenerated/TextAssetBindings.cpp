/*
 * Exposes a text asset's stored bytes to scripts, either as a managed string or as a raw byte
 * array. Both getters resolve the native object first and read the same script data. The string
 * getter goes through a converter that is also callable from outside, while the byte getter copies
 * everything, zero bytes included. The table at the end pairs each managed name with its function,
 * for listing or for registration.
 */
#include "Runtime/ExportGenerated/TextAssetBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Mono/MonoGCUnsafeRegion.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/UTF8Conversion.h"


namespace
{
constexpr uint16_t kReplacementCharacter = 0xFFFD;

[[gnu::always_inline]] inline TextAsset& Receiver(MonoObject* self) { return ScriptingReceiver<TextAsset>(self); }

MonoString* TextAsset_Get_Custom_PropText(MonoObject* self)
{
    const LabelledString& script = Receiver(self).GetScript();
    return CreateScriptingStringFromTextBytes(script.data(), script.size());
}

MonoArray* TextAsset_Get_Custom_PropBytes(MonoObject* self)
{
    const LabelledString& script = Receiver(self).GetScript();
    // The array has the full stored size, so bytes after an embedded zero appear here though the
    // string getter stops before them.
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), script.size());
    if (!script.empty())
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), script.data(), script.size());
    return bytes;
}

const ScriptingInternalCall kTextAssetInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.TextAsset::get_text", &TextAsset_Get_Custom_PropText),
    MakeScriptingInternalCall("TovakEngine.TextAsset::get_bytes", &TextAsset_Get_Custom_PropBytes),
};
} // namespace

MonoString* CreateScriptingStringFromTextBytes(const char* bytes, size_t length)
{
    const size_t end = bytes != nullptr ? strnlen(bytes, length) : 0;
    // A UTF-8 sequence never needs more UTF-16 units than it has bytes, and a replaced byte takes
    // one unit, so this size always suffices. The extra unit keeps the buffer non-empty for empty
    // or null input.
    std::vector<uint16_t> units(end + 1);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes);
    const uint8_t* sourceEnd = source + end;
    uint16_t* target = units.data();
    uint16_t* targetEnd = units.data() + units.size();
    while (source < sourceEnd)
    {
        if (ConvertUTF8ToUTF16(&source, sourceEnd, &target, targetEnd, true) == kUTF8ConversionOK)
            break;
        // An illegal or cut-off sequence: one replacement for its first byte, then go on.
        *target++ = kReplacementCharacter;
        ++source;
    }
    // Internal calls run in the runtime's GC-safe state and this allocation does not leave it: a
    // collection it starts there aborts the runtime, so the allocation runs GC-unsafe.
    MonoGCUnsafeRegion region;
    return mono_string_new_utf16(mono_domain_get(), units.data(), static_cast<int32_t>(target - units.data()));
}

std::span<const ScriptingInternalCall> GetTextAssetInternalCalls()
{
    return kTextAssetInternalCalls;
}

void RegisterTextAssetInternalCalls()
{
    AddScriptingInternalCalls(kTextAssetInternalCalls);
}

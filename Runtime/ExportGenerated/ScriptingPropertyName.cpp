/*
 * Turns a managed string into a property identifier, trying the cheapest route first and falling
 * through when it does not apply.
 */
#include "Runtime/ExportGenerated/ScriptingPropertyName.h"

#include <cstdint>

#include "Runtime/Scripting/ScriptingStrings.h"

FastPropertyName ScriptingStringToPropertyName(MonoString* name)
{
    FastPropertyName result;
    if (name == nullptr)
        return result;
    const size_t length = ScriptingStringLength(name);
    // A name scripts used before is found from its units as they lie in the managed string.
    if (FastPropertyName::FindRegisteredAscii(ScriptingStringUnits(name), length, result.index))
        return result;
    constexpr size_t kStackLength = 255;
    if (length <= kStackLength)
    {
        // The extra byte is for the terminator: a 255-unit name fills indexes 0 to 254 and the
        // zero goes to 255.
        char buffer[kStackLength + 1];
        if (CopyAsciiFromUTF16(buffer, ScriptingStringUnits(name), length))
        {
            buffer[length] = '\0';
            result.Init(buffer);
            return result;
        }
    }
    char* utf8 = mono_string_to_utf8(name);
    result.Init(utf8 != nullptr ? utf8 : "");
    // Mono allocated this buffer, so mono_free releases it, after Init has read it.
    mono_free(utf8);
    return result;
}

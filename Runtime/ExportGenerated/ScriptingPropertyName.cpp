#include "Runtime/ExportGenerated/ScriptingPropertyName.h"

#include <cstdint>

#include "Runtime/Scripting/ScriptingStrings.h"

FastPropertyName ScriptingStringToPropertyName(MonoString* name)
{
    FastPropertyName result;
    if (name == nullptr)
        return result;
    constexpr int kStackLength = 255;
    const int length = mono_string_length(name);
    if (length <= kStackLength)
    {
        char buffer[kStackLength + 1];
        const auto* units = reinterpret_cast<const uint16_t*>(mono_string_chars(name));
        if (CopyAsciiFromUTF16(buffer, units, static_cast<size_t>(length)))
        {
            buffer[length] = '\0';
            result.Init(buffer);
            return result;
        }
    }
    char* utf8 = mono_string_to_utf8(name);
    result.Init(utf8 != nullptr ? utf8 : "");
    mono_free(utf8);
    return result;
}

#include "Runtime/ExportGenerated/ScriptingPropertyName.h"

#include <cstdint>

#include "Runtime/Scripting/ScriptingStrings.h"

FastPropertyName ScriptingStringToPropertyName(MonoString* name)
{
    FastPropertyName result;
    if (name == nullptr)
        return result;
    constexpr size_t kStackLength = 255;
    const size_t length = ScriptingStringLength(name);
    if (length <= kStackLength)
    {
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
    mono_free(utf8);
    return result;
}

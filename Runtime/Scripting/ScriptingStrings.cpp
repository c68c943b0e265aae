/*
 * Converts text between managed strings and UTF-8, and finds where the runtime keeps a managed
 * string's length and units. Initialize fills two shared offsets; while they are 0, the inline
 * readers that the UTF-8 constructor uses ask the runtime instead. Managed text goes through
 * ScriptingStringUTF8, and the creating functions end in NewScriptingStringOrEmpty, which replaces
 * a null result with the empty string.
 */
#include "Runtime/Scripting/ScriptingStrings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

uint32_t ScriptingStringLayout::ms_LengthOffset = 0;
uint32_t ScriptingStringLayout::ms_UnitsOffset = 0;

void ScriptingStringLayout::Initialize()
{
    // The units offset doubles as the done flag. A failed probe leaves it 0, so a later call
    // probes again.
    if (ms_UnitsOffset != 0)
        return;
    MonoDomain* domain = mono_domain_get();
    if (domain == nullptr)
        return;
    // The length sits right after the object header and the units right after the length: take
    // that layout only where this probe reads the runtime's answers from it.
    const char kProbe[] = "layout probe";
    MonoString* probe = mono_string_new(domain, kProbe);
    if (probe == nullptr)
        return;
    const auto* base = reinterpret_cast<const char*>(probe);
    const auto* units = reinterpret_cast<const char*>(mono_string_chars(probe));
    const uint32_t lengthOffset = sizeof(MonoObject);
    const uint32_t unitsOffset = lengthOffset + sizeof(int32_t);
    int32_t length;
    std::memcpy(&length, base + lengthOffset, sizeof(length));
    // sizeof(kProbe) counts the terminator, so the length must read 13 - 1 = 12. With a 16-byte
    // object header, the length is read at 16 and the units must start at 20.
    if (units != base + unitsOffset || length != mono_string_length(probe) ||
        static_cast<size_t>(length) != sizeof(kProbe) - 1)
        return;
    ms_LengthOffset = lengthOffset;
    ms_UnitsOffset = unitsOffset;
}

ScriptingStringUTF8::ScriptingStringUTF8(MonoString* string)
{
    if (string == nullptr)
    {
        m_InBuffer = true;
        return;
    }
    const size_t length = ScriptingStringLength(string);
    // Exactly 256 units still fit, since no terminator is stored. A copy that stops at a non-ASCII
    // unit leaves partial bytes, which View ignores while m_InBuffer is false.
    if (length <= kBufferUnits && CopyAsciiFromUTF16(m_Buffer, ScriptingStringUnits(string), length))
    {
        m_Length = length;
        m_InBuffer = true;
        return;
    }
    char* utf8 = mono_string_to_utf8(string);
    // View then returns the still empty m_Converted.
    if (utf8 == nullptr)
        return;
    m_Converted = utf8;
    // The runtime allocated this buffer, so its own free must release it, after the copy.
    mono_free(utf8);
}

std::string ScriptingStringToUTF8(MonoString* string)
{
    return std::string(ScriptingStringUTF8(string).View());
}

std::string ScriptingStringToStdString(MonoString* string)
{
    return ScriptingStringToUTF8(string);
}

MonoString* NewScriptingStringOrEmpty(const char* text)
{
    // The runtime aborts on null text, so that case never reaches it.
    MonoString* string = text != nullptr ? mono_string_new_wrapper(text) : nullptr;
    if (string == nullptr)
        string = mono_string_new(mono_domain_get(), "");
    return string;
}

MonoString* CreateScriptingString(const char* text)
{
    return NewScriptingStringOrEmpty(text);
}

MonoString* CreateScriptingStringFromStd(const std::string& text)
{
    return CreateScriptingString(text.c_str());
}

MonoString* CreateScriptingStringFromBytes(const char* bytes, size_t length)
{
    // The bytes need not end in a zero, so a terminated copy is made; null bytes force the length
    // to 0.
    std::string terminated(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    return NewScriptingStringOrEmpty(terminated.c_str());
}

MonoArray* CreateScriptingStringArray(const std::vector<std::string>& strings)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), strings.size());
    for (size_t i = 0; i < strings.size(); ++i)
        mono_array_setref(array, i, NewScriptingStringOrEmpty(strings[i].c_str()));
    return array;
}

std::string GetClassNameString(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : std::string();
}

std::string GetClassNamespaceString(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_namespace(klass) : std::string();
}

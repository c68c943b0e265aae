#include "Runtime/Scripting/ScriptingStrings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

ScriptingStringUTF8::ScriptingStringUTF8(MonoString* string)
{
    if (string == nullptr)
    {
        m_InBuffer = true;
        return;
    }
    const size_t length = static_cast<size_t>(mono_string_length(string));
    if (length <= kBufferUnits && CopyAsciiFromUTF16(m_Buffer, mono_string_chars(string), length))
    {
        m_Length = length;
        m_InBuffer = true;
        return;
    }
    char* utf8 = mono_string_to_utf8(string);
    if (utf8 == nullptr)
        return;
    m_Converted = utf8;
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

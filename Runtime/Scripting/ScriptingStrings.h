#pragma once

#include <mono/metadata/object.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// String conversion between managed and native code. A null managed string reads as empty; a
// created string is never null (text that is null or not UTF-8 gives the empty string).
std::string ScriptingStringToUTF8(MonoString* string);
// The same UTF-8 text as a view that lives as long as this object. ASCII text of up to 256 units
// is copied into the object itself, so a short string is read without an allocation.
class ScriptingStringUTF8
{
public:
    explicit ScriptingStringUTF8(MonoString* string);
    ScriptingStringUTF8(const ScriptingStringUTF8&) = delete;
    ScriptingStringUTF8& operator=(const ScriptingStringUTF8&) = delete;

    std::string_view View() const { return m_InBuffer ? std::string_view(m_Buffer, m_Length) : m_Converted; }

private:
    static constexpr size_t kBufferUnits = 256;
    char m_Buffer[kBufferUnits];
    size_t m_Length = 0;
    bool m_InBuffer = false;
    std::string m_Converted;
};
std::string ScriptingStringToStdString(MonoString* string);
MonoString* NewScriptingStringOrEmpty(const char* text);
MonoString* CreateScriptingString(const char* text);
MonoString* CreateScriptingStringFromStd(const std::string& text);
MonoString* CreateScriptingStringFromBytes(const char* bytes, size_t length);
// Copies the units as bytes while every one is ASCII; false at the first that is not. Inline:
// the property-name bindings run it on every call.
inline bool CopyAsciiFromUTF16(char* destination, const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = static_cast<char>(units[i]);
    }
    return true;
}
MonoArray* CreateScriptingStringArray(const std::vector<std::string>& strings);
std::string GetClassNameString(MonoClass* klass);
std::string GetClassNamespaceString(MonoClass* klass);

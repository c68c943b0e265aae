#pragma once

#include <mono/metadata/object.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// String conversion between managed and native code. A null managed string reads as empty; a
// created string is never null (text that is null or not UTF-8 gives the empty string).
std::string ScriptingStringToUTF8(MonoString* string);
std::string ScriptingStringToStdString(MonoString* string);
MonoString* NewScriptingStringOrEmpty(const char* text);
MonoString* CreateScriptingString(const char* text);
MonoString* CreateScriptingStringFromStd(const std::string& text);
MonoString* CreateScriptingStringFromBytes(const char* bytes, size_t length);
// Copies the units as bytes while every one is ASCII; false at the first that is not.
bool CopyAsciiFromUTF16(char* destination, const uint16_t* units, size_t count);
MonoArray* CreateScriptingStringArray(const std::vector<std::string>& strings);
std::string GetClassNameString(MonoClass* klass);
std::string GetClassNamespaceString(MonoClass* klass);

/*
 * Connects the managed PlayerPrefs class to the native preference store. Keys and text values are
 * turned into UTF-8 on the way in, and stored text becomes a managed string on the way out. The
 * store holds all the state; the table at the end names the calls and is either handed out or
 * registered directly.
 */
#include "Runtime/ExportGenerated/PlayerPrefsBindings.h"

#include <mono/metadata/object.h>

#include <iterator>
#include <string>

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/ExportGenerated/TextAssetBindings.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// The store's success flag goes back to the script as one byte, so a failed write is reported as 0
// and raises nothing here. The float and string setters do the same.
MonoBoolean PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value)
{
    return PlayerPrefsSetInt(ScriptingStringToUTF8(key), value) ? 1 : 0;
}

MonoBoolean PlayerPrefs_CUSTOM_TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefsSetFloat(ScriptingStringToUTF8(key), value) ? 1 : 0;
}

// The doubled "Set" matches the managed name in the table, so both must change together.
MonoBoolean PlayerPrefs_CUSTOM_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefsSetString(ScriptingStringToUTF8(key), ScriptingStringToUTF8(value)) ? 1 : 0;
}

int PlayerPrefs_CUSTOM_GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefsGetInt(ScriptingStringToUTF8(key), defaultValue);
}

float PlayerPrefs_CUSTOM_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefsGetFloat(ScriptingStringToUTF8(key), defaultValue);
}

// Text another writer of the store put there need not be UTF-8; the result is never null.
MonoString* PlayerPrefs_CUSTOM_GetString(MonoString* key, MonoString* defaultValue)
{
    // The named string keeps the bytes alive for the conversion below. A default that is used
    // takes the same route, to UTF-8 and back.
    const std::string text = PlayerPrefsGetString(ScriptingStringToUTF8(key), ScriptingStringToUTF8(defaultValue));
    return CreateScriptingStringFromTextBytes(text.data(), text.size());
}

MonoBoolean PlayerPrefs_CUSTOM_HasKey(MonoString* key)
{
    return PlayerPrefsHasKey(ScriptingStringToUTF8(key)) ? 1 : 0;
}

void PlayerPrefs_CUSTOM_DeleteKey(MonoString* key)
{
    PlayerPrefsDeleteKey(ScriptingStringToUTF8(key));
}

void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefsDeleteAll();
}

void PlayerPrefs_CUSTOM_Save()
{
    PlayerPrefsSave();
}

const ScriptingInternalCall kPlayerPrefsInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_CUSTOM_TrySetInt),
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::TrySetFloat", &PlayerPrefs_CUSTOM_TrySetFloat),
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_CUSTOM_TrySetSetString),
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::GetInt", &PlayerPrefs_CUSTOM_GetInt),
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::GetFloat", &PlayerPrefs_CUSTOM_GetFloat),
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::GetString", &PlayerPrefs_CUSTOM_GetString),
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::HasKey", &PlayerPrefs_CUSTOM_HasKey),
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::DeleteKey", &PlayerPrefs_CUSTOM_DeleteKey),
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::DeleteAll", &PlayerPrefs_CUSTOM_DeleteAll),
    MakeScriptingInternalCall("TovakEngine.PlayerPrefs::Save", &PlayerPrefs_CUSTOM_Save),
};
// Adding or removing an entry stops the build until this count is changed with it.
static_assert(std::size(kPlayerPrefsInternalCalls) == 10);
} // namespace

std::span<const ScriptingInternalCall> GetPlayerPrefsInternalCalls()
{
    return kPlayerPrefsInternalCalls;
}

// Adds the same table that the getter above exposes.
void RegisterPlayerPrefsInternalCalls()
{
    AddScriptingInternalCalls(kPlayerPrefsInternalCalls);
}

/*
 * Connects the managed Debug class to the native log and the build settings. A log call converts
 * its text, maps the script's level to a log mode and adds the instance ID of the context object.
 * The drawing and break calls have empty bodies but keep their rows, so the managed methods still
 * have something to bind to.
 */
#include "Runtime/ExportGenerated/DebugBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace
{
// Read straight from the handle, never resolved: a destroyed context still names its object.
int ReadInstanceID(MonoObject* object)
{
    if (!object)
        return 0;
    // The lookup by name also searches base classes, so a context of a derived class finds the
    // field. An object without it is logged with ID 0, just like a null context.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), "m_InstanceID");
    if (!field)
        return 0;
    int id = 0;
    mono_field_get_value(object, field, &id);
    return id;
}

int LogModeForLevel(int level)
{
    switch (level)
    {
    case 0:
        return kLogModeScriptLog;
    case 1:
        return kLogModeScriptWarning;
    // Anything other than 0 and 1, negative numbers included, is logged as an error.
    default:
        return kLogModeScriptError;
    }
}

void Debug_CUSTOM_Internal_Log(int level, MonoString* message, MonoObject* context)
{
    // Held in a local so that the buffer behind c_str() outlives the log call.
    const std::string text = ScriptingStringToUTF8(message);
    LogMessage(text.c_str(), 0, TOVAK_FILE, __LINE__, LogModeForLevel(level), ReadInstanceID(context));
}

MonoBoolean Debug_Get_Custom_PropIsDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings the answer is no.
    return settings && settings->IsDebugBuild() ? 1 : 0;
}

// The player draws no debug lines and never stops for a debugger.
void Debug_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*, const ColorRGBAf*, float, MonoBoolean)
{
}

void Debug_CUSTOM_Break()
{
}

void Debug_CUSTOM_DebugBreak()
{
}

const ScriptingInternalCall kDebugInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Debug::Internal_Log", &Debug_CUSTOM_Internal_Log),
    MakeScriptingInternalCall("TovakEngine.Debug::get_isDebugBuild", &Debug_Get_Custom_PropIsDebugBuild),
    MakeScriptingInternalCall("TovakEngine.Debug::INTERNAL_CALL_DrawLine", &Debug_CUSTOM_INTERNAL_CALL_DrawLine),
    MakeScriptingInternalCall("TovakEngine.Debug::Break", &Debug_CUSTOM_Break),
    MakeScriptingInternalCall("TovakEngine.Debug::DebugBreak", &Debug_CUSTOM_DebugBreak),
};
} // namespace

std::span<const ScriptingInternalCall> GetDebugInternalCalls()
{
    return kDebugInternalCalls;
}

void RegisterDebugInternalCalls()
{
    // Adds the rows one by one, in table order.
    for (const ScriptingInternalCall& call : kDebugInternalCalls)
        AddScriptingInternalCall(call.name, call.function);
}

/*
 * Prints text sent by managed code through the engine's console output, and offers the call as a
 * table or registers it directly.
 */
#include "Runtime/ExportGenerated/LogWriterBindings.h"

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Printed as it comes: Console.Write pieces carry their own line ends.
void TovakLogWriter_CUSTOM_WriteStringToTovakLog(MonoString* text)
{
    if (text == nullptr)
        return;
    char* utf8 = mono_string_to_utf8(text);
    if (utf8 == nullptr)
        return;
    // Passed through %s so that a percent sign in the text is printed, not taken as a format.
    ConsolePrintf("%s", utf8);
    // The UTF-8 copy belongs to the caller and came from Mono, so Mono's own free releases it.
    mono_free(utf8);
}

const ScriptingInternalCall kLogWriterInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.TovakLogWriter::WriteStringToTovakLog",
                              &TovakLogWriter_CUSTOM_WriteStringToTovakLog),
};
} // namespace

std::span<const ScriptingInternalCall> GetLogWriterInternalCalls()
{
    return kLogWriterInternalCalls;
}

void RegisterLogWriterInternalCalls()
{
    AddScriptingInternalCalls(kLogWriterInternalCalls);
}

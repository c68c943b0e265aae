/*
 * Forwards the physics kit's callbacks to the engine log, one log mode per kind; errors and
 * asserts keep the kit's file and line, while printed text carries this file's own.
 */
#include "Runtime/Dynamics/ErrorStream.h"

#include "Runtime/Utilities/LogAssert.h"

void ErrorStream::reportError(NxErrorCode code, const char* message, const char* file, int line)
{
    if (code == NXE_DB_WARNING)
        return;
    LogMessage(message, 0, file, line, kLogModeError);
}

NxAssertResponse ErrorStream::reportAssertViolation(const char* message, const char* file, int line)
{
    LogMessage(message, 0, file, line, kLogModeAssert);
    return NX_AR_CONTINUE;
}

void ErrorStream::print(const char* message)
{
    LogMessage(message, 0, TovakSourceFile(__FILE__), __LINE__, kLogModeLog);
}

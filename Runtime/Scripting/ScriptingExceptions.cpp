/*
 * Builds managed exceptions and raises them from native code, ending the native call. The variadic
 * functions hand their format and arguments to one shared routine, while those without a message
 * build theirs directly. The engine's own exception class is looked up in a stored image, which
 * starts as null, so SetEngineExceptionImage has to run before RaiseTovakException.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"

#include "Runtime/Utilities/AddressSanitizer.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr size_t kMessageBufferSize = 5120;
MonoImage* s_EngineImage = nullptr;

[[noreturn]] void RaiseByName(MonoImage* image, const char* nameSpace, const char* name, const char* format,
                              va_list arguments)
{
    // Formatted on the stack: nothing here needs a destructor when the raise unwinds.
    char message[kMessageBufferSize];
    // vsnprintf cuts a message that does not fit to 5119 characters plus the terminator, so long
    // arguments cannot overrun the buffer.
    std::vsnprintf(message, sizeof(message), format, arguments);
    MonoException* exception = mono_exception_from_name_msg(image, nameSpace, name, message);
    AbandonNativeFramesForSanitizer();
    mono_raise_exception(exception);
    // Control is not expected to get here; the abort keeps the noreturn promise should the raise
    // ever come back.
    std::abort();
}
} // namespace

void SetEngineExceptionImage(MonoImage* image)
{
    s_EngineImage = image;
}

void RaiseNullReferenceException()
{
    MonoException* exception = mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", "");
    AbandonNativeFramesForSanitizer();
    mono_raise_exception(exception);
    std::abort();
}

// A macro because va_start must run inside the variadic function itself. It relies on that
// function's last named parameter being called format and declares a local, so it fits once per
// body.
#define TOVAK_RAISE_FORMATTED(image, nameSpace, name)          \
    va_list arguments;                                         \
    va_start(arguments, format);                               \
    RaiseByName((image), (nameSpace), (name), format, arguments)

void RaiseNullReferenceExceptionFormat(const char* format, ...)
{
    TOVAK_RAISE_FORMATTED(mono_get_corlib(), "System", "NullReferenceException");
}

void RaiseArgumentException(const char* format, ...)
{
    TOVAK_RAISE_FORMATTED(mono_get_corlib(), "System", "ArgumentException");
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    TOVAK_RAISE_FORMATTED(mono_get_corlib(), "System", "IndexOutOfRangeException");
}

void RaiseOverflowException()
{
    MonoException* exception = mono_get_exception_overflow();
    AbandonNativeFramesForSanitizer();
    mono_raise_exception(exception);
    std::abort();
}

void RaiseSecurityException(const char* format, ...)
{
    TOVAK_RAISE_FORMATTED(mono_get_corlib(), "System.Security", "SecurityException");
}

void RaiseTovakException(const char* format, ...)
{
    TOVAK_RAISE_FORMATTED(s_EngineImage, "TovakEngine", "TovakException");
}

#include "Runtime/Scripting/ScriptingExceptions.h"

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
    std::vsnprintf(message, sizeof(message), format, arguments);
    mono_raise_exception(mono_exception_from_name_msg(image, nameSpace, name, message));
    std::abort();
}
} // namespace

void SetEngineExceptionImage(MonoImage* image)
{
    s_EngineImage = image;
}

void RaiseNullReferenceException()
{
    mono_raise_exception(mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", ""));
    std::abort();
}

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
    mono_raise_exception(mono_get_exception_overflow());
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

#pragma once

#include <mono/metadata/image.h>

// Raise managed exceptions from native bindings; none of them returns. The raise unwinds into
// managed code without running the destructors of the native frames, so callers must hold no
// string, lock or allocation that needs one at that point.
[[noreturn]] void RaiseNullReferenceException();
[[noreturn]] void RaiseNullReferenceExceptionFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// System.OverflowException with the runtime's own message, as array creation raises it.
[[noreturn]] void RaiseOverflowException();
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The engine's own TovakEngine.TovakException, from the engine assembly.
[[noreturn]] void RaiseTovakException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The image the engine's exception class is looked up in (the engine assembly); the assembly
// loader sets it.
void SetEngineExceptionImage(MonoImage* image);

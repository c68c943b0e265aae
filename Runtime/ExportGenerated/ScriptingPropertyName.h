#pragma once

#include <mono/metadata/object.h>

#include "Runtime/Shaders/FastPropertyName.h"

// A managed property name to its identifier: null gives -1; an ASCII name registered already is
// looked up from the string's own units; a new short ASCII name is converted on the stack,
// anything else through a temporary UTF-8 buffer. No cache: every call looks up again.
FastPropertyName ScriptingStringToPropertyName(MonoString* name);

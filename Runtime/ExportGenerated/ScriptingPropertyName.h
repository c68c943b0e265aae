#pragma once

#include <mono/metadata/object.h>

#include "Runtime/Shaders/FastPropertyName.h"

// A managed property name to its identifier: null gives -1; short ASCII names are converted on
// the stack, anything else through a temporary UTF-8 buffer. No cache: every call looks up again.
FastPropertyName ScriptingStringToPropertyName(MonoString* name);

#pragma once

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

// The managed classes and methods the native code needs again and again, looked up once after
// the engine assembly has loaded. Every entry is null until then; optional ones may stay null.
struct CommonScriptingClasses
{
    MonoClass* monoBehaviour = nullptr;
    MonoClass* object = nullptr;
    MonoClass* idList = nullptr;
    MonoMethod* invokeMember = nullptr;
    MonoMethod* invokeStatic = nullptr;
    MonoMethod* extractStackTrace = nullptr;
    MonoMethod* extractStringFromExceptionInternal = nullptr;
    MonoMethod* postprocessStacktrace = nullptr;
    MonoMethod* callLogCallback = nullptr;
};

// The record of the scripting manager; null while no scripting manager exists.
CommonScriptingClasses* GetCommonScriptingClassesPtr();
// The scripting manager registers its record here (null when it goes away).
void SetCommonScriptingClassesPtr(CommonScriptingClasses* record);

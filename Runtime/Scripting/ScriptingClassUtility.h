#pragma once

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

// Managed classes, types and methods as the native code looks them up.

// In the class library.
MonoClass* FindCorlibClass(const char* nameSpace, const char* name);
// The class found in the last loaded assembly that has one; null when none has it.
MonoClass* FindClassInAnyAssembly(const char* nameSpace, const char* name);
// The class of a managed System.Type object; null for null.
MonoClass* ScriptingTypeToClass(MonoReflectionType* type);
MonoClass* GetClassOfSystemType(MonoReflectionType* type);
// A class of the engine assembly that is no script class: it stands for the native class of the
// same name.
bool IsNativeBackedEngineClass(MonoClass* klass);
// Null when the method returns nothing.
MonoClass* GetMethodReturnClass(MonoMethod* method);
bool MethodHasAttribute(MonoMethod* method, MonoClass* attributeClass);
// A non-null boxed Boolean whose value is true.
bool IsBoxedTrue(MonoObject* object);
// The backing-array field of the class library's List<T>; null for every other type.
MonoClassField* GetListStorageField(MonoType* type);
// The first instance field that the named class (the object's class or one of its bases)
// declares, wherever the runtime put it: where a managed handle keeps its native pointer.
MonoClassField* FindFirstInstanceFieldOfClass(MonoObject* object, const char* className);
// The native pointer held in that field; null for a null object or one without the field.
void* GetNativePointerOfClass(MonoObject* object, const char* className);

// Offset of a field inside the unboxed value (or array element) of a value type, as the runtime
// laid it out; -1 when the class has no such field.
int GetValueTypeFieldOffset(MonoClass* klass, const char* name);

// Searches the class's own methods in order, then its parents'.
MonoMethod* FindMethodByName(MonoClass* klass, const char* name, bool isStatic);
MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name);
// The first instance method whose name ends with the suffix (explicit interface
// implementations included).
MonoMethod* FindInstanceMethodBySuffix(MonoClass* klass, const char* suffix);

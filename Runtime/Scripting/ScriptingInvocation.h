#pragma once

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

class Object;

// Native calls into managed code. A managed exception never escapes into native code: it is
// logged (unless the caller takes it) and the call yields null.

// Static call; the exception is logged and also handed out when exception is given.
MonoObject* CallStaticScriptingMethodLogException(MonoMethod* method, void** arguments, MonoObject** exception);
MonoObject* CallStaticScriptingMethod(MonoMethod* method, void** arguments);
// Through FindStaticMethodInEngineNamespaces; logs when the method is missing.
MonoObject* CallStaticScriptingMethodByName(const char* className, const char* methodName, void** arguments);
// The class's method of that name (any parameter count), called statically.
MonoObject* CallScriptingMethodInClass(MonoClass* klass, const char* methodName, void** arguments,
                                       MonoObject** exception);
MonoObject* CallScriptingMethodInClassQuiet(MonoClass* klass, const char* methodName, void** arguments);

// Calls a method of no or one parameter with an optional argument object. An argument the
// parameter does not take as it is goes through the managed dispatcher (SetupCoroutine), which
// converts it. The context object is the one errors point at.
MonoObject* ScriptingInvokeWithOptionalArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                                                MonoObject* argument, Object* context);
// The instance method of that name, found up the instance's class hierarchy.
MonoObject* CallMethodByNameOnInstance(MonoObject* instance, const char* methodName, MonoObject* argument,
                                       Object* context);

// Runs the parameterless constructor of the object's own class, when it has one.
void InvokeDefaultConstructor(MonoObject* object, MonoObject** exception);
void InvokeDefaultConstructorLogException(MonoObject* object);

/*
 * Runs managed methods through mono_runtime_invoke and turns a thrown exception into a log entry
 * and a null result. The static calls by name or class look the method up and end in
 * CallStaticScriptingMethodLogException. Calls on an instance go through
 * ScriptingInvokeWithOptionalArgument, which checks the signature, passes the argument directly
 * when its type fits and otherwise hands the call to a managed dispatcher. Constructors take a
 * path of their own, where the caller receives the exception. A null result can mean failure, a
 * void method or a method that returned null.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>

#include <cstring>
#include <string>

namespace
{
// Gives 0 when there is no context, so the error is logged without an object to point at.
int InstanceIDOf(const Object* context)
{
    return context != nullptr ? context->GetInstanceID() : 0;
}

// The engine object a managed instance stands for, when it is an engine wrapper.
int WrapperInstanceID(MonoObject* instance)
{
    // The class test comes before the ID is read because the read uses a fixed field offset that
    // is valid only in an engine wrapper. Instances of other classes, or a missing manager, give
    // 0.
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* engineObject = manager != nullptr ? manager->GetCommonClasses().object : nullptr;
    if (instance == nullptr || engineObject == nullptr ||
        !mono_class_is_subclass_of(mono_object_get_class(instance), engineObject, 0))
        return 0;
    return GetScriptingWrapperInstanceID(instance);
}

int TypeKindOf(MonoObject* object)
{
    return mono_type_get_type(mono_class_get_type(mono_object_get_class(object)));
}

// What the one parameter takes of the argument as it is; null when it takes nothing.
void* DirectArgument(MonoType* parameter, MonoObject* argument)
{
    // Value types must reach mono_runtime_invoke as a pointer to the raw value, reference types as
    // the object itself, hence the unboxing in some cases only. The argument must not be null, as
    // its class is read at once.
    const int kind = mono_type_get_type(parameter);
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    MonoClass* argumentClass = mono_object_get_class(argument);
    // Covers the primitive kinds, bool and char up to double, and demands the same kind with no
    // widening. A boxed int fits an int parameter, but a boxed int for a float parameter gives
    // null and is left to the dispatcher.
    if (kind >= MONO_TYPE_BOOLEAN && kind <= MONO_TYPE_R8)
        return TypeKindOf(argument) == kind ? mono_object_unbox(argument) : nullptr;
    switch (kind)
    {
    // Structs and enums need the exact class, since the callee reads the raw bytes in its own
    // layout.
    case MONO_TYPE_VALUETYPE:
        return argumentClass == parameterClass ? mono_object_unbox(argument) : nullptr;
    // The final 1 makes interfaces count, so an argument that implements the parameter's interface
    // passes too.
    case MONO_TYPE_CLASS:
        return mono_class_is_subclass_of(argumentClass, parameterClass, 1) ? argument : nullptr;
    case MONO_TYPE_STRING:
        return argumentClass == mono_get_string_class() ? argument : nullptr;
    case MONO_TYPE_OBJECT:
        return argument;
    // Kinds not listed, such as arrays and generic instances, also take the converting path.
    default:
        return nullptr;
    }
}
} // namespace

MonoObject* CallStaticScriptingMethodLogException(MonoMethod* method, void** arguments, MonoObject** exception)
{
    // Passing the address of thrown makes the runtime hand the exception back instead of treating
    // it as unhandled.
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &thrown);
    // Written on success as well, so the caller's variable ends up null when nothing was thrown.
    if (exception != nullptr)
        *exception = thrown;
    if (thrown != nullptr)
    {
        LogScriptingException(thrown, 0, std::string());
        return nullptr;
    }
    return result;
}

MonoObject* CallStaticScriptingMethod(MonoMethod* method, void** arguments)
{
    return CallStaticScriptingMethodLogException(method, arguments, nullptr);
}

MonoObject* CallStaticScriptingMethodByName(const char* className, const char* methodName, void** arguments)
{
    MonoMethod* method = FindStaticMethodInEngineNamespaces(className, methodName);
    if (method == nullptr)
    {
        ErrorString(
            FormatString("Couldn't call method %s because the method %s couldn't be found.", methodName, methodName)
                .c_str());
        return nullptr;
    }
    return CallStaticScriptingMethod(method, arguments);
}

MonoObject* CallScriptingMethodInClass(MonoClass* klass, const char* methodName, void** arguments,
                                       MonoObject** exception)
{
    // The -1 accepts any parameter count, so the arguments array must match the method that is
    // found. The call is made without an instance, which requires a static method.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        ErrorString(FormatString("Couldn't call method %s in class %s because it wasn't found.", methodName,
                                 klass != nullptr ? mono_class_get_name(klass) : "")
                        .c_str());
        return nullptr;
    }
    return CallStaticScriptingMethodLogException(method, arguments, exception);
}

MonoObject* CallScriptingMethodInClassQuiet(MonoClass* klass, const char* methodName, void** arguments)
{
    return CallScriptingMethodInClass(klass, methodName, arguments, nullptr);
}

// The signature decides which inputs matter: an instance method needs instance and ignores the
// klass passed in, a static one needs klass and ignores instance.
MonoObject* ScriptingInvokeWithOptionalArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                                                MonoObject* argument, Object* context)
{
    if (method == nullptr)
    {
        ErrorString("Failed to call function because it was null");
        return nullptr;
    }
    const char* name = mono_method_get_name(method);
    MonoMethodSignature* signature = mono_method_signature(method);
    const bool isInstance = mono_signature_is_instance(signature);
    if (isInstance)
    {
        if (instance == nullptr)
        {
            ErrorStringObject(FormatString("Failed to call function %s because the instance was null", name).c_str(),
                              InstanceIDOf(context));
            return nullptr;
        }
        // From here on klass serves the error text; only the static dispatcher path also passes it
        // to managed code.
        klass = mono_object_get_class(instance);
    }
    else if (klass == nullptr)
    {
        ErrorString(FormatString("Failed to call function %s because the class was null", name).c_str());
        return nullptr;
    }

    const uint32_t parameterCount = mono_signature_get_param_count(signature);
    MonoMethod* target = method;
    // Three slots because the dispatcher takes three arguments; a direct call uses the first slot
    // or none.
    void* callArguments[3] = {};
    MonoObject* callInstance = isInstance ? instance : nullptr;
    // Two shapes pass: no parameters, where a given argument is silently dropped, and one
    // parameter with an argument. One parameter with a null argument fails, as do two parameters
    // in either case. Past this point a count of 1 guarantees a non-null argument, which
    // DirectArgument relies on.
    if (parameterCount != 0 && !(parameterCount == 1 && argument != nullptr))
    {
        std::string error = FormatString("Failed to call function %s of class %s\n", name, mono_class_get_name(klass));
        if (argument != nullptr)
            error += FormatString("Calling function %s with 1 parameter but the function requires %d.", name,
                                  static_cast<int>(parameterCount));
        else
            error += FormatString("Calling function %s with no parameters but the function requires %d.", name,
                                  static_cast<int>(parameterCount));
        ErrorString(error.c_str());
        return nullptr;
    }
    if (parameterCount == 1)
    {
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        callArguments[0] = DirectArgument(parameter, argument);
        if (callArguments[0] == nullptr)
        {
            // The managed dispatcher converts what the parameter does not take as it is.
            ScriptingManager* manager = GetScriptingManagerPtr();
            const CommonScriptingClasses* common =
                manager != nullptr ? &manager->GetCommonClasses() : GetCommonScriptingClassesPtr();
            target = common != nullptr ? (isInstance ? common->invokeMember : common->invokeStatic) : nullptr;
            if (target == nullptr)
            {
                ErrorString("Failed to call function because it was null");
                return nullptr;
            }
            // The dispatcher receives the instance, or the type object for a static method, then
            // the method name and the unconverted argument. It is itself called as a static
            // method, so callInstance is reset to null.
            callArguments[0] =
                isInstance ? static_cast<void*>(instance)
                           : static_cast<void*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
            callArguments[1] = CreateScriptingString(name);
            callArguments[2] = argument;
            callInstance = nullptr;
        }
    }

    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, callInstance, callArguments, &exception);
    if (exception != nullptr)
    {
        // The test is on the original method's kind, so an exception raised through the dispatcher
        // is still logged against the instance's engine object.
        LogScriptingException(exception, isInstance ? WrapperInstanceID(instance) : 0, std::string());
        return nullptr;
    }
    return result;
}

MonoObject* CallMethodByNameOnInstance(MonoObject* instance, const char* methodName, MonoObject* argument,
                                       Object* context)
{
    // Checked here because the method lookup needs the instance's class. A failed lookup needs no
    // check, since the invoke function reports a null method.
    if (instance == nullptr)
    {
        ErrorStringObject(FormatString("Failed to call function %s because the instance was null", methodName).c_str(),
                          InstanceIDOf(context));
        return nullptr;
    }
    MonoMethod* method = FindMethodByName(mono_object_get_class(instance), methodName, false);
    return ScriptingInvokeWithOptionalArgument(nullptr, instance, method, argument, context);
}

void InvokeDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    // Cleared first so that a null object or a class without a matching constructor reads as no
    // exception.
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    void* iterator = nullptr;
    // Lists the methods the class itself declares, not inherited ones, so a base constructor is
    // never run in place of a missing one.
    while (MonoMethod* method = mono_class_get_methods(mono_object_get_class(object), &iterator))
    {
        // The exact name leaves out the static constructor, ".cctor".
        if (std::strcmp(mono_method_get_name(method), ".ctor") != 0 ||
            mono_signature_get_param_count(mono_method_signature(method)) != 0)
            continue;
        // Nothing is logged here: a caller that passes no exception pointer does not learn of the
        // throw.
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(method, object, nullptr, &thrown);
        if (exception != nullptr)
            *exception = thrown;
        return;
    }
}

void InvokeDefaultConstructorLogException(MonoObject* object)
{
    MonoObject* exception = nullptr;
    InvokeDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, std::string());
}

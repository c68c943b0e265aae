/*
 * Binds native asynchronous operations to the managed objects that scripts hold. A managed object
 * keeps the operation's pointer in one instance field and owns one reference to it.
 * NewManagedAsyncOperation stores that pointer, the property calls read it back through Receiver,
 * and InternalDestroy clears it and gives the reference up. The table of names and functions is
 * what registration hands to the scripting runtime.
 */
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
MonoClassField* PointerField(MonoObject* managed)
{
    // The field is looked up by class name, not by the object's own class, so objects of derived
    // classes work too.
    return FindFirstInstanceFieldOfClass(managed, "AsyncOperation");
}

// A handle without an operation (never given one, or after InternalDestroy) raises instead of
// calling through a null pointer.
AsyncOperation& Receiver(MonoObject* self)
{
    AsyncOperation* operation = self != nullptr ? GetManagedAsyncOperationPointer(self) : nullptr;
    if (operation == nullptr)
        RaiseNullReferenceException();
    return *operation;
}

MonoBoolean AsyncOperation_Get_Custom_PropIsDone(MonoObject* self)
{
    return Receiver(self).IsDone() ? 1 : 0;
}

float AsyncOperation_Get_Custom_PropProgress(MonoObject* self)
{
    return Receiver(self).GetProgress();
}

int AsyncOperation_Get_Custom_PropPriority(MonoObject* self)
{
    return Receiver(self).GetPriority();
}

void AsyncOperation_Set_Custom_PropPriority(MonoObject* self, int value)
{
    Receiver(self).SetPriority(value);
}

// May run on the runtime's finaliser thread: only the guarded release happens here. The field is
// cleared first so a second call finds nothing to release.
void AsyncOperation_CUSTOM_InternalDestroy(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    MonoClassField* field = PointerField(self);
    if (field == nullptr)
        return;
    // Mono copies the field's value to the address it is given, hence the address of a local
    // pointer.
    AsyncOperation* operation = nullptr;
    mono_field_get_value(self, field, &operation);
    if (operation == nullptr)
        return;
    // Setting the field also takes the address of the new value, so null has to sit in a variable.
    AsyncOperation* cleared = nullptr;
    mono_field_set_value(self, field, &cleared);
    operation->Release();
}

const ScriptingInternalCall kAsyncOperationInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.AsyncOperation::InternalDestroy", &AsyncOperation_CUSTOM_InternalDestroy),
    MakeScriptingInternalCall("TovakEngine.AsyncOperation::get_isDone", &AsyncOperation_Get_Custom_PropIsDone),
    MakeScriptingInternalCall("TovakEngine.AsyncOperation::get_progress", &AsyncOperation_Get_Custom_PropProgress),
    MakeScriptingInternalCall("TovakEngine.AsyncOperation::get_priority", &AsyncOperation_Get_Custom_PropPriority),
    MakeScriptingInternalCall("TovakEngine.AsyncOperation::set_priority", &AsyncOperation_Set_Custom_PropPriority),
};
} // namespace

AsyncOperation* GetManagedAsyncOperationPointer(MonoObject* managed)
{
    return static_cast<AsyncOperation*>(GetNativePointerOfClass(managed, "AsyncOperation"));
}

MonoObject* NewManagedAsyncOperation(AsyncOperation* operation)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // A missing class is passed on as null, and the overload below then releases the reference.
    return NewManagedAsyncOperation(operation, common != nullptr ? common->asyncOperation : nullptr);
}

MonoObject* NewManagedAsyncOperation(AsyncOperation* operation, MonoClass* klass)
{
    if (operation == nullptr)
        return nullptr;
    // Each step yields null if the one before failed, so the single field check covers a missing
    // class, a failed allocation and a missing field.
    MonoObject* managed = klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
    MonoClassField* field = managed != nullptr ? PointerField(managed) : nullptr;
    if (field == nullptr)
    {
        // Nothing would ever release the reference it was handed.
        operation->Release();
        return nullptr;
    }
    // From here the managed object owns the reference, and InternalDestroy is what releases it.
    mono_field_set_value(managed, field, &operation);
    return managed;
}

std::span<const ScriptingInternalCall> GetAsyncOperationInternalCalls()
{
    return kAsyncOperationInternalCalls;
}

void RegisterAsyncOperationInternalCalls()
{
    AddScriptingInternalCalls(kAsyncOperationInternalCalls);
}

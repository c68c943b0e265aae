#pragma once

// The shapes of the physics components' internal calls, made from the native accessors: the
// receiver unwrapped by its class (NullReferenceException when it is gone), values of the
// managed value types copied as their native records (same members, same widths), bools as one
// byte, any non-zero byte passing as true.

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace PhysicsBinding
{
template <class T>
T& Receiver(MonoObject* self)
{
    auto* object = static_cast<T*>(ScriptingObjectToPhysicsClass(self, T::GetClassIDStatic()));
    if (object == nullptr)
        RaiseNullReferenceException();
    return *object;
}

// "INTERNAL_get_" and "INTERNAL_set_" of a value-type property.
template <class T, class Value, auto Getter>
void GetValue(MonoObject* self, Value* value)
{
    *value = (Receiver<T>(self).*Getter)();
}

template <class T, class Value, auto Setter>
void SetValue(MonoObject* self, const Value* value)
{
    (Receiver<T>(self).*Setter)(*value);
}

// "get_" and "set_" of a float, integer or enumeration property.
template <class T, class Value, auto Getter>
Value Get(MonoObject* self)
{
    return static_cast<Value>((Receiver<T>(self).*Getter)());
}

template <class T, class Value, auto Setter>
void Set(MonoObject* self, Value value)
{
    (Receiver<T>(self).*Setter)(value);
}

template <class T, auto Getter>
MonoBoolean GetBool(MonoObject* self)
{
    return (Receiver<T>(self).*Getter)() ? 1 : 0;
}

template <class T, auto Setter>
void SetBool(MonoObject* self, MonoBoolean value)
{
    (Receiver<T>(self).*Setter)(value != 0);
}
} // namespace PhysicsBinding

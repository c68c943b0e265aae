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
// "INTERNAL_get_" and "INTERNAL_set_" of a value-type property.
template <class T, class Value, auto Getter>
void GetValue(MonoObject* self, Value* value)
{
    *value = (PhysicsReceiver<T>(self).*Getter)();
}

template <class T, class Value, auto Setter>
void SetValue(MonoObject* self, const Value* value)
{
    (PhysicsReceiver<T>(self).*Setter)(*value);
}

// "get_" and "set_" of a float, integer or enumeration property.
template <class T, class Value, auto Getter>
Value Get(MonoObject* self)
{
    return static_cast<Value>((PhysicsReceiver<T>(self).*Getter)());
}

template <class T, class Value, auto Setter>
void Set(MonoObject* self, Value value)
{
    (PhysicsReceiver<T>(self).*Setter)(value);
}

template <class T, auto Getter>
MonoBoolean GetBool(MonoObject* self)
{
    return (PhysicsReceiver<T>(self).*Getter)() ? 1 : 0;
}

template <class T, auto Setter>
void SetBool(MonoObject* self, MonoBoolean value)
{
    (PhysicsReceiver<T>(self).*Setter)(value != 0);
}
} // namespace PhysicsBinding

// The pairs of internal calls of one property of a managed physics class, as table entries.
#define PHYSICS_VALUE_PROPERTY(klass, Native, name, Type, Getter, Setter)                                     \
    MakeScriptingInternalCall("TovakEngine." klass "::INTERNAL_get_" name,                                    \
                              &PhysicsBinding::GetValue<Native, Type, &Native::Getter>),                      \
        MakeScriptingInternalCall("TovakEngine." klass "::INTERNAL_set_" name,                                \
                                  &PhysicsBinding::SetValue<Native, Type, &Native::Setter>)
#define PHYSICS_PLAIN_PROPERTY(klass, Native, name, Type, Getter, Setter)                                     \
    MakeScriptingInternalCall("TovakEngine." klass "::get_" name, &PhysicsBinding::Get<Native, Type, &Native::Getter>), \
        MakeScriptingInternalCall("TovakEngine." klass "::set_" name,                                         \
                                  &PhysicsBinding::Set<Native, Type, &Native::Setter>)
#define PHYSICS_BOOL_PROPERTY(klass, Native, name, Getter, Setter)                                            \
    MakeScriptingInternalCall("TovakEngine." klass "::get_" name, &PhysicsBinding::GetBool<Native, &Native::Getter>), \
        MakeScriptingInternalCall("TovakEngine." klass "::set_" name,                                         \
                                  &PhysicsBinding::SetBool<Native, &Native::Setter>)

/*
 * Lets scripts read and write the four vectors of a ConstantForce, two plain and two relative.
 * Vectors cross the boundary by pointer: a getter fills the caller's storage and a setter copies
 * out of it. Each accessor first resolves self through the local Receiver, then touches exactly
 * one field.
 */
#include "Runtime/ExportGenerated/ConstantForceBindings.h"

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Fixes the class and its scripting constant in one place, so that the accessors below cannot
// disagree about what self must be.
ConstantForce& Receiver(MonoObject* self) { return PhysicsReceiver<ConstantForce>(self, kScriptingConstantForce); }

// The caller owns the storage behind value, which must be valid because it is written without a
// test.
void ConstantForce_CUSTOM_INTERNAL_get_force(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).m_Force;
}

void ConstantForce_CUSTOM_INTERNAL_set_force(MonoObject* self, const Vector3f* value)
{
    // A plain store: nothing else is told of the change, so the new force takes effect when the
    // field is next read.
    Receiver(self).m_Force = *value;
}

void ConstantForce_CUSTOM_INTERNAL_get_relativeForce(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).m_RelativeForce;
}

void ConstantForce_CUSTOM_INTERNAL_set_relativeForce(MonoObject* self, const Vector3f* value)
{
    Receiver(self).m_RelativeForce = *value;
}

void ConstantForce_CUSTOM_INTERNAL_get_torque(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).m_Torque;
}

void ConstantForce_CUSTOM_INTERNAL_set_torque(MonoObject* self, const Vector3f* value)
{
    Receiver(self).m_Torque = *value;
}

void ConstantForce_CUSTOM_INTERNAL_get_relativeTorque(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).m_RelativeTorque;
}

void ConstantForce_CUSTOM_INTERNAL_set_relativeTorque(MonoObject* self, const Vector3f* value)
{
    Receiver(self).m_RelativeTorque = *value;
}

// A getter and its setter differ in their parameters only by const, so compare name and function
// by eye when adding a row; a crossed pair would overwrite what it should read.
const ScriptingInternalCall kConstantForceInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.ConstantForce::INTERNAL_get_force", &ConstantForce_CUSTOM_INTERNAL_get_force),
    MakeScriptingInternalCall("TovakEngine.ConstantForce::INTERNAL_set_force", &ConstantForce_CUSTOM_INTERNAL_set_force),
    MakeScriptingInternalCall("TovakEngine.ConstantForce::INTERNAL_get_relativeForce", &ConstantForce_CUSTOM_INTERNAL_get_relativeForce),
    MakeScriptingInternalCall("TovakEngine.ConstantForce::INTERNAL_set_relativeForce", &ConstantForce_CUSTOM_INTERNAL_set_relativeForce),
    MakeScriptingInternalCall("TovakEngine.ConstantForce::INTERNAL_get_torque", &ConstantForce_CUSTOM_INTERNAL_get_torque),
    MakeScriptingInternalCall("TovakEngine.ConstantForce::INTERNAL_set_torque", &ConstantForce_CUSTOM_INTERNAL_set_torque),
    MakeScriptingInternalCall("TovakEngine.ConstantForce::INTERNAL_get_relativeTorque", &ConstantForce_CUSTOM_INTERNAL_get_relativeTorque),
    MakeScriptingInternalCall("TovakEngine.ConstantForce::INTERNAL_set_relativeTorque", &ConstantForce_CUSTOM_INTERNAL_set_relativeTorque),
};
} // namespace

std::span<const ScriptingInternalCall> GetConstantForceInternalCalls()
{
    return kConstantForceInternalCalls;
}

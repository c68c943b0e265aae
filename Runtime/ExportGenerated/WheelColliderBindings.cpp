/*
 * Builds the table of internal calls behind the managed WheelCollider. Most entries are accessor
 * pairs made by macros from a property name and a native getter and setter; the ground hit query
 * has its own function because it fills a script-side record.
 */
#include "Runtime/ExportGenerated/WheelColliderBindings.h"

#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/ExportGenerated/PhysicsBindingTemplates.h"

using namespace PhysicsBinding;

namespace
{
// Both types cross to script through WHEEL_VALUE below, so a change in their native size stops the
// build here.
static_assert(sizeof(WheelFrictionCurve) == 20 && sizeof(JointSpring) == 12);

// False leaves the script's record as it was.
MonoBoolean WheelCollider_GetGroundHit(MonoObject* self, void* managedHit)
{
    // The hit is collected in a native local and copied out only on success.
    WheelHit hit;
    if (!PhysicsReceiver<WheelCollider>(self).GetGroundHit(hit))
        return 0;
    CopyWheelHitToScript(hit, managedHit);
    return 1;
}

// These shorten the table and are undefined after it. WHEEL_VALUE takes the value type as an
// argument, while WHEEL_FLOAT fixes it to float.
#define WHEEL_VALUE(...) PHYSICS_VALUE_PROPERTY("WheelCollider", WheelCollider, __VA_ARGS__)
#define WHEEL_FLOAT(name, Getter, Setter) PHYSICS_PLAIN_PROPERTY("WheelCollider", WheelCollider, name, float, Getter, Setter)

// isGrounded and rpm are read-only, so they register a getter alone.
const ScriptingInternalCall kWheelColliderCalls[] = {
    WHEEL_VALUE("center", Vector3f, GetCenter, SetCenter),
    WHEEL_FLOAT("radius", GetRadius, SetRadius),
    WHEEL_FLOAT("suspensionDistance", GetSuspensionDistance, SetSuspensionDistance),
    WHEEL_VALUE("suspensionSpring", JointSpring, GetSuspensionSpring, SetSuspensionSpring),
    WHEEL_FLOAT("mass", GetMass, SetMass),
    WHEEL_VALUE("forwardFriction", WheelFrictionCurve, GetForwardFriction, SetForwardFriction),
    WHEEL_VALUE("sidewaysFriction", WheelFrictionCurve, GetSidewaysFriction, SetSidewaysFriction),
    WHEEL_FLOAT("motorTorque", GetMotorTorque, SetMotorTorque),
    WHEEL_FLOAT("brakeTorque", GetBrakeTorque, SetBrakeTorque),
    WHEEL_FLOAT("steerAngle", GetSteerAngle, SetSteerAngle),
    MakeScriptingInternalCall("TovakEngine.WheelCollider::get_isGrounded",
                              &GetBool<WheelCollider, &WheelCollider::IsGrounded>),
    MakeScriptingInternalCall("TovakEngine.WheelCollider::get_rpm", &Get<WheelCollider, float, &WheelCollider::GetRpm>),
    MakeScriptingInternalCall("TovakEngine.WheelCollider::GetGroundHit", &WheelCollider_GetGroundHit),
};
#undef WHEEL_VALUE
#undef WHEEL_FLOAT
} // namespace

std::span<const ScriptingInternalCall> GetWheelColliderInternalCalls()
{
    return kWheelColliderCalls;
}

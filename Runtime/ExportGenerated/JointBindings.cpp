/*
 * Binds the joint properties that TovakEngine scripts see to the native physics joints, through
 * one constant table of names and function pointers per joint class. A script call arrives with
 * its managed receiver, PhysicsReceiver turns that into the native joint, and the bound getter or
 * setter runs on it. Most entries are instances of the shared templates and macros from
 * PhysicsBindingTemplates.h. Functions are written out by hand only where a straight copy does not
 * fit: the connected body, the hinge motor and the motions read by index. The tables are constant,
 * so the functions at the end that hand them out can be called in any order.
 */
#include "Runtime/ExportGenerated/JointBindings.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/ExportGenerated/PhysicsBindingTemplates.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include <cstdint>

using namespace PhysicsBinding;
using Tovak::CharacterJoint;
using Tovak::ConfigurableJoint;
using Tovak::HingeJoint;
using Tovak::Joint;
using Tovak::SpringJoint;

namespace
{
// The managed records are copied as the native ones.
static_assert(sizeof(JointSpring) == 12 && sizeof(JointLimits) == 24);
// These records go through GetValue and SetValue, or the value macros, as whole blocks. A field
// added on the native side alone would change the size and stop the build here, before a script's
// memory could be misread. The check covers size only: two swapped fields of equal width would
// still pass.
static_assert(sizeof(SoftJointLimit) == 16 && sizeof(JointDrive) == 16);
static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16);

// The managed JointMotor keeps freeSpin in a 32-bit slot that the script writes as 0 or 1; a
// native value passes as 0 or 1 too, so no stray byte ever reads as true.
struct ScriptingJointMotor
{
    // Field order matters as much as size, because the script hands over a pointer to its own
    // record and the fields are read through this layout.
    float targetVelocity;
    float force;
    int32_t freeSpin;
};
// Three 4-byte fields make 12 bytes on both sides. The motor is still copied field by field, since
// freeSpin has to be normalised on the way.
static_assert(sizeof(ScriptingJointMotor) == sizeof(JointMotor));

// Joint

MonoObject* Joint_Get_connectedBody(MonoObject* self)
{
    // A joint may have no connected body, and the script then gets null. Otherwise
    // GetOrCreateScriptingWrapper supplies the managed object that stands for the body.
    Rigidbody* body = PhysicsReceiver<Joint>(self).GetConnectedBody();
    return body != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(body)) : nullptr;
}

// Stores the connection as an instance ID taken from the body's wrapper, not as a raw pointer. A
// null body becomes ID 0, which clears the reference, so assigning null in script disconnects the
// body.
void Joint_Set_connectedBody(MonoObject* self, MonoObject* body)
{
    // The receiver is resolved before the body's wrapper is looked at, the same order as in
    // HingeJoint_Set_motor.
    Joint& joint = PhysicsReceiver<Joint>(self);
    joint.SetConnectedBody(PPtr<Rigidbody>::FromInstanceID(body != nullptr ? GetScriptingWrapperInstanceID(body) : 0));
}

// Mono finds an internal call by its full name, so each string must match the managed declaration
// exactly; a misspelt one compiles here and fails only when the script calls it. Structs use the
// INTERNAL_ names with GetValue and SetValue, which pass them through a pointer, while plain
// floats use Get and Set. The property type in the template arguments must be the one the managed
// side declares.
const ScriptingInternalCall kJointCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Joint::get_connectedBody", &Joint_Get_connectedBody),
    MakeScriptingInternalCall("TovakEngine.Joint::set_connectedBody", &Joint_Set_connectedBody),
    MakeScriptingInternalCall("TovakEngine.Joint::INTERNAL_get_axis", &GetValue<Joint, Vector3f, &Joint::GetAxis>),
    MakeScriptingInternalCall("TovakEngine.Joint::INTERNAL_set_axis", &SetValue<Joint, Vector3f, &Joint::SetAxis>),
    MakeScriptingInternalCall("TovakEngine.Joint::INTERNAL_get_anchor", &GetValue<Joint, Vector3f, &Joint::GetAnchor>),
    MakeScriptingInternalCall("TovakEngine.Joint::INTERNAL_set_anchor", &SetValue<Joint, Vector3f, &Joint::SetAnchor>),
    MakeScriptingInternalCall("TovakEngine.Joint::get_breakForce", &Get<Joint, float, &Joint::GetBreakForce>),
    MakeScriptingInternalCall("TovakEngine.Joint::set_breakForce", &Set<Joint, float, &Joint::SetBreakForce>),
    MakeScriptingInternalCall("TovakEngine.Joint::get_breakTorque", &Get<Joint, float, &Joint::GetBreakTorque>),
    MakeScriptingInternalCall("TovakEngine.Joint::set_breakTorque", &Set<Joint, float, &Joint::SetBreakTorque>),
};

// HingeJoint

void HingeJoint_Get_motor(MonoObject* self, ScriptingJointMotor* value)
{
    // Only a reference is taken, and the three fields are copied out straight away into the
    // script's record.
    const JointMotor& motor = PhysicsReceiver<HingeJoint>(self).GetMotor();
    value->targetVelocity = motor.targetVelocity;
    value->force = motor.force;
    // Any nonzero native value is written as 1: a freeSpin of 5 reaches the script as 1, and 0
    // stays 0.
    value->freeSpin = motor.freeSpin != 0 ? 1 : 0;
}

// The reverse of HingeJoint_Get_motor. SetMotor takes the complete motor, so a native record is
// built from the script's one first and handed over in a single call.
void HingeJoint_Set_motor(MonoObject* self, const ScriptingJointMotor* value)
{
    HingeJoint& hinge = PhysicsReceiver<HingeJoint>(self);
    // Starts as a plain local, so each field has to be assigned before SetMotor sees it. A field
    // added to JointMotor needs a line here, one in HingeJoint_Get_motor and one in
    // ScriptingJointMotor.
    JointMotor motor;
    motor.targetVelocity = value->targetVelocity;
    motor.force = value->force;
    // The slot is 32 bits wide on the script side, so it is tested as a whole: 256, whose low byte
    // is zero, still becomes 1.
    motor.freeSpin = value->freeSpin != 0 ? 1 : 0;
    hinge.SetMotor(motor);
}

// The motor has its own pair of functions because of freeSpin; limits and spring have matching
// layouts and are copied whole. The use flags go through GetBool and SetBool. Velocity and angle
// have a getter only, so scripts can read them but not assign them.
const ScriptingInternalCall kHingeJointCalls[] = {
    MakeScriptingInternalCall("TovakEngine.HingeJoint::INTERNAL_get_motor", &HingeJoint_Get_motor),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::INTERNAL_set_motor", &HingeJoint_Set_motor),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::INTERNAL_get_limits",
                              &GetValue<HingeJoint, JointLimits, &HingeJoint::GetLimits>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::INTERNAL_set_limits",
                              &SetValue<HingeJoint, JointLimits, &HingeJoint::SetLimits>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::INTERNAL_get_spring",
                              &GetValue<HingeJoint, JointSpring, &HingeJoint::GetSpring>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::INTERNAL_set_spring",
                              &SetValue<HingeJoint, JointSpring, &HingeJoint::SetSpring>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::get_useMotor", &GetBool<HingeJoint, &HingeJoint::GetUseMotor>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::set_useMotor", &SetBool<HingeJoint, &HingeJoint::SetUseMotor>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::get_useLimits", &GetBool<HingeJoint, &HingeJoint::GetUseLimits>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::set_useLimits", &SetBool<HingeJoint, &HingeJoint::SetUseLimits>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::get_useSpring", &GetBool<HingeJoint, &HingeJoint::GetUseSpring>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::set_useSpring", &SetBool<HingeJoint, &HingeJoint::SetUseSpring>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::get_velocity", &Get<HingeJoint, float, &HingeJoint::GetVelocity>),
    MakeScriptingInternalCall("TovakEngine.HingeJoint::get_angle", &Get<HingeJoint, float, &HingeJoint::GetAngle>),
};

// SpringJoint

const ScriptingInternalCall kSpringJointCalls[] = {
    MakeScriptingInternalCall("TovakEngine.SpringJoint::get_spring", &Get<SpringJoint, float, &SpringJoint::GetSpring>),
    MakeScriptingInternalCall("TovakEngine.SpringJoint::set_spring", &Set<SpringJoint, float, &SpringJoint::SetSpring>),
    MakeScriptingInternalCall("TovakEngine.SpringJoint::get_damper", &Get<SpringJoint, float, &SpringJoint::GetDamper>),
    MakeScriptingInternalCall("TovakEngine.SpringJoint::set_damper", &Set<SpringJoint, float, &SpringJoint::SetDamper>),
    MakeScriptingInternalCall("TovakEngine.SpringJoint::get_minDistance",
                              &Get<SpringJoint, float, &SpringJoint::GetMinDistance>),
    MakeScriptingInternalCall("TovakEngine.SpringJoint::set_minDistance",
                              &Set<SpringJoint, float, &SpringJoint::SetMinDistance>),
    MakeScriptingInternalCall("TovakEngine.SpringJoint::get_maxDistance",
                              &Get<SpringJoint, float, &SpringJoint::GetMaxDistance>),
    MakeScriptingInternalCall("TovakEngine.SpringJoint::set_maxDistance",
                              &Set<SpringJoint, float, &SpringJoint::SetMaxDistance>),
};

// CharacterJoint

#define CHARACTER_VALUE(...) PHYSICS_VALUE_PROPERTY("CharacterJoint", CharacterJoint, __VA_ARGS__)

// One line stands for both directions of a property: its script name, its value type, then the
// native getter and setter. A struct type used here for the first time needs a size check beside
// the ones at the top.
const ScriptingInternalCall kCharacterJointCalls[] = {
    CHARACTER_VALUE("swingAxis", Vector3f, GetSwingAxis, SetSwingAxis),
    CHARACTER_VALUE("lowTwistLimit", SoftJointLimit, GetLowTwistLimit, SetLowTwistLimit),
    CHARACTER_VALUE("highTwistLimit", SoftJointLimit, GetHighTwistLimit, SetHighTwistLimit),
    CHARACTER_VALUE("swing1Limit", SoftJointLimit, GetSwing1Limit, SetSwing1Limit),
    CHARACTER_VALUE("swing2Limit", SoftJointLimit, GetSwing2Limit, SetSwing2Limit),
    CHARACTER_VALUE("targetRotation", Quaternionf, GetTargetRotation, SetTargetRotation),
    CHARACTER_VALUE("targetAngularVelocity", Vector3f, GetTargetAngularVelocity, SetTargetAngularVelocity),
    CHARACTER_VALUE("rotationDrive", JointDrive, GetRotationDrive, SetRotationDrive),
};
#undef CHARACTER_VALUE

// ConfigurableJoint

template <int Index>
int ConfigurableJoint_Get_motion(MonoObject* self)
{
    // An internal call receives only the managed receiver, so the index is fixed as a template
    // argument and each motion gets a function of its own. The result is an int, the type the
    // matching setters take as well.
    return PhysicsReceiver<ConfigurableJoint>(self).GetMotion(Index);
}

// Three forms by kind of value: this one for structs, PLAIN for int and float, BOOL for flags. All
// are undefined after the table, so the short names don't leak into later code.
#define CONFIGURABLE_VALUE(...) PHYSICS_VALUE_PROPERTY("ConfigurableJoint", ConfigurableJoint, __VA_ARGS__)
#define CONFIGURABLE_PLAIN(...) PHYSICS_PLAIN_PROPERTY("ConfigurableJoint", ConfigurableJoint, __VA_ARGS__)
#define CONFIGURABLE_BOOL(...) PHYSICS_BOOL_PROPERTY("ConfigurableJoint", ConfigurableJoint, __VA_ARGS__)
// The motions are read by index.
#define CONFIGURABLE_MOTION(name, index, Setter)                                                              \
    MakeScriptingInternalCall("TovakEngine.ConfigurableJoint::get_" name, &ConfigurableJoint_Get_motion<index>), \
        MakeScriptingInternalCall("TovakEngine.ConfigurableJoint::set_" name,                                 \
                                  &Set<ConfigurableJoint, int, &ConfigurableJoint::Setter>)

// The motion indices run from 0 to 5: x, y, z, then angular x, y, z. For example, the
// "angularXMotion" line binds get_angularXMotion to ConfigurableJoint_Get_motion<3> and
// set_angularXMotion to SetAngularXMotion. Nothing ties the index to the setter at compile time,
// so a wrong number would make a script read one axis and write another.
const ScriptingInternalCall kConfigurableJointCalls[] = {
    CONFIGURABLE_VALUE("secondaryAxis", Vector3f, GetSecondaryAxis, SetSecondaryAxis),
    CONFIGURABLE_MOTION("xMotion", 0, SetXMotion),
    CONFIGURABLE_MOTION("yMotion", 1, SetYMotion),
    CONFIGURABLE_MOTION("zMotion", 2, SetZMotion),
    CONFIGURABLE_MOTION("angularXMotion", 3, SetAngularXMotion),
    CONFIGURABLE_MOTION("angularYMotion", 4, SetAngularYMotion),
    CONFIGURABLE_MOTION("angularZMotion", 5, SetAngularZMotion),
    CONFIGURABLE_VALUE("linearLimit", SoftJointLimit, GetLinearLimit, SetLinearLimit),
    CONFIGURABLE_VALUE("lowAngularXLimit", SoftJointLimit, GetLowAngularXLimit, SetLowAngularXLimit),
    CONFIGURABLE_VALUE("highAngularXLimit", SoftJointLimit, GetHighAngularXLimit, SetHighAngularXLimit),
    CONFIGURABLE_VALUE("angularYLimit", SoftJointLimit, GetAngularYLimit, SetAngularYLimit),
    CONFIGURABLE_VALUE("angularZLimit", SoftJointLimit, GetAngularZLimit, SetAngularZLimit),
    CONFIGURABLE_VALUE("targetPosition", Vector3f, GetTargetPosition, SetTargetPosition),
    CONFIGURABLE_VALUE("targetVelocity", Vector3f, GetTargetVelocity, SetTargetVelocity),
    CONFIGURABLE_VALUE("xDrive", JointDrive, GetXDrive, SetXDrive),
    CONFIGURABLE_VALUE("yDrive", JointDrive, GetYDrive, SetYDrive),
    CONFIGURABLE_VALUE("zDrive", JointDrive, GetZDrive, SetZDrive),
    CONFIGURABLE_VALUE("targetRotation", Quaternionf, GetTargetRotation, SetTargetRotation),
    CONFIGURABLE_VALUE("targetAngularVelocity", Vector3f, GetTargetAngularVelocity, SetTargetAngularVelocity),
    CONFIGURABLE_PLAIN("rotationDriveMode", int, GetRotationDriveMode, SetRotationDriveMode),
    CONFIGURABLE_VALUE("angularXDrive", JointDrive, GetAngularXDrive, SetAngularXDrive),
    CONFIGURABLE_VALUE("angularYZDrive", JointDrive, GetAngularYZDrive, SetAngularYZDrive),
    CONFIGURABLE_VALUE("slerpDrive", JointDrive, GetSlerpDrive, SetSlerpDrive),
    CONFIGURABLE_PLAIN("projectionMode", int, GetProjectionMode, SetProjectionMode),
    CONFIGURABLE_PLAIN("projectionDistance", float, GetProjectionDistance, SetProjectionDistance),
    CONFIGURABLE_PLAIN("projectionAngle", float, GetProjectionAngle, SetProjectionAngle),
    CONFIGURABLE_BOOL("configuredInWorldSpace", GetConfiguredInWorldSpace, SetConfiguredInWorldSpace),
    CONFIGURABLE_BOOL("swapBodies", GetSwapBodies, SetSwapBodies),
};
#undef CONFIGURABLE_VALUE
#undef CONFIGURABLE_MOTION
#undef CONFIGURABLE_PLAIN
#undef CONFIGURABLE_BOOL
} // namespace

// The span points straight at the table, which has static storage, so it stays valid for the whole
// run and the caller frees nothing. Its length comes from the array, so a new entry needs no count
// changed. The same holds for the getters below.
std::span<const ScriptingInternalCall> GetJointInternalCalls()
{
    return kJointCalls;
}

std::span<const ScriptingInternalCall> GetHingeJointInternalCalls()
{
    return kHingeJointCalls;
}

std::span<const ScriptingInternalCall> GetSpringJointInternalCalls()
{
    return kSpringJointCalls;
}

std::span<const ScriptingInternalCall> GetCharacterJointInternalCalls()
{
    return kCharacterJointCalls;
}

std::span<const ScriptingInternalCall> GetConfigurableJointInternalCalls()
{
    return kConfigurableJointCalls;
}

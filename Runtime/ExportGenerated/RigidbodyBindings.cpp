/*
 * Exposes the native Rigidbody to managed code as a table of small adapter functions. A call
 * resolves the managed object through Receiver, converts the arguments and forwards to the
 * Rigidbody method that does the work. Vectors and quaternions cross by pointer, booleans as
 * MonoBoolean, and enumerations as plain ints. Three queries return a vector by value and are
 * registered through a separate helper. The two sweep calls hold the real logic here: they reject
 * very short directions, normalize the rest and convert the hits for the script.
 */
#include "Runtime/ExportGenerated/RigidbodyBindings.h"

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Length at or below which a sweep direction counts as having no direction. It protects the
// normalization in both sweep calls from dividing by a length near zero.
constexpr float kMinimumDirection = 0.00001f;
}

namespace
{
// The common entry of the adapters. The kind constant is passed along with the template type and
// must name the same class, so a copy of this line for another component has to change both.
Rigidbody& Receiver(MonoObject* self) { return PhysicsReceiver<Rigidbody>(self, kScriptingRigidbody); }

// The result goes into the caller's vector. Resolving happens before the assignment, so the vector
// keeps its old content if resolving does not succeed.
void Rigidbody_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetVelocity();
}

void Rigidbody_CUSTOM_INTERNAL_set_velocity(MonoObject* self, const Vector3f* value)
{
    // The vector is read after the object has been resolved, and the pointer must not be null.
    Receiver(self).SetVelocity(*value);
}

// Follows the same pointer convention as the velocity getter; the table keeps the two under
// separate managed names.
void Rigidbody_CUSTOM_INTERNAL_get_angularVelocity(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetAngularVelocity();
}

void Rigidbody_CUSTOM_INTERNAL_set_angularVelocity(MonoObject* self, const Vector3f* value)
{
    Receiver(self).SetAngularVelocity(*value);
}

float Rigidbody_CUSTOM_get_drag(MonoObject* self)
{
    // A float fits a normal return value, so scalar properties need no output pointer.
    return Receiver(self).GetDrag();
}

void Rigidbody_CUSTOM_set_drag(MonoObject* self, float value)
{
    // The value goes on unchanged; limits on drag, if there are to be some, belong in Rigidbody so
    // that native callers meet them too.
    Receiver(self).SetDrag(value);
}

float Rigidbody_CUSTOM_get_angularDrag(MonoObject* self)
{
    return Receiver(self).GetAngularDrag();
}

void Rigidbody_CUSTOM_set_angularDrag(MonoObject* self, float value)
{
    // Kept apart from drag on the native side as well: this one concerns rotation, the other
    // linear motion.
    Receiver(self).SetAngularDrag(value);
}

float Rigidbody_CUSTOM_get_mass(MonoObject* self)
{
    return Receiver(self).GetMass();
}

void Rigidbody_CUSTOM_set_mass(MonoObject* self, float value)
{
    // Sets the mass directly, in contrast to SetDensity below, which takes a density instead of a
    // mass.
    Receiver(self).SetMass(value);
}

// Has no getter in the table, since it is an action on the body and not a stored property a script
// can read back here.
void Rigidbody_CUSTOM_INTERNAL_CALL_SetDensity(MonoObject* self, float density)
{
    Receiver(self).SetDensity(density);
}

MonoBoolean Rigidbody_CUSTOM_get_useGravity(MonoObject* self)
{
    // Written out as 1 or 0 because MonoBoolean is an integer type and not a C++ bool.
    return Receiver(self).GetUseGravity() ? 1 : 0;
}

void Rigidbody_CUSTOM_set_useGravity(MonoObject* self, MonoBoolean value)
{
    // Comparing with zero takes a nonzero byte as true, not just the value 1.
    Receiver(self).SetUseGravity(value != 0);
}

MonoBoolean Rigidbody_CUSTOM_get_isKinematic(MonoObject* self)
{
    return Receiver(self).GetIsKinematic() ? 1 : 0;
}

void Rigidbody_CUSTOM_set_isKinematic(MonoObject* self, MonoBoolean value)
{
    // The switch is left to Rigidbody, so side effects of changing between kinematic and dynamic
    // belong there and not in this adapter.
    Receiver(self).SetIsKinematic(value != 0);
}

MonoBoolean Rigidbody_CUSTOM_get_freezeRotation(MonoObject* self)
{
    return Receiver(self).GetFreezeRotation() ? 1 : 0;
}

void Rigidbody_CUSTOM_set_freezeRotation(MonoObject* self, MonoBoolean value)
{
    // A single on or off switch, whereas the constraints property below carries an int.
    Receiver(self).SetFreezeRotation(value != 0);
}

int Rigidbody_CUSTOM_get_constraints(MonoObject* self)
{
    // Returned as an int, so the managed enumeration must use the same numbers as the native one.
    return Receiver(self).GetConstraints();
}

void Rigidbody_CUSTOM_set_constraints(MonoObject* self, int value)
{
    // The number is not checked or masked here before it reaches the body.
    Receiver(self).SetConstraints(value);
}

int Rigidbody_CUSTOM_get_collisionDetectionMode(MonoObject* self)
{
    return Receiver(self).GetCollisionDetectionMode();
}

void Rigidbody_CUSTOM_set_collisionDetectionMode(MonoObject* self, int value)
{
    // As with constraints, managed and native numbering have to agree, because no translation
    // happens in between.
    Receiver(self).SetCollisionDetectionMode(value);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(MonoObject* self, const Vector3f* force, int mode)
{
    // The mode is a plain int that the native method interprets. It is passed on unchanged by the
    // force and torque calls alike, so a new mode needs no edit in these adapters.
    Receiver(self).AddForce(*force, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeForce(MonoObject* self, const Vector3f* force, int mode)
{
    // The vector is forwarded without being rotated here; the native method handles the relative
    // frame.
    Receiver(self).AddRelativeForce(*force, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque(MonoObject* self, const Vector3f* force, int mode)
{
    // The parameter is called force, but it reaches AddTorque as the torque vector.
    Receiver(self).AddTorque(*force, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeTorque(MonoObject* self, const Vector3f* force, int mode)
{
    // Rotation out of the relative frame is again left to the native method, so the vector must
    // not be converted beforehand.
    Receiver(self).AddRelativeTorque(*force, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector3f* force, const Vector3f* position, int mode)
{
    // Both pointers are dereferenced, so force and position must both be supplied. Their order
    // matters: they have the same type, and the compiler would not notice a swap.
    Receiver(self).AddForceAtPosition(*force, *position, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float force, const Vector3f* position, float radius,
    float upwardsModifier, int mode)
{
    // The three floats force, radius and upwardsModifier share a type, so a changed order on the
    // managed side would still run, but with the wrong meaning.
    Receiver(self).AddExplosionForce(force, *position, radius, upwardsModifier, mode);
}

// Returns the vector by value, which is why its row uses MakeOutSlotInternalCall in the table. The
// same holds for the two velocity queries that follow.
Vector3f Rigidbody_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position)
{
    Vector3f closest;
    // The native call reports the squared distance as well. The managed signature has no place for
    // it, so it is dropped here.
    float sqrDistance = 0.0f;
    Receiver(self).ClosestPointOnBounds(*position, closest, sqrDistance);
    return closest;
}

Vector3f Rigidbody_CUSTOM_INTERNAL_CALL_GetRelativePointVelocity(MonoObject* self, const Vector3f* relativePoint)
{
    // Expects a point relative to the body; GetPointVelocity is the counterpart for a point in
    // world space. Passing a point in the wrong space compiles but yields another velocity.
    return Receiver(self).GetRelativePointVelocity(*relativePoint);
}

Vector3f Rigidbody_CUSTOM_INTERNAL_CALL_GetPointVelocity(MonoObject* self, const Vector3f* worldPoint)
{
    // The point is handed over in world space without conversion.
    return Receiver(self).GetPointVelocity(*worldPoint);
}

void Rigidbody_CUSTOM_INTERNAL_get_centerOfMass(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetCenterOfMass();
}

void Rigidbody_CUSTOM_INTERNAL_set_centerOfMass(MonoObject* self, const Vector3f* value)
{
    // Pairs with the getter above. The world-space variant that follows has a getter but no
    // setter, so a script moves the centre through this property.
    Receiver(self).SetCenterOfMass(*value);
}

// Read-only for scripts: the value is worked out by the body, and the table holds no matching
// setter.
void Rigidbody_CUSTOM_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetWorldCenterOfMass();
}

// The output is a quaternion of four floats, so the managed side must supply a Quaternion and not
// a Vector3.
void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensorRotation(MonoObject* self, Quaternionf* value)
{
    *value = Receiver(self).GetInertiaTensorRotation();
}

void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensorRotation(MonoObject* self, const Quaternionf* value)
{
    // Sets the rotation part alone; the tensor's three values travel through their own property
    // below.
    Receiver(self).SetInertiaTensorRotation(*value);
}

// A tensor held as one vector plus the rotation above: a script needs both properties to describe
// it fully.
void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensor(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetInertiaTensor();
}

void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensor(MonoObject* self, const Vector3f* value)
{
    // The three components are forwarded untouched, including zeros.
    Receiver(self).SetInertiaTensor(*value);
}

MonoBoolean Rigidbody_CUSTOM_get_detectCollisions(MonoObject* self)
{
    return Receiver(self).GetDetectCollisions() ? 1 : 0;
}

void Rigidbody_CUSTOM_set_detectCollisions(MonoObject* self, MonoBoolean value)
{
    // Uses the same nonzero test as the other boolean setters.
    Receiver(self).SetDetectCollisions(value != 0);
}

MonoBoolean Rigidbody_CUSTOM_get_useConeFriction(MonoObject* self)
{
    return Receiver(self).GetUseConeFriction() ? 1 : 0;
}

void Rigidbody_CUSTOM_set_useConeFriction(MonoObject* self, MonoBoolean value)
{
    // Changes this body only; the adapter touches no shared physics setting.
    Receiver(self).SetUseConeFriction(value != 0);
}

// Reads the position from the Rigidbody itself, not from a transform.
void Rigidbody_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetPosition();
}

void Rigidbody_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    // Goes to SetPosition, while MovePosition below is a separate native operation; the two must
    // not be merged, although their arguments look alike.
    Receiver(self).SetPosition(*value);
}

void Rigidbody_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Receiver(self).GetRotation();
}

void Rigidbody_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    // Hands the quaternion on without normalizing it here.
    Receiver(self).SetRotation(*value);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector3f* position)
{
    // Takes a target position, not an offset from the present one, as the parameter shows.
    Receiver(self).MovePosition(*position);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(MonoObject* self, const Quaternionf* rotation)
{
    // The rotational partner of MovePosition, likewise separate from the rotation property's
    // setter.
    Receiver(self).MoveRotation(*rotation);
}

int Rigidbody_CUSTOM_get_interpolation(MonoObject* self)
{
    return Receiver(self).GetInterpolation();
}

void Rigidbody_CUSTOM_set_interpolation(MonoObject* self, int value)
{
    // The int must carry the native numbering of the interpolation modes, since nothing maps it.
    Receiver(self).SetInterpolation(value);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_Sleep(MonoObject* self)
{
    // Sleep, IsSleeping and WakeUp work on the body's own state; no flag is kept on this side.
    Receiver(self).Sleep();
}

MonoBoolean Rigidbody_CUSTOM_INTERNAL_CALL_IsSleeping(MonoObject* self)
{
    // Asks the body afresh on each call, so the answer follows changes the simulation has made
    // since the last one.
    return Receiver(self).IsSleeping() ? 1 : 0;
}

void Rigidbody_CUSTOM_INTERNAL_CALL_WakeUp(MonoObject* self)
{
    Receiver(self).WakeUp();
}

int Rigidbody_CUSTOM_get_solverIterationCount(MonoObject* self)
{
    return Receiver(self).GetSolverIterationCount();
}

void Rigidbody_CUSTOM_set_solverIterationCount(MonoObject* self, int value)
{
    // The count is forwarded as received, whether it is zero, negative or large.
    Receiver(self).SetSolverIterationCount(value);
}

float Rigidbody_CUSTOM_get_sleepVelocity(MonoObject* self)
{
    return Receiver(self).GetSleepVelocity();
}

void Rigidbody_CUSTOM_set_sleepVelocity(MonoObject* self, float value)
{
    // Linear threshold for sleeping; the angular one has its own property just below, and setting
    // one does not touch the other here.
    Receiver(self).SetSleepVelocity(value);
}

float Rigidbody_CUSTOM_get_sleepAngularVelocity(MonoObject* self)
{
    return Receiver(self).GetSleepAngularVelocity();
}

void Rigidbody_CUSTOM_set_sleepAngularVelocity(MonoObject* self, float value)
{
    Receiver(self).SetSleepAngularVelocity(value);
}

float Rigidbody_CUSTOM_get_maxAngularVelocity(MonoObject* self)
{
    return Receiver(self).GetMaxAngularVelocity();
}

void Rigidbody_CUSTOM_set_maxAngularVelocity(MonoObject* self, float value)
{
    // Applies to this body; the value is forwarded without a clamp.
    Receiver(self).SetMaxAngularVelocity(value);
}

// Sweeps the body along a direction and reports whether something was hit. The direction's length
// does not affect the reach, because it is normalized and the distance argument is passed
// separately: (0, 0, 2) with distance 5 becomes (0, 0, 1) with distance 5.
MonoBoolean Rigidbody_CUSTOM_INTERNAL_CALL_SweepTest(MonoObject* self, const Vector3f* direction, void* hitInfo, float distance)
{
    // Cleared before the first return, so the script does not see a collider left over from an
    // earlier query when this one finds nothing.
    ClearScriptingRaycastHitCollider(hitInfo);
    // A direction this short sweeps nowhere: not even the object is looked at.
    if (Magnitude(*direction) <= kMinimumDirection)
        return 0;
    // Safe from a division by zero thanks to the length test above; a direction of (0.000001, 0,
    // 0) has already left with 0.
    const Vector3f unit = NormalizeVector3(*direction);
    RaycastHit hit;
    if (!Receiver(self).SweepTest(unit, distance, hit))
        return 0;
    // Reached only after a hit, so on a miss the script's structure has had its collider cleared
    // and nothing else written here.
    CopyRaycastHitToScript(hit, hitInfo);
    return 1;
}

MonoArray* Rigidbody_CUSTOM_INTERNAL_CALL_SweepTestAll(MonoObject* self, const Vector3f* direction, float distance)
{
    // A short direction takes the same conversion as a real sweep without hits, so the script sees
    // one form of empty result. The body is not resolved on this path.
    if (Magnitude(*direction) <= kMinimumDirection)
        return ConvertRaycastHitsToScript(std::vector<RaycastHit>());
    const Vector3f unit = NormalizeVector3(*direction);
    // The body is resolved and swept before the conversion begins, so the managed array is built
    // from a complete list of hits.
    return ConvertRaycastHitsToScript(Receiver(self).SweepTestAll(unit, distance));
}

// The name must equal the managed method's full name, because Mono resolves internal calls by that
// string. Rows that use MakeOutSlotInternalCall take the function as a template argument and
// belong to the queries that return a Vector3f by value; a new function of that shape needs the
// same helper.
const ScriptingInternalCall kRigidbodyInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_get_velocity", &Rigidbody_CUSTOM_INTERNAL_get_velocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_set_velocity", &Rigidbody_CUSTOM_INTERNAL_set_velocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_get_angularVelocity", &Rigidbody_CUSTOM_INTERNAL_get_angularVelocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_set_angularVelocity", &Rigidbody_CUSTOM_INTERNAL_set_angularVelocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_drag", &Rigidbody_CUSTOM_get_drag),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_drag", &Rigidbody_CUSTOM_set_drag),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_angularDrag", &Rigidbody_CUSTOM_get_angularDrag),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_angularDrag", &Rigidbody_CUSTOM_set_angularDrag),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_mass", &Rigidbody_CUSTOM_get_mass),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_mass", &Rigidbody_CUSTOM_set_mass),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_SetDensity", &Rigidbody_CUSTOM_INTERNAL_CALL_SetDensity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_useGravity", &Rigidbody_CUSTOM_get_useGravity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_useGravity", &Rigidbody_CUSTOM_set_useGravity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_isKinematic", &Rigidbody_CUSTOM_get_isKinematic),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_isKinematic", &Rigidbody_CUSTOM_set_isKinematic),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_freezeRotation", &Rigidbody_CUSTOM_get_freezeRotation),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_freezeRotation", &Rigidbody_CUSTOM_set_freezeRotation),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_constraints", &Rigidbody_CUSTOM_get_constraints),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_constraints", &Rigidbody_CUSTOM_set_constraints),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_collisionDetectionMode", &Rigidbody_CUSTOM_get_collisionDetectionMode),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_collisionDetectionMode", &Rigidbody_CUSTOM_set_collisionDetectionMode),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_AddForce", &Rigidbody_CUSTOM_INTERNAL_CALL_AddForce),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_AddRelativeForce", &Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeForce),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_AddTorque", &Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_AddRelativeTorque", &Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeTorque),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition", &Rigidbody_CUSTOM_INTERNAL_CALL_AddForceAtPosition),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_AddExplosionForce", &Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce),
    MakeOutSlotInternalCall<&Rigidbody_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds>("TovakEngine.Rigidbody::INTERNAL_CALL_ClosestPointOnBounds"),
    MakeOutSlotInternalCall<&Rigidbody_CUSTOM_INTERNAL_CALL_GetRelativePointVelocity>("TovakEngine.Rigidbody::INTERNAL_CALL_GetRelativePointVelocity"),
    MakeOutSlotInternalCall<&Rigidbody_CUSTOM_INTERNAL_CALL_GetPointVelocity>("TovakEngine.Rigidbody::INTERNAL_CALL_GetPointVelocity"),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_get_centerOfMass", &Rigidbody_CUSTOM_INTERNAL_get_centerOfMass),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_set_centerOfMass", &Rigidbody_CUSTOM_INTERNAL_set_centerOfMass),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_get_worldCenterOfMass", &Rigidbody_CUSTOM_INTERNAL_get_worldCenterOfMass),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_get_inertiaTensorRotation", &Rigidbody_CUSTOM_INTERNAL_get_inertiaTensorRotation),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_set_inertiaTensorRotation", &Rigidbody_CUSTOM_INTERNAL_set_inertiaTensorRotation),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_get_inertiaTensor", &Rigidbody_CUSTOM_INTERNAL_get_inertiaTensor),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_set_inertiaTensor", &Rigidbody_CUSTOM_INTERNAL_set_inertiaTensor),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_detectCollisions", &Rigidbody_CUSTOM_get_detectCollisions),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_detectCollisions", &Rigidbody_CUSTOM_set_detectCollisions),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_useConeFriction", &Rigidbody_CUSTOM_get_useConeFriction),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_useConeFriction", &Rigidbody_CUSTOM_set_useConeFriction),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_get_position", &Rigidbody_CUSTOM_INTERNAL_get_position),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_set_position", &Rigidbody_CUSTOM_INTERNAL_set_position),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_get_rotation", &Rigidbody_CUSTOM_INTERNAL_get_rotation),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_set_rotation", &Rigidbody_CUSTOM_INTERNAL_set_rotation),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_MovePosition", &Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_MoveRotation", &Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_interpolation", &Rigidbody_CUSTOM_get_interpolation),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_interpolation", &Rigidbody_CUSTOM_set_interpolation),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_Sleep", &Rigidbody_CUSTOM_INTERNAL_CALL_Sleep),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_IsSleeping", &Rigidbody_CUSTOM_INTERNAL_CALL_IsSleeping),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_WakeUp", &Rigidbody_CUSTOM_INTERNAL_CALL_WakeUp),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_solverIterationCount", &Rigidbody_CUSTOM_get_solverIterationCount),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_solverIterationCount", &Rigidbody_CUSTOM_set_solverIterationCount),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_sleepVelocity", &Rigidbody_CUSTOM_get_sleepVelocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_sleepVelocity", &Rigidbody_CUSTOM_set_sleepVelocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_sleepAngularVelocity", &Rigidbody_CUSTOM_get_sleepAngularVelocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_sleepAngularVelocity", &Rigidbody_CUSTOM_set_sleepAngularVelocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::get_maxAngularVelocity", &Rigidbody_CUSTOM_get_maxAngularVelocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::set_maxAngularVelocity", &Rigidbody_CUSTOM_set_maxAngularVelocity),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_SweepTest", &Rigidbody_CUSTOM_INTERNAL_CALL_SweepTest),
    MakeScriptingInternalCall("TovakEngine.Rigidbody::INTERNAL_CALL_SweepTestAll", &Rigidbody_CUSTOM_INTERNAL_CALL_SweepTestAll),
};
} // namespace

std::span<const ScriptingInternalCall> GetRigidbodyInternalCalls()
{
    // A view of the static table, valid for the whole run; nothing is copied or registered here.
    return kRigidbodyInternalCalls;
}

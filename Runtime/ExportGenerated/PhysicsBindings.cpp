/*
 * Answers the internal calls of the managed Physics class by forwarding them to the physics
 * manager and translating arguments and results between the two sides. Settings go to the
 * manager's accessors, apart from one that is fixed at zero. Casts first turn the script's
 * direction into a unit vector, then query the manager and copy what was hit into managed memory.
 * The functions keep no state of their own; what they change lives in the manager. Scripts reach
 * them through the table at the end, which pairs them with their managed names and is handed out
 * as a span.
 */
#include "Runtime/ExportGenerated/PhysicsBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <vector>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// A length, not a squared length: a direction must be strictly longer than this to be normalized.
constexpr float kSmallestDirection = 1e-5f;

// The direction as a unit vector; false, without asking the kit, for one too short to have one.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    // A direction of (0, 0, 2) has length 2 and gives the unit (0, 0, 1); one of (0, 0, 0.000001)
    // is refused, and unit is then left as the caller had it.
    const float length = Magnitude(direction);
    // Written as a negated greater-than so that a NaN length, for which every ordered comparison
    // is false, is refused too. The test also keeps the division below from dividing by zero.
    if (!(length > kSmallestDirection))
        return false;
    unit = direction / length;
    return true;
}

// The result of the "all" casts when the direction is too short: a zero-length array rather than
// null, so scripts can loop over it without a check. It goes through the same conversion as real
// hits and so has the same element type.
MonoArray* EmptyHitArray()
{
    return ConvertRaycastHitsToScript(std::vector<RaycastHit>());
}

void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f* value)
{
    *value = GetPhysicsManager().GetGravity();
}

void Physics_CUSTOM_INTERNAL_set_gravity(const Vector3f* value)
{
    GetPhysicsManager().SetGravity(*value);
}

// Defines a getter and setter pair for one float setting. The first argument is pasted into both
// function names, which the table below spells out in full, so renaming it here means renaming its
// table entries as well.
#define PHYSICS_FLOAT_PROPERTY(Name, Getter, Setter)                                      \
    float Physics_Get_Custom_Prop##Name() { return GetPhysicsManager().Getter(); }         \
    void Physics_Set_Custom_Prop##Name(float value) { GetPhysicsManager().Setter(value); }

PHYSICS_FLOAT_PROPERTY(MinPenetrationForPenalty, GetMinPenetrationForPenalty, SetMinPenetrationForPenalty)
PHYSICS_FLOAT_PROPERTY(BounceThreshold, GetBounceThreshold, SetBounceThreshold)
PHYSICS_FLOAT_PROPERTY(SleepVelocity, GetSleepVelocity, SetSleepVelocity)
PHYSICS_FLOAT_PROPERTY(SleepAngularVelocity, GetSleepAngularVelocity, SetSleepAngularVelocity)
PHYSICS_FLOAT_PROPERTY(MaxAngularVelocity, GetMaxAngularVelocity, SetMaxAngularVelocity)

#undef PHYSICS_FLOAT_PROPERTY

int Physics_Get_Custom_PropSolverIterationCount()
{
    return GetPhysicsManager().GetSolverIterationCount();
}

void Physics_Set_Custom_PropSolverIterationCount(int value)
{
    GetPhysicsManager().SetSolverIterationCount(value);
}

// Reads give zero whatever a script has assigned, since the setter below drops its value and the
// manager is not asked.
float Physics_Get_Custom_PropPenetrationPenaltyForce()
{
    return 0.0f;
}

void Physics_Set_Custom_PropPenetrationPenaltyForce(float)
{
}

MonoBoolean Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction,
                                                          void* hitInfo, float distance, int layerMask)
{
    // Done before anything can return, so that neither a refused direction nor a miss leaves the
    // collider of an earlier cast in the caller's struct. The other fields are written only on a
    // hit.
    ClearScriptingRaycastHitCollider(hitInfo);
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return 0;
    RaycastHit hit;
    // As the direction is now a unit vector, distance is a plain length: direction (0, 0, 10) with
    // distance 5 reaches 5 units, not 50. The mask keeps its bits through the cast, so -1 from a
    // script becomes 0xFFFFFFFF, with every layer bit set.
    if (!GetPhysicsManager().Raycast(Ray(*origin, unit), distance, hit, static_cast<uint32_t>(layerMask)))
        return 0;
    CopyRaycastHitToScript(hit, hitInfo);
    return 1;
}

MonoBoolean Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2,
                                                              float radius, const Vector3f* direction, void* hitInfo,
                                                              float distance, int layerMask)
{
    // Cleared first for the same reason as in the raycast: both early returns below must leave no
    // old collider behind.
    ClearScriptingRaycastHitCollider(hitInfo);
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return 0;
    RaycastHit hit;
    // The two points and the radius describe the capsule at its start and go through unchanged;
    // only the sweep direction is normalized.
    if (!GetPhysicsManager().CapsuleCast(*point1, *point2, radius, unit, distance, hit,
                                         static_cast<uint32_t>(layerMask)))
        return 0;
    CopyRaycastHitToScript(hit, hitInfo);
    return 1;
}

// The yes-or-no form of the raycast: with no hit struct to fill, there is nothing to clear or
// copy. A direction too short to normalize counts as a miss.
MonoBoolean Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction,
                                                              float distance, int layerMask)
{
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return 0;
    return GetPhysicsManager().RaycastTest(Ray(*origin, unit), distance, static_cast<uint32_t>(layerMask)) ? 1 : 0;
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance,
                                                   int layerMask)
{
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return EmptyHitArray();
    // The manager's hits are converted in the order it returns them; nothing is sorted or filtered
    // here.
    return ConvertRaycastHitsToScript(
        GetPhysicsManager().RaycastAll(Ray(*origin, unit), distance, static_cast<uint32_t>(layerMask)));
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll(const Vector3f* point1, const Vector3f* point2, float radius,
                                                       const Vector3f* direction, float distance, int layerMask)
{
    Vector3f unit;
    if (!UnitDirection(*direction, unit))
        return EmptyHitArray();
    return ConvertRaycastHitsToScript(GetPhysicsManager().CapsuleCastAll(*point1, *point2, radius, unit, distance,
                                                                         static_cast<uint32_t>(layerMask)));
}

MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapSphere(const Vector3f* position, float radius, int layerMask)
{
    // No direction is involved, so the sphere goes to the manager as given and finding nothing
    // needs no branch of its own.
    const std::vector<Collider*>& found =
        GetPhysicsManager().OverlapSphere(*position, radius, static_cast<uint32_t>(layerMask));
    // A vector of Collider pointers does not convert to a vector of Object pointers, so the
    // elements are converted one by one into the type the wrapper array call takes.
    const std::vector<Object*> objects(found.begin(), found.end());
    MonoClass* klass = nullptr;
    // The element class comes from the manager's common classes when there is a manager. Without
    // one, or when that entry is null, it is looked up by name instead.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        klass = manager->GetCommonClasses().collider;
    if (klass == nullptr)
        klass = FindClassInAnyAssembly("TovakEngine", "Collider");
    return CreateScriptingArrayOfWrappers(objects, klass);
}

MonoBoolean Physics_CUSTOM_INTERNAL_CALL_CheckSphere(const Vector3f* position, float radius, int layerMask)
{
    return GetPhysicsManager().CheckSphere(*position, radius, static_cast<uint32_t>(layerMask)) ? 1 : 0;
}

MonoBoolean Physics_CUSTOM_INTERNAL_CALL_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius,
                                                      int layerMask)
{
    return GetPhysicsManager().CheckCapsule(*start, *end, radius, static_cast<uint32_t>(layerMask)) ? 1 : 0;
}

void Physics_CUSTOM_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    // Both wrappers are resolved to live native colliders first. A null or destroyed one, or an
    // object that is not a collider, comes back as null and ends in a NullReferenceException, with
    // the first argument checked first.
    auto* a = static_cast<Collider*>(ScriptingObjectToPhysicsClass(collider1, kScriptingCollider));
    auto* b = static_cast<Collider*>(ScriptingObjectToPhysicsClass(collider2, kScriptingCollider));
    if (a == nullptr)
        RaiseNullReferenceException();
    if (b == nullptr)
        RaiseNullReferenceException();
    // Reached only with two live colliders, as the raise calls above must not return. Any non-zero
    // byte means ignore; zero turns collisions between the pair back on.
    GetPhysicsManager().IgnoreCollision(*a, *b, ignore != 0);
}

void Physics_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, MonoBoolean ignore)
{
    // The pair of layer numbers reaches the manager exactly as the script passed it.
    GetPhysicsManager().IgnoreLayerCollision(layer1, layer2, ignore != 0);
}

MonoBoolean Physics_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    return GetPhysicsManager().GetIgnoreLayerCollision(layer1, layer2) ? 1 : 0;
}

// Pairs managed method names with native functions. The compiler cannot compare a name or
// signature here with the managed declaration, so a change on either side must be repeated on the
// other. In the INTERNAL_ entries vectors travel by pointer, which is why their functions take
// Vector3f pointers.
const ScriptingInternalCall kPhysicsInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_get_gravity", &Physics_CUSTOM_INTERNAL_get_gravity),
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_set_gravity", &Physics_CUSTOM_INTERNAL_set_gravity),
    MakeScriptingInternalCall("TovakEngine.Physics::get_minPenetrationForPenalty",
                              &Physics_Get_Custom_PropMinPenetrationForPenalty),
    MakeScriptingInternalCall("TovakEngine.Physics::set_minPenetrationForPenalty",
                              &Physics_Set_Custom_PropMinPenetrationForPenalty),
    MakeScriptingInternalCall("TovakEngine.Physics::get_bounceThreshold", &Physics_Get_Custom_PropBounceThreshold),
    MakeScriptingInternalCall("TovakEngine.Physics::set_bounceThreshold", &Physics_Set_Custom_PropBounceThreshold),
    MakeScriptingInternalCall("TovakEngine.Physics::get_sleepVelocity", &Physics_Get_Custom_PropSleepVelocity),
    MakeScriptingInternalCall("TovakEngine.Physics::set_sleepVelocity", &Physics_Set_Custom_PropSleepVelocity),
    MakeScriptingInternalCall("TovakEngine.Physics::get_sleepAngularVelocity",
                              &Physics_Get_Custom_PropSleepAngularVelocity),
    MakeScriptingInternalCall("TovakEngine.Physics::set_sleepAngularVelocity",
                              &Physics_Set_Custom_PropSleepAngularVelocity),
    MakeScriptingInternalCall("TovakEngine.Physics::get_maxAngularVelocity", &Physics_Get_Custom_PropMaxAngularVelocity),
    MakeScriptingInternalCall("TovakEngine.Physics::set_maxAngularVelocity", &Physics_Set_Custom_PropMaxAngularVelocity),
    MakeScriptingInternalCall("TovakEngine.Physics::get_solverIterationCount",
                              &Physics_Get_Custom_PropSolverIterationCount),
    MakeScriptingInternalCall("TovakEngine.Physics::set_solverIterationCount",
                              &Physics_Set_Custom_PropSolverIterationCount),
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_CALL_Internal_Raycast",
                              &Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast),
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast",
                              &Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast),
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_CALL_Internal_RaycastTest",
                              &Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest),
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_CALL_RaycastAll", &Physics_CUSTOM_INTERNAL_CALL_RaycastAll),
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_CALL_OverlapSphere",
                              &Physics_CUSTOM_INTERNAL_CALL_OverlapSphere),
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
                              &Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll),
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_CALL_CheckSphere", &Physics_CUSTOM_INTERNAL_CALL_CheckSphere),
    MakeScriptingInternalCall("TovakEngine.Physics::INTERNAL_CALL_CheckCapsule",
                              &Physics_CUSTOM_INTERNAL_CALL_CheckCapsule),
    MakeScriptingInternalCall("TovakEngine.Physics::get_penetrationPenaltyForce",
                              &Physics_Get_Custom_PropPenetrationPenaltyForce),
    MakeScriptingInternalCall("TovakEngine.Physics::set_penetrationPenaltyForce",
                              &Physics_Set_Custom_PropPenetrationPenaltyForce),
    MakeScriptingInternalCall("TovakEngine.Physics::IgnoreCollision", &Physics_CUSTOM_IgnoreCollision),
    MakeScriptingInternalCall("TovakEngine.Physics::IgnoreLayerCollision", &Physics_CUSTOM_IgnoreLayerCollision),
    MakeScriptingInternalCall("TovakEngine.Physics::GetIgnoreLayerCollision", &Physics_CUSTOM_GetIgnoreLayerCollision),
};
} // namespace

// The span views a constant table that lives as long as the program, so callers may keep it.
// Getting it registers nothing.
std::span<const ScriptingInternalCall> GetPhysicsInternalCalls()
{
    return kPhysicsInternalCalls;
}

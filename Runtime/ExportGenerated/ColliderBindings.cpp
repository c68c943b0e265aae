/*
 * Binds the managed collider classes to their native counterparts: the shared Collider members
 * first, then those of the box, sphere, mesh, capsule and raycast colliders. Each section has a
 * small helper that turns the managed object into a reference of the class needed, and the
 * functions forward to it. Objects returned to scripts go through Wrap, and objects received are
 * reduced to instance IDs by InstanceIDOf. Most functions only pass a value along; reading the
 * material and casting a ray do more, and there the order of steps matters. The closing table is
 * what other code gets as a span.
 */
#include "Runtime/ExportGenerated/ColliderBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// Asks for the base class, so the Collider functions work on any derived collider; the shape
// sections use narrower helpers for members of their own.
Collider& Self(MonoObject* self)
{
    return PhysicsReceiver<Collider>(self, kScriptingCollider);
}

// The native null is caught here, so getters can pass on whatever they resolved and scripts see a
// plain null for a missing object.
MonoObject* Wrap(Object* object)
{
    return object != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(object)) : nullptr;
}

// Object arguments travel as instance IDs, 0 for null.
int InstanceIDOf(MonoObject* wrapper)
{
    return wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0;
}

// Collider

MonoBoolean Collider_Get_Custom_PropEnabled(MonoObject* self)
{
    return Self(self).GetEnabled() ? 1 : 0;
}

void Collider_Set_Custom_PropEnabled(MonoObject* self, MonoBoolean value)
{
    Self(self).SetEnabled(value != 0);
}

MonoObject* Collider_Get_Custom_PropAttachedRigidbody(MonoObject* self)
{
    // A collider without a rigidbody gives null through Wrap, with no error raised here.
    return Wrap(Self(self).GetRigidbody());
}

MonoBoolean Collider_Get_Custom_PropIsTrigger(MonoObject* self)
{
    return Self(self).GetIsTrigger() ? 1 : 0;
}

void Collider_Set_Custom_PropIsTrigger(MonoObject* self, MonoBoolean value)
{
    Self(self).SetIsTrigger(value != 0);
}

// The collider's own copy, assigned the first time it is asked for.
MonoObject* Collider_Get_Custom_PropMaterial(MonoObject* self)
{
    // The reference is kept because the collider is needed three times: to read its material, to
    // be named as the copy's owner and perhaps to receive the copy.
    Collider& collider = Self(self);
    PhysicMaterial* current = collider.GetMaterial().Resolve();
    // The collider is passed along so that the call can tell a material already made for it from
    // one that is shared. Its answer may be the same pointer that went in.
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(current, &collider);
    // Writes only when a different material came back. If the first read finds A and gets B, B is
    // stored; a later read that finds B and gets B leaves the collider alone. Reading this
    // property can thus change the collider, unlike reading sharedMaterial.
    if (copy != current)
        collider.SetMaterial(copy);
    return Wrap(copy);
}

void Collider_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    Collider& collider = Self(self);
    // Only the ID is stored in the reference, without resolving the material, and null gives ID 0,
    // which clears it. No copy is made on assignment, which is why the sharedMaterial setter can
    // use this function as well.
    collider.SetMaterial(PPtr<PhysicMaterial>::FromInstanceID(InstanceIDOf(value)));
}

MonoObject* Collider_Get_Custom_PropSharedMaterial(MonoObject* self)
{
    // Returns the material the collider refers to without making a copy, so a script that edits it
    // affects every collider using the same one.
    return Wrap(Self(self).GetMaterial().Resolve());
}

// The box is written straight into the caller's memory, so the managed struct must have the same
// layout as the native AABB.
void Collider_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = Self(self).GetWorldBounds();
}

// Returns the vector by value, unlike the getters that fill a pointer, and is therefore registered
// through MakeOutSlotInternalCall and not by its plain address.
Vector3f Collider_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position)
{
    Vector3f point;
    float sqrDistance;
    // Both locals are outputs filled by this call. The squared distance is required by the native
    // signature but dropped, as scripts get only the point.
    Self(self).ClosestPointOnBounds(*position, point, sqrDistance);
    return point;
}

MonoBoolean Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray* ray, void* hitInfo,
                                                          float distance)
{
    Collider& collider = Self(self);
    // Done before the cast, so a miss does not leave a collider from an earlier query in a hitInfo
    // that the script uses again.
    ClearScriptingRaycastHitCollider(hitInfo);
    RaycastHit hit;
    // On a miss nothing more is written to hitInfo, so its other fields keep their earlier
    // contents and scripts should rely on them only when the result is true.
    if (!collider.Raycast(*ray, distance, hit))
        return 0;
    // The query concerns this one collider, so the hit is labelled with it here. This has to come
    // before the copy, or the script would receive a hit without that label.
    hit.collider = &collider;
    CopyRaycastHitToScript(hit, hitInfo);
    return 1;
}

// BoxCollider

BoxCollider& Box(MonoObject* self)
{
    // Asks for BoxCollider itself, because center and size are not members of the base class.
    return PhysicsReceiver<BoxCollider>(self, kScriptingBoxCollider);
}

void BoxCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Box(self).GetCenter();
}

void BoxCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    Box(self).SetCenter(*value);
}

void BoxCollider_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = Box(self).GetSize();
}

void BoxCollider_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    Box(self).SetSize(*value);
}

// SphereCollider

SphereCollider& Sphere(MonoObject* self)
{
    // Center and radius are reached through this narrower class check, not through Self.
    return PhysicsReceiver<SphereCollider>(self, kScriptingSphereCollider);
}

void SphereCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Sphere(self).GetCenter();
}

void SphereCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    Sphere(self).SetCenter(*value);
}

float SphereCollider_Get_Custom_PropRadius(MonoObject* self)
{
    return Sphere(self).GetRadius();
}

void SphereCollider_Set_Custom_PropRadius(MonoObject* self, float value)
{
    Sphere(self).SetRadius(value);
}

// MeshCollider

MeshCollider& MeshSelf(MonoObject* self)
{
    // Serves the mesh-only members; enabled, trigger and material of a mesh collider still go
    // through Self.
    return PhysicsReceiver<MeshCollider>(self, kScriptingMeshCollider);
}

MonoObject* MeshCollider_Get_Custom_PropSharedMesh(MonoObject* self)
{
    // The reference is resolved on each read, and a collider with no mesh gives a managed null
    // through Wrap.
    return Wrap(MeshSelf(self).GetSharedMesh().Resolve());
}

void MeshCollider_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value)
{
    MeshCollider& collider = MeshSelf(self);
    // As with the material, the mesh is passed by instance ID, and null becomes ID 0 to clear it.
    collider.SetSharedMesh(PPtr<Mesh>::FromInstanceID(InstanceIDOf(value)));
}

MonoBoolean MeshCollider_Get_Custom_PropConvex(MonoObject* self)
{
    return MeshSelf(self).GetConvex() ? 1 : 0;
}

void MeshCollider_Set_Custom_PropConvex(MonoObject* self, MonoBoolean value)
{
    MeshSelf(self).SetConvex(value != 0);
}

MonoBoolean MeshCollider_Get_Custom_PropSmoothSphereCollisions(MonoObject* self)
{
    return MeshSelf(self).GetSmoothSphereCollisions() ? 1 : 0;
}

void MeshCollider_Set_Custom_PropSmoothSphereCollisions(MonoObject* self, MonoBoolean value)
{
    MeshSelf(self).SetSmoothSphereCollisions(value != 0);
}

// CapsuleCollider

CapsuleCollider& Capsule(MonoObject* self)
{
    // The capsule's center and radius have functions apart from the sphere's, since each shape is
    // checked against its own class.
    return PhysicsReceiver<CapsuleCollider>(self, kScriptingCapsuleCollider);
}

void CapsuleCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Capsule(self).GetCenter();
}

void CapsuleCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    Capsule(self).SetCenter(*value);
}

float CapsuleCollider_Get_Custom_PropRadius(MonoObject* self)
{
    return Capsule(self).GetRadius();
}

void CapsuleCollider_Set_Custom_PropRadius(MonoObject* self, float value)
{
    Capsule(self).SetRadius(value);
}

float CapsuleCollider_Get_Custom_PropHeight(MonoObject* self)
{
    return Capsule(self).GetHeight();
}

void CapsuleCollider_Set_Custom_PropHeight(MonoObject* self, float value)
{
    Capsule(self).SetHeight(value);
}

int CapsuleCollider_Get_Custom_PropDirection(MonoObject* self)
{
    return Capsule(self).GetDirection();
}

void CapsuleCollider_Set_Custom_PropDirection(MonoObject* self, int value)
{
    // The int is handed over without a range check, so any limit on the direction has to be kept
    // by SetDirection.
    Capsule(self).SetDirection(value);
}

// RaycastCollider

RaycastCollider& RaySelf(MonoObject* self)
{
    // Serves the center and length of the raycast collider; casting a ray against a collider is a
    // base class call and uses Self.
    return PhysicsReceiver<RaycastCollider>(self, kScriptingRaycastCollider);
}

void RaycastCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = RaySelf(self).GetCenter();
}

void RaycastCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    RaySelf(self).SetCenter(*value);
}

float RaycastCollider_Get_Custom_PropLength(MonoObject* self)
{
    return RaySelf(self).GetLength();
}

void RaycastCollider_Set_Custom_PropLength(MonoObject* self, float value)
{
    RaySelf(self).SetLength(value);
}

// Grouped by managed class, with inherited members listed only under Collider. The strings must
// match the managed declarations exactly, and a function with a new signature must still fit its
// managed counterpart. Both material setters share one function, so a change to it affects two
// properties.
const ScriptingInternalCall kColliderInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Collider::get_enabled", &Collider_Get_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Collider::set_enabled", &Collider_Set_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Collider::get_attachedRigidbody", &Collider_Get_Custom_PropAttachedRigidbody),
    MakeScriptingInternalCall("TovakEngine.Collider::get_isTrigger", &Collider_Get_Custom_PropIsTrigger),
    MakeScriptingInternalCall("TovakEngine.Collider::set_isTrigger", &Collider_Set_Custom_PropIsTrigger),
    MakeScriptingInternalCall("TovakEngine.Collider::get_material", &Collider_Get_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.Collider::set_material", &Collider_Set_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.Collider::get_sharedMaterial", &Collider_Get_Custom_PropSharedMaterial),
    // The shared material's setter is the material's.
    MakeScriptingInternalCall("TovakEngine.Collider::set_sharedMaterial", &Collider_Set_Custom_PropMaterial),
    MakeScriptingInternalCall("TovakEngine.Collider::INTERNAL_get_bounds", &Collider_CUSTOM_INTERNAL_get_bounds),
    MakeOutSlotInternalCall<&Collider_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds>("TovakEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds"),
    MakeScriptingInternalCall("TovakEngine.Collider::INTERNAL_CALL_Internal_Raycast",
                              &Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast),

    MakeScriptingInternalCall("TovakEngine.BoxCollider::INTERNAL_get_center", &BoxCollider_CUSTOM_INTERNAL_get_center),
    MakeScriptingInternalCall("TovakEngine.BoxCollider::INTERNAL_set_center", &BoxCollider_CUSTOM_INTERNAL_set_center),
    MakeScriptingInternalCall("TovakEngine.BoxCollider::INTERNAL_get_size", &BoxCollider_CUSTOM_INTERNAL_get_size),
    MakeScriptingInternalCall("TovakEngine.BoxCollider::INTERNAL_set_size", &BoxCollider_CUSTOM_INTERNAL_set_size),

    MakeScriptingInternalCall("TovakEngine.SphereCollider::INTERNAL_get_center",
                              &SphereCollider_CUSTOM_INTERNAL_get_center),
    MakeScriptingInternalCall("TovakEngine.SphereCollider::INTERNAL_set_center",
                              &SphereCollider_CUSTOM_INTERNAL_set_center),
    MakeScriptingInternalCall("TovakEngine.SphereCollider::get_radius", &SphereCollider_Get_Custom_PropRadius),
    MakeScriptingInternalCall("TovakEngine.SphereCollider::set_radius", &SphereCollider_Set_Custom_PropRadius),

    MakeScriptingInternalCall("TovakEngine.MeshCollider::get_sharedMesh", &MeshCollider_Get_Custom_PropSharedMesh),
    MakeScriptingInternalCall("TovakEngine.MeshCollider::set_sharedMesh", &MeshCollider_Set_Custom_PropSharedMesh),
    MakeScriptingInternalCall("TovakEngine.MeshCollider::get_convex", &MeshCollider_Get_Custom_PropConvex),
    MakeScriptingInternalCall("TovakEngine.MeshCollider::set_convex", &MeshCollider_Set_Custom_PropConvex),
    MakeScriptingInternalCall("TovakEngine.MeshCollider::get_smoothSphereCollisions",
                              &MeshCollider_Get_Custom_PropSmoothSphereCollisions),
    MakeScriptingInternalCall("TovakEngine.MeshCollider::set_smoothSphereCollisions",
                              &MeshCollider_Set_Custom_PropSmoothSphereCollisions),

    MakeScriptingInternalCall("TovakEngine.CapsuleCollider::INTERNAL_get_center",
                              &CapsuleCollider_CUSTOM_INTERNAL_get_center),
    MakeScriptingInternalCall("TovakEngine.CapsuleCollider::INTERNAL_set_center",
                              &CapsuleCollider_CUSTOM_INTERNAL_set_center),
    MakeScriptingInternalCall("TovakEngine.CapsuleCollider::get_radius", &CapsuleCollider_Get_Custom_PropRadius),
    MakeScriptingInternalCall("TovakEngine.CapsuleCollider::set_radius", &CapsuleCollider_Set_Custom_PropRadius),
    MakeScriptingInternalCall("TovakEngine.CapsuleCollider::get_height", &CapsuleCollider_Get_Custom_PropHeight),
    MakeScriptingInternalCall("TovakEngine.CapsuleCollider::set_height", &CapsuleCollider_Set_Custom_PropHeight),
    MakeScriptingInternalCall("TovakEngine.CapsuleCollider::get_direction", &CapsuleCollider_Get_Custom_PropDirection),
    MakeScriptingInternalCall("TovakEngine.CapsuleCollider::set_direction", &CapsuleCollider_Set_Custom_PropDirection),

    MakeScriptingInternalCall("TovakEngine.RaycastCollider::INTERNAL_get_center",
                              &RaycastCollider_CUSTOM_INTERNAL_get_center),
    MakeScriptingInternalCall("TovakEngine.RaycastCollider::INTERNAL_set_center",
                              &RaycastCollider_CUSTOM_INTERNAL_set_center),
    MakeScriptingInternalCall("TovakEngine.RaycastCollider::get_length", &RaycastCollider_Get_Custom_PropLength),
    MakeScriptingInternalCall("TovakEngine.RaycastCollider::set_length", &RaycastCollider_Set_Custom_PropLength),
};
} // namespace

// The array converts to a span with its length included, so new rows are picked up without a count
// to maintain, and the static storage keeps the span valid.
std::span<const ScriptingInternalCall> GetColliderInternalCalls()
{
    return kColliderInternalCalls;
}

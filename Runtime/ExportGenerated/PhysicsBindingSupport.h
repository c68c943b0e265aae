#pragma once

// What the physics classes' bindings share: the unwrap of the physics classes, hit and contact
// arrays, and the managed Collision of a contact record.

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <vector>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

class Object;
struct RaycastHit;
struct WheelHit;
struct CollisionRecord;
struct ControllerHitRecord;
class CharacterController;
struct ScriptingObject;

// The classes the physics bindings unwrap, by class ID.
enum PhysicsScriptingClassID
{
    kScriptingClothRenderer = 161,
    kScriptingSkinnedCloth = 163,
    kScriptingInteractiveCloth = 160,
    kScriptingCloth = 183,
    kScriptingCharacterController = 143,
    kScriptingPhysicMaterial = 134,
    kScriptingWheelCollider = 146,
    kScriptingRaycastCollider = 140,
    kScriptingCapsuleCollider = 136,
    kScriptingMeshCollider = 64,
    kScriptingSphereCollider = 135,
    kScriptingBoxCollider = 65,
    kScriptingConstantForce = 75,
    kScriptingConfigurableJoint = 153,
    kScriptingCharacterJoint = 144,
    kScriptingSpringJoint = 145,
    kScriptingHingeJoint = 59,
    kScriptingJoint = 57,
    kScriptingRigidbody = 54,
    kScriptingCollider = 56,
};

// Null for a null or dead wrapper, or one whose object is not of the class.
Object* ScriptingObjectToPhysicsClass(MonoObject* wrapper, int classID);
// The receiver of a physics binding body: the live object of the class ID (by default the
// class's own), else NullReferenceException.
template <class T>
T& PhysicsReceiver(MonoObject* self, int classID = T::GetClassIDStatic())
{
    auto* object = static_cast<T*>(ScriptingObjectToPhysicsClass(self, classID));
    if (object == nullptr)
        RaiseNullReferenceException();
    return *object;
}

// Into a managed RaycastHit (the unboxed value): the value fields, then the collider's wrapper
// through the runtime's reference store. The reference slot never holds a native pointer.
void CopyRaycastHitToScript(const RaycastHit& hit, void* managedHit);
void ClearScriptingRaycastHitCollider(void* managedHit);
// Into a managed WheelHit (the unboxed value): the seven value members at the offsets the runtime
// gives, then the collider's wrapper through the reference store.
void CopyWheelHitToScript(const WheelHit& hit, void* managedHit);
// A fresh RaycastHit array of the hits, in order.
MonoArray* ConvertRaycastHitsToScript(const std::vector<RaycastHit>& hits);
// Length 0 for no buffer.
MonoArray* CreateScriptingRaycastHitArray(const RaycastHit* buffer, size_t count, MonoClass* klass);
// An array of count 16-byte value elements copied from the buffer in one block.
MonoArray* CreateScriptingArrayOf16ByteElements(const void* buffer, size_t count, MonoClass* klass);

// The nodes of an intrusive list.
template <class List>
size_t CountListNodes(const List& list)
{
    size_t count = 0;
    for (auto it = list.begin(); it != list.end(); ++it)
        ++count;
    return count;
}

// A new Collision (its constructor does nothing) with the fields in their order.
MonoObject* CreateScriptingCollision(const Vector3f& relativeVelocity, MonoObject* rigidbody, MonoObject* collider,
                                     MonoArray* contacts);
// The record as seen from its receiving side: the other party's body and collider, its velocity
// relative to the receiver, and the contacts with this and other collider swapped and the normal
// negated for side 1. Objects destroyed since the record was queued count as none.
MonoObject* ConvertCollisionToScript(const CollisionRecord& record);

// A new ControllerColliderHit of the record moved by the controller, fields in their order;
// null without the managed class.
ScriptingObject* CreateScriptingControllerColliderHit(CharacterController& controller, const ControllerHitRecord& record);

/*
 * Implements the internal calls of TovakEngine.Transform on top of the native Transform. Each call
 * first turns the managed object into a Transform through Receiver, which may raise, then forwards
 * to the native method and passes the result back through an out pointer, a return value or a
 * managed wrapper. Parent changes from set_parent and DetachChildren share one helper that refuses
 * prefab assets. The functions keep no state between calls; the table at the end binds them to
 * their managed names and has to be registered before scripts use them.
 */
#include "Runtime/ExportGenerated/TransformBindings.h"

#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

// Vector3 and Quaternion cross by reference as their fields and come back by value, so their
// native types must stay trivially copyable in the managed field order. A Matrix4x4 crosses as
// 16 column-major floats at an address aligned only to 4 bytes, never as a Matrix4x4f.
static_assert(sizeof(Vector3f) == 12 && std::is_trivially_copyable_v<Vector3f>);
// Four floats of 4 bytes each give the 16; a padded or reordered type would make scripts read the
// wrong components.
static_assert(sizeof(Quaternionf) == 16 && std::is_trivially_copyable_v<Quaternionf>);

namespace
{
// Shortest distance to the target, in world units, for which LookAt still derives a direction in
// its fallback.
constexpr float kLookEpsilon = 0.00001f;

// Every call starts here; nothing with a destructor is alive yet when it raises.
[[gnu::always_inline]] inline Transform& Receiver(MonoObject* self) { return ScriptingReceiver<Transform>(self); }

// Gives a script the managed object for a native transform; parent, root, GetChild and Find return
// through here.
MonoObject* Wrapper(Transform* transform)
{
    return GetOrCreateScriptingWrapperOfType(transform, nullptr);
}

// Copies bytes instead of assigning through a Matrix4x4f pointer, since the managed address may be
// less aligned than that type demands. The size comes from the array member itself: 16 floats, 64
// bytes.
void CopyMatrixOut(const Matrix4x4f& matrix, float* out)
{
    std::memcpy(out, matrix.m_Data, sizeof(matrix.m_Data));
}

// The hierarchy of a prefab asset is edited only through the asset; a cycle or a game object
// being destroyed is refused by SetParent without a word.
void SetParentKeepingWorldPlacement(Transform& transform, Transform* parent)
{
    // Both ends are checked, because attaching to a prefab changes its child list just as moving
    // one of its own transforms does. The null test comes first since a null parent is a valid
    // request to become a root.
    if (transform.IsPrefabAsset() || (parent != nullptr && parent->IsPrefabAsset()))
    {
        // Reported as a logged error and not raised, so the calling script carries on; the
        // instance ID ties the message to the transform being moved, not to the parent.
        LogMessage("Setting the parent of a transform which resides in a prefab is disabled to prevent data "
                   "corruption.",
                   0, TOVAK_FILE, __LINE__, kLogModeError, transform.GetInstanceID());
        // The old parent is kept.
        return;
    }
    // The flag asks for the world placement to be kept, so it is the local values that have to
    // change to suit the new parent.
    transform.SetParent(parent, kWorldPositionStays);
}

// The out slot is written only after Receiver has returned, so a raise leaves the caller's value
// untouched. The other getters with an out pointer follow the same order.
void Transform_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetPosition();
}

// The pointer refers to the caller's value and is read during the call only; the setters below
// take theirs the same way.
void Transform_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    Receiver(self).SetPosition(*value);
}

void Transform_CUSTOM_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetLocalPosition();
}

// Relative to the parent, unlike set_position above, which takes world coordinates.
void Transform_CUSTOM_INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value)
{
    Receiver(self).SetLocalPosition(*value);
}

void Transform_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Receiver(self).GetRotation();
}

// The quaternion is forwarded as given; nothing at this level normalises it.
void Transform_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    Receiver(self).SetRotation(*value);
}

void Transform_CUSTOM_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    *value = Receiver(self).GetLocalRotation();
}

void Transform_CUSTOM_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value)
{
    Receiver(self).SetLocalRotation(*value);
}

// Angles derived from the local rotation, not the world one.
void Transform_CUSTOM_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetLocalEulerAngles();
}

void Transform_CUSTOM_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value)
{
    Receiver(self).SetLocalEulerAngles(*value);
}

void Transform_CUSTOM_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetLocalScale();
}

void Transform_CUSTOM_INTERNAL_set_localScale(MonoObject* self, const Vector3f* value)
{
    Receiver(self).SetLocalScale(*value);
}

// Has no setter in the table: scripts change scale only through localScale.
void Transform_CUSTOM_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    *value = Receiver(self).GetLossyScale();
}

void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, float* value)
{
    // Resolved before the matrix is declared, so a bad receiver raises with no local object to
    // unwind.
    Transform& transform = Receiver(self);
    Matrix4x4f matrix;
    transform.GetLocalToWorldMatrix(matrix);
    // Filled in a local, properly aligned matrix first, then copied out as plain floats.
    CopyMatrixOut(matrix, value);
}

void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, float* value)
{
    Transform& transform = Receiver(self);
    Matrix4x4f matrix;
    // The reverse mapping of localToWorldMatrix, asked of the transform directly and not inverted
    // here.
    transform.GetWorldToLocalMatrix(matrix);
    CopyMatrixOut(matrix, value);
}

MonoObject* Transform_Get_Custom_PropParent(MonoObject* self)
{
    return Wrapper(Receiver(self).GetParent());
}

// A null or dead value makes the transform a root.
void Transform_Set_Custom_PropParent(MonoObject* self, MonoObject* value)
{
    // The receiver is resolved before the value, so a dead self raises even when the new parent is
    // null.
    Transform& transform = Receiver(self);
    SetParentKeepingWorldPlacement(transform, ScriptingObjectToObject<Transform>(value));
}

MonoObject* Transform_Get_Custom_PropRoot(MonoObject* self)
{
    // Differs from get_parent in going to the top of the hierarchy instead of one level up.
    return Wrapper(Receiver(self).GetRoot());
}

int Transform_Get_Custom_PropChildCount(MonoObject* self)
{
    return Receiver(self).GetChildrenCount();
}

// Same result as get_childCount; the managed class declares both a property and a method, and each
// needs its own entry.
int Transform_CUSTOM_GetChildCount(MonoObject* self)
{
    return Receiver(self).GetChildrenCount();
}

MonoObject* Transform_CUSTOM_GetChild(MonoObject* self, int index)
{
    Transform& transform = Receiver(self);
    // Valid indices run from 0 to count - 1: with three children 0, 1 and 2 pass, while -1 and 3
    // raise. The raise does not return, so GetChild below sees only indices in range.
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseTovakException("Transform child out of bounds");
    return Wrapper(transform.GetChild(index));
}

// One pass over a copy of the child list: a child SetParent refuses (its game object is being
// destroyed, or it is a prefab's) stays, and a loop until the list is empty would never end.
void Transform_CUSTOM_DetachChildren(MonoObject* self)
{
    Transform& transform = Receiver(self);
    // A snapshot is needed because detaching shrinks the live list. Walking that list by index
    // with children A, B, C would detach A, find C at index 1 and skip B.
    std::vector<Transform*> children;
    children.reserve(transform.GetChildrenCount());
    // Nothing is detached in this loop, so the count and the indices hold still while the copy is
    // made.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        children.push_back(transform.GetChild(i));
    // Each child goes through the prefab check on its own, so one refusal logs its error and the
    // rest are still tried. Empty slots are skipped.
    for (Transform* child : children)
        if (child != nullptr)
            SetParentKeepingWorldPlacement(*child, nullptr);
}

MonoObject* Transform_CUSTOM_Find(MonoObject* self, MonoString* name)
{
    Transform& transform = Receiver(self);
    // Built after Receiver, because a raise there would skip the string's destructor. It also has
    // to outlive the search, which reads its buffer through c_str.
    const std::string path = ScriptingStringToStdString(name);
    return Wrapper(transform.FindRelativeTransformWithPath(path.c_str()));
}

MonoBoolean Transform_CUSTOM_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Receiver(self);
    Transform* other = ScriptingObjectToObject<Transform>(parent);
    // A null or dead argument is an error here, whereas set_parent takes it to mean no parent.
    // Only raw pointers are alive, so raising skips no cleanup.
    if (other == nullptr)
        RaiseNullReferenceException();
    return transform.IsChildOf(other);
}

// This and the next three return a Vector3f by value, which is why the table registers them
// through MakeOutSlotInternalCall and not the plain maker.
Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* position)
{
    return Receiver(self).TransformPoint(*position);
}

// Takes a world position back into this transform's local space, the reverse of TransformPoint.
Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* position)
{
    return Receiver(self).InverseTransformPoint(*position);
}

// For directions, not places; use the point versions when the transform's position has to count.
Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* direction)
{
    return Receiver(self).TransformDirection(*direction);
}

Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f* direction)
{
    return Receiver(self).InverseTransformDirection(*direction);
}

// Radians; an axis too short to normalise changes nothing and notifies nobody.
void Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis, float angle)
{
    Receiver(self).RotateAroundLocal(*axis, angle);
}

// Takes the axis in world space where RotateAroundLocal takes it in local space; the angle is
// passed on unconverted in both.
void Transform_CUSTOM_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float angle)
{
    Receiver(self).RotateAround(*axis, angle);
}

// Looking straight along worldUp has no look rotation; the shortest turn of the forward axis
// onto the target still points it there. A target at the own position changes nothing.
void Transform_CUSTOM_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform& transform = Receiver(self);
    // Not normalised: its length is needed below to tell a real direction from a target at the own
    // position.
    const Vector3f forward = *worldPosition - transform.GetPosition();
    // Used only once one of the two branches below has filled it.
    Quaternionf rotation;
    if (!LookRotationToQuaternion(forward, *worldUp, rotation))
    {
        // Example: from the origin to (0, 5, 0) with worldUp (0, 1, 0) there is no look rotation.
        // The length is 5, the unit direction (0, 1, 0), and the result turns the z axis onto the
        // y axis. The negated comparison also returns when the length is NaN.
        const float length = Magnitude(forward);
        if (!(length > kLookEpsilon))
            return;
        // The division is sound because the length has just been shown to exceed the epsilon.
        rotation = FromToQuaternionSafe(Vector3f::zAxis, forward / length);
    }
    // Sets the world rotation, matching the world-space direction computed above.
    transform.SetRotation(rotation);
}

// Binding is by name, so a string has to agree with the managed declaration and the function with
// its parameters. The order is what GetTransformInternalCalls reports.
const ScriptingInternalCall kTransformInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_get_position", &Transform_CUSTOM_INTERNAL_get_position),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_set_position", &Transform_CUSTOM_INTERNAL_set_position),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_get_localPosition",
                              &Transform_CUSTOM_INTERNAL_get_localPosition),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_set_localPosition",
                              &Transform_CUSTOM_INTERNAL_set_localPosition),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_get_rotation", &Transform_CUSTOM_INTERNAL_get_rotation),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_set_rotation", &Transform_CUSTOM_INTERNAL_set_rotation),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_get_localRotation",
                              &Transform_CUSTOM_INTERNAL_get_localRotation),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_set_localRotation",
                              &Transform_CUSTOM_INTERNAL_set_localRotation),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_get_localEulerAngles",
                              &Transform_CUSTOM_INTERNAL_get_localEulerAngles),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_set_localEulerAngles",
                              &Transform_CUSTOM_INTERNAL_set_localEulerAngles),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_get_localScale",
                              &Transform_CUSTOM_INTERNAL_get_localScale),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_set_localScale",
                              &Transform_CUSTOM_INTERNAL_set_localScale),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_get_lossyScale",
                              &Transform_CUSTOM_INTERNAL_get_lossyScale),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_get_localToWorldMatrix",
                              &Transform_CUSTOM_INTERNAL_get_localToWorldMatrix),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_get_worldToLocalMatrix",
                              &Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix),
    MakeScriptingInternalCall("TovakEngine.Transform::get_parent", &Transform_Get_Custom_PropParent),
    MakeScriptingInternalCall("TovakEngine.Transform::set_parent", &Transform_Set_Custom_PropParent),
    MakeScriptingInternalCall("TovakEngine.Transform::get_root", &Transform_Get_Custom_PropRoot),
    MakeScriptingInternalCall("TovakEngine.Transform::get_childCount", &Transform_Get_Custom_PropChildCount),
    MakeScriptingInternalCall("TovakEngine.Transform::GetChildCount", &Transform_CUSTOM_GetChildCount),
    MakeScriptingInternalCall("TovakEngine.Transform::GetChild", &Transform_CUSTOM_GetChild),
    MakeScriptingInternalCall("TovakEngine.Transform::DetachChildren", &Transform_CUSTOM_DetachChildren),
    MakeScriptingInternalCall("TovakEngine.Transform::Find", &Transform_CUSTOM_Find),
    MakeScriptingInternalCall("TovakEngine.Transform::IsChildOf", &Transform_CUSTOM_IsChildOf),
    MakeOutSlotInternalCall<&Transform_CUSTOM_INTERNAL_CALL_TransformPoint>("TovakEngine.Transform::INTERNAL_CALL_TransformPoint"),
    MakeOutSlotInternalCall<&Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint>("TovakEngine.Transform::INTERNAL_CALL_InverseTransformPoint"),
    MakeOutSlotInternalCall<&Transform_CUSTOM_INTERNAL_CALL_TransformDirection>("TovakEngine.Transform::INTERNAL_CALL_TransformDirection"),
    MakeOutSlotInternalCall<&Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection>("TovakEngine.Transform::INTERNAL_CALL_InverseTransformDirection"),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_CALL_RotateAroundLocal",
                              &Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_CALL_RotateAround",
                              &Transform_CUSTOM_INTERNAL_CALL_RotateAround),
    MakeScriptingInternalCall("TovakEngine.Transform::INTERNAL_CALL_LookAt", &Transform_CUSTOM_INTERNAL_CALL_LookAt),
};
// Stops the build when a row is added or lost without this count being changed along with it.
static_assert(std::size(kTransformInternalCalls) == 31);
} // namespace

// Views the static table; the span stays valid throughout the program and owns nothing.
std::span<const ScriptingInternalCall> GetTransformInternalCalls()
{
    return kTransformInternalCalls;
}

// Hands over the whole table in one call.
void RegisterTransformInternalCalls()
{
    AddScriptingInternalCalls(kTransformInternalCalls);
}

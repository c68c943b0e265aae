/*
 * Exposes the native cloth classes and ClothRenderer to managed code. Each call first turns the
 * managed object into a native reference, through ClothOf, InteractiveOf or SkinnedOf for the
 * cloths, and then forwards to that object. Plain values pass straight through, vectors go by
 * pointer, and vertex, normal and coefficient data is copied into managed arrays. Meshes travel as
 * instance IDs, while colliders are unwrapped to native pointers. The table at the end ties the
 * functions to their managed names and is handed out as a span.
 */
#include "Runtime/ExportGenerated/ClothBindings.h"

#include <algorithm>
#include <iterator>

#include <mono/metadata/object.h>

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/ClothRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

// Managed bools arrive as one byte (MonoBoolean) on this runtime: any non-zero byte is true.
namespace
{
// Asks for the base class, so one set of Cloth functions serves interactive and skinned cloths
// alike. Members that exist only in a subclass need InteractiveOf or SkinnedOf instead.
Tovak::Cloth& ClothOf(MonoObject* self)
{
    return PhysicsReceiver<Tovak::Cloth>(self, kScriptingCloth);
}

// Used for members that only an interactive cloth has; the template type and the class constant
// must go on naming the same class.
Tovak::InteractiveCloth& InteractiveOf(MonoObject* self)
{
    return PhysicsReceiver<Tovak::InteractiveCloth>(self, kScriptingInteractiveCloth);
}

// The counterpart for skinned cloth members, such as the coefficients and the world velocity
// scale.
Tovak::SkinnedCloth& SkinnedOf(MonoObject* self)
{
    return PhysicsReceiver<Tovak::SkinnedCloth>(self, kScriptingSkinnedCloth);
}

// Builds a managed Vector3 array from the first count entries. The count is cut to the vector's
// size, so a count that is too large cannot read past the end: with 60 values, a count of 80 gives
// 60 elements and a count of 50 gives 50. The elements are copies, so scripts that edit the array
// do not move the cloth.
MonoArray* Vector3Array(const std::vector<Vector3f>& values, size_t count)
{
    return CreateScriptingArrayCopy(values.data(), std::min(count, values.size()),
                                    GetCommonScriptingClass(&CommonScriptingClasses::vector3, "Vector3"));
}

// Cloth
float Cloth_Get_BendingStiffness(MonoObject* self) { return ClothOf(self).GetBendingStiffness(); }
// The value is forwarded as it comes, with no range check at this level; whatever limits apply to
// stiffness, damping or thickness have to be kept by the cloth's own setters.
void Cloth_Set_BendingStiffness(MonoObject* self, float value) { ClothOf(self).SetBendingStiffness(value); }
float Cloth_Get_StretchingStiffness(MonoObject* self) { return ClothOf(self).GetStretchingStiffness(); }
void Cloth_Set_StretchingStiffness(MonoObject* self, float value) { ClothOf(self).SetStretchingStiffness(value); }
float Cloth_Get_Damping(MonoObject* self) { return ClothOf(self).GetDamping(); }
void Cloth_Set_Damping(MonoObject* self, float value) { ClothOf(self).SetDamping(value); }
float Cloth_Get_Thickness(MonoObject* self) { return ClothOf(self).GetThickness(); }
void Cloth_Set_Thickness(MonoObject* self, float value) { ClothOf(self).SetThickness(value); }
// The caller supplies the slot for the result, and the whole vector is overwritten. The matching
// setter only reads through its pointer, hence the const.
void Cloth_Get_ExternalAcceleration(MonoObject* self, Vector3f* value) { *value = ClothOf(self).GetExternalAcceleration(); }
void Cloth_Set_ExternalAcceleration(MonoObject* self, const Vector3f* value) { ClothOf(self).SetExternalAcceleration(*value); }
void Cloth_Get_RandomAcceleration(MonoObject* self, Vector3f* value) { *value = ClothOf(self).GetRandomAcceleration(); }
void Cloth_Set_RandomAcceleration(MonoObject* self, const Vector3f* value) { ClothOf(self).SetRandomAcceleration(*value); }
// Relies on the implicit conversion to the one-byte MonoBoolean, so the native result must fit in
// a byte; an int of 256, for example, would arrive as 0.
MonoBoolean Cloth_Get_UseGravity(MonoObject* self) { return ClothOf(self).GetUseGravity(); }
void Cloth_Set_UseGravity(MonoObject* self, MonoBoolean value) { ClothOf(self).SetUseGravity(value != 0); }
MonoBoolean Cloth_Get_SelfCollision(MonoObject* self) { return ClothOf(self).GetSelfCollision(); }
void Cloth_Set_SelfCollision(MonoObject* self, MonoBoolean value) { ClothOf(self).SetSelfCollision(value != 0); }
MonoBoolean Cloth_Get_Enabled(MonoObject* self) { return ClothOf(self).GetEnabled(); }
// The actual class's SetEnabled: a skinned cloth starts its fade-in.
void Cloth_Set_Enabled(MonoObject* self, MonoBoolean value) { ClothOf(self).SetEnabled(value != 0); }
// Every position entry, tearing room included; the normals of the simulation vertices only (the
// normal buffer's tearing room is the kit's to write).
MonoArray* Cloth_Get_Vertices(MonoObject* self)
{
    const Tovak::Cloth& cloth = ClothOf(self);
    // The count is the vector's own size, so the cut in Vector3Array has no effect here and every
    // entry is returned.
    return Vector3Array(cloth.m_SimVertices, cloth.m_SimVertices.size());
}
MonoArray* Cloth_Get_Normals(MonoObject* self)
{
    const Tovak::Cloth& cloth = ClothOf(self);
    // The count comes from the simulation vertices and not from the buffer. With 100 simulation
    // vertices and buffers of 120 entries, scripts get 100 normals but 120 positions, so the two
    // arrays can differ in length and an index valid for one may be out of range for the other.
    return Vector3Array(cloth.m_SimNormals, cloth.m_NumSimVertices);
}

// InteractiveCloth
MonoObject* InteractiveCloth_Get_Mesh(MonoObject* self)
{
    // The cloth stores a reference and not a pointer, so the mesh is resolved anew on each read
    // and the wrapper belongs to whatever object the reference names at that moment.
    return ToMonoObject(GetOrCreateScriptingWrapper(InteractiveOf(self).m_Mesh.Resolve()));
}
void InteractiveCloth_Set_Mesh(MonoObject* self, MonoObject* value)
{
    // The receiver is resolved before the mesh argument is looked at, so a problem with self shows
    // up before anything is read from value.
    Tovak::InteractiveCloth& cloth = InteractiveOf(self);
    PPtr<Mesh> mesh;
    // A managed null becomes instance ID 0, which stands for no object, so assigning null hands
    // SetMesh an empty reference. Only the ID is taken here; the mesh itself is not resolved.
    mesh.SetInstanceID(value != nullptr ? GetScriptingWrapperInstanceID(value) : 0);
    // The change goes through SetMesh and not straight into m_Mesh, so that the cloth takes part
    // in the switch to another mesh.
    cloth.SetMesh(mesh);
}
// Here and in the getters that follow, the field is read directly, while writes go through a Set
// method. A new property should keep that split, because a direct write to the field would bypass
// the setter's work.
float InteractiveCloth_Get_Friction(MonoObject* self) { return InteractiveOf(self).m_Friction; }
void InteractiveCloth_Set_Friction(MonoObject* self, float value) { InteractiveOf(self).SetFriction(value); }
float InteractiveCloth_Get_Density(MonoObject* self) { return InteractiveOf(self).m_Density; }
void InteractiveCloth_Set_Density(MonoObject* self, float value) { InteractiveOf(self).SetDensity(value); }
float InteractiveCloth_Get_Pressure(MonoObject* self) { return InteractiveOf(self).m_Pressure; }
void InteractiveCloth_Set_Pressure(MonoObject* self, float value) { InteractiveOf(self).SetPressure(value); }
float InteractiveCloth_Get_CollisionResponse(MonoObject* self) { return InteractiveOf(self).m_CollisionResponse; }
void InteractiveCloth_Set_CollisionResponse(MonoObject* self, float value)
{
    InteractiveOf(self).SetCollisionResponse(value);
}
float InteractiveCloth_Get_TearFactor(MonoObject* self) { return InteractiveOf(self).m_TearFactor; }
void InteractiveCloth_Set_TearFactor(MonoObject* self, float value) { InteractiveOf(self).SetTearFactor(value); }
float InteractiveCloth_Get_AttachmentTearFactor(MonoObject* self) { return InteractiveOf(self).m_AttachmentTearFactor; }
void InteractiveCloth_Set_AttachmentTearFactor(MonoObject* self, float value)
{
    InteractiveOf(self).SetAttachmentTearFactor(value);
}
float InteractiveCloth_Get_AttachmentResponse(MonoObject* self) { return InteractiveOf(self).m_AttachmentResponse; }
void InteractiveCloth_Set_AttachmentResponse(MonoObject* self, float value)
{
    InteractiveOf(self).SetAttachmentResponse(value);
}
// Scripts can read this flag but not change it, as no setter is registered for it.
MonoBoolean InteractiveCloth_Get_IsTeared(MonoObject* self) { return InteractiveOf(self).m_IsTeared; }
// Static on the managed side: the object arrives as an argument and is checked here.
void InteractiveCloth_AddForceAtPosition(MonoObject* self, const Vector3f* force, const Vector3f* position, float radius,
                                         int mode)
{
    // Both vectors are read through their pointers without a test. The mode is handed on as a
    // plain int, so its meaning and its valid range are settled in the cloth's AddForceAtPosition.
    InteractiveOf(self).AddForceAtPosition(*force, *position, radius, mode);
}
// A collider that does not unwrap is passed on as null.
Collider* ColliderOf(MonoObject* collider)
{
    // The cast fits only because the class constant asks for a Collider; changing one without the
    // other would give a pointer of the wrong type.
    return static_cast<Collider*>(ScriptingObjectToPhysicsClass(collider, kScriptingCollider));
}
void InteractiveCloth_AttachToCollider(MonoObject* self, MonoObject* collider, MonoBoolean tearable,
                                       MonoBoolean twoWayInteraction)
{
    // The receiver is resolved before the collider argument is unwrapped, an order C++17 and later
    // guarantee for such a call. Both flags follow the rule that any non-zero byte is true.
    InteractiveOf(self).AttachToCollider(ColliderOf(collider), tearable != 0, twoWayInteraction != 0);
}
void InteractiveCloth_DetachFromCollider(MonoObject* self, MonoObject* collider)
{
    // The same unwrapping as for attaching, so one managed collider leads to the same native
    // pointer in both calls and the cloth can match them up.
    InteractiveOf(self).DetachFromCollider(ColliderOf(collider));
}

// SkinnedCloth
MonoArray* SkinnedCloth_Get_Coefficients(MonoObject* self)
{
    Tovak::SkinnedCloth& cloth = SkinnedOf(self);
    // The element class is looked up by its managed name, so renaming the managed struct means
    // changing this string too.
    MonoClass* klass = GetMonoManager().FindEngineClassByName("ClothSkinningCoefficient");
    // Elements are copied as blocks of 16 bytes, so 10 coefficients take 160 bytes. The native and
    // managed structs must therefore keep the same size and field order; adding a field to one of
    // them would break the exchange in both directions.
    return CreateScriptingArrayOf16ByteElements(cloth.m_Coefficients.data(), cloth.m_Coefficients.size(), klass);
}
void SkinnedCloth_Set_Coefficients(MonoObject* self, MonoArray* value)
{
    Tovak::SkinnedCloth& cloth = SkinnedOf(self);
    // A null array counts as length 0. For a cloth with 50 coefficients, null or an array of 49 is
    // turned down; for a cloth with none, null and an empty array both pass.
    if (GetScriptingArrayLengthOrZero(value) != cloth.m_Coefficients.size())
    {
        // The error is reported and the function returns normally, so the script carries on and
        // the cloth keeps the coefficients it had.
        ErrorString("Number of coefficients must match number of vertices!");
        return;
    }
    // Past the length check, a non-empty cloth means the array is not null and holds exactly as
    // many elements as SetCoefficients gets no length for. With no coefficients value may still be
    // null, so its start must not be taken.
    if (!cloth.m_Coefficients.empty())
        cloth.SetCoefficients(GetScriptingArrayStart<ClothConstrainCoefficients>(value));
}
float SkinnedCloth_Get_WorldVelocityScale(MonoObject* self) { return SkinnedOf(self).GetWorldVelocityScale(); }
void SkinnedCloth_Set_WorldVelocityScale(MonoObject* self, float value) { SkinnedOf(self).SetWorldVelocityScale(value); }
float SkinnedCloth_Get_WorldAccelerationScale(MonoObject* self) { return SkinnedOf(self).GetWorldAccelerationScale(); }
void SkinnedCloth_Set_WorldAccelerationScale(MonoObject* self, float value)
{
    SkinnedOf(self).SetWorldAccelerationScale(value);
}
// Lets the script choose the fade time, whereas the enabled property carries only the on or off
// state.
void SkinnedCloth_SetEnabledFading(MonoObject* self, MonoBoolean enabled, float interpolationTime)
{
    SkinnedOf(self).SetEnabledFading(enabled != 0, interpolationTime);
}

// ClothRenderer
MonoBoolean ClothRenderer_Get_PauseWhenNotVisible(MonoObject* self)
{
    // ClothRenderer is checked against its own class constant, so these two functions do not go
    // through the cloth helpers.
    return PhysicsReceiver<ClothRenderer>(self, kScriptingClothRenderer).GetPauseWhenNotVisible();
}
void ClothRenderer_Set_PauseWhenNotVisible(MonoObject* self, MonoBoolean value)
{
    PhysicsReceiver<ClothRenderer>(self, kScriptingClothRenderer).SetPauseWhenNotVisible(value != 0);
}

// Vector properties are registered with an INTERNAL_ prefix because they pass pointers, and the
// string must match the managed declaration exactly. The shared members appear once, under Cloth,
// and are not repeated for the two subclasses, since ClothOf accepts the base class.
const ScriptingInternalCall kClothInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Cloth::get_bendingStiffness", &Cloth_Get_BendingStiffness),
    MakeScriptingInternalCall("TovakEngine.Cloth::set_bendingStiffness", &Cloth_Set_BendingStiffness),
    MakeScriptingInternalCall("TovakEngine.Cloth::get_stretchingStiffness", &Cloth_Get_StretchingStiffness),
    MakeScriptingInternalCall("TovakEngine.Cloth::set_stretchingStiffness", &Cloth_Set_StretchingStiffness),
    MakeScriptingInternalCall("TovakEngine.Cloth::get_damping", &Cloth_Get_Damping),
    MakeScriptingInternalCall("TovakEngine.Cloth::set_damping", &Cloth_Set_Damping),
    MakeScriptingInternalCall("TovakEngine.Cloth::get_thickness", &Cloth_Get_Thickness),
    MakeScriptingInternalCall("TovakEngine.Cloth::set_thickness", &Cloth_Set_Thickness),
    MakeScriptingInternalCall("TovakEngine.Cloth::INTERNAL_get_externalAcceleration", &Cloth_Get_ExternalAcceleration),
    MakeScriptingInternalCall("TovakEngine.Cloth::INTERNAL_set_externalAcceleration", &Cloth_Set_ExternalAcceleration),
    MakeScriptingInternalCall("TovakEngine.Cloth::INTERNAL_get_randomAcceleration", &Cloth_Get_RandomAcceleration),
    MakeScriptingInternalCall("TovakEngine.Cloth::INTERNAL_set_randomAcceleration", &Cloth_Set_RandomAcceleration),
    MakeScriptingInternalCall("TovakEngine.Cloth::get_useGravity", &Cloth_Get_UseGravity),
    MakeScriptingInternalCall("TovakEngine.Cloth::set_useGravity", &Cloth_Set_UseGravity),
    MakeScriptingInternalCall("TovakEngine.Cloth::get_selfCollision", &Cloth_Get_SelfCollision),
    MakeScriptingInternalCall("TovakEngine.Cloth::set_selfCollision", &Cloth_Set_SelfCollision),
    MakeScriptingInternalCall("TovakEngine.Cloth::get_enabled", &Cloth_Get_Enabled),
    MakeScriptingInternalCall("TovakEngine.Cloth::set_enabled", &Cloth_Set_Enabled),
    MakeScriptingInternalCall("TovakEngine.Cloth::get_vertices", &Cloth_Get_Vertices),
    MakeScriptingInternalCall("TovakEngine.Cloth::get_normals", &Cloth_Get_Normals),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::get_mesh", &InteractiveCloth_Get_Mesh),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::set_mesh", &InteractiveCloth_Set_Mesh),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::get_friction", &InteractiveCloth_Get_Friction),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::set_friction", &InteractiveCloth_Set_Friction),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::get_density", &InteractiveCloth_Get_Density),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::set_density", &InteractiveCloth_Set_Density),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::get_pressure", &InteractiveCloth_Get_Pressure),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::set_pressure", &InteractiveCloth_Set_Pressure),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::get_collisionResponse", &InteractiveCloth_Get_CollisionResponse),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::set_collisionResponse", &InteractiveCloth_Set_CollisionResponse),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::get_tearFactor", &InteractiveCloth_Get_TearFactor),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::set_tearFactor", &InteractiveCloth_Set_TearFactor),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::get_attachmentTearFactor", &InteractiveCloth_Get_AttachmentTearFactor),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::set_attachmentTearFactor", &InteractiveCloth_Set_AttachmentTearFactor),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::get_attachmentResponse", &InteractiveCloth_Get_AttachmentResponse),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::set_attachmentResponse", &InteractiveCloth_Set_AttachmentResponse),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::get_isTeared", &InteractiveCloth_Get_IsTeared),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::INTERNAL_CALL_AddForceAtPosition", &InteractiveCloth_AddForceAtPosition),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::AttachToCollider", &InteractiveCloth_AttachToCollider),
    MakeScriptingInternalCall("TovakEngine.InteractiveCloth::DetachFromCollider", &InteractiveCloth_DetachFromCollider),
    MakeScriptingInternalCall("TovakEngine.SkinnedCloth::get_coefficients", &SkinnedCloth_Get_Coefficients),
    MakeScriptingInternalCall("TovakEngine.SkinnedCloth::set_coefficients", &SkinnedCloth_Set_Coefficients),
    MakeScriptingInternalCall("TovakEngine.SkinnedCloth::get_worldVelocityScale", &SkinnedCloth_Get_WorldVelocityScale),
    MakeScriptingInternalCall("TovakEngine.SkinnedCloth::set_worldVelocityScale", &SkinnedCloth_Set_WorldVelocityScale),
    MakeScriptingInternalCall("TovakEngine.SkinnedCloth::get_worldAccelerationScale", &SkinnedCloth_Get_WorldAccelerationScale),
    MakeScriptingInternalCall("TovakEngine.SkinnedCloth::set_worldAccelerationScale", &SkinnedCloth_Set_WorldAccelerationScale),
    MakeScriptingInternalCall("TovakEngine.SkinnedCloth::SetEnabledFading", &SkinnedCloth_SetEnabledFading),
    MakeScriptingInternalCall("TovakEngine.ClothRenderer::get_pauseWhenNotVisible", &ClothRenderer_Get_PauseWhenNotVisible),
    MakeScriptingInternalCall("TovakEngine.ClothRenderer::set_pauseWhenNotVisible", &ClothRenderer_Set_PauseWhenNotVisible),
};
// Counts 20 rows for Cloth, 20 for InteractiveCloth, 7 for SkinnedCloth and 2 for ClothRenderer.
// Adding or dropping a row stops the build until this number is changed, so a row cannot get lost
// unnoticed.
static_assert(std::size(kClothInternalCalls) == 49);
} // namespace

// The span covers the static table with its full length, so it stays valid after the call and must
// not be freed.
std::span<const ScriptingInternalCall> GetClothInternalCalls()
{
    return kClothInternalCalls;
}

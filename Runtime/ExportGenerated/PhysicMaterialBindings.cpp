/*
 * Lets scripts create a physics material and read or change its friction, bounce and combine
 * settings. Creation makes a native material, sets it up and binds it to the managed object that
 * the script constructed. From then on each property call finds that native object again through
 * Self, which checks its class and raises if there is none. The table at the end links the managed
 * names to these functions.
 */
#include "Runtime/ExportGenerated/PhysicMaterialBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/ExportGenerated/PhysicsBindingSupport.h"
#include "Runtime/Misc/RuntimeCreatedObjects.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// The class-checked lookup gives null both for a missing native object and for one of another
// class, so either case raises a null reference. That check is also what makes the static_cast
// valid.
PhysicMaterial& Self(MonoObject* self)
{
    auto* material = static_cast<PhysicMaterial*>(ScriptingObjectToPhysicsClass(self, kScriptingPhysicMaterial));
    if (material == nullptr)
        RaiseNullReferenceException();
    return *material;
}

// Both constructors: a native material that owns its kit material, named from the string.
void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(MonoObject* mat, MonoString* name)
{
    // Self cannot be used here: the managed object has no native material until the last line of
    // this function binds one.
    auto* material = static_cast<PhysicMaterial*>(
        CreateObjectOfClass(PhysicMaterial::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // If creation fails the managed object is left unbound, and no exception is raised from here.
    if (material == nullptr)
        return;
    // All setup happens before the name is set and the wrapper is bound, so a script cannot reach
    // the material through its wrapper half prepared.
    material->ResetDefaults();
    material->ResetForOwner();
    material->AfterLoad(0);
    // A null name becomes the empty string. The temporary std::string lives until the whole
    // statement ends, so the pointer is valid while SetName runs.
    material->SetName(name != nullptr ? ScriptingStringToStdString(name).c_str() : "");
    RegisterRuntimeCreatedObject(material);
    // Comes last and ties the script's own object to the material; after this, Self finds the
    // material from mat.
    BindScriptingWrapper(mat, *material);
}

float PhysicMaterial_Get_Custom_PropDynamicFriction(MonoObject* self)
{
    return Self(self).GetDynamicFriction();
}

void PhysicMaterial_Set_Custom_PropDynamicFriction(MonoObject* self, float value)
{
    // The float is passed on as the script gave it. Any limit on friction or bounce values has to
    // be applied by the material, since none of the setters here checks a range.
    Self(self).SetDynamicFriction(value);
}

float PhysicMaterial_Get_Custom_PropStaticFriction(MonoObject* self)
{
    return Self(self).GetStaticFriction();
}

void PhysicMaterial_Set_Custom_PropStaticFriction(MonoObject* self, float value)
{
    Self(self).SetStaticFriction(value);
}

float PhysicMaterial_Get_Custom_PropBounciness(MonoObject* self)
{
    return Self(self).GetBounciness();
}

void PhysicMaterial_Set_Custom_PropBounciness(MonoObject* self, float value)
{
    Self(self).SetBounciness(value);
}

// The vector goes through memory owned by the caller, not through the return value; the setter
// reads it the same way. Neither tests the pointer, so it must be valid.
void PhysicMaterial_CUSTOM_INTERNAL_get_frictionDirection2(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetFrictionDirection2();
}

void PhysicMaterial_CUSTOM_INTERNAL_set_frictionDirection2(MonoObject* self, const Vector3f* value)
{
    Self(self).SetFrictionDirection2(*value);
}

float PhysicMaterial_Get_Custom_PropDynamicFriction2(MonoObject* self)
{
    // The values ending in 2 are stored apart from the plain ones: setting dynamicFriction here
    // does not touch dynamicFriction2, and the same holds for static friction.
    return Self(self).GetDynamicFriction2();
}

void PhysicMaterial_Set_Custom_PropDynamicFriction2(MonoObject* self, float value)
{
    Self(self).SetDynamicFriction2(value);
}

float PhysicMaterial_Get_Custom_PropStaticFriction2(MonoObject* self)
{
    return Self(self).GetStaticFriction2();
}

void PhysicMaterial_Set_Custom_PropStaticFriction2(MonoObject* self, float value)
{
    Self(self).SetStaticFriction2(value);
}

int PhysicMaterial_Get_Custom_PropFrictionCombine(MonoObject* self)
{
    // Combine modes cross as plain ints in both directions, so the managed enum's numbers must
    // agree with the native ones.
    return Self(self).GetFrictionCombine();
}

void PhysicMaterial_Set_Custom_PropFrictionCombine(MonoObject* self, int value)
{
    // An int outside the enum is not rejected at this point.
    Self(self).SetFrictionCombine(value);
}

int PhysicMaterial_Get_Custom_PropBounceCombine(MonoObject* self)
{
    return Self(self).GetBounceCombine();
}

void PhysicMaterial_Set_Custom_PropBounceCombine(MonoObject* self, int value)
{
    Self(self).SetBounceCombine(value);
}

// One creation call and eight getter and setter pairs, 17 rows. A function added above cannot be
// called from scripts until it has a row here with the exact managed name.
const ScriptingInternalCall kPhysicMaterialInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::Internal_CreateDynamicsMaterial",
                              &PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::get_dynamicFriction",
                              &PhysicMaterial_Get_Custom_PropDynamicFriction),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::set_dynamicFriction",
                              &PhysicMaterial_Set_Custom_PropDynamicFriction),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::get_staticFriction",
                              &PhysicMaterial_Get_Custom_PropStaticFriction),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::set_staticFriction",
                              &PhysicMaterial_Set_Custom_PropStaticFriction),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::get_bounciness", &PhysicMaterial_Get_Custom_PropBounciness),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::set_bounciness", &PhysicMaterial_Set_Custom_PropBounciness),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::INTERNAL_get_frictionDirection2",
                              &PhysicMaterial_CUSTOM_INTERNAL_get_frictionDirection2),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::INTERNAL_set_frictionDirection2",
                              &PhysicMaterial_CUSTOM_INTERNAL_set_frictionDirection2),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::get_dynamicFriction2",
                              &PhysicMaterial_Get_Custom_PropDynamicFriction2),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::set_dynamicFriction2",
                              &PhysicMaterial_Set_Custom_PropDynamicFriction2),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::get_staticFriction2",
                              &PhysicMaterial_Get_Custom_PropStaticFriction2),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::set_staticFriction2",
                              &PhysicMaterial_Set_Custom_PropStaticFriction2),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::get_frictionCombine",
                              &PhysicMaterial_Get_Custom_PropFrictionCombine),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::set_frictionCombine",
                              &PhysicMaterial_Set_Custom_PropFrictionCombine),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::get_bounceCombine",
                              &PhysicMaterial_Get_Custom_PropBounceCombine),
    MakeScriptingInternalCall("TovakEngine.PhysicMaterial::set_bounceCombine",
                              &PhysicMaterial_Set_Custom_PropBounceCombine),
};
} // namespace

// The view covers a static table, so callers may keep it.
std::span<const ScriptingInternalCall> GetPhysicMaterialInternalCalls()
{
    return kPhysicMaterialInternalCalls;
}

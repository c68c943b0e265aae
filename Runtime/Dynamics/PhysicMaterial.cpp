/*
 * Keeps a surface's friction and bounce settings and mirrors them into a material of the physics
 * scene. Loading fills the fields directly; AfterLoad then validates them, creates or reloads the
 * kit material from BuildDesc, and applies the friction direction, which BuildDesc leaves out.
 * Later the setters write the field and, if there is one, the kit material. Values of the
 * manager's cached default material are also copied into the scene's material 0. Around a scene
 * rebuild, SaveAndReleaseAllKitMaterials has to run before the old scene goes and
 * RecreateAllKitMaterials once the new one exists.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxScene.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace
{
const char* const kPhysicMaterialFile = "Runtime/Dynamics/PhysicMaterial.cpp";

// A combine mode becomes the kit's enum only when it names one of its values.
bool IsCombineMode(int value)
{
    return value >= NX_CM_AVERAGE && value <= NX_CM_MAX;
}

// Only reports the value; the caller must replace it with NX_CM_AVERAGE. Passing the material's
// instance ID ties the message to that object.
void RefuseCombineMode(const PhysicMaterial& material, const char* field, int value)
{
    const std::string text = FormatString("PhysicMaterial '%s': %s %d is out of range (0 to 3); using Average.",
                                          material.GetName(), field, value);
    LogMessage(text.c_str(), 0, kPhysicMaterialFile, 0, kLogModeError, material.GetInstanceID());
}
} // namespace

PhysicMaterial::PhysicMaterial(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      frictionCombine(0),
      bounceCombine(0),
      dynamicFriction(0.4f),
      staticFriction(0.4f),
      bounciness(0.0f),
      dynamicFriction2(0.0f),
      staticFriction2(0.0f),
      m_NxMaterial(nullptr),
      m_MaterialIndex(-1),
      m_OwnerInstanceID(0),
      m_HasSavedDesc(false)
{
}

PhysicMaterial::~PhysicMaterial()
{
    ReleaseKitMaterial();
}

void PhysicMaterial::InitializeClass()
{
    // Data that stores the value under "bouncyness" is read into the bounciness field.
    RegisterFieldRename("PhysicMaterial", "bouncyness", "bounciness");
}

void PhysicMaterial::ReleaseKitMaterial()
{
    if (m_NxMaterial == nullptr)
        return;
    // Kit materials belong to their scene, so without a scene there is nothing to release and the
    // pointer is just dropped.
    if (NxScene* scene = GetPhysicsScene())
        scene->releaseMaterial(*m_NxMaterial);
    m_NxMaterial = nullptr;
}

void PhysicMaterial::ResetDefaults()
{
    Super::ResetDefaults();
    frictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    frictionCombine = 0;
    bounceCombine = 0;
    dynamicFriction = 0.4f;
    staticFriction = 0.4f;
    bounciness = 0.0f;
    dynamicFriction2 = 0.0f;
    staticFriction2 = 0.0f;
}

// Only the settings are stored. The kit pointer, the material index and the owner ID belong to the
// running session and are set up again by AfterLoad and GetInstantiatedMaterial.
template <class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(dynamicFriction, "dynamicFriction", kMetaFlagSetting);
    transfer.Transfer(staticFriction, "staticFriction", kMetaFlagSetting);
    transfer.Transfer(bounciness, "bounciness", kMetaFlagSetting);
    transfer.Transfer(frictionCombine, "frictionCombine");
    transfer.Transfer(bounceCombine, "bounceCombine");
    transfer.Transfer(frictionDirection2, "frictionDirection2");
    transfer.Transfer(dynamicFriction2, "dynamicFriction2");
    transfer.Transfer(staticFriction2, "staticFriction2");
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

NxMaterialDesc PhysicMaterial::BuildDesc() const
{
    NxMaterialDesc desc;
    desc.dynamicFriction = dynamicFriction;
    desc.staticFriction = staticFriction;
    // The field keeps its own value and only the descriptor is limited: a bounciness of 1.5 gives
    // a restitution of 1.
    desc.restitution = std::clamp(bounciness, 0.0f, 1.0f);
    desc.dynamicFrictionV = dynamicFriction2;
    desc.staticFrictionV = staticFriction2;
    // The casts need values already checked by IsCombineMode, which is why AfterLoad corrects the
    // fields before it calls this method.
    desc.frictionCombineMode = static_cast<NxCombineMode>(frictionCombine);
    desc.restitutionCombineMode = static_cast<NxCombineMode>(bounceCombine);
    return desc;
}

void PhysicMaterial::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Loaded values have not passed through the setters, so they are checked here. The pairs hold
    // the fields' addresses, so a bad value is corrected in the field itself: a frictionCombine of
    // 7 is logged and becomes NX_CM_AVERAGE.
    for (auto [field, value] : {std::pair<const char*, int*>("frictionCombine", &frictionCombine),
                                std::pair<const char*, int*>("bounceCombine", &bounceCombine)})
        if (!IsCombineMode(*value))
        {
            RefuseCombineMode(*this, field, *value);
            *value = NX_CM_AVERAGE;
        }
    const NxMaterialDesc desc = BuildDesc();
    if (m_NxMaterial == nullptr)
    {
        NxScene* scene = GetPhysicsScene();
        // Without a scene the fields stay loaded and valid, and a later AfterLoad can still create
        // the kit material.
        if (scene == nullptr)
            return;
        m_NxMaterial = scene->createMaterial(desc);
        if (m_NxMaterial == nullptr)
            return;
        m_MaterialIndex = m_NxMaterial->getMaterialIndex();
    }
    else
    {
        m_NxMaterial->loadFromDesc(desc);
    }
    // Has to follow the creation or reload, because the descriptor holds default flags and no
    // direction and would overwrite what is set here. The default material comes last so that it
    // copies the finished state.
    ApplyFrictionDirection();
    UpdateDefaultIfCached();
}

void PhysicMaterial::ApplyFrictionDirection()
{
    if (m_NxMaterial == nullptr)
        return;
    const float length = Magnitude(frictionDirection2);
    // The kit gets a unit vector: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). Anything
    // shorter than 0.1, such as the default zero vector, switches anisotropy off, which also
    // avoids dividing by zero. The field keeps the vector as given.
    if (length >= 0.1f)
    {
        m_NxMaterial->setDirOfAnisotropy(ToNx(frictionDirection2 / length));
        m_NxMaterial->setFlags(m_NxMaterial->getFlags() | NX_MF_ANISOTROPIC);
    }
    else
    {
        m_NxMaterial->setDirOfAnisotropy(NxVec3(0.0f, 0.0f, 0.0f));
        m_NxMaterial->setFlags(m_NxMaterial->getFlags() & ~static_cast<uint32_t>(NX_MF_ANISOTROPIC));
    }
}

void PhysicMaterial::UpdateDefaultIfCached()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetCachedDefaultMaterial() == this)
        UpdateDefaultMaterial();
}

// Copies from the kit material rather than from the fields, so the anisotropy flag and direction
// go along. Material 0 is changed in place, so shapes that use index 0 pick up the new values.
void PhysicMaterial::UpdateDefaultMaterial()
{
    NxScene* scene = GetPhysicsScene();
    if (m_NxMaterial == nullptr || scene == nullptr)
        return;
    NxMaterialDesc desc;
    m_NxMaterial->saveToDesc(desc);
    if (NxMaterial* fallback = scene->getMaterialFromIndex(0))
        fallback->loadFromDesc(desc);
}

// The frictions do not refresh the default material; the other settings do.
void PhysicMaterial::SetDynamicFriction(float value)
{
    dynamicFriction = value;
    if (m_NxMaterial != nullptr)
        m_NxMaterial->setDynamicFriction(value);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    staticFriction = value;
    if (m_NxMaterial != nullptr)
        m_NxMaterial->setStaticFriction(value);
}

void PhysicMaterial::SetBounciness(float value)
{
    bounciness = value;
    if (m_NxMaterial != nullptr)
        m_NxMaterial->setRestitution(value);
    UpdateDefaultIfCached();
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    dynamicFriction2 = value;
    if (m_NxMaterial != nullptr)
        m_NxMaterial->setDynamicFrictionV(value);
    UpdateDefaultIfCached();
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    staticFriction2 = value;
    if (m_NxMaterial != nullptr)
        m_NxMaterial->setStaticFrictionV(value);
    UpdateDefaultIfCached();
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& value)
{
    frictionDirection2 = value;
    ApplyFrictionDirection();
    UpdateDefaultIfCached();
}

void PhysicMaterial::SetFrictionCombine(int value)
{
    // A value out of range still takes effect, as NX_CM_AVERAGE, so field and kit material stay in
    // step; the call is not ignored.
    if (!IsCombineMode(value))
    {
        RefuseCombineMode(*this, "frictionCombine", value);
        value = NX_CM_AVERAGE;
    }
    frictionCombine = value;
    if (m_NxMaterial != nullptr)
        m_NxMaterial->setFrictionCombineMode(static_cast<NxCombineMode>(value));
    UpdateDefaultIfCached();
}

void PhysicMaterial::SetBounceCombine(int value)
{
    if (!IsCombineMode(value))
    {
        RefuseCombineMode(*this, "bounceCombine", value);
        value = NX_CM_AVERAGE;
    }
    bounceCombine = value;
    if (m_NxMaterial != nullptr)
        m_NxMaterial->setRestitutionCombineMode(static_cast<NxCombineMode>(value));
    UpdateDefaultIfCached();
}

// Given a material with owner ID 0 and an owner with ID 52, this returns a new copy marked 52.
// Passing that copy in again with the same owner returns it unchanged, so callers should keep the
// result instead of asking with the original each time. Returns null only if the object cannot be
// created.
PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, Object* owner)
{
    // A null owner counts as ID 0, the same as a material that was never instantiated, so such a
    // material is returned as it is.
    const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (material != nullptr && material->m_OwnerInstanceID == ownerID)
        return material;
    auto* copy = static_cast<PhysicMaterial*>(
        CreateObjectOfClass(GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (copy == nullptr)
        return nullptr;
    copy->ResetDefaults();
    if (material == nullptr)
    {
        copy->SetName("Default (Instance)");
    }
    else
    {
        copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        copy->frictionDirection2 = material->frictionDirection2;
        copy->frictionCombine = material->frictionCombine;
        copy->bounceCombine = material->bounceCombine;
        copy->dynamicFriction = material->dynamicFriction;
        copy->staticFriction = material->staticFriction;
        copy->bounciness = material->bounciness;
        copy->dynamicFriction2 = material->dynamicFriction2;
        copy->staticFriction2 = material->staticFriction2;
    }
    copy->m_OwnerInstanceID = ownerID;
    // The fields were assigned directly, so this call is what validates them and creates the
    // copy's kit material. It must come after the last assignment.
    copy->AfterLoad(0);
    return copy;
}

namespace
{
std::vector<PhysicMaterial*> AllMaterials()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(PhysicMaterial::GetClassIDStatic(), &objects, false);
    std::vector<PhysicMaterial*> materials;
    for (Object* object : objects)
        materials.push_back(static_cast<PhysicMaterial*>(object));
    return materials;
}
} // namespace

// Materials without a kit material are skipped, so a second call before the recreation keeps the
// values saved by the first.
void PhysicMaterial::SaveAndReleaseAllKitMaterials()
{
    for (PhysicMaterial* material : AllMaterials())
    {
        if (material->m_NxMaterial == nullptr)
            continue;
        material->m_SavedDesc.setToDefault();
        material->m_NxMaterial->saveToDesc(material->m_SavedDesc);
        material->m_HasSavedDesc = true;
        material->ReleaseKitMaterial();
    }
}

void PhysicMaterial::RecreateAllKitMaterials()
{
    NxScene* scene = GetPhysicsScene();
    for (PhysicMaterial* material : AllMaterials())
    {
        if (!material->m_HasSavedDesc)
            continue;
        // Cleared before the attempt, so each saved descriptor is used once, whether or not a
        // scene is there to take it.
        material->m_HasSavedDesc = false;
        if (scene != nullptr)
        {
            material->m_NxMaterial = scene->createMaterial(material->m_SavedDesc);
            if (material->m_NxMaterial != nullptr)
                material->m_MaterialIndex = material->m_NxMaterial->getMaterialIndex();
        }
        // Finds the new kit material and loads the current fields into it, then restores the
        // friction direction and, for the default material, the new scene's material 0. If the
        // creation above failed, it tries once more from the fields.
        material->AfterLoad(0);
    }
}

void RegisterPhysicMaterialClass()
{
    RegisterClassAfterBase<PhysicMaterial>(&RegisterNamedObjectClass, false);
}

void RegisterPhysicMaterialCallbacks()
{
    RegisterClassCallbacks(PhysicMaterial::GetClassIDStatic(), &RegisterPhysicMaterialClass,
                           &PhysicMaterial::InitializeClass, nullptr);
}

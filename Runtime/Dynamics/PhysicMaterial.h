#pragma once

#include "Platform/PhysicsKit/NxMaterial.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3f.h"

#include <vector>

class Object;

// A surface's friction and bounciness; each material owns one kit material in the physics
// scene, whose index colliders hand to their shapes. The physics settings' default material
// also copies its values into the scene's material 0.
class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject, 134)
    DECLARE_OBJECT_SERIALIZE()
public:
    PhysicMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    static void InitializeClass();

    void ResetDefaults() override;
    void AfterLoad(int mode) override;

    float GetDynamicFriction() const { return dynamicFriction; }
    void SetDynamicFriction(float value);
    float GetStaticFriction() const { return staticFriction; }
    void SetStaticFriction(float value);
    float GetBounciness() const { return bounciness; }
    void SetBounciness(float value);
    float GetDynamicFriction2() const { return dynamicFriction2; }
    void SetDynamicFriction2(float value);
    float GetStaticFriction2() const { return staticFriction2; }
    void SetStaticFriction2(float value);
    const Vector3f& GetFrictionDirection2() const { return frictionDirection2; }
    void SetFrictionDirection2(const Vector3f& value);
    int GetFrictionCombine() const { return frictionCombine; }
    void SetFrictionCombine(int value);
    int GetBounceCombine() const { return bounceCombine; }
    void SetBounceCombine(int value);

    // -1 until the kit material exists.
    int GetMaterialIndex() const { return m_MaterialIndex; }
    NxMaterial* GetKitMaterial() const { return m_NxMaterial; }
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    // The owner's own copy of the material (of the default one when null).
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, Object* owner);
    // Copies this kit material into the scene's material 0.
    void UpdateDefaultMaterial();
    // The kit descriptor of the fields; restitution clamped to [0, 1].
    NxMaterialDesc BuildDesc() const;

    // Around a rebuild of the physics scene: every material keeps its kit values and lets its
    // kit material go, then gets a new one from the saved values.
    static void SaveAndReleaseAllKitMaterials();
    static void RecreateAllKitMaterials();

private:
    void ApplyFrictionDirection();
    void UpdateDefaultIfCached();
    void ReleaseKitMaterial();

    Vector3f frictionDirection2;
    int frictionCombine;
    int bounceCombine;
    float dynamicFriction;
    float staticFriction;
    float bounciness;
    float dynamicFriction2;
    float staticFriction2;
    NxMaterial* m_NxMaterial;
    int m_MaterialIndex;
    int m_OwnerInstanceID;
    // Kit values kept while the scene is rebuilt.
    NxMaterialDesc m_SavedDesc;
    bool m_HasSavedDesc;
};

void RegisterPhysicMaterialClass();
void RegisterPhysicMaterialCallbacks();

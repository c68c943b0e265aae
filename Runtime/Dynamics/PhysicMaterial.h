#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

// A surface's friction and bounciness, referenced by the physics settings as the default
// material.
class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject, 134)
public:
    PhysicMaterial(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Loads this material's values into the kit's material 0.
    void UpdateDefaultMaterial();
};

#pragma once

#include "Platform/PhysicsKit/NxMath.h"

#include <cstdint>

class NxScene;

class NxClothMesh
{
public:
    virtual ~NxClothMesh() = default;
    virtual uint32_t getReferenceCount() const = 0;
};

// A simulated cloth. Its user data is the engine's cloth component.
class NxCloth
{
public:
    virtual ~NxCloth() = default;
    virtual NxScene& getScene() const = 0;
    virtual void setUserData(void* data) = 0;
    virtual void* getUserData() const = 0;
    virtual uint32_t getNumberOfParticles() const = 0;
    virtual void setExternalAcceleration(const NxVec3& acceleration) = 0;
    virtual NxVec3 getExternalAcceleration() const = 0;
};

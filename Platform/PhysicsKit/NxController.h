#pragma once

#include "Platform/PhysicsKit/NxMath.h"

#include <cstdint>

class NxActor;

// A swept capsule moved by collide-and-slide.
class NxController
{
public:
    virtual ~NxController() = default;
    virtual void setUserData(void* data) = 0;
    virtual void* getUserData() const = 0;
    virtual NxActor* getActor() const = 0;
    virtual bool setPosition(const NxVec3& position) = 0;
    virtual NxVec3 getPosition() const = 0;
};

class NxControllerManager
{
public:
    virtual ~NxControllerManager() = default;
    virtual uint32_t getNbControllers() const = 0;
    virtual void releaseController(NxController& controller) = 0;
    virtual void updateControllers() = 0;
};

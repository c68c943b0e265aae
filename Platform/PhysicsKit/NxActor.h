#pragma once

#include "Platform/PhysicsKit/NxMath.h"

#include <cmath>
#include <cstdint>

class NxScene;
class NxShape;

using NxActorGroup = uint16_t;

// Present on dynamic actors only.
struct NxBodyDesc
{
    float mass = 0.0f;
    NxVec3 linearVelocity;
    NxVec3 angularVelocity;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    // Negative: the kit's defaults (SDK parameters 2 and 3).
    float sleepLinearVelocity = -1.0f;
    float sleepAngularVelocity = -1.0f;
    uint32_t solverIterationCount = 4;
    uint32_t flags = 0;

    bool isValid() const
    {
        return std::isfinite(mass) && mass >= 0.0f && linearVelocity.isFinite() && angularVelocity.isFinite() &&
               std::isfinite(linearDamping) && linearDamping >= 0.0f && std::isfinite(angularDamping) &&
               angularDamping >= 0.0f && solverIterationCount >= 1 && solverIterationCount <= 255;
    }
};

struct NxActorDesc
{
    NxMat34 globalPose;
    const NxBodyDesc* body = nullptr;
    float density = 0.0f;
    uint32_t flags = 0;
    NxActorGroup group = 0;
    void* userData = nullptr;
    const char* name = nullptr;

    bool isValid() const
    {
        return globalPose.t.isFinite() && std::isfinite(density) && density >= 0.0f &&
               (body == nullptr || body->isValid());
    }
};

// A static or dynamic actor. A dynamic actor's user data is the engine's rigid body.
class NxActor
{
public:
    virtual ~NxActor() = default;
    virtual NxScene& getScene() const = 0;
    virtual void setUserData(void* data) = 0;
    virtual void* getUserData() const = 0;
    virtual bool isDynamic() const = 0;
    virtual void setGroup(NxActorGroup group) = 0;
    virtual NxActorGroup getGroup() const = 0;

    // Non-finite poses are refused with a report.
    virtual void setGlobalPosition(const NxVec3& position) = 0;
    virtual void setGlobalOrientationQuat(const NxQuat& orientation) = 0;
    virtual NxVec3 getGlobalPosition() const = 0;
    virtual NxQuat getGlobalOrientationQuat() const = 0;

    virtual void setLinearVelocity(const NxVec3& velocity) = 0;
    virtual void setAngularVelocity(const NxVec3& velocity) = 0;
    virtual NxVec3 getLinearVelocity() const = 0;
    virtual NxVec3 getAngularVelocity() const = 0;

    virtual bool isSleeping() const = 0;
    virtual void wakeUp(float wakeCounterValue) = 0;
    virtual void putToSleep() = 0;

    virtual uint32_t getNbShapes() const = 0;
    virtual NxShape* const* getShapes() const = 0;
};

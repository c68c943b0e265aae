#pragma once

#include "Platform/PhysicsKit/NxMath.h"

#include <cmath>
#include <cstdint>

#include <vector>

class NxScene;
struct NxSweepQueryHit;
template <class T>
class NxUserEntityReport;
class NxShape;
struct NxShapeDesc;

using NxActorGroup = uint16_t;

enum NxBodyFlag
{
    NX_BF_DISABLE_GRAVITY = 1,
    NX_BF_FROZEN_POS_X = 2,
    NX_BF_FROZEN_POS_Y = 4,
    NX_BF_FROZEN_POS_Z = 8,
    NX_BF_FROZEN_ROT_X = 16,
    NX_BF_FROZEN_ROT_Y = 32,
    NX_BF_FROZEN_ROT_Z = 64,
    NX_BF_FROZEN = 126,
    NX_BF_KINEMATIC = 128,
};

enum NxActorFlag
{
    NX_AF_DISABLE_COLLISION = 1,
    NX_AF_FORCE_CONE_FRICTION = 32,
};

// 3 and 4 act as 1 and 2.
enum NxForceMode
{
    NX_FORCE = 0,
    NX_IMPULSE = 1,
    NX_VELOCITY_CHANGE = 2,
    NX_SMOOTH_IMPULSE = 3,
    NX_SMOOTH_VELOCITY_CHANGE = 4,
    NX_ACCELERATION = 5,
};

// Present on dynamic actors only.
struct NxBodyDesc
{
    float mass = 0.0f;
    NxVec3 massSpaceInertia;
    NxMat34 massLocalPose;
    NxVec3 linearVelocity;
    NxVec3 angularVelocity;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    // Negative: the kit's defaults (SDK parameters 2 and 3, and 7 for the angular limit).
    float sleepLinearVelocity = -1.0f;
    float sleepAngularVelocity = -1.0f;
    float maxAngularVelocity = -1.0f;
    uint32_t solverIterationCount = 4;
    uint32_t flags = 0;
    float wakeUpCounter = 0.4f;
    bool sleeping = false;

    bool isValid() const
    {
        return massSpaceInertia.isFinite() && std::isfinite(mass) && mass >= 0.0f && linearVelocity.isFinite() && angularVelocity.isFinite() &&
               std::isfinite(linearDamping) && linearDamping >= 0.0f && std::isfinite(angularDamping) &&
               angularDamping >= 0.0f && solverIterationCount >= 1 && solverIterationCount <= 255;
    }
};

struct NxActorDesc
{
    NxMat34 globalPose;
    const NxBodyDesc* body = nullptr;
    // Not owned; copied by the actor.
    std::vector<const NxShapeDesc*> shapes;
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
    // Null, with a report, for an invalid descriptor.
    virtual NxShape* createShape(const NxShapeDesc& desc) = 0;
    virtual void releaseShape(NxShape& shape) = 0;

    virtual void raiseActorFlag(NxActorFlag flag) = 0;
    virtual void clearActorFlag(NxActorFlag flag) = 0;
    virtual bool readActorFlag(NxActorFlag flag) const = 0;
    // The body flags of a dynamic actor; a static actor answers false.
    virtual void raiseBodyFlag(NxBodyFlag flag) = 0;
    virtual void clearBodyFlag(NxBodyFlag flag) = 0;
    virtual bool readBodyFlag(NxBodyFlag flag) const = 0;

    // Teleports; a kinematic actor also takes moves, applied at the next step.
    virtual void setGlobalPose(const NxMat34& pose) = 0;
    virtual NxMat34 getGlobalPose() const = 0;
    virtual void moveGlobalPose(const NxMat34& pose) = 0;
    virtual void moveGlobalPosition(const NxVec3& position) = 0;
    virtual void moveGlobalOrientationQuat(const NxQuat& orientation) = 0;

    // Masses proportional to the solid shapes' volumes summing to totalMass, or density x volume
    // when totalMass is 0; centre and inertia follow unless set explicitly.
    virtual bool updateMassFromShapes(float density, float totalMass) = 0;
    virtual void setMass(float mass) = 0;
    virtual float getMass() const = 0;
    virtual void setCMassOffsetLocalPosition(const NxVec3& position) = 0;
    virtual NxVec3 getCMassLocalPosition() const = 0;
    virtual NxVec3 getCMassGlobalPosition() const = 0;
    virtual void setCMassOffsetLocalOrientation(const NxMat33& orientation) = 0;
    virtual NxMat33 getCMassLocalOrientation() const = 0;
    virtual void setMassSpaceInertiaTensor(const NxVec3& inertia) = 0;
    virtual NxVec3 getMassSpaceInertiaTensor() const = 0;
    virtual void setLinearDamping(float damping) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setAngularDamping(float damping) = 0;
    virtual float getAngularDamping() const = 0;

    // Per body; negative values fall back to the SDK's parameters. A count below 1 is refused
    // with a report.
    virtual void setMaxAngularVelocity(float maxAngularVelocity) = 0;
    virtual float getMaxAngularVelocity() const = 0;
    virtual void setSleepLinearVelocity(float threshold) = 0;
    virtual float getSleepLinearVelocity() const = 0;
    virtual void setSleepAngularVelocity(float threshold) = 0;
    virtual float getSleepAngularVelocity() const = 0;
    virtual void setSolverIterationCount(uint32_t iterations) = 0;
    virtual uint32_t getSolverIterationCount() const = 0;
    // The velocity of a point moving with the body, given in world or actor space.
    virtual NxVec3 getPointVelocity(const NxVec3& worldPoint) const = 0;
    virtual NxVec3 getLocalPointVelocity(const NxVec3& localPoint) const = 0;

    virtual void addForce(const NxVec3& force, NxForceMode mode, bool wakeUp) = 0;
    virtual void addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeUp) = 0;
    virtual void addTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp) = 0;
    virtual void addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeUp) = 0;
    virtual void addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeUp) = 0;

    // Every shape of the actor swept from its pose along motion (NxScene::linearCapsuleSweep's
    // flags and limits); the actor's own shapes are never hit.
    virtual uint32_t linearSweep(const NxVec3& motion, uint32_t flags, void* userData, uint32_t maxHits,
                                 NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* callback) = 0;

    // The whole body state, so that an actor re-made from it resumes as it was.
    virtual bool saveBodyToDesc(NxBodyDesc& desc) const = 0;
};

#pragma once

#include "Platform/PhysicsKit/NxMath.h"

class NxActor;
class NxScene;
class NxD6Joint;
class NxRevoluteJoint;
class NxDistanceJoint;

enum NxJointType
{
    NX_JOINT_REVOLUTE = 1,
    NX_JOINT_DISTANCE = 6,
    NX_JOINT_D6 = 9,
};

// A joint between two actors. Its user data is the engine's joint.
class NxJoint
{
public:
    virtual ~NxJoint() = default;
    virtual NxJointType getType() const = 0;
    virtual NxScene& getScene() const = 0;
    virtual void setUserData(void* data) = 0;
    virtual void* getUserData() const = 0;
    virtual void setBreakable(float maxForce, float maxTorque) = 0;
    virtual void getBreakable(float& maxForce, float& maxTorque) const = 0;

    // Null unless the joint is of that kind.
    virtual NxD6Joint* isD6Joint() = 0;
    virtual NxRevoluteJoint* isRevoluteJoint() = 0;
    virtual NxDistanceJoint* isDistanceJoint() = 0;
};

class NxD6Joint : public NxJoint
{
};

class NxRevoluteJoint : public NxJoint
{
};

class NxDistanceJoint : public NxJoint
{
};

#pragma once

#include "Platform/PhysicsKit/NxJoint.h"

class BulletActor;
class BulletScene;
class btTypedConstraint;

// What the Bullet scene needs of its joints, whatever their kind. Breaking, free spin, the slerp
// drive and projection are ours, run around each world step.
class BulletJointLink
{
public:
    virtual ~BulletJointLink() = default;
    virtual NxJoint& AsJoint() = 0;
    // Null while the joint is broken or has no actors left.
    virtual btTypedConstraint* GetConstraint() = 0;
    virtual void BeforeStep(float dt) = 0;
    virtual void AfterStep(float dt) = 0;
    // The force and torque the solver applied on the first body in the last step.
    virtual bool ExceedsBreakLimits(float& force) = 0;
    // Taken out of the world for good (broken, or an actor went away).
    virtual void Disable() = 0;
    virtual bool Uses(const BulletActor& actor) const = 0;
    // The actor is going: the joint is disabled and no longer refers to it.
    virtual void Forget(const BulletActor& actor) = 0;
    virtual void AddToWorld() = 0;
};

BulletJointLink* CreateBulletJoint(BulletScene& scene, const NxJointDesc& desc);

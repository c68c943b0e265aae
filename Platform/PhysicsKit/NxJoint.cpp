/*
 * Checks joint descriptors before a joint is built from them, reporting the first problem as text
 * or null when there is none. NxJointDescProblem is the entry: it runs the checks shared by all
 * joint kinds, then picks the check for the descriptor's own kind. Those checks are put together
 * from small helpers for limits, springs and drives, which hand their message straight up. The
 * messages are string literals, so a caller never frees them, and no descriptor is changed.
 */
#include "Platform/PhysicsKit/NxJoint.h"

#include "Platform/PhysicsKit/NxActor.h"

#include <cmath>

namespace
{
bool Finite(float v)
{
    return std::isfinite(v);
}

bool Finite(const NxVec3& v)
{
    return v.isFinite();
}

// An exact test without tolerance: a very short vector still passes as a direction, and -0 counts
// as zero.
bool Zero(const NxVec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool Unit(float v)
{
    return Finite(v) && v >= 0.0f && v <= 1.0f;
}

bool NonNegative(float v)
{
    return Finite(v) && v >= 0.0f;
}

const char* LimitProblem(const NxJointLimitDesc& limit)
{
    if (!Finite(limit.value))
        return "joint limit value is not finite";
    if (!Unit(limit.restitution) || !Unit(limit.hardness))
        return "joint limit restitution and hardness must lie in 0..1";
    return nullptr;
}

const char* SoftLimitProblem(const NxJointLimitSoftDesc& limit)
{
    if (!Finite(limit.value))
        return "joint limit value is not finite";
    if (!Unit(limit.restitution))
        return "joint limit restitution must lie in 0..1";
    if (!NonNegative(limit.spring) || !NonNegative(limit.damping))
        return "joint limit spring and damping must not be negative";
    return nullptr;
}

// The target may have either sign, so it only has to be finite.
const char* SpringProblem(const NxSpringDesc& spring)
{
    if (!NonNegative(spring.spring) || !NonNegative(spring.damper) || !Finite(spring.targetValue))
        return "joint spring and damper must not be negative";
    return nullptr;
}

// The force limit skips the finite test, so infinity passes as well as the default FLT_MAX.
const char* DriveProblem(const NxJointDriveDesc& drive)
{
    if (!NonNegative(drive.spring) || !NonNegative(drive.damping) || !(drive.forceLimit >= 0.0f) ||
        std::isnan(drive.forceLimit))
        return "joint drive spring, damping and force limit must not be negative";
    return nullptr;
}

const char* CommonProblem(const NxJointDesc& desc)
{
    // A null actor stands for the world and must be ruled out before isDynamic is called. One such
    // side is fine as long as the other has a body.
    const bool body0 = desc.actor[0] != nullptr && desc.actor[0]->isDynamic();
    const bool body1 = desc.actor[1] != nullptr && desc.actor[1]->isDynamic();
    if (!body0 && !body1)
        return "joint needs at least one actor with a body";
    // Both slots are checked even when an actor is null, because its frame then holds world
    // coordinates.
    for (int i = 0; i < 2; ++i)
    {
        if (!Finite(desc.localAnchor[i]) || !Finite(desc.localAxis[i]) || !Finite(desc.localNormal[i]))
            return "joint frame is not finite";
        if (Zero(desc.localAxis[i]) || Zero(desc.localNormal[i]))
            return "joint local axis and normal must not be zero";
    }
    // NaN compares false with everything, so the sign tests alone would let it through.
    if (std::isnan(desc.maxForce) || std::isnan(desc.maxTorque) || desc.maxForce < 0.0f || desc.maxTorque < 0.0f)
        return "joint break force and torque must not be negative";
    return nullptr;
}

const char* RevoluteProblem(const NxRevoluteJointDesc& desc)
{
    if (const char* p = LimitProblem(desc.limit.low))
        return p;
    if (const char* p = LimitProblem(desc.limit.high))
        return p;
    if (const char* p = SpringProblem(desc.spring))
        return p;
    if (!Finite(desc.motor.velTarget) && desc.motor.velTarget != FLT_MAX)
        return "joint motor target is not finite";
    if (!NonNegative(desc.motor.maxForce))
        return "joint motor force must not be negative";
    if (!NonNegative(desc.projectionDistance) || !NonNegative(desc.projectionAngle))
        return "joint projection values must not be negative";
    return nullptr;
}

const char* DistanceProblem(const NxDistanceJointDesc& desc)
{
    if (!NonNegative(desc.minDistance) || !NonNegative(desc.maxDistance))
        return "joint distances must not be negative";
    const uint32_t both = NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED;
    // The order matters only when both limits are on. With flags 1, a minimum of 2 and a maximum
    // of 1 pass; with flags 3 they are refused. Equal distances pass.
    if ((desc.flags & both) == both && desc.minDistance > desc.maxDistance)
        return "joint minimum distance exceeds the maximum distance";
    return SpringProblem(desc.spring);
}

// Limits and drives are checked whatever the motions and flags say, so unused ones must hold valid
// values too.
const char* D6Problem(const NxD6JointDesc& desc)
{
    for (const NxJointLimitSoftDesc* limit :
         {&desc.linearLimit, &desc.swing1Limit, &desc.swing2Limit, &desc.twistLimit.low, &desc.twistLimit.high})
        if (const char* p = SoftLimitProblem(*limit))
            return p;
    // SoftLimitProblem has already refused NaN and infinity, so plain comparisons are enough from
    // here on.
    if (desc.linearLimit.value < 0.0f)
        return "joint linear limit must not be negative";
    const float pi = 3.1415927f;
    if (desc.swing1Limit.value < 0.0f || desc.swing1Limit.value > pi || desc.swing2Limit.value < 0.0f ||
        desc.swing2Limit.value > pi)
        return "joint swing limits must lie in 0..pi";
    // With low not above high, one outer bound for each end keeps both within the range. Low -0.5
    // with high 0.5 passes; swapped, they are refused.
    if (desc.twistLimit.low.value < -pi || desc.twistLimit.high.value > pi ||
        desc.twistLimit.low.value > desc.twistLimit.high.value)
        return "joint twist limits must lie in -pi..pi, low below high";
    for (const NxJointDriveDesc* drive :
         {&desc.xDrive, &desc.yDrive, &desc.zDrive, &desc.swingDrive, &desc.twistDrive, &desc.slerpDrive})
        if (const char* p = DriveProblem(*drive))
            return p;
    if (!Finite(desc.drivePosition) || !Finite(desc.driveLinearVelocity) || !Finite(desc.driveAngularVelocity) ||
        !desc.driveOrientation.isFinite())
        return "joint drive targets are not finite";
    // An enum can carry a number outside its names, and this range test relies on the motions
    // running from 0 to 2 without gaps.
    for (NxD6JointMotion motion :
         {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        if (motion < NX_D6JOINT_MOTION_LOCKED || motion > NX_D6JOINT_MOTION_FREE)
            return "joint motion is not one of locked, limited, free";
    if (!NonNegative(desc.projectionDistance) || !NonNegative(desc.projectionAngle) || !Finite(desc.gearRatio))
        return "joint projection values must not be negative";
    return nullptr;
}
} // namespace

const char* NxJointDescProblem(const NxJointDesc& desc)
{
    if (const char* p = CommonProblem(desc))
        return p;
    switch (desc.getType())
    {
    // The casts hold because the type is private and set once by the derived descriptor's
    // constructor.
    case NX_JOINT_REVOLUTE:
        return RevoluteProblem(static_cast<const NxRevoluteJointDesc&>(desc));
    case NX_JOINT_DISTANCE:
        return DistanceProblem(static_cast<const NxDistanceJointDesc&>(desc));
    case NX_JOINT_D6:
        return D6Problem(static_cast<const NxD6JointDesc&>(desc));
    }
    return "unknown joint type";
}

/*
 * Translates the serialized joint records into the kit's descriptors. Angles and angular speeds
 * change from degrees to radians on the way; forces, springs, dampers and bounce values pass
 * through unchanged. The functions keep no state, so the joint components can call them whenever
 * they build or patch a kit joint.
 */
#include "Runtime/Dynamics/JointRecords.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace
{
constexpr float kPi = 3.1415927f;
}

float JointDegreesToRadians(float degrees)
{
    // 90 degrees gives 0.25 of a turn, then about 1.5708 radians.
    return degrees / 360.0f * 2.0f * kPi;
}

float JointRadiansToDegrees(float radians)
{
    return radians * 0.5f / kPi * 360.0f;
}

float JointKitLimit(float value)
{
    // Just positive infinity is replaced; finite values pass through, negative ones included.
    return value == INFINITY ? FLT_MAX : value;
}

NxSpringDesc ToKitSpring(const JointSpring& spring)
{
    NxSpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = JointDegreesToRadians(spring.targetPosition);
    return desc;
}

NxMotorDesc ToKitMotor(const JointMotor& motor)
{
    NxMotorDesc desc;
    desc.velTarget = JointDegreesToRadians(motor.targetVelocity);
    desc.maxForce = motor.force;
    desc.freeSpin = motor.freeSpin;
    return desc;
}

NxJointLimitPairDesc ToKitLimits(const JointLimits& limits)
{
    NxJointLimitPairDesc desc;
    desc.low = {JointDegreesToRadians(limits.min), limits.minBounce, limits.minHardness};
    desc.high = {JointDegreesToRadians(limits.max), limits.maxBounce, limits.maxHardness};
    // Whole ends are exchanged, so bounce and hardness stay with their angle. With min 45 and max
    // -45, low becomes about -0.785 and carries maxBounce.
    if (desc.low.value > desc.high.value)
        std::swap(desc.low, desc.high);
    return desc;
}

NxJointLimitSoftDesc ToKitSoftLimit(const SoftJointLimit& limit, bool angular)
{
    NxJointLimitSoftDesc desc;
    desc.value = angular ? JointDegreesToRadians(limit.limit) : limit.limit;
    desc.restitution = limit.bounciness;
    desc.spring = limit.spring;
    desc.damping = limit.damper;
    return desc;
}

NxJointLimitSoftPairDesc ToKitTwistLimits(const SoftJointLimit& low, const SoftJointLimit& high)
{
    NxJointLimitSoftPairDesc desc;
    desc.low = ToKitSoftLimit(low, true);
    desc.high = ToKitSoftLimit(high, true);
    if (desc.low.value > desc.high.value)
        std::swap(desc.low, desc.high);
    return desc;
}

NxJointDriveDesc ToKitDrive(const JointDrive& drive)
{
    NxJointDriveDesc desc;
    // The mode number is passed on as it is, so 3 for position and velocity reaches the kit as 3.
    desc.driveType = static_cast<uint32_t>(drive.mode);
    desc.spring = drive.positionSpring;
    desc.damping = drive.positionDamper;
    desc.forceLimit = drive.maximumForce;
    return desc;
}

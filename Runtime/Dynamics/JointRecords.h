#pragma once

#include "Platform/PhysicsKit/NxJoint.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>

// Value records of the joints and the wheel, serialized as nodes of their type names.

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    // Degrees for the hinge.
    float targetPosition = 0.0f;

    static const char* GetTypeString() { return "JointSpring"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", kMetaFlagSetting);
        transfer.Transfer(damper, "damper", kMetaFlagSetting);
        transfer.Transfer(targetPosition, "targetPosition", kMetaFlagSetting);
    }
};

struct JointMotor
{
    // Degrees per second.
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int32_t freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", kMetaFlagSetting);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", kFreeSpinMetaFlags);
    }
    static constexpr int kFreeSpinMetaFlags = 256;
};

// The kit's limit pair layout; the hardness members are never serialized.
struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", kMetaFlagSetting);
        transfer.Transfer(max, "max", kMetaFlagSetting);
        transfer.Transfer(minBounce, "minBounce", kMetaFlagSetting);
        transfer.Transfer(maxBounce, "maxBounce", kMetaFlagSetting);
    }
};

struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", kMetaFlagSetting);
        transfer.Transfer(bounciness, "bounciness", kMetaFlagSetting);
        transfer.Transfer(spring, "spring", kMetaFlagSetting);
        transfer.Transfer(damper, "damper", kMetaFlagSetting);
    }
};

enum JointDriveMode
{
    kJointDriveNone = 0,
    kJointDrivePosition = 1,
    kJointDriveVelocity = 2,
    kJointDrivePositionAndVelocity = 3,
};

enum ConfigurableJointMotion
{
    kJointMotionLocked = 0,
    kJointMotionLimited = 1,
    kJointMotionFree = 2,
};

enum JointProjectionMode
{
    kJointProjectionNone = 0,
    kJointProjectionPositionOnly = 1,
    kJointProjectionPositionAndRotation = 2,
};

enum RotationDriveMode
{
    kRotationDriveTwistAndSwing = 0,
    kRotationDriveSlerpOnly = 1,
};

struct JointDrive
{
    int32_t mode = kJointDriveNone;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 0.0f;

    static const char* GetTypeString() { return "JointDrive"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode", kMetaFlagSetting);
        transfer.Transfer(positionSpring, "positionSpring", kMetaFlagSetting);
        transfer.Transfer(positionDamper, "positionDamper", kMetaFlagSetting);
        transfer.Transfer(maximumForce, "maximumForce", kMetaFlagSetting);
    }
};

// The wheel's tire force curve of slip: an extremum point, an asymptote point and a factor.
struct WheelFrictionCurve
{
    float extremumSlip = 0.0f;
    float extremumValue = 0.0f;
    float asymptoteSlip = 0.0f;
    float asymptoteValue = 0.0f;
    float stiffnessFactor = 0.0f;

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip", kMetaFlagSetting);
        transfer.Transfer(extremumValue, "extremumValue", kMetaFlagSetting);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", kMetaFlagSetting);
        transfer.Transfer(asymptoteValue, "asymptoteValue", kMetaFlagSetting);
        transfer.Transfer(stiffnessFactor, "stiffnessFactor", kMetaFlagSetting);
    }
};

// Single precision throughout, with pi as 3.1415927.
float JointDegreesToRadians(float degrees);
float JointRadiansToDegrees(float radians);
// +infinity becomes the largest finite float, the kit's "never".
float JointKitLimit(float value);

NxSpringDesc ToKitSpring(const JointSpring& spring);
NxMotorDesc ToKitMotor(const JointMotor& motor);
// Both values to radians; the two whole limits exchanged when low > high.
NxJointLimitPairDesc ToKitLimits(const JointLimits& limits);
// The angle converted for an angular limit, kept for the linear one.
NxJointLimitSoftDesc ToKitSoftLimit(const SoftJointLimit& limit, bool angular);
// The twist pair, exchanged whole when low > high.
NxJointLimitSoftPairDesc ToKitTwistLimits(const SoftJointLimit& low, const SoftJointLimit& high);
NxJointDriveDesc ToKitDrive(const JointDrive& drive);

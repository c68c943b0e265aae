#pragma once

#include "Platform/PhysicsKit/NxJoint.h"
#include "Platform/PhysicsKit/NxShape.h"

#include <cmath>
#include <cstdint>

// A tire force as a function of slip: linear from (0, 0) to the extremum, then linear to the
// asymptote, constant beyond; the whole curve scaled by the stiffness factor.
struct NxTireFunctionDesc
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    bool isValid() const
    {
        const float members[] = {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffnessFactor};
        for (float member : members)
            if (!std::isfinite(member) || member < 0.0f)
                return false;
        return asymptoteSlip >= extremumSlip;
    }
};

// The contact of a grounded wheel in the last step; directions are world unit vectors.
struct NxWheelContactData
{
    NxVec3 contactPoint;
    NxVec3 contactNormal;
    NxVec3 longitudalDirection;
    NxVec3 lateralDirection;
    // The suspension's push along the wheel's up axis.
    float contactForce = 0.0f;
    float longitudalSlip = 0.0f;
    float lateralSlip = 0.0f;
};

// A wheel on a dynamic actor. It is no solid: it never collides, is not hit by queries and
// carries no mass. Every step a ray from its centre along its -Y finds the ground within
// suspension travel + radius; the suspension spring (target value a fraction of the travel)
// and the two tire functions push the actor at the contact, the motor and brake turn the axle.
// The wheel flags are stored; our model reads none of them.
struct NxWheelShapeDesc : NxShapeDesc
{
    NxWheelShapeDesc() : NxShapeDesc(NX_SHAPE_WHEEL) {}

    float radius = 1.0f;
    float suspensionTravel = 1.0f;
    NxSpringDesc suspension;
    NxTireFunctionDesc longitudalTireForceFunction;
    NxTireFunctionDesc lateralTireForceFunction;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;

    bool isValid() const override
    {
        const float values[] = {radius,      suspensionTravel, suspension.spring, suspension.damper,
                                suspension.targetValue, inverseWheelMass, motorTorque, brakeTorque, steerAngle};
        for (float value : values)
            if (!std::isfinite(value))
                return false;
        return NxShapeDesc::isValid() && radius > 0.0f && inverseWheelMass > 0.0f && suspensionTravel >= 0.0f &&
               brakeTorque >= 0.0f && longitudalTireForceFunction.isValid() && lateralTireForceFunction.isValid();
    }
};

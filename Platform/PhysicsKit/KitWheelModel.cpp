/*
 * Computes a wheel's slips, forces and axle speed from plain numbers, keeping no state between
 * calls. A slip goes through the tire curve for its size and gets its sign from the force
 * functions. Limiting that force and feeding it into the axle step are left to the caller.
 */
#include "Platform/PhysicsKit/KitWheelModel.h"

#include "Platform/PhysicsKit/NxWheelShape.h"

#include <algorithm>
#include <cmath>

namespace
{
float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

float SlipScale(float forwardSpeed)
{
    return std::max(std::fabs(forwardSpeed), 1.0f);
}
} // namespace

float TireFunctionValue(const NxTireFunctionDesc& function, float slipMagnitude)
{
    const float slip = std::fabs(slipMagnitude);
    float value;
    // Strict comparisons keep a zero extremum slip, or two equal slips, from reaching a division
    // by zero. With extremum (1, 2) and asymptote (3, 1), slip 2 gives 2 - 1 * 1 / 2 = 1.5.
    if (slip < function.extremumSlip)
        value = function.extremumValue * slip / function.extremumSlip;
    else if (slip < function.asymptoteSlip)
        value = function.extremumValue + (function.asymptoteValue - function.extremumValue) *
                                             (slip - function.extremumSlip) /
                                             (function.asymptoteSlip - function.extremumSlip);
    else
        value = function.asymptoteValue;
    return value * function.stiffnessFactor;
}

float SuspensionForce(const NxSpringDesc& suspension, float travel, float compression, float compressionSpeed,
                      float dt, float inverseMass)
{
    // Backward Euler: compression and speed at the end of the step, the speed lessened by the
    // push itself.
    const float stiffness = suspension.damper + suspension.spring * dt;
    // The force appears in its own end speed, so solving for it yields this divisor. Spring 100,
    // damper 10, dt 0.1, inverse mass 1, compression 0.1, zero target and speed: 10 / (1 + 2) =
    // 3.33.
    const float force = (suspension.spring * (compression - suspension.targetValue * travel) +
                         stiffness * compressionSpeed) /
                        (1.0f + dt * stiffness * inverseMass);
    return std::max(0.0f, force);
}

float LongitudinalSlip(float axleSpeed, float radius, float forwardSpeed)
{
    return (axleSpeed * radius - forwardSpeed) / SlipScale(forwardSpeed);
}

float LateralSlip(float sidewaysSpeed, float forwardSpeed)
{
    return sidewaysSpeed / SlipScale(forwardSpeed);
}

float LongitudinalTireForce(const NxTireFunctionDesc& function, float slip)
{
    return Sign(slip) * TireFunctionValue(function, slip);
}

float LateralTireForce(const NxTireFunctionDesc& function, float slip)
{
    return -Sign(slip) * TireFunctionValue(function, slip);
}

float LimitToSlipSpeed(float force, float slipSpeed, float dt, float inverseMass)
{
    // The negated tests also catch NaN, and the force then passes unlimited.
    if (!(dt > 0.0f) || !(inverseMass > 0.0f))
        return force;
    const float largest = std::fabs(slipSpeed) / (dt * inverseMass);
    return std::clamp(force, -largest, largest);
}

float StepAxleSpeed(float axleSpeed, float dt, float motorTorque, float brakeTorque, float longitudinalForce,
                    float radius, float inverseWheelMass)
{
    const float perTorque = inverseWheelMass * 2.0f / (radius * radius);
    const float driven = axleSpeed + dt * (motorTorque - longitudinalForce * radius) * perTorque;
    const float braking = dt * brakeTorque * perTorque;
    // Tested after the motor and ground act: braking 5 stops a driven speed of 3, but turns -8
    // into -3.
    if (std::fabs(driven) <= braking)
        return 0.0f;
    return driven - Sign(driven) * braking;
}

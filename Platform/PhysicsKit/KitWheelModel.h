#pragma once

struct NxSpringDesc;
struct NxTireFunctionDesc;

// The scalar laws of our wheel model, shared by the kits. Slips are dimensionless: speeds over
// max(|forward speed|, 1), so a wheel at rest has no slip noise.

// The tire function's value at a slip of that size (>= 0), stiffness factor included.
float TireFunctionValue(const NxTireFunctionDesc& function, float slipMagnitude);

// Push along the wheel's up axis by the law max(0, spring x (compression - target x travel) +
// damper x compression speed), the target value a fraction of the travel. The law is taken at
// the end of the step of dt for a body of that inverse mass along the axis (implicitly), so
// stiff springs under light or slender bodies stay stable; the compression speed passed in
// already holds the step's acceleration from gravity. dt 0 gives the law as it stands.
float SuspensionForce(const NxSpringDesc& suspension, float travel, float compression, float compressionSpeed,
                      float dt, float inverseMass);

// (axle speed x radius - forward speed) / max(|forward speed|, 1): positive when the wheel spins
// faster than the ground passes.
float LongitudinalSlip(float axleSpeed, float radius, float forwardSpeed);
// sideways speed / max(|forward speed|, 1).
float LateralSlip(float sidewaysSpeed, float forwardSpeed);

// The tire forces on the body: along the rolling direction with the longitudinal slip (a wheel
// spinning ahead of the ground drives the body on), against the lateral slip.
float LongitudinalTireForce(const NxTireFunctionDesc& function, float slip);
float LateralTireForce(const NxTireFunctionDesc& function, float slip);

// The force with its size cut to what removes the slip speed within one step of dt for the
// inverse mass that the force sees; an explicit step with larger forces would overshoot.
float LimitToSlipSpeed(float force, float slipSpeed, float dt, float inverseMass);

// The axle speed after dt: the motor, the ground's reaction (-longitudinal force x radius) and
// the brake turn a solid disc of inertia mass x radius^2 / 2; the brake stops the axle but never
// turns it back.
float StepAxleSpeed(float axleSpeed, float dt, float motorTorque, float brakeTorque, float longitudinalForce,
                    float radius, float inverseWheelMass);

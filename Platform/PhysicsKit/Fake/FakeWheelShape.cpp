/*
 * Implements the setters of a fake wheel shape, which simulates nothing. A setter first records
 * the call under its NxWheelShape name with its arguments as numbers, then overwrites its stored
 * value, so a test can check both the call log and the resulting state. Ground contact is the
 * exception: ScriptContact plants it and getContact plays it back, neither leaving a record. The
 * factory at the end builds the shape from a general descriptor.
 */
#include "Platform/PhysicsKit/Fake/FakeWheelShape.h"

namespace
{
// Flattens a tire curve into five numbers for the record; a test that compares arguments depends
// on this order.
std::vector<double> CurveArgs(const NxTireFunctionDesc& f)
{
    return {f.extremumSlip, f.extremumValue, f.asymptoteSlip, f.asymptoteValue, f.stiffnessFactor};
}
} // namespace

void FakeWheelShape::setRadius(float radius)
{
    Record("NxWheelShape::setRadius", {radius});
    m_Desc.radius = radius;
}

void FakeWheelShape::setSuspensionTravel(float travel)
{
    Record("NxWheelShape::setSuspensionTravel", {travel});
    m_Desc.suspensionTravel = travel;
}

void FakeWheelShape::setSuspension(const NxSpringDesc& spring)
{
    Record("NxWheelShape::setSuspension", {spring.spring, spring.damper, spring.targetValue});
    m_Desc.suspension = spring;
}

void FakeWheelShape::setLongitudalTireForceFunction(const NxTireFunctionDesc& function)
{
    Record("NxWheelShape::setLongitudalTireForceFunction", CurveArgs(function));
    m_Desc.longitudalTireForceFunction = function;
}

void FakeWheelShape::setLateralTireForceFunction(const NxTireFunctionDesc& function)
{
    Record("NxWheelShape::setLateralTireForceFunction", CurveArgs(function));
    m_Desc.lateralTireForceFunction = function;
}

void FakeWheelShape::setInverseWheelMass(float inverseMass)
{
    Record("NxWheelShape::setInverseWheelMass", {inverseMass});
    m_Desc.inverseWheelMass = inverseMass;
}

void FakeWheelShape::setWheelFlags(uint32_t flags)
{
    // A double holds any 32-bit flag word exactly, so no bit is lost in the record.
    Record("NxWheelShape::setWheelFlags", {static_cast<double>(flags)});
    m_Desc.wheelFlags = flags;
}

void FakeWheelShape::setMotorTorque(float torque)
{
    Record("NxWheelShape::setMotorTorque", {torque});
    m_Desc.motorTorque = torque;
}

void FakeWheelShape::setBrakeTorque(float torque)
{
    Record("NxWheelShape::setBrakeTorque", {torque});
    m_Desc.brakeTorque = torque;
}

void FakeWheelShape::setSteerAngle(float angle)
{
    Record("NxWheelShape::setSteerAngle", {angle});
    m_Desc.steerAngle = angle;
}

void FakeWheelShape::setAxleSpeed(float speed)
{
    Record("NxWheelShape::setAxleSpeed", {speed});
    m_AxleSpeed = speed;
}

NxShape* FakeWheelShape::getContact(NxWheelContactData& contact) const
{
    // With no ground the caller's contact is left untouched, so the returned pointer must be
    // tested before the contact is read.
    if (m_Ground != nullptr)
        contact = m_Contact;
    return m_Ground;
}

void FakeWheelShape::ScriptContact(NxShape* ground, const NxWheelContactData& contact)
{
    m_Ground = ground;
    m_Contact = contact;
}

std::unique_ptr<NxShape> MakeFakeWheelShape(NxActor& actor, const NxShapeDesc& desc)
{
    // The cast is unchecked: desc must really be an NxWheelShapeDesc.
    return std::make_unique<FakeWheelShape>(actor, static_cast<const NxWheelShapeDesc&>(desc));
}

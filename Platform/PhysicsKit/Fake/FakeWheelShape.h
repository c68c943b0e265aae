/*
 * Declares a wheel shape that stands in for the physics engine's own in tests. The getters read
 * back from one stored descriptor that the setters change, so creation values and later changes
 * are seen through the same path. Axle speed and ground contact are kept beside the descriptor, as
 * they are not part of it.
 */
#pragma once

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/NxWheelShape.h"

#include <memory>

// The fake's wheel: the descriptor kept whole, every setter recorded and stored as given (the
// fake validates nothing after creation); contact and axle speed answer what a test scripts.
class FakeWheelShape : public FakeShapeOf<NxWheelShape>
{
public:
    // The descriptor is copied into m_Desc, so later setters do not alter the caller's.
    FakeWheelShape(NxActor& actor, const NxWheelShapeDesc& desc) : FakeShapeOf(actor, desc), m_Desc(desc) {}
    NxShapeType getType() const override { return NX_SHAPE_WHEEL; }
    NxWheelShape* isWheel() override { return this; }

    void setRadius(float radius) override;
    float getRadius() const override { return m_Desc.radius; }
    void setSuspensionTravel(float travel) override;
    float getSuspensionTravel() const override { return m_Desc.suspensionTravel; }
    void setSuspension(const NxSpringDesc& spring) override;
    NxSpringDesc getSuspension() const override { return m_Desc.suspension; }
    void setLongitudalTireForceFunction(const NxTireFunctionDesc& function) override;
    NxTireFunctionDesc getLongitudalTireForceFunction() const override { return m_Desc.longitudalTireForceFunction; }
    void setLateralTireForceFunction(const NxTireFunctionDesc& function) override;
    NxTireFunctionDesc getLateralTireForceFunction() const override { return m_Desc.lateralTireForceFunction; }
    void setInverseWheelMass(float inverseMass) override;
    float getInverseWheelMass() const override { return m_Desc.inverseWheelMass; }
    void setWheelFlags(uint32_t flags) override;
    uint32_t getWheelFlags() const override { return m_Desc.wheelFlags; }
    void setMotorTorque(float torque) override;
    float getMotorTorque() const override { return m_Desc.motorTorque; }
    void setBrakeTorque(float torque) override;
    float getBrakeTorque() const override { return m_Desc.brakeTorque; }
    void setSteerAngle(float angle) override;
    float getSteerAngle() const override { return m_Desc.steerAngle; }
    void setAxleSpeed(float speed) override;
    float getAxleSpeed() const override { return m_AxleSpeed; }
    NxShape* getContact(NxWheelContactData& contact) const override;

    // What getContact answers from now on; null ground puts the wheel in the air.
    void ScriptContact(NxShape* ground, const NxWheelContactData& contact = {});
    // Shows the current state, not the one at creation; the axle speed has to be read through
    // getAxleSpeed.
    const NxWheelShapeDesc& GetDesc() const { return m_Desc; }

protected:
    // Follows setRadius, since it reads the live descriptor: a radius of 0.5 gives 0.5 on all
    // three axes.
    NxVec3 LocalExtents() const override { return NxVec3(m_Desc.radius, m_Desc.radius, m_Desc.radius); }

private:
    NxWheelShapeDesc m_Desc;
    // Zero until setAxleSpeed is called; no torque or brake value changes it.
    float m_AxleSpeed = 0.0f;
    // A plain pointer that is not owned here; the scripted shape must stay alive as long as
    // callers may use what getContact returns.
    NxShape* m_Ground = nullptr;
    NxWheelContactData m_Contact;
};

std::unique_ptr<NxShape> MakeFakeWheelShape(NxActor& actor, const NxShapeDesc& desc);

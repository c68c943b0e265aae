#pragma once

#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/JointRecords.h"

namespace Tovak
{

// Turns about one axis (a kit revolute joint) with optional limits, motor and spring.
class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Joint, 59)
    DECLARE_OBJECT_SERIALIZE()
public:
    HingeJoint(MemoryLabel label, ObjectCreationMode mode);

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void ApplyDescriptor() override;

    const JointLimits& GetLimits() const { return m_Limits; }
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointMotor& GetMotor() const { return m_Motor; }
    bool GetUseLimits() const { return m_UseLimits != 0; }
    bool GetUseMotor() const { return m_UseMotor != 0; }
    bool GetUseSpring() const { return m_UseSpring != 0; }
    // These act on any live kit joint, whatever its state or the component's activity.
    void SetLimits(const JointLimits& limits);
    void SetMotor(const JointMotor& motor);
    void SetSpring(const JointSpring& spring);
    void SetUseLimits(bool use);
    void SetUseMotor(bool use);
    void SetUseSpring(bool use);
    // Degrees and degrees per second; 0 without a kit joint.
    float GetAngle() const;
    float GetVelocity() const;

private:
    NxRevoluteJoint* Live() const { return m_Joint != nullptr ? m_Joint->isRevoluteJoint() : nullptr; }
    void ChangeFlag(uint32_t bit, bool set);

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    uint8_t m_UseLimits;
    uint8_t m_UseMotor;
    uint8_t m_UseSpring;
};

} // namespace Tovak

void RegisterHingeJointCallbacks();

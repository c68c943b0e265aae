/*
 * Drives a kit revolute joint from serialized limits, motor and spring records, each with its own
 * on/off byte. ApplyDescriptor pushes the whole state at once; the setters store the field first
 * and then patch the live joint if there is one. A value set without a live joint is therefore not
 * lost, because the next ApplyDescriptor reads it from the field.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/JointTemplates.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace Tovak
{

HingeJoint::HingeJoint(MemoryLabel label, ObjectCreationMode mode)
    : Joint(label, mode), m_UseLimits(0), m_UseMotor(0), m_UseSpring(0)
{
}

// The order of these calls is the saved layout. Each one-byte switch is followed by Align so that
// the record after it starts on an aligned position; moving or dropping a line would misread
// existing binary data.
template <class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    TransferLeading(transfer, true, true);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferTrailing(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)

void HingeJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateLiveFrames<NxRevoluteJointDesc>(1);
}

void HingeJoint::SetAnchor(const Vector3f& anchor)
{
    // Flag 2 rewrites the anchors alone. The live normals stay as they were, although
    // CalculateGlobalFrame also uses the anchor to derive a normal.
    m_Anchor = anchor;
    UpdateLiveFrames<NxRevoluteJointDesc>(2);
}

void HingeJoint::ApplyDescriptor()
{
    if (!HasOwnRigidbody())
        return;
    NxRevoluteJointDesc desc;
    // The read-back has to come first, since it would otherwise overwrite the motor, limits and
    // spring filled in below.
    ReadLiveDescriptor(desc);
    desc.motor = ToKitMotor(m_Motor);
    desc.limit = ToKitLimits(m_Limits);
    desc.spring = ToKitSpring(m_Spring);
    desc.flags = (m_UseMotor ? NX_RJF_MOTOR_ENABLED : 0) | (m_UseLimits ? NX_RJF_LIMIT_ENABLED : 0) |
                 (m_UseSpring ? NX_RJF_SPRING_ENABLED : 0);
    FinalizeDescriptor(desc, false);
    LoadOrCreate(desc);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    if (NxRevoluteJoint* live = Live())
    {
        // Reversed limits are put in order just for the kit. With min 30 and max -10, GetLimits
        // still returns them as given while the kit gets -10 as its low end.
        live->setLimits(ToKitLimits(m_Limits));
        live->setMotor(ToKitMotor(m_Motor));
    }
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    if (NxRevoluteJoint* live = Live())
        live->setMotor(ToKitMotor(m_Motor));
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (NxRevoluteJoint* live = Live())
        live->setSpring(ToKitSpring(m_Spring));
}

// Reads the live flags and changes one bit, so the other switches survive. Without a live joint
// nothing is needed here, because the calling setter has already stored its byte.
void HingeJoint::ChangeFlag(uint32_t bit, bool set)
{
    NxRevoluteJoint* live = Live();
    if (live == nullptr)
        return;
    const uint32_t flags = live->getFlags();
    live->setFlags(set ? flags | bit : flags & ~bit);
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use ? 1 : 0;
    ChangeFlag(NX_RJF_LIMIT_ENABLED, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use ? 1 : 0;
    ChangeFlag(NX_RJF_MOTOR_ENABLED, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use ? 1 : 0;
    ChangeFlag(NX_RJF_SPRING_ENABLED, use);
}

float HingeJoint::GetAngle() const
{
    NxRevoluteJoint* live = Live();
    return live != nullptr ? JointRadiansToDegrees(live->getAngle()) : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    NxRevoluteJoint* live = Live();
    return live != nullptr ? JointRadiansToDegrees(live->getVelocity()) : 0.0f;
}

} // namespace Tovak

namespace
{
void RegisterHingeJointClass()
{
    RegisterClassAfterBase<Tovak::HingeJoint>(&RegisterJointClass, false);
}
} // namespace

void RegisterHingeJointCallbacks()
{
    RegisterClassCallbacks(Tovak::HingeJoint::GetClassIDStatic(), &RegisterHingeJointClass, nullptr, nullptr);
}

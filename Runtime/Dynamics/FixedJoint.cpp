/*
 * Builds a weld between two bodies on top of the shared joint base. ApplyDescriptor runs the
 * base's steps in order: check the own body, read back any live joint, finalize actors and frames,
 * then load or create. The two setters touch just part of a live joint's frames and leave the rest
 * alone.
 */
#include "Runtime/Dynamics/FixedJoint.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/JointTemplates.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace Tovak
{

template <class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    TransferLeading(transfer, false, false);
    TransferTrailing(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

void FixedJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateLiveFrames<NxD6JointDesc>(1);
}

void FixedJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateLiveFrames<NxD6JointDesc>(2);
}

void FixedJoint::ApplyDescriptor()
{
    if (!HasOwnRigidbody())
        return;
    NxD6JointDesc desc;
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
    // The locks are written before the read-back: a first build uses them as they stand, while a
    // live joint hands back the motions it was created with.
    ReadLiveDescriptor(desc);
    FinalizeDescriptor(desc, false);
    LoadOrCreate(desc);
}

} // namespace Tovak

namespace
{
void RegisterFixedJointClass()
{
    RegisterClassAfterBase<Tovak::FixedJoint>(&RegisterJointClass, false);
}
} // namespace

void RegisterFixedJointCallbacks()
{
    RegisterClassCallbacks(Tovak::FixedJoint::GetClassIDStatic(), &RegisterFixedJointClass, nullptr, nullptr);
}

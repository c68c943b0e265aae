/*
 * Drives a kit distance joint from four stored values: two distances, a spring and a damper. Each
 * setter stores its value and then edits the descriptor of the live joint, while ApplyDescriptor
 * writes all four at once and loads or creates the joint. Both ways go through WriteDistances, so
 * the limits reach the kit in order.
 */
#include "Runtime/Dynamics/SpringJoint.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/JointTemplates.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>

namespace Tovak
{

SpringJoint::SpringJoint(MemoryLabel label, ObjectCreationMode mode)
    : Joint(label, mode), m_MinDistance(0.0f), m_MaxDistance(0.5f), m_Spring(2.0f), m_Damper(0.2f)
{
}

void SpringJoint::ResetDefaults()
{
    Super::ResetDefaults();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

template <class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    // The base class's fields are split around this class's own, so these calls fix the stored
    // order and must stay where they are.
    TransferLeading(transfer, true, false);
    transfer.Transfer(m_Spring, "m_Spring", kMetaFlagSetting);
    transfer.Transfer(m_Damper, "m_Damper", kMetaFlagSetting);
    transfer.Transfer(m_MinDistance, "m_MinDistance", kMetaFlagSetting);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", kMetaFlagSetting);
    TransferTrailing(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

void SpringJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateLiveFrames<NxDistanceJointDesc>(1);
}

void SpringJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateLiveFrames<NxDistanceJointDesc>(2);
}

void SpringJoint::WriteDistances(NxDistanceJointDesc& desc) const
{
    // Only the descriptor is sorted and the fields keep what was set. A minimum of 3 with a
    // maximum of 1 gives the kit a range of 1 to 3, so the two setters may be called in either
    // order.
    desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
    desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
}

void SpringJoint::ApplyDescriptor()
{
    if (!HasOwnRigidbody())
        return;
    NxDistanceJointDesc desc;
    // Read before anything is written, so that the values below replace what was read and not the
    // other way round.
    ReadLiveDescriptor(desc);
    WriteDistances(desc);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    // Added to the flags already there. Both limits and the spring are switched on together.
    desc.flags |= NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED;
    FinalizeDescriptor(desc, false);
    LoadOrCreate(desc);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    ReadChangeLoad<NxDistanceJointDesc>([&](NxDistanceJointDesc& desc) { desc.spring.spring = spring; });
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    ReadChangeLoad<NxDistanceJointDesc>([&](NxDistanceJointDesc& desc) { desc.spring.damper = damper; });
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    // Both limits are rewritten, since one change can swap them: with a stored maximum of 0.5, a
    // new minimum of 2 gives 0.5 to 2.
    ReadChangeLoad<NxDistanceJointDesc>([&](NxDistanceJointDesc& desc) { WriteDistances(desc); });
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    ReadChangeLoad<NxDistanceJointDesc>([&](NxDistanceJointDesc& desc) { WriteDistances(desc); });
}

} // namespace Tovak

namespace
{
void RegisterSpringJointClass()
{
    RegisterClassAfterBase<Tovak::SpringJoint>(&RegisterJointClass, false);
}
} // namespace

void RegisterSpringJointCallbacks()
{
    RegisterClassCallbacks(Tovak::SpringJoint::GetClassIDStatic(), &RegisterSpringJointClass, nullptr, nullptr);
}

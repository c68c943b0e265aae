/*
 * Holds the shared steps by which concrete joints read, change, load and serialise their kit
 * joint, written once for each descriptor type. That type picks a Live overload, which turns
 * m_Joint into the matching joint class or null, and the templates then work through saveToDesc
 * and loadFromDesc. Serialisation is split into a leading and a trailing part, which leaves room
 * for a joint's own fields in between.
 */
#pragma once

// The joint base's patterns, for the concrete joints' sources only.

#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace Tovak
{
namespace JointDetail
{
inline NxD6Joint* Live(NxJoint* joint, const NxD6JointDesc*)
{
    return joint != nullptr ? joint->isD6Joint() : nullptr;
}
inline NxRevoluteJoint* Live(NxJoint* joint, const NxRevoluteJointDesc*)
{
    return joint != nullptr ? joint->isRevoluteJoint() : nullptr;
}
inline NxDistanceJoint* Live(NxJoint* joint, const NxDistanceJointDesc*)
{
    return joint != nullptr ? joint->isDistanceJoint() : nullptr;
}
} // namespace JointDetail

// Any state but broken: a live joint in another state still has frames worth keeping.
template <class Desc>
bool Joint::ReadLiveDescriptor(Desc& desc)
{
    auto* live = JointDetail::Live(m_Joint, &desc);
    if (live == nullptr || m_Joint->getState() == NX_JS_BROKEN)
        return false;
    live->saveToDesc(desc);
    return true;
}

// Reuses a joint of the descriptor's kind; a missing, differently typed or still broken one leads
// to createJoint instead. Without a scene, m_Joint ends up null.
template <class Desc>
void Joint::LoadOrCreate(Desc& desc)
{
    if (auto* live = JointDetail::Live(m_Joint, &desc))
    {
        live->loadFromDesc(desc);
        if (m_Joint->getState() != NX_JS_BROKEN)
            return;
        // A joint that stays broken comes back only as a new one.
        Cleanup();
    }
    else if (m_Joint != nullptr)
        Cleanup();
    NxScene* scene = GetPhysicsScene();
    m_Joint = scene != nullptr ? scene->createJoint(desc) : nullptr;
}

// Desc cannot be deduced from the argument, so callers name it. The typed null pointer only
// selects the Live overload.
template <class Desc, class Change>
void Joint::ReadChangeLoad(Change change)
{
    auto* live = JointDetail::Live(m_Joint, static_cast<const Desc*>(nullptr));
    if (live == nullptr)
        return;
    Desc desc;
    live->saveToDesc(desc);
    change(desc);
    live->loadFromDesc(desc);
}

// Going through the descriptor keeps the joint's other settings, since they are saved and loaded
// back around the frame change.
template <class Desc>
void Joint::UpdateLiveFrames(int flags)
{
    if (IsActive())
        ReadChangeLoad<Desc>([&](Desc& desc) { ComputeLocalFrames(desc, flags); });
}

template <class TransferFunction>
void Joint::TransferLeading(TransferFunction& transfer, bool anchor, bool axis)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kMetaFlagSetting);
    if (anchor)
        transfer.Transfer(m_Anchor, "m_Anchor", kMetaFlagSetting);
    if (axis)
        transfer.Transfer(m_Axis, "m_Axis", kMetaFlagSetting);
}

template <class TransferFunction>
void Joint::TransferTrailing(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}

} // namespace Tovak

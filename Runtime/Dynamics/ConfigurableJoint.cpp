/*
 * Keeps the settings of a joint in plain fields and carries them into the physics kit's D6 joint.
 * A setter stores its value first, so a value set while there is no kit joint waits in the field
 * until ApplyDescriptor builds one. Most setters then reload a whole descriptor, the target
 * setters call the live joint directly, and the world-space and swap settings tear the kit joint
 * down and build it again. Axis and anchor changes recompute just their own part of the joint
 * frames. Frames are computed unswapped and exchanged afterwards, so each freshly computed part
 * must be swapped exactly once.
 */
#include "Runtime/Dynamics/ConfigurableJoint.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/JointTemplates.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <cfloat>
#include <utility>

namespace Tovak
{

namespace
{
// Mode none with zeros, and the largest finite float as the last value rather than zero.
constexpr JointDrive kDriveOff{kJointDriveNone, 0.0f, 0.0f, FLT_MAX};

// The frame parts the flags name, exchanged between the two actors.
void SwapFrames(NxJointDesc& desc, int flags)
{
    // Bit 1 moves axis and normal together, since the two make up one orientation; bit 2 moves the
    // anchor. A new joint passes 3 and exchanges all three pairs.
    if (flags & 1)
    {
        std::swap(desc.localAxis[0], desc.localAxis[1]);
        std::swap(desc.localNormal[0], desc.localNormal[1]);
    }
    if (flags & 2)
        std::swap(desc.localAnchor[0], desc.localAnchor[1]);
}
} // namespace

ConfigurableJoint::ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode)
{
    // A loaded joint reads every field and a new one is reset; this only keeps memory defined.
    ResetOwnFields();
}

// Shared by the constructor and ResetDefaults. It covers only the fields declared in this class;
// the axis and anchor belong to the base. With all six motions free and all drives off, a reset
// joint neither restricts nor drives the bodies.
void ConfigurableJoint::ResetOwnFields()
{
    for (int& motion : m_Motions)
        motion = kJointMotionFree;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = kDriveOff;
    m_ProjectionMode = kJointProjectionNone;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = kRotationDriveTwistAndSwing;
    m_ConfiguredInWorldSpace = 0;
    m_SwapBodies = 0;
    m_TargetPosition = Vector3f(0, 0, 0);
    // The identity rotation, with w as the last component.
    m_TargetRotation = Quaternionf(0, 0, 0, 1);
    m_TargetVelocity = Vector3f(0, 0, 0);
    m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

void ConfigurableJoint::ResetDefaults()
{
    Super::ResetDefaults();
    ResetOwnFields();
}

// The order of the calls is the order of the data and differs from the declaration order: the
// angular X drive goes before the YZ drive here, but after it in the class. Reordering the members
// is harmless, reordering these calls is not.
template <class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    TransferLeading(transfer, true, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_Motions[0], "m_XMotion");
    transfer.Transfer(m_Motions[1], "m_YMotion");
    transfer.Transfer(m_Motions[2], "m_ZMotion");
    transfer.Transfer(m_Motions[3], "m_AngularXMotion");
    transfer.Transfer(m_Motions[4], "m_AngularYMotion");
    transfer.Transfer(m_Motions[5], "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // The two flags before this are single bytes, so the stream is aligned again before the base's
    // trailing fields.
    transfer.Align();
    TransferTrailing(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

void ConfigurableJoint::CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // Works on copies, so that the fields keep the vectors exactly as they were set.
    Vector3f localAxis = m_Axis;
    // An axis shorter than about 0.003 has no usable direction and falls back to x. For example
    // (0.001, 0, 0) has a squared length of 1e-6 and is replaced, while (0.01, 0, 0) gives 1e-4
    // and is kept.
    if (SqrMagnitude(localAxis) < 1e-5f)
        localAxis = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f localNormal = m_SecondaryAxis;
    // The secondary axis as set need not be perpendicular to the axis, but the joint frame needs
    // an orthonormal pair.
    OrthoNormalize(localAxis, localNormal);
    Transform& transform = *static_cast<Transform*>(GetGameObject()->QueryTransform());
    // The anchor is local to the object in both modes; only the two directions heed
    // m_ConfiguredInWorldSpace. With it set, an axis of (1, 0, 0) stays the world's x however the
    // object is turned.
    anchor = transform.TransformPoint(m_Anchor);
    axis = m_ConfiguredInWorldSpace ? localAxis : transform.TransformDirection(localAxis);
    normal = m_ConfiguredInWorldSpace ? localNormal : transform.TransformDirection(localNormal);
}

// Writes everything but the frames: local anchors, axes and normals are left as they are in the
// descriptor. That lets UpdateKitJoint lay the settings over a descriptor read from the live joint
// without moving the joint.
void ConfigurableJoint::FillDescriptor(NxD6JointDesc& desc) const
{
    // The casts carry the stored numbers over unchanged, so the motion values must stay equal to
    // the kit's enumeration.
    desc.xMotion = static_cast<NxD6JointMotion>(m_Motions[0]);
    desc.yMotion = static_cast<NxD6JointMotion>(m_Motions[1]);
    desc.zMotion = static_cast<NxD6JointMotion>(m_Motions[2]);
    // Rotation about the joint's x axis is the kit's twist, about y swing1 and about z swing2. The
    // limits and drives below follow the same mapping.
    desc.twistMotion = static_cast<NxD6JointMotion>(m_Motions[3]);
    desc.swing1Motion = static_cast<NxD6JointMotion>(m_Motions[4]);
    desc.swing2Motion = static_cast<NxD6JointMotion>(m_Motions[5]);
    // The second argument tells angular limits (true) from the linear one (false).
    desc.linearLimit = ToKitSoftLimit(m_LinearLimit, false);
    desc.swing1Limit = ToKitSoftLimit(m_AngularYLimit, true);
    desc.swing2Limit = ToKitSoftLimit(m_AngularZLimit, true);
    desc.twistLimit = ToKitTwistLimits(m_LowAngularXLimit, m_HighAngularXLimit);
    desc.xDrive = ToKitDrive(m_XDrive);
    desc.yDrive = ToKitDrive(m_YDrive);
    desc.zDrive = ToKitDrive(m_ZDrive);
    desc.swingDrive = ToKitDrive(m_AngularYZDrive);
    desc.twistDrive = ToKitDrive(m_AngularXDrive);
    desc.slerpDrive = ToKitDrive(m_SlerpDrive);
    desc.projectionMode = static_cast<NxJointProjectionMode>(m_ProjectionMode);
    desc.projectionDistance = m_ProjectionDistance;
    // Stored in degrees, handed over in radians: the default 5 becomes about 0.087.
    desc.projectionAngle = JointDegreesToRadians(m_ProjectionAngle);
    // Assigns the whole flag word, so flags read from a live joint are replaced. Any mode other
    // than twist and swing selects the slerp drive.
    desc.flags = m_RotationDriveMode != kRotationDriveTwistAndSwing ? NX_D6JOINT_SLERP_DRIVE : 0;
    desc.driveAngularVelocity = ToNx(m_TargetAngularVelocity);
    desc.driveOrientation = ToNx(m_TargetRotation);
    desc.driveLinearVelocity = ToNx(m_TargetVelocity);
    desc.drivePosition = ToNx(m_TargetPosition);
}

void ConfigurableJoint::ApplyDescriptor()
{
    if (!HasOwnRigidbody())
        return;
    NxD6JointDesc desc;
    // Must come before FillDescriptor, so that the fields win over whatever was read from an
    // existing joint.
    ReadLiveDescriptor(desc);
    FillDescriptor(desc);
    // Frames read back from a live joint are already arranged for the swap.
    if (FinalizeDescriptor(desc, m_SwapBodies != 0) && m_SwapBodies)
        SwapFrames(desc, 3);
    LoadOrCreate(desc);
}

void ConfigurableJoint::UpdateKitJoint()
{
    // A broken joint is left alone; the new value stays in its field for the next joint that is
    // built.
    if (m_Joint == nullptr || m_Joint->getState() == NX_JS_BROKEN)
        return;
    ReadChangeLoad<NxD6JointDesc>([&](NxD6JointDesc& desc) { FillDescriptor(desc); });
}

// Cleanup comes first so that ApplyDescriptor finds no live joint whose old frames it would keep.
// An inactive joint is only cleaned up.
void ConfigurableJoint::RecreateKitJoint()
{
    Cleanup();
    if (IsActive())
        ApplyDescriptor();
}

// Recomputes the parts named by flags (1 axis and normal, 2 anchor) and swaps only those. The
// other part comes from the live joint already swapped: after SetAnchor with swapped bodies,
// exchanging the axes as well would undo their arrangement.
void ConfigurableJoint::ReFrame(int flags)
{
    if (!IsActive())
        return;
    ReadChangeLoad<NxD6JointDesc>([&](NxD6JointDesc& desc) {
        ComputeLocalFrames(desc, flags);
        if (m_SwapBodies)
            SwapFrames(desc, flags);
    });
}

void ConfigurableJoint::SetMotion(int index, int motion)
{
    m_Motions[index] = motion;
    UpdateKitJoint();
}

// Type is spelled out in each use because records are passed by reference and plain numbers by
// value. The field is written before the update, which reads the fields.
#define TOVAK_CONFIGURABLE_SETTER(Name, Type, field) \
    void ConfigurableJoint::Name(Type value)         \
    {                                                \
        field = value;                               \
        UpdateKitJoint();                            \
    }

TOVAK_CONFIGURABLE_SETTER(SetLinearLimit, const SoftJointLimit&, m_LinearLimit)
TOVAK_CONFIGURABLE_SETTER(SetLowAngularXLimit, const SoftJointLimit&, m_LowAngularXLimit)
TOVAK_CONFIGURABLE_SETTER(SetHighAngularXLimit, const SoftJointLimit&, m_HighAngularXLimit)
TOVAK_CONFIGURABLE_SETTER(SetAngularYLimit, const SoftJointLimit&, m_AngularYLimit)
TOVAK_CONFIGURABLE_SETTER(SetAngularZLimit, const SoftJointLimit&, m_AngularZLimit)
TOVAK_CONFIGURABLE_SETTER(SetXDrive, const JointDrive&, m_XDrive)
TOVAK_CONFIGURABLE_SETTER(SetYDrive, const JointDrive&, m_YDrive)
TOVAK_CONFIGURABLE_SETTER(SetZDrive, const JointDrive&, m_ZDrive)
TOVAK_CONFIGURABLE_SETTER(SetAngularXDrive, const JointDrive&, m_AngularXDrive)
TOVAK_CONFIGURABLE_SETTER(SetAngularYZDrive, const JointDrive&, m_AngularYZDrive)
TOVAK_CONFIGURABLE_SETTER(SetSlerpDrive, const JointDrive&, m_SlerpDrive)
TOVAK_CONFIGURABLE_SETTER(SetProjectionMode, int, m_ProjectionMode)
TOVAK_CONFIGURABLE_SETTER(SetProjectionDistance, float, m_ProjectionDistance)
TOVAK_CONFIGURABLE_SETTER(SetProjectionAngle, float, m_ProjectionAngle)
TOVAK_CONFIGURABLE_SETTER(SetRotationDriveMode, int, m_RotationDriveMode)

#undef TOVAK_CONFIGURABLE_SETTER

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    // The target setters pass one value to the live joint instead of reloading a descriptor. The
    // field is still needed, because the next FillDescriptor sends it again and would otherwise
    // restore the old target.
    m_TargetPosition = position;
    if (NxD6Joint* live = Live())
        live->setDrivePosition(ToNx(position));
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = rotation;
    if (NxD6Joint* live = Live())
        live->setDriveOrientation(ToNx(rotation));
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (NxD6Joint* live = Live())
        live->setDriveLinearVelocity(ToNx(velocity));
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (NxD6Joint* live = Live())
        live->setDriveAngularVelocity(ToNx(velocity));
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool world)
{
    m_ConfiguredInWorldSpace = world ? 1 : 0;
    RecreateKitJoint();
}

void ConfigurableJoint::SetSwapBodies(bool swap)
{
    m_SwapBodies = swap ? 1 : 0;
    RecreateKitJoint();
}

void ConfigurableJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ReFrame(1);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    ReFrame(1);
}

void ConfigurableJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ReFrame(2);
}

} // namespace Tovak

namespace
{
void RegisterConfigurableJointClass()
{
    // Names the registration of the base class, which has to be registered before this one.
    RegisterClassAfterBase<Tovak::ConfigurableJoint>(&RegisterJointClass, false);
}
} // namespace

void RegisterConfigurableJointCallbacks()
{
    RegisterClassCallbacks(Tovak::ConfigurableJoint::GetClassIDStatic(), &RegisterConfigurableJointClass, nullptr,
                           nullptr);
}

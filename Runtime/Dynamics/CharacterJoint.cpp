/*
 * Configures a kit D6 joint whose translation is locked and whose twist and two swings are
 * limited. ApplyDescriptor builds the whole descriptor from the fields, while the limit, drive and
 * frame setters store their value and change only their part through ReadChangeLoad.
 * CalculateGlobalFrame also leaves behind the rotation that SetTargetRotation needs to express a
 * target in the joint's frame, so the frame has to be calculated before a target is converted.
 * Target rotation needs a live joint, whereas the other settings are kept without one.
 */
#include "Runtime/Dynamics/CharacterJoint.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/JointTemplates.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>

namespace Tovak
{

namespace
{
// Shared by the constructor and ResetDefaults so that both start from the same limits.
void ResetLimits(SoftJointLimit& low, SoftJointLimit& high, SoftJointLimit& swing1, SoftJointLimit& swing2)
{
    low = SoftJointLimit{-20.0f, 0.0f, 0.0f, 0.0f};
    high = SoftJointLimit{70.0f, 0.0f, 0.0f, 0.0f};
    swing1 = SoftJointLimit{40.0f, 0.0f, 0.0f, 0.0f};
    swing2 = SoftJointLimit{0.0f, 0.0f, 0.0f, 0.0f};
}

// Each edit of the descriptor applies this before its own change, so a joint loaded back has all
// three rotations limited whatever the descriptor held.
void LimitAngularMotions(NxD6JointDesc& desc)
{
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LIMITED;
}
} // namespace

CharacterJoint::CharacterJoint(MemoryLabel label, ObjectCreationMode mode)
    : Joint(label, mode), m_AngularDriveType(0), m_TargetRotation(0, 0, 0, 1), m_TargetAngularVelocity(0, 0, 0),
      m_FrameRotation(0, 0, 0, 1), m_SwingAxis(0, 1, 0), m_RotationDrive{kJointDriveNone, 50.0f, 5.0f, 20.0f}
{
    ResetLimits(m_LowTwistLimit, m_HighTwistLimit, m_Swing1Limit, m_Swing2Limit);
}

// The drive's numbers return to their defaults but its mode is kept, and the kit drive type is
// taken from that mode again so the two agree.
void CharacterJoint::ResetDefaults()
{
    Super::ResetDefaults();
    ResetLimits(m_LowTwistLimit, m_HighTwistLimit, m_Swing1Limit, m_Swing2Limit);
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
    m_AngularDriveType = static_cast<uint8_t>(m_RotationDrive.mode);
}

// Twist limits are signed positions about the axis, while a swing limit is a size and starts at 0.
// A low twist of -200 becomes -180 and a swing of -10 becomes 0.
void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

// The base class's fields are split around this class's own, so the order of the three parts
// belongs to the stored layout. The rotation drive and the targets are not transferred.
template <class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    TransferLeading(transfer, true, true);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferTrailing(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)

void CharacterJoint::CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    // An axis shorter than about 0.003 has no usable direction and is replaced by the local x
    // axis; the test compares the squared length with 0.00001. The swing axis is then made
    // perpendicular to it, because the joint frame needs two orthogonal unit directions.
    Vector3f localAxis = m_Axis;
    if (SqrMagnitude(localAxis) < 1e-5f)
        localAxis = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f localNormal = m_SwingAxis;
    OrthoNormalize(localAxis, localNormal);
    Transform& transform = *static_cast<Transform*>(GetGameObject()->QueryTransform());
    anchor = transform.TransformPoint(m_Anchor);
    axis = transform.TransformDirection(localAxis);
    normal = transform.TransformDirection(localNormal);

    // A side effect that SetTargetRotation depends on: the joint frame's rotation combined with
    // the inverse of the object's current rotation. For a unit quaternion the conjugate is the
    // inverse.
    Matrix3x3f rows;
    rows.SetRows(axis, normal, Cross(axis, normal));
    m_FrameRotation = MatrixToQuaternion(rows) * QuaternionConjugate(transform.GetRotation());
}

// The mode converted by ToKitDrive is overridden by the stored drive type. All three drives get
// the same values; the slerp flag set in ApplyDescriptor selects the one that turns about all axes
// together.
void CharacterJoint::WriteAngularDrives(NxD6JointDesc& desc) const
{
    NxJointDriveDesc drive = ToKitDrive(m_RotationDrive);
    drive.driveType = m_AngularDriveType;
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = drive;
}

// Starts from the live descriptor, so what is not written here is carried over. Without a
// rigidbody of its own the object has nothing to join and the call does nothing.
void CharacterJoint::ApplyDescriptor()
{
    if (!HasOwnRigidbody())
        return;
    NxD6JointDesc desc;
    ReadLiveDescriptor(desc);
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.twistLimit = ToKitTwistLimits(m_LowTwistLimit, m_HighTwistLimit);
    desc.swing1Limit = ToKitSoftLimit(m_Swing1Limit, true);
    desc.swing2Limit = ToKitSoftLimit(m_Swing2Limit, true);
    LimitAngularMotions(desc);
    desc.flags = NX_D6JOINT_SLERP_DRIVE;
    WriteAngularDrives(desc);
    desc.driveAngularVelocity = ToNx(m_TargetAngularVelocity);
    FinalizeDescriptor(desc, false);
    LoadOrCreate(desc);
    // Has to follow LoadOrCreate, because SetTargetRotation ignores the call without a live joint.
    // It replaces the stored target with the object's current rotation.
    SetTargetRotation(static_cast<Transform*>(GetGameObject()->QueryTransform())->GetRotation());
}

// The kit keeps both twist ends in one pair, so changing either end writes the two stored values
// together.
void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    ReadChangeLoad<NxD6JointDesc>([&](NxD6JointDesc& desc) {
        LimitAngularMotions(desc);
        desc.twistLimit = ToKitTwistLimits(m_LowTwistLimit, m_HighTwistLimit);
    });
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    ReadChangeLoad<NxD6JointDesc>([&](NxD6JointDesc& desc) {
        LimitAngularMotions(desc);
        desc.twistLimit = ToKitTwistLimits(m_LowTwistLimit, m_HighTwistLimit);
    });
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    ReadChangeLoad<NxD6JointDesc>([&](NxD6JointDesc& desc) {
        LimitAngularMotions(desc);
        desc.swing1Limit = ToKitSoftLimit(m_Swing1Limit, true);
    });
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    ReadChangeLoad<NxD6JointDesc>([&](NxD6JointDesc& desc) {
        LimitAngularMotions(desc);
        desc.swing2Limit = ToKitSoftLimit(m_Swing2Limit, true);
    });
}

// The drive type must be stored before the edit runs, since WriteAngularDrives reads it from the
// field.
void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
    m_AngularDriveType = static_cast<uint8_t>(drive.mode);
    ReadChangeLoad<NxD6JointDesc>([&](NxD6JointDesc& desc) {
        LimitAngularMotions(desc);
        WriteAngularDrives(desc);
    });
}

// The flags tell ComputeLocalFrames what changed: the axis setters pass 1 and the anchor setter 2.
// On an inactive joint the setters only store their value.
void CharacterJoint::ReFrame(int flags)
{
    if (!IsActive())
        return;
    ReadChangeLoad<NxD6JointDesc>([&](NxD6JointDesc& desc) {
        LimitAngularMotions(desc);
        ComputeLocalFrames(desc, flags);
    });
}

void CharacterJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ReFrame(1);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    ReFrame(1);
}

void CharacterJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ReFrame(2);
}

// Without a live D6 joint the request is dropped and the stored target stays as it was. A
// quaternion of almost no length cannot be normalized and becomes the identity.
void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    NxD6Joint* live = m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr;
    if (live == nullptr)
        return;
    m_TargetRotation = Magnitude(rotation) < 1e-5f ? Quaternionf(0, 0, 0, 1) : Normalize(rotation);
    // Changes the basis of the inverted target into the joint's frame. An identity target gives an
    // identity drive, whatever the frame rotation is, because the two outer factors cancel.
    const Quaternionf drive = m_FrameRotation * QuaternionConjugate(m_TargetRotation) * QuaternionConjugate(m_FrameRotation);
    live->setDriveOrientation(ToNx(drive));
}

// Unlike the target rotation this is stored even without a joint, and ApplyDescriptor writes it
// into the next descriptor.
void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (NxD6Joint* live = m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr)
        live->setDriveAngularVelocity(ToNx(velocity));
}

} // namespace Tovak

namespace
{
void RegisterCharacterJointClass()
{
    RegisterClassAfterBase<Tovak::CharacterJoint>(&RegisterJointClass, false);
}
} // namespace

void RegisterCharacterJointCallbacks()
{
    RegisterClassCallbacks(Tovak::CharacterJoint::GetClassIDStatic(), &RegisterCharacterJointClass, nullptr, nullptr);
}

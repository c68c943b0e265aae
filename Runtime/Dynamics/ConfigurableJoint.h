/*
 * Declares the settings through which other code configures a joint with six separately controlled
 * degrees of freedom. The getters answer from the stored fields and not from the kit joint, so
 * they return what was set or loaded even when no kit joint exists. The setters store and then
 * bring an existing kit joint up to date, so the fields are private and must not be changed
 * without such an update. The overrides supply the base class with the frame and descriptor of
 * this kind of joint.
 */
#pragma once

#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/JointRecords.h"
#include "Runtime/Math/Quaternionf.h"

namespace Tovak
{

// The kit's D6 joint almost field for field: each linear and angular degree of freedom locked,
// limited or free, with soft limits, drives, targets and projection.
class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint, 153)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConfigurableJoint(MemoryLabel label, ObjectCreationMode mode);

    void ResetDefaults() override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    // Gives a world-space anchor and an orthonormal axis and normal, which can therefore differ
    // from the vectors that were set.
    void CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void ApplyDescriptor() override;
    // Turns the joint frame around the axis; like SetAxis it recomputes the orientation and leaves
    // the anchor alone.
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // Motions: 0 locked, 1 limited, 2 free (index 0..2 linear x, y, z; 3..5 angular x, y, z).
    int GetMotion(int index) const { return m_Motions[index]; }
    // The index goes straight into m_Motions and must be 0 to 5; the per-axis setters below pass
    // fixed ones.
    void SetMotion(int index, int motion);
    int GetXMotion() const { return m_Motions[0]; }
    int GetAngularXMotion() const { return m_Motions[3]; }
    void SetXMotion(int motion) { SetMotion(0, motion); }
    void SetYMotion(int motion) { SetMotion(1, motion); }
    void SetZMotion(int motion) { SetMotion(2, motion); }
    void SetAngularXMotion(int motion) { SetMotion(3, motion); }
    void SetAngularYMotion(int motion) { SetMotion(4, motion); }
    void SetAngularZMotion(int motion) { SetMotion(5, motion); }

    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    void SetLinearLimit(const SoftJointLimit& limit);
    // The low and high X limits are the two ends of one twist range and reach the kit together,
    // while Y and Z have a single limit each.
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    void SetAngularYLimit(const SoftJointLimit& limit);
    void SetAngularZLimit(const SoftJointLimit& limit);

    const JointDrive& GetXDrive() const { return m_XDrive; }
    const JointDrive& GetYDrive() const { return m_YDrive; }
    const JointDrive& GetZDrive() const { return m_ZDrive; }
    const JointDrive& GetAngularXDrive() const { return m_AngularXDrive; }
    const JointDrive& GetAngularYZDrive() const { return m_AngularYZDrive; }
    const JointDrive& GetSlerpDrive() const { return m_SlerpDrive; }
    void SetXDrive(const JointDrive& drive);
    void SetYDrive(const JointDrive& drive);
    void SetZDrive(const JointDrive& drive);
    void SetAngularXDrive(const JointDrive& drive);
    // One drive serves both swing axes, so Y and Z cannot be driven differently.
    void SetAngularYZDrive(const JointDrive& drive);
    void SetSlerpDrive(const JointDrive& drive);

    int GetProjectionMode() const { return m_ProjectionMode; }
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    void SetProjectionMode(int mode);
    void SetProjectionDistance(float distance);
    void SetProjectionAngle(float degrees);
    // Chooses between the X and YZ drives and the slerp drive. All of them are sent to the kit in
    // either mode, so switching back needs no drive to be set again.
    void SetRotationDriveMode(int mode);

    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetPosition(const Vector3f& position);
    // Passed on as given, not normalised.
    void SetTargetRotation(const Quaternionf& rotation);
    void SetTargetVelocity(const Vector3f& velocity);
    void SetTargetAngularVelocity(const Vector3f& velocity);

    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace != 0; }
    bool GetSwapBodies() const { return m_SwapBodies != 0; }
    // Both make a new kit joint with fresh frames.
    void SetConfiguredInWorldSpace(bool world);
    void SetSwapBodies(bool swap);

private:
    // Leaves the base class's fields alone; ResetDefaults resets those first.
    void ResetOwnFields();
    void FillDescriptor(NxD6JointDesc& desc) const;
    // Read-change-load of every field while the kit joint simulates or is unbound.
    void UpdateKitJoint();
    void RecreateKitJoint();
    // Flags: 1 for axis and normal, 2 for the anchor. Does nothing on an inactive joint, which
    // gets its frames when it is built.
    void ReFrame(int flags);
    // Null without a kit joint, so callers test the result before use. Unlike UpdateKitJoint it
    // does not look at the broken state.
    NxD6Joint* Live() const { return m_Joint != nullptr ? m_Joint->isD6Joint() : nullptr; }

    // In the order x, y, z, angular x, angular y, angular z, which Transfer and FillDescriptor
    // rely on by index.
    int m_Motions[6];
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive;
    JointDrive m_YDrive;
    JointDrive m_ZDrive;
    JointDrive m_AngularYZDrive;
    JointDrive m_AngularXDrive;
    JointDrive m_SlerpDrive;
    int m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
    int m_RotationDriveMode;
    // Bytes holding 0 or 1, serialized as such; Transfer aligns the stream after the pair.
    uint8_t m_ConfiguredInWorldSpace;
    uint8_t m_SwapBodies;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    // Kept as given, neither normalised nor made perpendicular to the axis; CalculateGlobalFrame
    // does that on copies.
    Vector3f m_SecondaryAxis;
};

} // namespace Tovak

void RegisterConfigurableJointCallbacks();

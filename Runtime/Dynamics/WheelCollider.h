#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/JointRecords.h"

// The contact of a grounded wheel.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

// A vehicle wheel at a point of a rigid body: the kit's wheel shape (suspension spring, tire
// friction along and across the rolling direction, motor, brake and steering) on the body's
// actor. Motor torque, brake torque and steer angle live only in the kit shape and start again
// at 0 whenever the shape is rebuilt.
class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider, 146)
    DECLARE_OBJECT_SERIALIZE()
public:
    WheelCollider(MemoryLabel label, ObjectCreationMode mode);

    static void InitializeClass();

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void ResetForOwner() override;

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out) override;
    void TransformChanged(int mask) override;
    void UpdateStaticPose() override;

    // Each setter updates a live shape, even with an unchanged value, and wakes its body.
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    float GetMass() const { return m_Mass; }
    // Below 0.00001 the mass is 0.00001.
    void SetMass(float mass);

    // Only with a shape; 0 and false without one.
    float GetMotorTorque() const;
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const;
    void SetBrakeTorque(float torque);
    // Degrees.
    float GetSteerAngle() const;
    void SetSteerAngle(float degrees);
    // Revolutions per minute of the axle.
    float GetRpm() const;
    bool IsGrounded() const;
    // False, with the record untouched, in the air or without a shape.
    bool GetGroundHit(WheelHit& hit) const;

    // |lossy scale y x value|, at least 0.00001.
    float GetScaledRadius();
    float GetScaledSuspensionDistance();

private:
    NxWheelShape* Wheel() const { return m_Shape != nullptr ? m_Shape->isWheel() : nullptr; }
    void WakeBody();
    float Scaled(float value);

    Vector3f m_Center;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius;
    float m_SuspensionDistance;
    float m_Mass;
};

void RegisterWheelColliderCallbacks();

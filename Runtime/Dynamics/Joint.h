#pragma once

#include "Platform/PhysicsKit/NxJoint.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3f.h"

class Rigidbody;

namespace Tovak
{

// Base of every joint component: ties the own game object's rigid body to the connected body,
// or to the world, through one kit joint that it creates, reloads and releases.
class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint, Component, 57)
public:
    Joint(MemoryLabel label, ObjectCreationMode mode);
    ~Joint() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void Deactivate(int mode) override;

    virtual void SetAxis(const Vector3f& axis) = 0;
    virtual void SetAnchor(const Vector3f& anchor) = 0;
    virtual void CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    virtual void ApplyDescriptor() = 0;

    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetAxis() const { return m_Axis; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    Rigidbody* GetConnectedBody() const;
    void SetConnectedBody(PPtr<Rigidbody> body);

    NxJoint* GetKitJoint() const { return m_Joint; }
    // The kit broke and releases the joint itself.
    void ForgetBrokenKitJoint() { m_Joint = nullptr; }

    // True when it computed the local frames afresh.
    bool FinalizeDescriptor(NxJointDesc& desc, bool swapActors);
    // Flags: 1 axes and normals, 2 anchors.
    void ComputeLocalFrames(NxJointDesc& desc, int flags);
    void Cleanup();

protected:
    // Whether the own game object has the rigid body a kit joint needs; logs when not.
    bool HasOwnRigidbody();
    // The connected body when it exists and its component is active.
    Rigidbody* GetActiveConnectedBody() const;

    // The create-or-load pattern around the class's own fields.
    template <class Desc>
    bool ReadLiveDescriptor(Desc& desc);
    template <class Desc>
    void LoadOrCreate(Desc& desc);
    // Only the touched frame parts of the live joint recomputed (the anchor and axis setters).
    template <class Desc>
    void UpdateLiveFrames(int flags);
    // The live joint's descriptor read back, changed and loaded again; nothing without one.
    template <class Desc, class Change>
    void ReadChangeLoad(Change change);

    template <class TransferFunction>
    void TransferLeading(TransferFunction& transfer, bool anchor, bool axis);
    template <class TransferFunction>
    void TransferTrailing(TransferFunction& transfer);

    NxJoint* m_Joint;
    Vector3f m_Anchor;
    Vector3f m_Axis;
    uint8_t m_LocalFramesSet;
    float m_BreakForce;
    float m_BreakTorque;
    PPtr<Rigidbody> m_ConnectedBody;
};

} // namespace Tovak

void RegisterJointClass();
void RegisterJointCallbacks();

#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Quaternionf.h"

// A kit capsule: the Y scale sizes the height and the larger of X and Z the radius, whatever
// the direction; the direction only turns the pose.
class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, 136)
    DECLARE_OBJECT_SERIALIZE()
public:
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void ResetForOwner() override;

    AABB GetWorldBounds() override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out) override;
    void TransformChanged(int mask) override { StandardTransformChanged(mask); }
    void UpdateStaticPose() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // The kit's radius and cylinder height.
    void GetScaledSize(float& radius, float& height);
    // World rotation and position of the kit capsule, which runs along its local Y.
    void CalculateWorldPose(Quaternionf& rotation, Vector3f& position);

private:
    Quaternionf AxisRotation() const;
    void PushScaledSize();

    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};

void RegisterCapsuleColliderCallbacks();

#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Quaternionf.h"

// A segment of m_Length from the centre along the transform's negative Y: a thin kit capsule
// flagged as a swept shape. It never asks for the body's mass update and carries no mass.
class RaycastCollider : public Collider
{
    DECLARE_OBJECT_CLASS(RaycastCollider, Collider, 140)
    DECLARE_OBJECT_SERIALIZE()
public:
    RaycastCollider(MemoryLabel label, ObjectCreationMode mode);

    static void InitializeClass();

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void ResetForOwner() override;

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out) override;
    void TransformChanged(int mask) override;
    void UpdateStaticPose() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetLength() const { return m_Length; }
    void SetLength(float length);
    // |length x the lossy Y scale|, at least 0.00001.
    float GetScaledLength();
    // World rotation and position of the kit capsule's centre.
    void CalculateWorldPose(Quaternionf& rotation, Vector3f& position);

private:
    Vector3f m_Center;
    float m_Length;
};

void RegisterRaycastColliderCallbacks();

/*
 * Declares a sphere collider whose radius and center are stored unscaled in local space. Scale is
 * applied on demand, and the center enters through the pose functions, both for a static shape and
 * for one attached to a body.
 */
#pragma once

#include "Runtime/Dynamics/Collider.h"

// A kit sphere of the serialized radius under the largest axis of the lossy scale.
class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider, 135)
    DECLARE_OBJECT_SERIALIZE()
public:
    SphereCollider(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void ResetForOwner() override;

    AABB GetWorldBounds() override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out) override;
    void TransformChanged(int mask) override { StandardTransformChanged(mask); }
    void UpdateStaticPose() override { SetGlobalPoseWithCenter(m_Center); }
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // |radius x max |scale||, at least 0.00001.
    float GetScaledRadius();
    Vector3f GetGlobalCenter();

private:
    // Change it through SetRadius, which also updates a live shape and the body's mass; a plain
    // write reaches neither.
    float m_Radius;
    Vector3f m_Center;
};

void RegisterSphereColliderCallbacks();

#pragma once

#include "Runtime/Dynamics/Collider.h"

// A kit box of the serialized size under the transform's lossy scale.
class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider, 65)
    DECLARE_OBJECT_SERIALIZE()
public:
    BoxCollider(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void ResetForOwner() override;

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out) override;
    void TransformChanged(int mask) override { StandardTransformChanged(mask); }
    void UpdateStaticPose() override { SetGlobalPoseWithCenter(m_Center); }
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // |lossy scale x size x 0.5| per axis; zero stays zero.
    Vector3f GetScaledExtents();

private:
    Vector3f m_Center;
    Vector3f m_Size;
};

void RegisterBoxColliderCallbacks();

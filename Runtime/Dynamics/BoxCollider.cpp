/*
 * Keeps a physics box in step with a serialized centre and size. The size, combined with the
 * transform's scale, becomes the shape's dimensions, while the centre only enters its pose.
 * Setters store the value first and touch the shape only if there is one, so values set earlier
 * are picked up when Create builds it.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <cmath>

BoxCollider::BoxCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f)
{
}

void BoxCollider::ResetDefaults()
{
    Super::ResetDefaults();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::ResetForOwner()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetGameObjectLocalBounds(*GetGameObject(), bounds))
    {
        // Bounds hold half sizes, whereas m_Size is the full edge length.
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Size, "m_Size", kMetaFlagSetting);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

void BoxCollider::AfterLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        // Loading writes the fields directly, so an existing shape still has the old values;
        // passing each field to its own setter pushes it through.
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::AfterLoad(mode);
}

Vector3f BoxCollider::GetScaledExtents()
{
    const Vector3f s = GetTransform().GetLossyScale();
    // The kit takes half lengths, hence the 0.5. The absolute value keeps mirrored objects valid:
    // scale -3 with size 2 gives 3.
    return Vector3f(std::fabs(s.x * m_Size.x * 0.5f), std::fabs(s.y * m_Size.y * 0.5f),
                    std::fabs(s.z * m_Size.z * 0.5f));
}

void BoxCollider::Create(Rigidbody* ignore)
{
    // No transform, no shape: refused with its error when loaded.
    if (QueryColliderTransform() == nullptr)
        return;
    // An existing shape is torn down first, so a repeated call replaces it.
    if (m_Shape != nullptr)
        Cleanup();
    NxBoxShapeDesc desc;
    desc.dimensions = ToNx(GetScaledExtents());
    FinalizeCreate(desc, true, ignore);
}

void BoxCollider::ScaleChanged()
{
    // isBox() yields the box because Create builds this shape from a box descriptor.
    if (m_Shape != nullptr)
        m_Shape->isBox()->setDimensions(ToNx(GetScaledExtents()));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    m_Shape->isBox()->setDimensions(ToNx(GetScaledExtents()));
    UpdateRigidbodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The centre is part of the pose, not of the box's dimensions, so it takes the same route as a
    // moved transform.
    if (m_Shape != nullptr)
        TransformChanged(kColliderOwnChange | kPositionAndRotationChanged);
}

bool BoxCollider::ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out)
{
    return ComputePoseInTransformSpace(own, body, m_Center, out);
}

// In the shape's own frame (its local pose holds the centre), from the scaled extents.
NxCCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    const Vector3f h = GetScaledExtents() * scale;
    std::vector<Vector3f> points;
    // The bits of i choose the corner: 4 means negative x, 2 positive y, 1 positive z. Corner 5 is
    // (-x, -y, +z). The twelve triangles below depend on this numbering.
    for (int i = 0; i < 8; ++i)
        points.emplace_back((i & 4) ? -h.x : h.x, (i & 2) ? h.y : -h.y, (i & 1) ? h.z : -h.z);
    static const std::vector<uint32_t> triangles = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                                    4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    return CreateSkeletonFromMesh(points, triangles);
}

namespace
{
void RegisterBoxColliderClass()
{
    RegisterClassAfterBase<BoxCollider>(&RegisterColliderClass, false);
}
} // namespace

void RegisterBoxColliderCallbacks()
{
    RegisterClassCallbacks(BoxCollider::GetClassIDStatic(), &RegisterBoxColliderClass, nullptr, nullptr);
}

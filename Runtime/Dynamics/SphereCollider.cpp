/*
 * Describes a sphere by a local radius and center and keeps the kit shape in step with them. The
 * fields hold unscaled values; GetScaledRadius applies the transform's scale whenever a radius
 * goes to the kit, while the center reaches the shape through its pose. Setters store first and
 * touch the shape only if one exists, so they also work before Create, which then reads the stored
 * values.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lower limit for the scaled radius, so that a zero scale or radius still yields a sphere of some
// size.
constexpr float kMinimumSize = 0.00001f;
}

SphereCollider::SphereCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

void SphereCollider::ResetDefaults()
{
    Super::ResetDefaults();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::ResetForOwner()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetGameObjectLocalBounds(*GetGameObject(), bounds))
    {
        // Takes the largest half-extent: extents of 1, 2 and 0.5 give a radius of 2. The sphere
        // spans the longest side, but the corners of the box may stick out.
        SetRadius(std::max({bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z}));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", kMetaFlagSetting);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

void SphereCollider::AfterLoad(int mode)
{
    // Loading wrote the fields directly, so an existing shape has to be given the new values
    // through the setters.
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::AfterLoad(mode);
}

float SphereCollider::GetScaledRadius()
{
    const Vector3f s = GetTransform().GetLossyScale();
    // A sphere cannot be stretched, so the largest axis counts, whatever its sign: radius 0.5
    // under a scale of (1, -3, 2) gives 1.5.
    const float radius = std::fabs(m_Radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}));
    return radius < kMinimumSize ? kMinimumSize : radius;
}

Vector3f SphereCollider::GetGlobalCenter()
{
    Transform* transform = QueryColliderTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

AABB SphereCollider::GetWorldBounds()
{
    // Without a shape there is no sphere to measure, and the base class answers.
    if (m_Shape == nullptr)
        return Collider::GetWorldBounds();
    const float r = GetScaledRadius();
    return AABB(GetGlobalCenter(), Vector3f(r, r, r));
}

void SphereCollider::Create(Rigidbody* ignore)
{
    // No transform, no shape: refused with its error when loaded.
    if (QueryColliderTransform() == nullptr)
        return;
    if (m_Shape != nullptr)
        Cleanup();
    NxSphereShapeDesc desc;
    desc.radius = GetScaledRadius();
    FinalizeCreate(desc, true, ignore);
}

void SphereCollider::ScaleChanged()
{
    // m_Radius stays as it is; only the scaled value derived from it has changed.
    if (m_Shape != nullptr)
        m_Shape->isSphere()->setRadius(GetScaledRadius());
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->isSphere()->setRadius(GetScaledRadius());
    UpdateRigidbodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The center is part of the shape's pose, not of the sphere, so moving it is handled like a
    // change of the transform.
    if (m_Shape != nullptr)
        TransformChanged(kColliderOwnChange | kPositionAndRotationChanged);
}

bool SphereCollider::ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out)
{
    return ComputePoseInTransformSpace(own, body, m_Center, out);
}

// In the shape's own frame, from the scaled radius.
NxCCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    const float r = GetScaledRadius() * scale;
    // Six points at distance r form an octahedron: 0 is the bottom, 5 the top and 1 to 4 the ring
    // between them. The index list joins each pole to the ring with four triangles, and since it
    // does not depend on the radius it is built only once.
    const std::vector<Vector3f> points = {Vector3f(0, -r, 0), Vector3f(-r, 0, 0), Vector3f(0, 0, -r),
                                          Vector3f(r, 0, 0),  Vector3f(0, 0, r),  Vector3f(0, r, 0)};
    static const std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1,
                                                    5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    return CreateSkeletonFromMesh(points, triangles);
}

namespace
{
void RegisterSphereColliderClass()
{
    RegisterClassAfterBase<SphereCollider>(&RegisterColliderClass, false);
}
} // namespace

void RegisterSphereColliderCallbacks()
{
    RegisterClassCallbacks(SphereCollider::GetClassIDStatic(), &RegisterSphereColliderClass, nullptr, nullptr);
}

/*
 * Keeps a physics capsule in step with a serialized radius, total height, direction and centre.
 * Two helpers feed everything else: GetScaledSize turns the fields and the transform's scale into
 * the kit's radius and cylinder height, and CalculateWorldPose turns centre and direction into a
 * world pose. Creation, bounds, size changes and the continuous collision skeleton use the first;
 * bounds and both pose updates use the second. Setters store their value even without a shape, and
 * Create reads it later.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Floor for the sizes handed to the kit, so a zero scale or a capsule no taller than its caps
// never yields zero.
constexpr float kMinimumSize = 0.00001f;
}

CapsuleCollider::CapsuleCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

void CapsuleCollider::ResetDefaults()
{
    Super::ResetDefaults();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::ResetForOwner()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetGameObjectLocalBounds(*GetGameObject(), bounds))
    {
        // Extents are half sizes: (0.3, 1, 0.5) gives radius 0.5 and height 2, fitted along Y. The
        // direction is left as it is.
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(bounds.m_Extent.y * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", kMetaFlagSetting);
    transfer.Transfer(m_Height, "m_Height", kMetaFlagSetting);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

void CapsuleCollider::AfterLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        // Loading has changed the fields behind the shape's back; each setter is given its own
        // field to bring the shape up to date.
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Super::AfterLoad(mode);
}

void CapsuleCollider::GetScaledSize(float& radius, float& height)
{
    const Vector3f s = GetTransform().GetLossyScale();
    const float hs = std::max(std::fabs(m_Height * s.y), kMinimumSize);
    const float rs = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    // m_Height includes both caps, but the kit wants only the cylinder between them. Height 2 and
    // radius 0.5 under scale (1, 2, 3) give hs 4 and rs 1.5, so the cylinder is 1 high. The
    // default capsule at unit scale leaves 1 - 1 = 0 and gets the minimum, which makes it
    // practically a sphere.
    height = std::max(hs - 2.0f * rs, kMinimumSize);
    radius = std::max(rs, kMinimumSize);
}

Quaternionf CapsuleCollider::AxisRotation() const
{
    // The kit capsule runs along Y, so a quarter turn about X lays it along Z and one about Z lays
    // it along X. Which end points forward is irrelevant, as the capsule is symmetric.
    if (m_Direction == 2)
        return AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kPI * 0.5f);
    if (m_Direction == 0)
        return AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), kPI * 0.5f);
    // Values other than 0 and 2 end up here; the half turn flips the capsule end to end and keeps
    // it on Y.
    return AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kPI);
}

void CapsuleCollider::CalculateWorldPose(Quaternionf& rotation, Vector3f& position)
{
    Transform& transform = GetTransform();
    position = transform.TransformPoint(m_Center);
    // The axis rotation stands on the right so that it acts first, in the collider's local frame,
    // before the object's own rotation.
    rotation = transform.GetRotation() * AxisRotation();
}

AABB CapsuleCollider::GetWorldBounds()
{
    if (m_Shape == nullptr)
        return Collider::GetWorldBounds();
    float radius, height;
    GetScaledSize(radius, height);
    Quaternionf rotation;
    Vector3f position;
    CalculateWorldPose(rotation, position);
    // The ends a and b are the centres of the caps. Boxing that segment and growing it by the
    // radius bounds the capsule exactly at any angle: upright, with cylinder height 1 and radius
    // 0.5, the extents are (0.5, 1, 0.5).
    const Vector3f a = position + RotateVectorByQuaternion(rotation, Vector3f(0.0f, height * 0.5f, 0.0f));
    const Vector3f b = position + RotateVectorByQuaternion(rotation, Vector3f(0.0f, -height * 0.5f, 0.0f));
    const Vector3f lo(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    const Vector3f hi(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f + Vector3f(radius, radius, radius));
}

void CapsuleCollider::Create(Rigidbody* ignore)
{
    // No transform, no shape: refused with its error when loaded.
    if (QueryColliderTransform() == nullptr)
        return;
    if (m_Shape != nullptr)
        Cleanup();
    NxCapsuleShapeDesc desc;
    GetScaledSize(desc.radius, desc.height);
    FinalizeCreate(desc, true, ignore);
}

void CapsuleCollider::PushScaledSize()
{
    // Needs an existing shape; the callers check for it.
    float radius, height;
    GetScaledSize(radius, height);
    m_Shape->isCapsule()->setRadius(radius);
    m_Shape->isCapsule()->setHeight(height);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        PushScaledSize();
}

// Both setters push radius and height: the kit's cylinder height depends on the radius.
void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    // At unit scale and height 2, raising the radius from 0.5 to 0.75 shortens the cylinder from 1
    // to 0.5, so setting the radius alone would make the capsule taller.
    PushScaledSize();
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    PushScaledSize();
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    // The radius and height do not depend on the direction, so only the pose has to be refreshed.
    TransformChanged(kColliderOwnChange);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kColliderOwnChange | kPositionAndRotationChanged);
}

void CapsuleCollider::UpdateStaticPose()
{
    Quaternionf rotation;
    Vector3f position;
    CalculateWorldPose(rotation, position);
    SetStaticActorPose(rotation, position);
}

bool CapsuleCollider::ComputeLocalPoseInBody(Transform&, Transform& body, NxMat34& out)
{
    Quaternionf rotation;
    Vector3f position;
    // Starts from the same world pose as UpdateStaticPose and then expresses it relative to the
    // body. The collider's own transform is read inside the helper, so that parameter stays
    // unnamed.
    CalculateWorldPose(rotation, position);
    return WorldPoseInBodySpace(body, rotation, position, out);
}

// Along the kit capsule's own Y axis, from the scaled sizes.
NxCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    float radius, height;
    GetScaledSize(radius, height);
    const float r = radius * scale;
    const float h = height * 0.5f * scale;
    // Point 0 is the bottom tip, 1 to 4 the lower ring, 5 to 8 the upper ring and 9 the top tip.
    // Radius 0.5 and height 1 at scale 1 put the tips at y = -1 and 1 and the rings at -0.5 and
    // 0.5.
    const std::vector<Vector3f> points = {Vector3f(0, -r - h, 0), Vector3f(-r, -h, 0), Vector3f(0, -h, -r),
                                          Vector3f(r, -h, 0),     Vector3f(0, -h, r),  Vector3f(-r, h, 0),
                                          Vector3f(0, h, -r),     Vector3f(r, h, 0),   Vector3f(0, h, r),
                                          Vector3f(0, r + h, 0)};
    // Four triangles close each end and eight form the sides; they index the points by position,
    // so the two lists must change together.
    static const std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2,
                                                    2, 6, 7, 2, 7, 3, 3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1,
                                                    9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    return CreateSkeletonFromMesh(points, triangles);
}

namespace
{
void RegisterCapsuleColliderClass()
{
    RegisterClassAfterBase<CapsuleCollider>(&RegisterColliderClass, false);
}
} // namespace

void RegisterCapsuleColliderCallbacks()
{
    RegisterClassCallbacks(CapsuleCollider::GetClassIDStatic(), &RegisterCapsuleColliderClass, nullptr, nullptr);
}

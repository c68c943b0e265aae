/*
 * Keeps a thin kit capsule in step with a segment given by a centre and a length in the
 * transform's local space. Length changes reach the shape as a new capsule height and centre
 * changes as a new pose, while transform messages always refresh the pose and touch the height
 * only when the scale changed. Both the static and the in-body pose start from the same world pose
 * calculation. The fields can be set without a shape; they are then read when one is created.
 */
#include "Runtime/Dynamics/RaycastCollider.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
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
// Keeps the capsule height above zero when the length or the Y scale is 0.
constexpr float kMinimumLength = 0.00001f;
constexpr float kTriggerRadius = 0.05f;
constexpr float kSegmentRadius = 0.00001f;

void OnTransformChanged(Tovak::Component* receiver, int, MessageData& data)
{
    static_cast<RaycastCollider*>(receiver)->TransformChanged(data.GetInt());
}
} // namespace

RaycastCollider::RaycastCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Length(1.0f)
{
}

void RaycastCollider::InitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &OnTransformChanged, kMessageDataInt);
}

void RaycastCollider::ResetDefaults()
{
    Super::ResetDefaults();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Length = 1.0f;
}

void RaycastCollider::ResetForOwner()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetGameObjectLocalBounds(*GetGameObject(), bounds))
    {
        // The setters store the values and also update a live shape, so this works both before and
        // after creation. The segment starts at the centre of the bounds and runs down by their Y
        // extent.
        SetLength(bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
        return;
    }
    SetLength(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

template <class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center", kMetaFlagSetting);
    transfer.Transfer(m_Length, "m_Length", kMetaFlagSetting);
}

IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)

void RaycastCollider::AfterLoad(int mode)
{
    // The fields may have been written directly: push them whether or not they changed.
    if (m_Shape != nullptr)
    {
        // SetLength and SetCenter would not do here: they return early when the value equals the
        // field, which loading has already filled.
        m_Shape->isCapsule()->setHeight(GetScaledLength());
        TransformChanged(kPositionAndRotationChanged);
    }
    Super::AfterLoad(mode);
}

float RaycastCollider::GetScaledLength()
{
    // The absolute value covers mirrored transforms: length 2 under a Y scale of -3 gives 6, not
    // -6.
    const float scaled = std::fabs(m_Length * GetTransform().GetLossyScale().y);
    return std::max(scaled, kMinimumLength);
}

void RaycastCollider::CalculateWorldPose(Quaternionf& rotation, Vector3f& position)
{
    Transform& transform = GetTransform();
    // The kit places a capsule by its middle, so the point lies half a length below the centre:
    // centre Y 1 and length 2 give local Y 0, midway between 1 and -1. The unscaled length is
    // right here because TransformPoint applies the scale itself.
    position = transform.TransformPoint(Vector3f(m_Center.x, m_Center.y - m_Length * 0.5f, m_Center.z));
    // A swept capsule casts along its own positive Y axis; the half turn about X points that axis
    // down the transform's negative Y.
    rotation = transform.GetRotation() * AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kPI);
}

void RaycastCollider::Create(Rigidbody* ignore)
{
    // No transform, no shape: refused with its error when loaded.
    if (QueryColliderTransform() == nullptr)
        return;
    if (m_Shape != nullptr)
        Cleanup();
    NxCapsuleShapeDesc desc;
    desc.radius = m_IsTrigger ? kTriggerRadius : kSegmentRadius;
    // Only the length follows the transform's scale; the radius stays one of the two constants.
    desc.height = GetScaledLength();
    desc.flags |= NX_SWEPT_SHAPE;
    FinalizeCreate(desc, true, ignore);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->isCapsule()->setHeight(GetScaledLength());
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kPositionAndRotationChanged);
}

void RaycastCollider::SetLength(float length)
{
    if (length == m_Length)
        return;
    m_Length = length;
    if (m_Shape != nullptr)
        m_Shape->isCapsule()->setHeight(GetScaledLength());
}

// No parent check and no mass update: a raycast collider re-parented under another body keeps
// its shape until something re-creates it.
void RaycastCollider::TransformChanged(int mask)
{
    if (m_Shape == nullptr)
        return;
    // The pose is refreshed for every mask, since a scale change also moves the capsule's middle;
    // the height depends on scale alone.
    UpdateShapePose();
    if (mask & kScaleChanged)
        ScaleChanged();
}

void RaycastCollider::UpdateStaticPose()
{
    Quaternionf rotation;
    Vector3f position;
    CalculateWorldPose(rotation, position);
    SetStaticActorPose(rotation, position);
}

bool RaycastCollider::ComputeLocalPoseInBody(Transform&, Transform& body, NxMat34& out)
{
    // The collider's own transform goes unnamed in the parameters because CalculateWorldPose
    // fetches it itself.
    Quaternionf rotation;
    Vector3f position;
    CalculateWorldPose(rotation, position);
    return WorldPoseInBodySpace(body, rotation, position, out);
}

namespace
{
void RegisterRaycastColliderClass()
{
    RegisterClassAfterBase<RaycastCollider>(&RegisterColliderClass, false);
}
} // namespace

void RegisterRaycastColliderCallbacks()
{
    RegisterClassCallbacks(RaycastCollider::GetClassIDStatic(), &RegisterRaycastColliderClass,
                           &RaycastCollider::InitializeClass, nullptr);
}

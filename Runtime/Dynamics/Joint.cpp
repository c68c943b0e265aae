/*
 * Manages the one kit joint behind a joint component: when it is built, what it connects and when
 * it is released. Loading an active component or changing its connected body calls the subclass's
 * ApplyDescriptor, which checks for the own body, reads back a live joint, adds its own settings
 * and calls FinalizeDescriptor before loading or creating. FinalizeDescriptor settles the actors
 * first and the local frames second, as a changed actor forces a new joint with new frames.
 * Deactivation and destruction both end in Cleanup.
 */
#include "Runtime/Dynamics/Joint.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/JointRecords.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <string>

namespace Tovak
{

namespace
{
const char* const kJointFile = "Runtime/Dynamics/Joint.cpp";

// Rotation and translation only: the body frame has no scale.
Vector3f PointInFrame(Transform& frame, const Vector3f& point)
{
    // With the frame unrotated at (10, 0, 0) and scaled by 2, the point (12, 0, 0) gives (2, 0,
    // 0), not (1, 0, 0).
    return frame.InverseTransformDirection(point - frame.GetPosition());
}

Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryTransform());
}
} // namespace

Joint::Joint(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Joint(nullptr), m_Anchor(0.0f, 0.0f, 0.0f), m_Axis(1.0f, 0.0f, 0.0f),
      m_LocalFramesSet(0), m_BreakForce(INFINITY), m_BreakTorque(INFINITY)
{
}

Joint::~Joint()
{
    Cleanup();
}

void Joint::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    if (IsActive())
        ApplyDescriptor();
    else
        Cleanup();
}

void Joint::Deactivate(int mode)
{
    Super::Deactivate(mode);
    Cleanup();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    // A joint from a body to itself is turned into a joint to the world. Comparing instance IDs
    // avoids resolving the connected body.
    Component* own = gameObject->QueryComponentByClassID(Rigidbody::GetClassIDStatic());
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::ResetDefaults()
{
    Super::ResetDefaults();
    AABB bounds;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && GetGameObjectLocalBounds(*gameObject, bounds))
        m_Anchor = Vector3f(0.0f, bounds.m_Center.y + bounds.m_Extent.y, 0.0f);
    else
        m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f localAxis = m_Axis;
    // An axis shorter than about 0.003 has no usable direction, so X stands in for it.
    if (SqrMagnitude(localAxis) < 1e-5f)
        localAxis = Vector3f(1.0f, 0.0f, 0.0f);
    Transform& transform = TransformOf(*GetGameObject());
    anchor = transform.TransformPoint(m_Anchor);
    // Crossing with the anchor gives a normal perpendicular to the axis. Anchor (0, 0.5, 0) and
    // axis (1, 0, 0) give (0, 0, 0.5), normalized to (0, 0, 1). An anchor at the origin or along
    // the axis gives zero, which leaves the choice of normal to OrthoNormalize.
    Vector3f localNormal = Cross(-m_Anchor, localAxis);
    OrthoNormalize(localAxis, localNormal);
    axis = transform.TransformDirection(localAxis);
    normal = transform.TransformDirection(localNormal);
}

Rigidbody* Joint::GetConnectedBody() const
{
    return m_ConnectedBody.Resolve();
}

Rigidbody* Joint::GetActiveConnectedBody() const
{
    // A body without a Transform (refused when loaded) counts as the world, like an inactive one.
    Rigidbody* body = GetConnectedBody();
    return body != nullptr && body->IsActive() && body->GetBodyTransform() != nullptr ? body : nullptr;
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (m_ConnectedBody != body)
        m_ConnectedBody = body;
    if (IsActive())
        ApplyDescriptor();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    if (m_Joint != nullptr)
        m_Joint->setBreakable(JointKitLimit(force), m_BreakTorque);
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakable(m_BreakForce, JointKitLimit(torque));
}

// Must return true before FinalizeDescriptor is called, which uses the own body without a null
// test. Both failing paths also release the kit joint, so none outlives the body it needs.
bool Joint::HasOwnRigidbody()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->QueryComponent<Rigidbody>() != nullptr)
    {
        if (gameObject->QueryTransform() != nullptr)
            return true;
        // A body without a Transform was refused with its own error; the frames need the transform.
        Cleanup();
        return false;
    }
    Cleanup();
    const std::string message = std::string("Joint on '") + GetName() + "' needs a Rigidbody on its own game object.";
    LogMessageString(message, 0, kJointFile, __LINE__, kLogModeError, GetInstanceID());
    return false;
}

// Goes through world space: index 0 gets the values in the own body's frame, index 1 in the
// connected body's. With no connected body, index 1 keeps the world values. For an unrotated body
// at (0, 1, 0) and a world anchor of (0, 2, 0), the anchors are (0, 1, 0) and (0, 2, 0).
void Joint::ComputeLocalFrames(NxJointDesc& desc, int flags)
{
    Vector3f anchor, axis, normal;
    CalculateGlobalFrame(anchor, axis, normal);
    Transform& own = TransformOf(*GetGameObject());
    // An inactive connected body counts as the world, as in FinalizeDescriptor.
    Rigidbody* connected = GetActiveConnectedBody();
    Transform* other = connected != nullptr ? &TransformOf(*connected->GetGameObject()) : nullptr;
    if (flags & 2)
    {
        desc.localAnchor[0] = ToNx(PointInFrame(own, anchor));
        desc.localAnchor[1] = ToNx(other != nullptr ? PointInFrame(*other, anchor) : anchor);
    }
    if (flags & 1)
    {
        desc.localNormal[0] = ToNx(own.InverseTransformDirection(normal));
        desc.localAxis[0] = ToNx(own.InverseTransformDirection(axis));
        desc.localAxis[1] = ToNx(other != nullptr ? other->InverseTransformDirection(axis) : axis);
        desc.localNormal[1] = ToNx(other != nullptr ? other->InverseTransformDirection(normal) : normal);
    }
}

bool Joint::FinalizeDescriptor(NxJointDesc& desc, bool swapActors)
{
    desc.maxForce = JointKitLimit(m_BreakForce);
    desc.maxTorque = JointKitLimit(m_BreakTorque);
    desc.userData = this;

    const int ownSlot = swapActors ? 1 : 0;
    const int otherSlot = 1 - ownSlot;
    Rigidbody* own = GetGameObject()->QueryComponent<Rigidbody>();
    // The body is created before its actor is read, and its pose is synced so that kit and
    // transform agree when the frames are computed.
    own->Create(true);
    own->SyncPoseFromTransform();
    // The descriptor holds the live joint's actors after a read-back, so a difference means the
    // joint ties the wrong bodies and has to be released. In a fresh descriptor the actors differ
    // too, but Cleanup then has nothing to do.
    const bool ownChanged = desc.actor[ownSlot] != own->GetActor();
    desc.actor[ownSlot] = own->GetActor();

    if (Rigidbody* connected = GetActiveConnectedBody())
    {
        connected->Create(true);
        connected->SyncPoseFromTransform();
        if (desc.actor[otherSlot] != connected->GetActor())
        {
            desc.actor[otherSlot] = connected->GetActor();
            Cleanup();
        }
        else if (ownChanged)
            Cleanup();
    }
    else if (desc.actor[otherSlot] != nullptr)
    {
        desc.actor[otherSlot] = nullptr;
        Cleanup();
    }
    else if (ownChanged)
        Cleanup();

    // Tested after the actor checks, because their Cleanup calls may have just cleared m_Joint. A
    // live joint keeps its frames: recomputing them from the present pose would make a hinge
    // already turned by 30 degrees treat that as its new zero.
    if (m_LocalFramesSet == 0 || m_Joint == nullptr)
    {
        ComputeLocalFrames(desc, 3);
        m_LocalFramesSet = 1;
        return true;
    }
    return false;
}

// Can be called repeatedly. m_LocalFramesSet is left alone, as a null m_Joint is enough to make
// FinalizeDescriptor compute new frames. The pointer is dropped even when there is no scene to
// release it from.
void Joint::Cleanup()
{
    if (m_Joint == nullptr)
        return;
    if (NxScene* scene = GetPhysicsScene())
        scene->releaseJoint(*m_Joint);
    m_Joint = nullptr;
}

} // namespace Tovak

void RegisterJointClass()
{
    RegisterClassAfterBase<Tovak::Joint>(&RegisterComponentClass, true);
}

void RegisterJointCallbacks()
{
    RegisterClassCallbacks(Tovak::Joint::GetClassIDStatic(), &RegisterJointClass, nullptr, nullptr);
}

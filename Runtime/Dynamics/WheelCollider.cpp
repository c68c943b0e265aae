/*
 * Wraps the kit's wheel shape: a radius, a suspension, two tire friction curves and a mass, stored
 * in the component and converted for the kit. Create needs an attached Rigidbody and builds the
 * shape from the stored fields; after that each setter updates both field and shape and wakes the
 * body. Motor torque, brake torque and steering live only in the shape. Transform changes arrive
 * as messages and move or rescale the wheel, and ground contact is read from the shape on request.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxWheelShape.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
// Lower limit for scaled lengths; the one for the mass below keeps its inverse finite.
constexpr float kMinimumSize = 0.00001f;
constexpr float kMinimumMass = 0.00001f;
// The single-precision value just below 0.4.
constexpr float kWakeCounter = 0.39999998f;
constexpr int kEnabledMetaFlags = 257;
// Bits our kit keeps for the wheel; its model reads none of them.
constexpr uint32_t kWheelFlags = 6;
// The kit material without friction that the physics manager makes after materials 0 and 1.
constexpr NxMaterialIndex kFrictionlessMaterial = 2;
constexpr float kTwoPi = 6.2831855f;

WheelFrictionCurve MakeCurve(float es, float ev, float as, float av, float k)
{
    WheelFrictionCurve curve;
    curve.extremumSlip = es;
    curve.extremumValue = ev;
    curve.asymptoteSlip = as;
    curve.asymptoteValue = av;
    curve.stiffnessFactor = k;
    return curve;
}

// The constructor uses the first curve and both resets use the second. Value times stiffness comes
// to the same in the two: 0.02 x 1000000 and 20000 x 1 are both 20000.
const WheelFrictionCurve kKitDefaultCurve = MakeCurve(1.0f, 0.02f, 2.0f, 0.01f, 1000000.0f);
const WheelFrictionCurve kResetCurve = MakeCurve(1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f);

NxTireFunctionDesc ToKitCurve(const WheelFrictionCurve& curve)
{
    NxTireFunctionDesc desc;
    desc.extremumSlip = curve.extremumSlip;
    desc.extremumValue = curve.extremumValue;
    desc.asymptoteSlip = curve.asymptoteSlip;
    desc.asymptoteValue = curve.asymptoteValue;
    desc.stiffnessFactor = curve.stiffnessFactor;
    return desc;
}

// The suspension's target is a fraction of the travel: it passes unconverted.
NxSpringDesc ToKitSuspension(const JointSpring& spring)
{
    NxSpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = spring.targetPosition;
    return desc;
}

void OnTransformChanged(Tovak::Component* receiver, int, MessageData& data)
{
    // The qualified name calls this class's version directly, without virtual dispatch. The cast
    // relies on the callback being registered for this class.
    static_cast<WheelCollider*>(receiver)->WheelCollider::TransformChanged(data.GetInt());
}
} // namespace

WheelCollider::WheelCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode),
      m_Center(0.0f, 0.0f, 0.0f),
      m_ForwardFriction(kKitDefaultCurve),
      m_SidewaysFriction(kKitDefaultCurve),
      m_Radius(0.0f),
      m_SuspensionDistance(0.0f),
      m_Mass(0.0f)
{
}

void WheelCollider::InitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &OnTransformChanged, kMessageDataInt);
}

void WheelCollider::ResetDefaults()
{
    Super::ResetDefaults();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_SuspensionSpring = JointSpring();
    m_SuspensionSpring.spring = 1.0f;
    m_ForwardFriction = kResetCurve;
    m_SidewaysFriction = kResetCurve;
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

void WheelCollider::ResetForOwner()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetGameObjectLocalBounds(*GetGameObject(), bounds))
    {
        SetCenter(bounds.m_Center);
        // The height decides the size of the wheel: a vertical half-extent of 0.4 gives a radius
        // of 0.4 and a suspension travel of 0.04. Mass and suspension spring are left as they are.
        SetRadius(bounds.m_Extent.y);
        SetSuspensionDistance(0.1f * bounds.m_Extent.y);
    }
    else
    {
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(kResetCurve);
    SetSidewaysFriction(kResetCurve);
}

// A wheel keeps no material and is never a trigger: only the component's fields and its own.
template <class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    Tovak::Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", kMetaFlagSetting);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kMetaFlagSetting);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kMetaFlagSetting);
    transfer.Transfer(m_Mass, "m_Mass", kMetaFlagSetting);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

void WheelCollider::AfterLoad(int mode)
{
    // Loading fills only the fields, so an existing shape is brought up to date through the
    // setters. Without a shape, Create reads the fields later.
    if (m_Shape != nullptr)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionDistance(m_SuspensionDistance);
        SetSuspensionSpring(m_SuspensionSpring);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
        SetMass(m_Mass);
    }
    Super::AfterLoad(mode);
}

float WheelCollider::Scaled(float value)
{
    // Only the y scale counts, for the radius and the suspension alike: 0.5 under a y scale of -2
    // becomes 1. A zero result is raised to 0.00001.
    const float scaled = std::fabs(GetTransform().GetLossyScale().y * value);
    return scaled < kMinimumSize ? kMinimumSize : scaled;
}

float WheelCollider::GetScaledRadius()
{
    return Scaled(m_Radius);
}

float WheelCollider::GetScaledSuspensionDistance()
{
    return Scaled(m_SuspensionDistance);
}

// A sleeping body would not react to a changed wheel until something else woke it, so changes to a
// live shape end here.
void WheelCollider::WakeBody()
{
    if (m_Shape != nullptr)
        m_Shape->getActor().wakeUp(kWakeCounter);
}

void WheelCollider::Create(Rigidbody* ignore)
{
    // No transform, no shape: refused with its error when loaded.
    if (QueryColliderTransform() == nullptr)
        return;
    if (m_Shape != nullptr)
        Cleanup();
    NxWheelShapeDesc desc;
    desc.radius = GetScaledRadius();
    desc.suspensionTravel = GetScaledSuspensionDistance();
    desc.suspension = ToKitSuspension(m_SuspensionSpring);
    desc.longitudalTireForceFunction = ToKitCurve(m_ForwardFriction);
    desc.lateralTireForceFunction = ToKitCurve(m_SidewaysFriction);
    // The kit takes the inverse mass. The limit matters for the constructor's mass of 0, which
    // would otherwise divide by zero; it gives about 100000 here.
    desc.inverseWheelMass = 1.0f / (m_Mass < kMinimumMass ? kMinimumMass : m_Mass);
    desc.wheelFlags = kWheelFlags;
    desc.materialIndex = kFrictionlessMaterial;
    m_IsTrigger = false;
    // Checked before anything is created: without a body the error is logged and the collider
    // stays without a shape, the old one having been removed above.
    if (FindNewAttachedRigidbody(ignore) == nullptr)
    {
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
        return;
    }
    FinalizeCreate(desc, false, ignore);
}

bool WheelCollider::ComputeLocalPoseInBody(Transform& own, Transform& body, NxMat34& out)
{
    return ComputePoseInTransformSpace(own, body, m_Center, out);
}

void WheelCollider::UpdateStaticPose()
{
    SetGlobalPoseWithCenter(m_Center);
}

// With a body the wheel's pose is relative to that body; without one it is placed in the world.
// The pose stays unchanged if no local one can be computed.
void WheelCollider::TransformChanged(int mask)
{
    if (m_Shape == nullptr)
        return;
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        UpdateStaticPose();
    }
    else
    {
        NxMat34 pose;
        if (ComputeLocalPoseInBody(GetTransform(), *body->GetBodyTransform(), pose))
            m_Shape->setLocalPose(pose);
    }
    // Radius and travel depend on the scale, so they are recomputed only when the mask reports a
    // scale change.
    if (mask & kScaleChanged)
        ScaleChanged();
    WakeBody();
}

void WheelCollider::ScaleChanged()
{
    NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return;
    wheel->setRadius(GetScaledRadius());
    wheel->setSuspensionTravel(GetScaledSuspensionDistance());
    WakeBody();
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape == nullptr)
        return;
    // The center is not a property of the wheel shape: it acts through the pose, which this call
    // recomputes.
    TransformChanged(kPositionAndRotationChanged);
    WakeBody();
}

void WheelCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setRadius(GetScaledRadius());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    m_SuspensionDistance = distance;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setSuspensionTravel(GetScaledSuspensionDistance());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (NxWheelShape* wheel = Wheel())
    {
        // The suspension is passed unscaled, unlike the radius and the travel.
        wheel->setSuspension(ToKitSuspension(m_SuspensionSpring));
        WakeBody();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    m_ForwardFriction = curve;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setLongitudalTireForceFunction(ToKitCurve(m_ForwardFriction));
        WakeBody();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    m_SidewaysFriction = curve;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setLateralTireForceFunction(ToKitCurve(m_SidewaysFriction));
        WakeBody();
    }
}

void WheelCollider::SetMass(float mass)
{
    // A new mass is raised to at least 0.00001 before it is stored. The kit receives the inverse,
    // so a mass of 20 arrives as 0.05.
    if (mass != m_Mass)
        m_Mass = mass < kMinimumMass ? kMinimumMass : mass;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setInverseWheelMass(1.0f / m_Mass);
        WakeBody();
    }
}

float WheelCollider::GetMotorTorque() const
{
    NxWheelShape* wheel = Wheel();
    return wheel != nullptr ? wheel->getMotorTorque() : 0.0f;
}

void WheelCollider::SetMotorTorque(float torque)
{
    // The torque is not kept in a field: without a shape the call has no effect, and a shape
    // rebuilt by Create does not get it back. The same holds for brake torque and steer angle.
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setMotorTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetBrakeTorque() const
{
    NxWheelShape* wheel = Wheel();
    return wheel != nullptr ? wheel->getBrakeTorque() : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setBrakeTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetSteerAngle() const
{
    NxWheelShape* wheel = Wheel();
    // Callers work in degrees and the kit in radians; getter and setter convert in opposite
    // directions.
    return wheel != nullptr ? JointRadiansToDegrees(wheel->getSteerAngle()) : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setSteerAngle(JointDegreesToRadians(degrees));
        WakeBody();
    }
}

float WheelCollider::GetRpm() const
{
    NxWheelShape* wheel = Wheel();
    // The axle speed is in radians per second: 12.566 is two turns a second, so 120 turns a
    // minute.
    return wheel != nullptr ? wheel->getAxleSpeed() / kTwoPi * 60.0f : 0.0f;
}

bool WheelCollider::IsGrounded() const
{
    NxWheelShape* wheel = Wheel();
    NxWheelContactData contact;
    // The returned shape tells whether the wheel touches anything; the contact data is needed only
    // for the call.
    return wheel != nullptr && wheel->getContact(contact) != nullptr;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return false;
    NxWheelContactData contact;
    NxShape* ground = wheel->getContact(contact);
    // Off the ground the result is false and hit keeps its old contents, so callers must test the
    // result first.
    if (ground == nullptr)
        return false;
    hit.point = FromNx(contact.contactPoint);
    hit.normal = FromNx(contact.contactNormal);
    hit.forwardDir = FromNx(contact.longitudalDirection);
    hit.sidewaysDir = FromNx(contact.lateralDirection);
    hit.force = contact.contactForce;
    hit.forwardSlip = contact.longitudalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    // This relies on the user data of the touched shape being its Collider; the cast itself checks
    // nothing.
    hit.collider = static_cast<Collider*>(ground->getUserData());
    return true;
}

namespace
{
void RegisterWheelColliderClass()
{
    RegisterClassAfterBase<WheelCollider>(&RegisterColliderClass, false);
}
} // namespace

void RegisterWheelColliderCallbacks()
{
    // InitializeClass has to be passed along here, because it registers the handler through which
    // the wheel hears of transform changes.
    RegisterClassCallbacks(WheelCollider::GetClassIDStatic(), &RegisterWheelColliderClass,
                           &WheelCollider::InitializeClass, nullptr);
}

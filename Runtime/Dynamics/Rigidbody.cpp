/*
 * Keeps an engine component and its physics kit actor in step. Settings such as mass, drag and
 * body flags live in fields, their setters write both the field and the actor, and their getters
 * ask the actor first. AfterLoad is the main path: it makes the actor in the scene that fits,
 * reapplies the stored settings, copies the transform's pose and joins the manager's depth list.
 * Switching between the active and the inactive scene means releasing the actor and making a new
 * one from its saved body. From then on transform changes arrive as messages and are pushed to the
 * actor.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxScene.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int kRaycastColliderClassID = 140;
constexpr int kConstraintsMetaFlags = 4194305;
// How long the kit keeps a woken body awake before it may fall asleep again; WakeUp and switching
// gravity on both use it.
constexpr float kWakeCounter = 0.4f;
constexpr size_t kStackColliderBytes = 2000;
constexpr const char* kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

// Registered with integer message data, so GetInt gives the change flags that TransformChanged
// tests. The cast relies on the callback being registered for this class ID.
void OnTransformChanged(Tovak::Component* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}

NxMat34 MakePose(const Quaternionf& rotation, const Vector3f& position)
{
    NxMat34 pose;
    pose.M = NxQuatToMat33(ToNx(rotation));
    pose.t = ToNx(position);
    return pose;
}

// Decides whether a shape may give the body its mass. Triggers do not, nor do shapes whose
// collider derives from class 140; a shape without a collider in its user data counts as solid.
bool IsSolidShape(NxShape& shape)
{
    if (shape.getFlag(NX_TRIGGER_ENABLE))
        return false;
    auto* collider = static_cast<Collider*>(shape.getUserData());
    return collider == nullptr || !collider->IsDerivedFrom(kRaycastColliderClassID);
}
} // namespace

// Makes no actor; that is left to Create, which needs a transform. This is the one place that
// turns implicit mass properties on, and the explicit mass setters turn them off.
Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_DepthNode(this),
      m_Actor(nullptr),
      m_Mass(1.0f),
      m_Drag(0.0f),
      m_AngularDrag(0.05f),
      m_InScene(false),
      m_ImplicitMassProperties(true),
      m_UseGravity(true),
      m_IsKinematic(false),
      m_Constraints(0),
      m_CollisionDetection(0),
      m_AppliedCollisionDetection(0),
      m_Interpolate(0),
      m_PosePushed(0),
      m_Interpolation(nullptr)
{
}

Rigidbody::~Rigidbody()
{
    // False, because making the colliders again would hand them a body that is being destroyed.
    ReleaseActor(false);
    m_DepthNode.RemoveFromList();
}

void Rigidbody::InitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnTransformChanged, &OnTransformChanged, kMessageDataInt);
}

// Reads and writes the fields without telling the actor, so after a read AfterLoad has to run the
// setters.
template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", kMetaFlagSetting);
    transfer.Transfer(m_Drag, "m_Drag", kMetaFlagSetting);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kMetaFlagSetting);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kMetaFlagSetting);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Three one-byte values have just been written, so the stream is padded before the integer
    // that follows.
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlags);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

Transform* Rigidbody::GetBodyTransform()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
}

// With an actor the defaults go through the setters so the kit changes too; without one the fields
// are enough, because Create reads them. Both branches and the constructor repeat the same values
// and have to be changed together.
void Rigidbody::ResetDefaults()
{
    Super::ResetDefaults();
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
        m_Interpolate = 0;
        return;
    }
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Constraints = 0;
    m_CollisionDetection = 0;
    m_AppliedCollisionDetection = 0;
    m_Interpolate = 0;
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN is caught along with zero and negative values: a
    // mass of -3, 0 or NaN becomes 1e-7.
    if (!(m_Mass > 1e-7f))
        m_Mass = 1e-7f;
}

// ---------------------------------------------------------------------------------------------
// Life

void Rigidbody::Create(bool active)
{
    // An actor already in the wanted scene is kept. Otherwise the rest either makes the first
    // actor or replaces the one in the other scene.
    if (m_Actor != nullptr && m_InScene == active)
        return;
    // No transform, no actor: refused with its error when loaded.
    if (GetBodyTransform() == nullptr)
        return;
    NxBodyDesc body;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    body.solverIterationCount = static_cast<uint32_t>(manager != nullptr ? manager->GetSolverIterationCount() : 4);
    NxActorDesc desc;
    if (m_Actor != nullptr)
    {
        // The saved body carries the kit's current state, such as velocities and damping, to the
        // new actor, so it is taken before the release. The release in turn has to come while
        // m_InScene still tells which scene owns the old actor.
        m_Actor->saveBodyToDesc(body);
        ReleaseActor(true);
    }
    else
    {
        // The actor starts without shapes, so the kit has nothing to work an inertia out from. It
        // gets the unit tensor that UpdateMassDistribution also uses for a body without solid
        // shapes.
        body.massSpaceInertia = NxVec3(1.0f, 1.0f, 1.0f);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        // The constraint bits go in unchanged because they have the same values as the kit's
        // freeze flags. Gravity is the other way round: the kit's flag switches it off.
        body.flags = (m_UseGravity ? 0u : static_cast<uint32_t>(NX_BF_DISABLE_GRAVITY)) |
                     (m_IsKinematic ? static_cast<uint32_t>(NX_BF_KINEMATIC) : 0u) |
                     static_cast<uint32_t>(m_Constraints);
    }
    desc.body = &body;
    desc.userData = this;
    // An inactive body still has an actor, so its setters and getters keep working on kit state.
    NxScene* scene = active ? GetPhysicsScene() : GetInactivePhysicsScene();
    if (scene == nullptr)
    {
        // Without physics there is nothing to make and nothing to report.
        m_InScene = false;
        return;
    }
    m_Actor = scene->createActor(desc);
    if (m_Actor == nullptr)
    {
        // Every operation takes its no-actor branch from here.
        ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
        m_InScene = false;
        UpdateInterpolationNode();
        return;
    }
    m_InScene = active;
    // Only the body was saved, not the actor's group, so a new actor in the active scene has its
    // group worked out again.
    if (active && GetGameObject() != nullptr)
        SupportedMessagesDidChange(GetGameObject()->GetSupportedMessages());
    // ReleaseActor deleted the interpolation record, so a replaced actor needs it made again.
    UpdateInterpolationNode();
}

void Rigidbody::ReleaseActor(bool rehomeColliders)
{
    // Without an actor only the bookkeeping at the end runs, which makes repeated calls harmless.
    if (m_Actor != nullptr)
    {
        const uint32_t count = m_Actor->getNbShapes();
        // With 8-byte pointers, 248 shapes give 248 x 8 + 15 = 1999 bytes and fit the stack array,
        // while 249 give 2007 and go to the heap.
        const size_t bytes = count * sizeof(Collider*) + 15;
        Collider* stackSpace[kStackColliderBytes / sizeof(Collider*)];
        Collider** colliders = stackSpace;
        void* heap = nullptr;
        if (bytes >= kStackColliderBytes)
        {
            heap = TOVAK_MALLOC_ALIGNED(kMemDefaultTemp, count * sizeof(Collider*), 16);
            colliders = static_cast<Collider**>(heap);
        }
        // The colliders are copied out before the first Cleanup, since cleaning up can change the
        // actor's shape list while it is being walked.
        NxShape* const* shapes = m_Actor->getShapes();
        for (uint32_t i = 0; i < count; ++i)
            colliders[i] = static_cast<Collider*>(shapes[i]->getUserData());
        for (uint32_t i = 0; i < count; ++i)
            if (colliders[i] != nullptr)
                colliders[i]->Cleanup();
        // The actor has to go back to the scene that made it, so callers change m_InScene only
        // after this call.
        NxScene* scene = m_InScene ? GetPhysicsScene() : GetInactivePhysicsScene();
        if (scene != nullptr)
            scene->releaseActor(*m_Actor);
        m_Actor = nullptr;
        // Done after m_Actor is cleared, so a collider that asks this body for its actor gets null
        // and not the released one.
        if (rehomeColliders)
            for (uint32_t i = 0; i < count; ++i)
                if (colliders[i] != nullptr)
                    colliders[i]->CreateIgnoringRigidbody(this);
        if (heap != nullptr)
            TOVAK_FREE(kMemDefaultTemp, heap);
    }
    delete m_Interpolation;
    m_Interpolation = nullptr;
    // No shape made with an older mode is left, so the wanted mode counts as applied and
    // SetCollisionDetectionMode will not recreate colliders for it.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_DepthNode.RemoveFromList();
}

void Rigidbody::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    if (m_Actor == nullptr)
        return;
    // Bit 0 of the mask wins over bit 1: masks 1 and 3 give group 2, mask 2 gives group 1, and a
    // mask with neither bit gives group 0.
    m_Actor->setGroup(static_cast<NxActorGroup>((mask & 1) ? 2 : ((mask & 2) ? 1 : 0)));
}

void Rigidbody::UpdateInterpolationNode()
{
    // The record exists only while interpolation is wanted and the actor is in the active scene.
    // Changing between the two nonzero modes keeps the existing record.
    if (m_Interpolate != 0 && m_InScene && m_Actor != nullptr)
    {
        if (m_Interpolation == nullptr)
        {
            m_Interpolation = new InterpolationInfo(this);
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
                manager->GetInterpolatedBodies().PushBack(m_Interpolation->node);
        }
        return;
    }
    delete m_Interpolation;
    m_Interpolation = nullptr;
}

void Rigidbody::UpdateDepthListMembership()
{
    // Removed first so the node is never linked twice, then added under the transform's present
    // depth. A body outside the active scene stays out of the list.
    m_DepthNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    Transform* transform = GetBodyTransform();
    if (m_InScene && manager != nullptr && transform != nullptr)
        manager->AddRigidbodyAtDepth(transform->GetHierarchyDepth(), m_DepthNode);
}

void Rigidbody::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Said when it would join the scene, so an inactive one read from a file is refused once, on waking.
    if (GetBodyTransform() == nullptr)
    {
        if (IsActive())
            CheckPhysicsComponentHasTransform(*this, "Rigidbody");
        ReleaseActor(false);
        return;
    }
    // Comes before the setters so that they find an actor to write to.
    Create(IsActive());
    if ((mode & 1) == 0)
    {
        // An actor that already existed still has the values from before the fields were read. The
        // kinematic flag goes first, and the pose is synced only after it, because
        // SyncPoseFromTransform treats kinematic bodies differently.
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    if (IsActive())
        SyncPoseFromTransform();
    // The mark has meaning for kinematic bodies only; SyncPoseFromTransform has just set it for an
    // active one.
    if (!IsKinematicInKit())
        m_PosePushed = 0;
    if ((mode & kAfterLoadActivated) != 0 && GetBodyTransform() != nullptr)
    {
        MessageData data;
        GetBodyTransform()->SendMessageToHierarchy(kForceRecreateCollider, data);
    }
    // Last, because Create may have released the old actor, which also takes the node out of its
    // list.
    UpdateDepthListMembership();
}

void Rigidbody::Deactivate(int mode)
{
    // Normally the actor moves to the inactive scene and keeps its body state for a later
    // activation. When the whole game object is going away, it is left for the destructor to
    // release.
    if (mode != kDeactivateDestroyingGameObject)
    {
        Create(false);
        m_DepthNode.RemoveFromList();
    }
    Super::Deactivate(mode);
}

// ---------------------------------------------------------------------------------------------
// Settings

bool Rigidbody::IsKinematicInKit() const
{
    // Asks the actor and not m_IsKinematic, since a read can change the field before the kit has
    // been told. Without an actor the answer is false.
    return m_Actor != nullptr && m_Actor->readBodyFlag(NX_BF_KINEMATIC);
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    if (m_Actor == nullptr)
        return;
    // m_Mass is already stored, and UpdateMassDistribution scales the inertia to it. With an
    // explicit center or inertia only the mass changes, so those values are kept.
    if (m_ImplicitMassProperties)
        UpdateMassDistribution();
    else
        m_Actor->setMass(mass);
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetDensity(float density)
{
    // A total mass of 0 tells the kit to work from the density. The result is kept in the actor
    // alone: GetMass reports it, while m_Mass stays as it was.
    if (m_Actor != nullptr)
        m_Actor->updateMassFromShapes(density, 0.0f);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

float Rigidbody::GetDrag() const
{
    return m_Actor != nullptr ? m_Actor->getLinearDamping() : m_Drag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor != nullptr ? m_Actor->getAngularDamping() : m_AngularDrag;
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (m_Actor == nullptr)
        return;
    if (use)
    {
        m_Actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
        // A sleeping body would otherwise stay where it is, though gravity now applies to it.
        m_Actor->wakeUp(kWakeCounter);
    }
    else
    {
        m_Actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    }
}

bool Rigidbody::GetUseGravity() const
{
    return m_Actor != nullptr ? !m_Actor->readBodyFlag(NX_BF_DISABLE_GRAVITY) : m_UseGravity;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor != nullptr)
    {
        if (kinematic)
            m_Actor->raiseBodyFlag(NX_BF_KINEMATIC);
        else
            m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
    }
    UpdateInterpolationNode();
    m_PosePushed = 0;
}

bool Rigidbody::GetIsKinematic() const
{
    return m_Actor != nullptr ? m_Actor->readBodyFlag(NX_BF_KINEMATIC) : m_IsKinematic;
}

void Rigidbody::SetConstraints(int constraints)
{
    // Bits outside the six freeze flags are dropped, so they are neither stored nor passed on to
    // the kit's other body flags.
    m_Constraints = constraints & kFreezeAll;
    if (m_Actor == nullptr)
        return;
    // The loop doubles the bit from 2 to 64, one pass for each axis. All six are cleared first so
    // that old ones do not linger; 80, for example, then raises 16 and 64 and freezes rotation
    // about X and Z.
    for (int bit = kFreezePositionX; bit <= kFreezeRotationZ; bit <<= 1)
        m_Actor->clearBodyFlag(static_cast<NxBodyFlag>(bit));
    for (int bit = kFreezePositionX; bit <= kFreezeRotationZ; bit <<= 1)
        if (constraints & bit)
            m_Actor->raiseBodyFlag(static_cast<NxBodyFlag>(bit));
}

int Rigidbody::GetConstraints() const
{
    if (m_Actor == nullptr)
        return m_Constraints;
    int constraints = 0;
    for (int bit = kFreezePositionX; bit <= kFreezeRotationZ; bit <<= 1)
        if (m_Actor->readBodyFlag(static_cast<NxBodyFlag>(bit)))
            constraints |= bit;
    return constraints;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Position bits are kept: with 2 set, freezing gives 2 | 112 = 114, and unfreezing gives 2
    // again.
    SetConstraints(freeze ? (GetConstraints() | kFreezeRotation) : (GetConstraints() & ~kFreezeRotation));
}

bool Rigidbody::GetFreezeRotation() const
{
    // True only if all three axes are frozen; rotation X alone (16) gives false.
    return (GetConstraints() & kFreezeRotation) == kFreezeRotation;
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the applied mode and not the stored one, because a read changes
    // m_CollisionDetection directly. AfterLoad passes that field in, and a test against itself
    // would never recreate the shapes.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // Recreate changes the shape list; take the colliders first.
    std::vector<Collider*> colliders;
    NxShape* const* shapes = m_Actor->getShapes();
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
        colliders.push_back(static_cast<Collider*>(shapes[i]->getUserData()));
    for (Collider* collider : colliders)
        if (collider != nullptr)
            collider->Recreate();
}

void Rigidbody::SetInterpolation(int interpolation)
{
    m_Interpolate = static_cast<uint8_t>(interpolation);
    UpdateInterpolationNode();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
        return;
    if (detect)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

bool Rigidbody::GetDetectCollisions() const
{
    return m_Actor == nullptr || !m_Actor->readActorFlag(NX_AF_DISABLE_COLLISION);
}

// Both values clear the flag, as stored data has always had it.
void Rigidbody::SetUseConeFriction(bool)
{
    if (m_Actor != nullptr)
        m_Actor->clearActorFlag(NX_AF_FORCE_CONE_FRICTION);
}

bool Rigidbody::GetUseConeFriction() const
{
    return m_Actor == nullptr || !m_Actor->readActorFlag(NX_AF_FORCE_CONE_FRICTION);
}

// ---------------------------------------------------------------------------------------------
// Mass distribution

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (m_Actor != nullptr)
        m_Actor->setCMassOffsetLocalPosition(ToNx(center));
    // From here on UpdateMassDistribution leaves the body alone, so shape changes no longer
    // overwrite the given value. This holds even without an actor, when the value itself is not
    // kept.
    m_ImplicitMassProperties = false;
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getCMassLocalPosition()) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getCMassGlobalPosition()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToNx(inertia));
    m_ImplicitMassProperties = false;
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1.0f, 1.0f, 1.0f);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (m_Actor != nullptr)
        m_Actor->setCMassOffsetLocalOrientation(NxQuatToMat33(ToNx(rotation)));
    m_ImplicitMassProperties = false;
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    if (m_Actor == nullptr)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return FromNx(NxMat33ToQuat(m_Actor->getCMassLocalOrientation()));
}

void Rigidbody::UpdateMassDistribution()
{
    // Explicitly set mass properties are never recomputed.
    if (!m_ImplicitMassProperties || m_Actor == nullptr)
        return;
    NxShape* const* shapes = m_Actor->getShapes();
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        if (IsSolidShape(*shapes[i]))
        {
            // A density of 0 makes the kit spread the given total mass over the shapes. One solid
            // shape is enough to choose this way, so the search stops there.
            m_Actor->updateMassFromShapes(0.0f, m_Mass);
            return;
        }
    }
    // With no solid shape there is no volume to spread the mass over, so the body acts as a mass
    // at its origin with unit inertia.
    m_Actor->setMass(m_Mass);
    m_Actor->setCMassOffsetLocalPosition(NxVec3(0.0f, 0.0f, 0.0f));
    m_Actor->setMassSpaceInertiaTensor(NxVec3(1.0f, 1.0f, 1.0f));
}

// ---------------------------------------------------------------------------------------------
// Velocities and poses

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToNx(velocity));
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToNx(velocity));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetPosition() const
{
    // The kit's pose comes first, as it can differ from the transform's between updates; the
    // transform is asked only when there is no actor.
    if (m_Actor != nullptr)
        return FromNx(m_Actor->getGlobalPosition());
    Transform* transform = const_cast<Rigidbody*>(this)->GetBodyTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    if (m_Actor != nullptr)
        return FromNx(m_Actor->getGlobalOrientationQuat());
    Transform* transform = const_cast<Rigidbody*>(this)->GetBodyTransform();
    return transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    // A kinematic body is driven by a target. Setting the pose and the same target together
    // replaces an earlier target that would otherwise pull the body away again.
    if (IsKinematicInKit())
    {
        m_Actor->setGlobalPosition(ToNx(position));
        m_Actor->moveGlobalPosition(ToNx(position));
        // The kit's pose now comes from this call and not from the transform, so the mark is
        // cleared.
        m_PosePushed = 0;
        return;
    }
    // A jump must not be smoothed over from the old pose, so interpolation is marked as disabled.
    if (m_Interpolation != nullptr)
        m_Interpolation->disabled = 1;
    m_Actor->setGlobalPosition(ToNx(position));
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicInKit())
    {
        m_Actor->setGlobalOrientationQuat(ToNx(rotation));
        m_Actor->moveGlobalOrientationQuat(ToNx(rotation));
        m_PosePushed = 0;
        return;
    }
    if (m_Interpolation != nullptr)
        m_Interpolation->disabled = 1;
    m_Actor->setGlobalOrientationQuat(ToNx(rotation));
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    // Only the target is set, so the kit carries a kinematic body there during the step instead of
    // placing it at once. Other bodies have no target and are simply placed.
    if (IsKinematicInKit())
        m_Actor->moveGlobalPosition(ToNx(position));
    else
        SetPosition(position);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicInKit())
        m_Actor->moveGlobalOrientationQuat(ToNx(rotation));
    else
        SetRotation(rotation);
}

bool Rigidbody::IsSleeping() const
{
    // A body without an actor counts as asleep.
    return m_Actor == nullptr || m_Actor->isSleeping();
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->putToSleep();
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        m_Actor->wakeUp(kWakeCounter);
}

NxMat34 Rigidbody::TransformPose()
{
    // Callers check for a transform first; there is no null check here.
    Transform& transform = *GetBodyTransform();
    return MakePose(transform.GetRotation(), transform.GetPosition());
}

void Rigidbody::SyncPoseFromTransform()
{
    if (m_Actor == nullptr || GetBodyTransform() == nullptr)
        return;
    const NxMat34 pose = TransformPose();
    m_Actor->setGlobalPose(pose);
    if (IsKinematicInKit())
    {
        // The target has to match the pose just set, or a kinematic body would move on to its old
        // one.
        m_Actor->moveGlobalPose(pose);
        m_PosePushed = 1;
    }
}

void Rigidbody::TransformChanged(int flags)
{
    if (m_Actor == nullptr || GetBodyTransform() == nullptr)
        return;
    const bool kinematic = IsKinematicInKit();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The simulation owns the pose of an awake, non-kinematic body, so transform changes are
    // ignored unless the manager's moved notification is on. Kinematic and sleeping bodies go on.
    if (manager != nullptr && !manager->GetCollidersMovedNotification() && !kinematic && !m_Actor->isSleeping())
        return;
    constexpr int kAnimatedPhysics = 16;
    Transform& transform = *GetBodyTransform();
    // Both bits must be set to match the first test; one alone falls through to a cheaper branch
    // below that leaves the other half of the pose untouched. A scale change sends the whole pose.
    if ((flags & kPositionAndRotationChanged) == kPositionAndRotationChanged || (flags & kScaleChanged))
    {
        const NxMat34 pose = TransformPose();
        if (kinematic)
        {
            // With the animated bit only the target is set, so the body travels there in the step;
            // without it the body is placed there first.
            if ((flags & kAnimatedPhysics) == 0)
                m_Actor->setGlobalPose(pose);
            m_Actor->moveGlobalPose(pose);
            m_PosePushed = 1;
            return;
        }
        m_Actor->setGlobalPose(pose);
    }
    else if (flags & kRotationChanged)
    {
        const NxQuat rotation = ToNx(transform.GetRotation());
        if (kinematic)
        {
            if ((flags & kAnimatedPhysics) == 0)
                m_Actor->setGlobalOrientationQuat(rotation);
            m_Actor->moveGlobalOrientationQuat(rotation);
            m_PosePushed = 1;
            return;
        }
        m_Actor->setGlobalOrientationQuat(rotation);
    }
    else if (flags & kPositionChanged)
    {
        const NxVec3 position = ToNx(transform.GetPosition());
        if (kinematic)
        {
            if ((flags & kAnimatedPhysics) == 0)
                m_Actor->setGlobalPosition(position);
            m_Actor->moveGlobalPosition(position);
            m_PosePushed = 1;
            return;
        }
        m_Actor->setGlobalPosition(position);
    }
    else
    {
        return;
    }
    // Reached only by non-kinematic bodies that were placed anew, whose old poses must not be
    // blended in.
    if (m_Interpolation != nullptr)
        m_Interpolation->disabled = 1;
}

// ---------------------------------------------------------------------------------------------
// Forces

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // Kinematic bodies do not respond to forces, so the call is dropped. The mode number is passed
    // to the kit as it is, and the last argument wakes a sleeping body.
    if (m_Actor != nullptr && !IsKinematicInKit())
        m_Actor->addForce(ToNx(force), static_cast<NxForceMode>(mode), true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor != nullptr && !IsKinematicInKit())
        m_Actor->addLocalForce(ToNx(force), static_cast<NxForceMode>(mode), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !IsKinematicInKit())
        m_Actor->addTorque(ToNx(torque), static_cast<NxForceMode>(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor != nullptr && !IsKinematicInKit())
        m_Actor->addLocalTorque(ToNx(torque), static_cast<NxForceMode>(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (m_Actor != nullptr && !IsKinematicInKit())
        m_Actor->addForceAtPos(ToNx(force), ToNx(position), static_cast<NxForceMode>(mode), true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                                  int mode)
{
    if (m_Actor == nullptr || IsKinematicInKit())
        return;
    Vector3f explosion = position;
    // Lowering the origin tilts the push upwards: a blast at y = 0 with a modifier of 3 pushes as
    // if from y = -3.
    explosion.y -= upwardsModifier;
    Vector3f closest;
    float sqrDistance;
    // The falloff distance is measured from the real position, before the lowered origin is used
    // for direction and contact point.
    ClosestPointOnBounds(position, closest, sqrDistance);
    if (upwardsModifier != 0.0f)
    {
        float unused;
        ClosestPointOnBounds(explosion, closest, unused);
    }
    // Falls off linearly: with radius 10, a distance of 4 gives 1 - 0.4 = 0.6, and 10 or more
    // gives 0. A radius of practically 0 means full force at any distance.
    const float falloff = radius <= 1e-5f ? 1.0f : 1.0f - std::clamp(std::sqrt(sqrDistance) / radius, 0.0f, 1.0f);
    Vector3f direction = closest - explosion;
    const float length = Magnitude(direction);
    // If the origin lies on or inside the bounds the difference is about zero and cannot be
    // normalized, so the push goes straight up.
    direction = length > 1e-5f ? direction / length : Vector3f(0.0f, 1.0f, 0.0f);
    // Applied at the contact point and not the center of mass, so the blast can also spin the
    // body.
    AddForceAtPosition(direction * force * falloff, closest, mode);
}

void Rigidbody::ClosestPointOnBounds(const Vector3f& point, Vector3f& outClosest, float& outSqrDistance) const
{
    outSqrDistance = std::numeric_limits<float>::infinity();
    // Without shapes the center of mass stands in for the bounds.
    if (m_Actor == nullptr || m_Actor->getNbShapes() == 0)
    {
        outClosest = GetWorldCenterOfMass();
        outSqrDistance = SqrMagnitude(point - outClosest);
        return;
    }
    constexpr float F = std::numeric_limits<float>::max();
    NxShape* const* shapes = m_Actor->getShapes();
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        NxBounds3 bounds;
        bounds.min = NxVec3(F, F, F);
        bounds.max = NxVec3(-F, -F, -F);
        shapes[i]->getWorldBounds(bounds);
        const Vector3f lo = FromNx(bounds.min);
        const Vector3f hi = FromNx(bounds.max);
        float sqrDistance;
        // The shape's box is turned from corners into center and half size: corners 2 and 6 on an
        // axis give center 4 and extent 2. The result is a point of the box, which may lie off the
        // shape's real surface.
        const Vector3f closest = CalculateClosestPoint(point, AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f), sqrDistance);
        if (sqrDistance < outSqrDistance)
        {
            outSqrDistance = sqrDistance;
            outClosest = closest;
        }
    }
}

void RegisterRigidbodyClass()
{
    RegisterClassAfterBase<Rigidbody>(&RegisterComponentClass, false);
}

void RegisterRigidbodyCallbacks()
{
    // Hands over the functions to be called for this class; RegisterRigidbodyClass does the
    // registration itself, with Component as its base.
    RegisterClassCallbacks(Rigidbody::GetClassIDStatic(), &RegisterRigidbodyClass, &Rigidbody::InitializeClass,
                           nullptr);
}

namespace
{
constexpr float kLargestBodySweep = 1e6f;
constexpr uint32_t kMaxBodySweepHits = 128;

// One list shared by all bodies, so a caller that needs its hits after the next SweepTestAll has
// to copy them.
std::vector<RaycastHit>& SweepTestAllResults()
{
    static std::vector<RaycastHit> results;
    return results;
}
} // namespace

bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHit& outHit)
{
    if (m_Actor == nullptr)
        return false;
    // Infinity times a zero component of the direction would be NaN, and a fraction of an infinite
    // length gives no usable distance, so a large finite length is used.
    if (distance == std::numeric_limits<float>::infinity())
        distance = kLargestBodySweep;
    NxSweepQueryHit hit;
    if (m_Actor->linearSweep(ToNx(direction * distance), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1, &hit, nullptr) == 0)
        return false;
    // The fraction is multiplied by the distance argument: a hit at 0.25 of a sweep of 20 is
    // reported at 5. Pass a unit direction to get world units.
    ConvertSweepHit(hit, distance, outHit);
    return true;
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance)
{
    std::vector<RaycastHit>& results = SweepTestAllResults();
    // Cleared before the actor check, so a body without an actor returns an empty list and not the
    // hits of an earlier call.
    results.clear();
    if (m_Actor == nullptr)
        return results;
    if (distance == std::numeric_limits<float>::infinity())
        distance = kLargestBodySweep;
    NxSweepQueryHit hits[kMaxBodySweepHits];
    const uint32_t count = m_Actor->linearSweep(ToNx(direction * distance), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS,
                                                nullptr, kMaxBodySweepHits, hits, nullptr);
    // The count is capped at the buffer size so that the loop never reads past the array.
    results.resize(std::min(count, kMaxBodySweepHits));
    for (size_t i = 0; i < results.size(); ++i)
        ConvertSweepHit(hits[i], distance, results[i]);
    return results;
}

void Rigidbody::SetMaxAngularVelocity(float value)
{
    // Not stored in a field, as with the sleep thresholds and the solver count below: without an
    // actor the value is dropped and the getter gives 0.
    if (m_Actor != nullptr)
        m_Actor->setMaxAngularVelocity(value);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxAngularVelocity() : 0.0f;
}

void Rigidbody::SetSleepVelocity(float value)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepLinearVelocity(value);
}

float Rigidbody::GetSleepVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getSleepLinearVelocity() : 0.0f;
}

void Rigidbody::SetSleepAngularVelocity(float value)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepAngularVelocity(value);
}

float Rigidbody::GetSleepAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getSleepAngularVelocity() : 0.0f;
}

// A negative count reaches the kit as a huge one, which it refuses like 0.
void Rigidbody::SetSolverIterationCount(int count)
{
    if (m_Actor != nullptr)
        m_Actor->setSolverIterationCount(static_cast<uint32_t>(count));
}

int Rigidbody::GetSolverIterationCount() const
{
    return m_Actor != nullptr ? static_cast<int>(m_Actor->getSolverIterationCount()) : 0;
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getPointVelocity(ToNx(worldPoint))) : Vector3f();
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getLocalPointVelocity(ToNx(localPoint))) : Vector3f();
}

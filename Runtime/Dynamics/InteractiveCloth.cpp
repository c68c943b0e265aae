/*
 * Simulates a mesh as a cloth object in the physics scene and keeps it in step with the
 * component's fields. Create is the centre: it discards the old cloth, builds a descriptor from
 * the fields and attaches the listed colliders. The setters clamp and store a value, then either
 * patch the live cloth or call Create when the change needs a rebuild. Tearing is noticed by
 * comparing vertex counts, and it switches pressure off until the next Create.
 */
#include "Runtime/Dynamics/InteractiveCloth.h"

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Tovak
{
InteractiveCloth::InteractiveCloth(MemoryLabel label, ObjectCreationMode mode)
    : Cloth(label, mode), m_Friction(0.5f), m_Density(1.0f), m_Pressure(0.0f), m_CollisionResponse(0.0f),
      m_TearFactor(0.0f), m_AttachmentTearFactor(0.5f), m_AttachmentResponse(0.2f)
{
}

InteractiveCloth::~InteractiveCloth() = default;

void InteractiveCloth::ResetDefaults()
{
    Super::ResetDefaults();
    m_Friction = 0.5f;
    m_Density = 1.0f;
    m_Pressure = 0.0f;
    m_CollisionResponse = 0.0f;
    m_TearFactor = 0.0f;
    m_AttachmentTearFactor = 0.5f;
    m_AttachmentResponse = 0.2f;
    m_AttachedColliders.clear();
}

template <class TransferFunction>
void InteractiveCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Pressure, "m_Pressure");
    transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
    transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
    transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
    transfer.Transfer(m_TearFactor, "m_TearFactor");
    transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
}

IMPLEMENT_OBJECT_SERIALIZE(InteractiveCloth)

void InteractiveCloth::SetFriction(float value)
{
    value = AtMostOne(AtLeastZero(value));
    Store(m_Friction, value, m_NeedsWakeUp);
    if (m_Cloth != nullptr)
        m_Cloth->setFriction(value);
}

// Density is applied by a full rebuild. The comparison is with the live cloth's own density, so an
// unchanged value costs nothing even when AfterLoad passes the field back in.
void InteractiveCloth::SetDensity(float value)
{
    value = AboveZero(value, 1.0f);
    Store(m_Density, value, m_NeedsWakeUp);
    if (m_Cloth != nullptr && m_Cloth->getDensity() != value)
        Create();
}

void InteractiveCloth::SetPressure(float value)
{
    value = AtLeastZero(value);
    Store(m_Pressure, value, m_NeedsWakeUp);
    if (m_Cloth == nullptr)
        return;
    // A torn cloth no longer gets pressure, whatever the value. The field is still stored, so the
    // next Create, which clears m_IsTeared, applies it again.
    const bool on = value > 0.0f && !m_IsTeared;
    if (on)
        m_Cloth->setPressure(value);
    SetFlag(NX_CLF_PRESSURE, on);
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    value = AtLeastZero(value);
    Store(m_CollisionResponse, value, m_NeedsWakeUp);
    if (m_Cloth == nullptr)
        return;
    if (value > 0.0f)
        m_Cloth->setCollisionResponseCoefficient(value);
    SetFlag(NX_CLF_COLLISION_TWOWAY, value > 0.0f);
}

void InteractiveCloth::SetTearFactor(float value)
{
    value = AtLeastZero(value);
    Store(m_TearFactor, value, m_NeedsWakeUp);
    if (m_Cloth == nullptr)
        return;
    // Crossing zero in either direction needs a rebuild, because the tearable flag and the vertex
    // multiplier are chosen in Create. Going from 0 to 0.5 rebuilds; going from 0.5 to 0.8 just
    // sends 1.8 to the kit.
    const bool tearable = (m_Cloth->getFlags() & NX_CLF_TEARABLE) != 0;
    if ((value > 0.0f) != tearable)
        Create();
    else if (value > 0.0f)
        m_Cloth->setTearFactor(value + 1.0f);
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    value = AtLeastZero(value);
    Store(m_AttachmentTearFactor, value, m_NeedsWakeUp);
    if (m_Cloth != nullptr && value > 0.0f)
        m_Cloth->setAttachmentTearFactor(value + 1.0f);
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    value = AtMostOne(AtLeastZero(value));
    Store(m_AttachmentResponse, value, m_NeedsWakeUp);
    if (m_Cloth != nullptr)
        m_Cloth->setAttachmentResponseCoefficient(value);
}

void InteractiveCloth::SetMesh(PPtr<Mesh> mesh)
{
    // Compared with the mesh last built from, not with m_Mesh. AfterLoad passes m_Mesh itself, so
    // a test against that field would never see a newly loaded mesh.
    if (mesh == m_CachedMesh)
        return;
    m_Mesh = mesh;
    Create();
}

// Needs a live cloth. The attachment is not added to m_AttachedColliders, so a later rebuild
// restores the listed colliders but not one attached just through this call.
void InteractiveCloth::AttachToCollider(Collider* collider, bool tearable, bool twoWayInteraction)
{
    if (m_Cloth == nullptr || collider == nullptr)
        return;
    // The shape is requested here so that a collider which has none yet can still be attached. A
    // null result leaves the cloth unchanged.
    NxShape* shape = collider->CreateShapeIfNeeded();
    if (shape == nullptr)
        return;
    uint32_t flags = twoWayInteraction ? NX_CLOTH_ATTACHMENT_TWOWAY : 0u;
    if (tearable)
        flags |= NX_CLOTH_ATTACHMENT_TEARABLE;
    m_Cloth->attachToShape(shape, flags);
    m_NeedsWakeUp = true;
}

void InteractiveCloth::DetachFromCollider(Collider* collider)
{
    if (m_Cloth == nullptr || collider == nullptr || !collider->IsActive())
        return;
    m_Cloth->detachFromShape(collider->GetShape());
    m_NeedsWakeUp = true;
}

void InteractiveCloth::AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius,
                                          int forceMode)
{
    if (m_Cloth == nullptr)
        return;
    // A cloth put to sleep on purpose is not woken by a force.
    if (!m_PutToSleep)
        m_Cloth->wakeUp(kWakeCounter);
    // The kit takes the position before the force, the reverse of this method's own parameter
    // order.
    m_Cloth->addDirectedForceAtPos(NxVec3(position.x, position.y, position.z), NxVec3(force.x, force.y, force.z),
                                   radius, static_cast<NxForceMode>(forceMode));
}

void InteractiveCloth::CheckTearing()
{
    // Tearing splits vertices, so the kit reporting more of them than the simulation mesh started
    // with means a tear. With 100 at the start, 100 is whole and 101 is torn.
    if (m_Cloth == nullptr || m_NumKitVertices <= m_NumSimVertices)
        return;
    m_IsTeared = true;
    SetFlag(NX_CLF_PRESSURE, false);
}

void InteractiveCloth::Create()
{
    Cleanup();
    // Remembered before the mesh is resolved, so a missing mesh or a failed build counts as
    // handled too, and setting the same mesh again does not retry.
    m_CachedMesh = m_Mesh;
    if (m_Mesh.Resolve() == nullptr)
        return;
    m_IsTeared = false;
    // A tearable cloth asks for twice the vertices, since each tear adds some.
    const uint32_t multiplier = m_TearFactor > 0.0f ? 2 : 1;
    if (!SetupMeshData(true, false, multiplier))
        return;
    NxClothDesc desc;
    SetupClothDesc(desc, true);
    desc.density = m_Density;
    desc.friction = m_Friction;
    desc.pressure = m_Pressure;
    // The fields count from zero but the kit's factors count from one: a field of 0.5 becomes 1.5.
    // Zero here means the cloth cannot tear, so the descriptor's default is kept and the flag
    // stays off.
    if (m_TearFactor > 0.0f)
        desc.tearFactor = m_TearFactor + 1.0f;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    desc.attachmentTearFactor = m_AttachmentTearFactor + 1.0f;
    if (m_Pressure > 0.0f)
        desc.flags |= NX_CLF_PRESSURE;
    if (m_CollisionResponse > 0.0f)
        desc.flags |= NX_CLF_COLLISION_TWOWAY;
    if (m_TearFactor > 0.0f)
        desc.flags |= NX_CLF_TEARABLE;
    m_Scene = GetPhysicsScene();
    m_Cloth = m_Scene != nullptr ? m_Scene->createCloth(desc) : nullptr;
    if (m_Cloth == nullptr)
    {
        // No cloth took over the cooked mesh, so it is released here; otherwise each failed
        // attempt would leave one behind in the SDK.
        if (desc.clothMesh != nullptr)
            if (NxPhysicsSDK* sdk = GetPhysicsSDK())
                sdk->releaseClothMesh(*desc.clothMesh);
        return;
    }
    for (const ClothAttachment& attachment : m_AttachedColliders)
        AttachToCollider(attachment.m_Collider.Resolve(), attachment.m_Tearable, attachment.m_TwoWayInteraction);
}

void InteractiveCloth::FixedUpdate()
{
    // The base step runs first and may leave no cloth, hence the test after it.
    Super::FixedUpdate();
    if (m_Cloth != nullptr)
        CheckTearing();
}

void InteractiveCloth::SyncMeshBuffers()
{
    CheckTearing();
    Super::SyncMeshBuffers();
}

void InteractiveCloth::Sleep()
{
    Super::Sleep();
    // A sleeping cloth is made static and stops colliding. WakeUp clears the same two flags, so
    // the pair must stay matched.
    SetFlag(NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION, true);
}

void InteractiveCloth::WakeUp()
{
    Super::WakeUp();
    SetFlag(NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION, false);
}

void InteractiveCloth::AfterLoad(int mode)
{
    // Loaded values go back through the setters, which clamp them and pass them to the live cloth.
    // The mesh comes first because a changed one rebuilds everything. Any of these calls may
    // rebuild and fail, so each setter tests m_Cloth for itself.
    if (m_Cloth != nullptr)
    {
        SetMesh(m_Mesh);
        SetFriction(m_Friction);
        SetPressure(m_Pressure);
        SetCollisionResponse(m_CollisionResponse);
        SetAttachmentTearFactor(m_AttachmentTearFactor);
        SetAttachmentResponse(m_AttachmentResponse);
        SetTearFactor(m_TearFactor);
        SetDensity(m_Density);
    }
    Super::AfterLoad(mode);
}
} // namespace Tovak

void RegisterInteractiveClothClass()
{
    RegisterClassAfterBase<Tovak::InteractiveCloth>(&RegisterClothClass, false);
}

void RegisterInteractiveClothCallbacks()
{
    RegisterClassCallbacks(Tovak::InteractiveCloth::GetClassIDStatic(), &RegisterInteractiveClothClass, nullptr,
                           nullptr);
}

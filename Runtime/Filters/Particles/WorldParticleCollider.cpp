/*
 * Moves particles back out of the colliders they entered during their last step, working in world
 * space and writing back in whichever space the emitter simulates. Each call walks the array once,
 * casting a ray per particle, then bouncing it, optionally messaging both game objects, charging
 * energy and killing it or growing the bounds. Particles that hit nothing pass through untouched.
 * Because message receivers run in the middle of the walk, the code after them trusts only the
 * index and looks everything else up again.
 */
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Mirrors v about the plane whose normal is n, which must have unit length or the speed changes.
// For v = (1, -1, 0) and n = (0, 1, 0) the dot product is -1, giving (1, 1, 0).
Vector3f Reflect(const Vector3f& v, const Vector3f& n)
{
    return v - n * (2.0f * Dot(v, n));
}
} // namespace

WorldParticleCollider::WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

WorldParticleCollider::~WorldParticleCollider() = default;

template <class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    // The mask goes through a temporary BitField in both directions: filled before the call for
    // writing, copied back after it for reading.
    BitField mask;
    mask.m_Bits = m_CollidesWith;
    transfer.Transfer(mask, "m_CollidesWith");
    m_CollidesWith = mask.m_Bits;
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}

IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

void WorldParticleCollider::ResetDefaults()
{
    // These values repeat the initialisers in the header, so a changed default has to be changed
    // in both places.
    Super::ResetDefaults();
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

void WorldParticleCollider::UpdateParticleCollisions(LegacyParticleArray& particles, ParticleEmitterInfo& info,
                                                     float deltaTime)
{
    PhysicsManager* physics = GetPhysicsManagerPtr();
    if (physics == nullptr)
        return;
    // Squared once so the loop can compare against SqrMagnitude without a square root. At 0 the
    // speed test never kills, since no squared length is below 0.
    const float killSquared = m_MinKillVelocity * m_MinKillVelocity;
    const bool world = info.useWorldSpace != 0;
    Matrix4x4f local;
    Matrix3x3f rotation, inverseRotation;
    Matrix4x4f worldToLocal;
    if (!world)
    {
        Transform& transform = *static_cast<Transform*>(GetGameObject()->QueryTransform());
        transform.GetLocalToWorldMatrixNoScale(local);
        transform.GetWorldToLocalMatrixNoScale(worldToLocal);
        rotation = Matrix3x3f(local);
        // A pure rotation is inverted by transposing it, which holds only because the matrix was
        // fetched without scale.
        inverseRotation = rotation;
        inverseRotation.Transpose();
    }
    // A receiver of the messages may replace or clear the particles, or destroy this component:
    // the array is re-read after them and nothing refers into it across the calls.
    int count = particles.size();
    for (int i = 0; i < count && i < particles.size();)
    {
        const Particle before = particles[i];
        Vector3f step = before.velocity * deltaTime;
        // The particle has already moved, so the ray begins where the step began. At x = 10 with
        // velocity 5 and deltaTime 0.1, the step is 0.5 and the start is 9.5.
        Vector3f start = before.position - step;
        if (!world)
        {
            // The step is a direction and gets the rotation alone; the position is a point and
            // needs the translation too.
            step = rotation.MultiplyVector3(step);
            start = local.MultiplyPoint3(before.position) - step;
        }
        const float length = Magnitude(step);
        // Guards the division by length below. A particle at rest, or a deltaTime of 0, ends here
        // without losing energy.
        if (length < 0.00001f)
        {
            ++i;
            continue;
        }
        RaycastHit hit;
        // The ray runs half the particle's size past its present position, so its edge collides
        // rather than its centre.
        if (!physics->Raycast(Ray(start, step / length), length + before.size * 0.5f, hit, m_CollidesWith))
        {
            ++i;
            continue;
        }
        Vector3f velocity = world ? before.velocity : rotation.MultiplyVector3(before.velocity);
        // The factor scales the whole velocity, not just the part along the normal. With 0.5 and
        // an upward normal, (2, -4, 0) becomes (1, 2, 0).
        velocity = Reflect(velocity * m_BounceFactor, hit.normal);
        // Slightly more than half the size, so the particle rests just clear of the surface it
        // hit.
        const Vector3f contact = hit.point + hit.normal * (before.size * 0.51f);
        // Both results are stored before any message goes out, so receivers see the particle
        // already bounced.
        Particle& p = particles[i];
        p.velocity = world ? velocity : inverseRotation.MultiplyVector3(velocity);
        p.position = world ? contact : worldToLocal.MultiplyPoint3(contact);

        if (m_SendCollisionMessage && hit.collider != nullptr)
        {
            Tovak::GameObject* own = GetGameObject();
            Tovak::GameObject* other = hit.collider->GetGameObject();
            // IDs are taken while both pointers are still valid; afterwards they are the only way
            // to find the objects again.
            const int ownID = own != nullptr ? own->GetInstanceID() : 0;
            const int otherID = other != nullptr ? other->GetInstanceID() : 0;
            MessageData toOwn = MessageData::Pointer(other, 1);
            if (own != nullptr)
                own->SendMessage(kOnParticleCollision, toOwn);
            // The first receiver may have destroyed either object.
            own = static_cast<Tovak::GameObject*>(FindObjectByInstanceId(ownID));
            other = static_cast<Tovak::GameObject*>(FindObjectByInstanceId(otherID));
            if (other != nullptr)
            {
                MessageData toOther = MessageData::Pointer(own, 1);
                other->SendMessage(kOnParticleCollision, toOther);
            }
            // This collider or the emitter owning the particles may be gone; the particles may
            // have changed.
            if (own == nullptr || own->QueryComponentByClassID(GetClassIDStatic()) != this)
                return;
            auto* emitter = static_cast<ParticleEmitter*>(own->QueryComponentByClassID(ParticleEmitter::GetClassIDStatic()));
            // Only addresses are compared, so the reference to the array is not read until its
            // owner is confirmed.
            if (emitter == nullptr || &emitter->GetParticles() != &particles)
                return;
            count = particles.size();
            if (i >= count)
                return;
        }
        // Fetched anew because p may no longer refer to live storage. A loss of 0.3 takes an
        // energy of 1.0 below zero on the fourth hit.
        Particle& after = particles[i];
        after.energy -= m_CollisionEnergyLoss;
        if (after.energy <= 0.0f || SqrMagnitude(after.velocity) < killSquared)
        {
            particles.KillParticle(i, count);
            // The index stays put after a kill, so whatever occupies the slot next gets its own
            // ray.
            continue;
        }
        info.bounds.Encapsulate(after.position);
        ++i;
    }
}

namespace
{
void RegisterWorldParticleColliderClass()
{
    RegisterClassAfterBase<WorldParticleCollider>(&RegisterComponentClass, false);
}
} // namespace

void RegisterWorldParticleColliderCallbacks()
{
    RegisterClassCallbacks(WorldParticleCollider::GetClassIDStatic(), &RegisterWorldParticleColliderClass, nullptr,
                           nullptr);
}

/*
 * Collides particles with planes taken from transforms: it finds those that crossed a plane during
 * the step, bounces and ages them, and kills the spent ones. UpdatePlanes must run first, since
 * the other methods read the planes it builds. Update then does the whole job, or a caller fetches
 * the flag array from GetCrossingFlags, fills it with MarkCrossings and finishes with
 * UpdateMarked. Both ways end in Respond, which also completes the bounding box that marking began
 * with the particles that crossed nothing.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/CollisionModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleVectors.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The normal must have length 1: (1, -1, 0) against (0, 1, 0) gives (1, 1, 0).
Vector3f ReflectVector(const Vector3f& x, const Vector3f& normal)
{
    return x - 2.0f * Dot(x, normal) * normal;
}
} // namespace

void CollisionModule::Validate()
{
    // Respond uses 1 minus the value as a factor, so values from 1 to 2 give factors from 0 down
    // to -1.
    m_Dampen = std::clamp(m_Dampen, 0.0f, 2.0f);
    m_Bounce = std::clamp(m_Bounce, 0.0f, 2.0f);
    m_EnergyLossOnCollision = std::clamp(m_EnergyLossOnCollision, 0.0f, 1.0f);
}

void CollisionModule::SetPlane(int slot, Transform* transform)
{
    if (slot >= 0 && slot < kMaxPlanes)
        m_PlaneTransforms[slot] = PPtr<Transform>(transform);
}

void CollisionModule::UpdatePlanes(const ParticleSystemSettings& settings, ParticleSystemState& state)
{
    // Unresolved slots are skipped and the rest packed together, so plane k, and bit k of the
    // flags, need not be slot k.
    m_PlaneCount = 0;
    Matrix4x4f worldToLocal;
    // With moveWithTransform the planes are brought into the system's local space, to be compared
    // with the particle positions there; otherwise they stay in world space.
    if (settings.moveWithTransform)
        InvertMatrix3x4(state.localToWorld, worldToLocal);
    for (const PPtr<Transform>& reference : m_PlaneTransforms)
    {
        Transform* transform = reference.Resolve();
        if (transform == nullptr)
            continue;
        Vector3f point = transform->GetPosition();
        Vector3f normal = RotateVectorByQuaternion(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        if (settings.moveWithTransform)
        {
            point = worldToLocal.MultiplyPoint3(point);
            normal = worldToLocal.MultiplyVector3(normal);
        }
        Plane& plane = m_Planes[m_PlaneCount++];
        plane.SetNormalAndPosition(normal, point);
        // The matrix may scale the normal, while the reflection relies on unit length.
        plane.Normalize();
    }
}

// Writes one flag byte per particle, bit k for plane k, by comparing the position after the step
// with the one before it, recovered as position - dt x total velocity. The box, when wanted, is
// overwritten with the bounds of the unflagged particles only, as Respond may still move the
// others.
void CollisionModule::MarkCrossings(const Vector3f* position, const Vector3f* velocity,
                                    const Vector3f* animatedVelocity, int first, int end, float dt,
                                    std::uint8_t* flag, Box* box) const
{
    int i = first;
    const float inf = std::numeric_limits<float>::infinity();
    // An inverted box: the first point included replaces both corners, and an empty range leaves
    // it inverted.
    Vector3f low(inf, inf, inf), high(-inf, -inf, -inf);
#if defined(__SSE2__)
    using namespace ParticleVectors;
    const V step = Splat(dt);
    const V zero = _mm_setzero_ps();
    LaneBox lanes(low, high);
    for (; i + 4 <= end; i += 4)
    {
        V x, y, z, vx, vy, vz, ax, ay, az;
        Load3(position + i, x, y, z);
        Load3(velocity + i, vx, vy, vz);
        Load3(animatedVelocity + i, ax, ay, az);
        const V px = _mm_sub_ps(x, _mm_mul_ps(_mm_add_ps(vx, ax), step));
        const V py = _mm_sub_ps(y, _mm_mul_ps(_mm_add_ps(vy, ay), step));
        const V pz = _mm_sub_ps(z, _mm_mul_ps(_mm_add_ps(vz, az), step));
        V any = zero;
        MarkCrossingLanes(m_Planes, m_PlaneCount, x, y, z, px, py, pz, flag + i, any);
        // The flagged are taken once the planes are done with them.
        if (box != nullptr)
            lanes.Include(any, x, y, z);
    }
    if (box != nullptr)
        lanes.Reduce(low, high);
#endif
    // The particles left over from the groups of four, or the whole range without SSE2: of 10
    // particles, the last 2.
    for (; i < end; ++i)
    {
        const Vector3f x = position[i];
        const std::uint8_t bits = CrossingBits(x, x - dt * (velocity[i] + animatedVelocity[i]));
        flag[i] = bits;
        if (box != nullptr && bits == 0)
        {
            low = Vector3f(std::min(low.x, x.x), std::min(low.y, x.y), std::min(low.z, x.z));
            high = Vector3f(std::max(high.x, x.x), std::max(high.y, x.y), std::max(high.z, x.z));
        }
    }
    if (box != nullptr)
    {
        box->low = low;
        box->high = high;
    }
}

// The array is indexed by particle number from 0, as UpdateMarked reads it. A later call, or
// Update, may resize it, so the pointer should not be kept.
std::uint8_t* CollisionModule::GetCrossingFlags(int count)
{
    m_Crosses.resize(static_cast<std::size_t>(std::max(count, 0)));
    return m_Crosses.data();
}

void CollisionModule::Update(ParticleSystem& system, int first, int& end, float dt, Box* box)
{
    // Without planes nothing is moved or killed, but the caller still gets its box.
    if (m_Type != CollisionType::Planes)
    {
        if (box != nullptr)
            GatherBox(system.GetParticles().position.data(), first, end, *box);
        return;
    }
    ParticleSystemParticles& p = system.GetParticles();
    // Bit k of a particle's flags: it crosses plane k as the step left it. They are found first,
    // for every plane in one pass that only writes flags: most particles cross none, and that
    // pass keeps no particle waiting for another.
    std::vector<std::uint8_t>& crosses = m_Crosses;
    crosses.resize(static_cast<std::size_t>(std::max(end - first, 0)));
    std::uint8_t* flag = crosses.data() - first;
    MarkCrossings(p.position.data(), p.velocity.data(), p.animatedVelocity.data(), first, end, dt, flag, box);
    Respond(system, first, end, dt, flag, box);
}

// Expects the flags and the box as MarkCrossings left them for the same particles and the same dt.
// The collision type is not checked here, so the caller must do so.
void CollisionModule::UpdateMarked(ParticleSystem& system, int first, int& end, float dt, Box* box)
{
    Respond(system, first, end, dt, m_Crosses.data(), box);
}

// The loops repeat the crossing test exactly, for the flagged only; a particle an earlier plane
// flagged may have been moved by it, so it is tested against every later plane. A killed
// particle's flags follow the one moved into it.
void CollisionModule::Respond(ParticleSystem& system, int first, int& end, float dt, std::uint8_t* flag, Box* box)
{
    ParticleSystemParticles& p = system.GetParticles();
    const float keep = 1.0f - m_Dampen;
    const float rebound = 1.0f - m_Bounce;
    const float minKillSpeedSquared = m_MinKillSpeed * m_MinKillSpeed;
    int count = p.GetCount();
    // Killing moves particles within the arrays and never reallocates them.
    Vector3f* position = p.position.data();
    Vector3f* velocity = p.velocity.data();
    const Vector3f* animatedVelocity = p.animatedVelocity.data();
    float* lifetime = p.lifetime.data();
    const float* startLifetime = p.startLifetime.data();
    for (int k = 0; k < m_PlaneCount; ++k)
    {
        const Vector3f n = m_Planes[k].normal;
        const float d = m_Planes[k].distance;
        // Bits 0 to k: for k = 2, (2 << 2) - 1 = 7. A particle flagged only by a later plane has
        // not been moved yet and is skipped for now.
        const std::uint8_t thisOrEarlier = static_cast<std::uint8_t>((2u << k) - 1u);
        const std::uint64_t eightFlags = thisOrEarlier * 0x0101010101010101ull;
        for (int i = first; i < end;)
        {
            // Eight unflagged particles at a time.
            std::uint64_t word;
            // The range check comes first, so that the eight bytes are not read past the end.
            if (i + 8 <= end && (std::memcpy(&word, flag + i, sizeof(word)), (word & eightFlags) == 0))
            {
                i += 8;
                continue;
            }
            if (!(flag[i] & thisOrEarlier))
            {
                ++i;
                continue;
            }
            const Vector3f x = position[i];
            const Vector3f v = velocity[i] + animatedVelocity[i];
            const Vector3f previous = x - dt * v;
            const float now = Dot(n, x) + d;
            const float before = Dot(n, previous) + d;
            // 0 counts as the positive side.
            if ((now < 0.0f) == (before < 0.0f))
            {
                ++i;
                continue;
            }
            // The signs differ, so one distance is strictly negative and the sum is above 0. With
            // now = -1 and before = 3, f = 0.25, and the hit point lies at 0.25 x 3 - 0.75 x 1 = 0
            // from the plane.
            const float f = std::fabs(now) / (std::fabs(now) + std::fabs(before));
            const Vector3f hit = f * previous + (1.0f - f) * x;
            // The sign of m cancels out below, where it always enters twice.
            const Vector3f m = now < 0.0f ? -n : n;
            const Vector3f offset = ReflectVector(x - hit, m) * keep;
            // The part of the path beyond the plane is reflected and damped, then loses the
            // rebound share of its normal component. From the hit point, (1, -1, 0) on a floor
            // with dampen and bounce 0.5 becomes (0.5, 0.5, 0), then (0.5, 0.25, 0). Bounce 0
            // leaves only sliding along the plane.
            position[i] = hit + offset - rebound * Dot(m, offset) * m;
            const Vector3f w = ReflectVector(v, m) * keep;
            // The bounce applies to the total velocity; the animated part is taken off again so
            // that the sum of both is the bounced one.
            velocity[i] = w - rebound * Dot(m, w) * m - animatedVelocity[i];
            // Called before the lifetime is cut, so a particle that this collision kills is
            // reported too, while i still refers to it.
            system.OnParticleCollision(i);
            // The loss is a share of the starting lifetime, not of what remains: 0.25 of 4 takes 1
            // each time.
            lifetime[i] -= m_EnergyLossOnCollision * startLifetime[i];
            const float speedSquared = SqrMagnitude(velocity[i] + animatedVelocity[i]);
            if (lifetime[i] < 0.0f || speedSquared < minKillSpeedSquared)
            {
                // The last particle moves into the hole; visit it next.
                system.KillParticle(i, count);
                --end;
                // Takes the flags of index end - 1, which are those of the moved particle when end
                // is the particle count. i is not advanced, because that particle has not met this
                // plane yet.
                flag[i] = flag[end];
                continue;
            }
            ++i;
        }
    }
    if (box != nullptr)
    {
        // The flagged where the planes left them; the others were taken before.
        Vector3f low = box->low, high = box->high;
        // Flags are not cleared during the response, so each surviving flagged particle is found
        // here.
        for (int i = first; i < end; ++i)
            if (flag[i] != 0)
            {
                const Vector3f& q = position[i];
                low = Vector3f(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
                high = Vector3f(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
            }
        box->low = low;
        box->high = high;
    }
    // Shortened only now, after the last use of the raw pointers.
    p.Resize(count);
}

void CollisionModule::GatherBox(const Vector3f* position, int first, int end, Box& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f low(inf, inf, inf), high(-inf, -inf, -inf);
    for (int i = first; i < end; ++i)
    {
        const Vector3f& q = position[i];
        low = Vector3f(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
        high = Vector3f(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
    }
    box.low = low;
    box.high = high;
}

// Stores the settings and all plane slots, empty ones included. The computed planes are not
// stored, so UpdatePlanes has to run after reading.
template <class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    transfer.Transfer(m_Enabled, "enabled");
    transfer.Align();
    transfer.Transfer(m_Type, "type");
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(m_PlaneTransforms[i], kPlaneNames[i]);
    transfer.Transfer(m_Dampen, "dampen");
    transfer.Transfer(m_Bounce, "bounce");
    transfer.Transfer(m_EnergyLossOnCollision, "energyLossOnCollision");
    transfer.Transfer(m_MinKillSpeed, "minKillSpeed");
}

// The template's body is visible only in this source file, so each transfer type used elsewhere
// needs its instantiation here.
template void CollisionModule::Transfer(BinaryReadTransfer&);
template void CollisionModule::Transfer(BinaryWriteTransfer&);
template void CollisionModule::Transfer(RemapTransfer&);
template void CollisionModule::Transfer(TypeTreeTransfer&);

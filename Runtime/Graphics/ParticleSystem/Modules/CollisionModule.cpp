#include "Runtime/Graphics/ParticleSystem/Modules/CollisionModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cmath>

namespace
{
Vector3f ReflectVector(const Vector3f& x, const Vector3f& normal)
{
    return x - 2.0f * Dot(x, normal) * normal;
}
} // namespace

void CollisionModule::Validate()
{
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
    m_PlaneCount = 0;
    Matrix4x4f worldToLocal;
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
        plane.Normalize();
    }
}

void CollisionModule::Update(ParticleSystem& system, int first, int& end, float dt)
{
    if (m_Type != CollisionType::Planes)
        return;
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
    std::vector<std::uint8_t>& crosses = m_Crosses;
    for (int k = 0; k < m_PlaneCount; ++k)
    {
        const Vector3f n = m_Planes[k].normal;
        const float d = m_Planes[k].distance;
        // Which particles cross the plane, first in a loop that only writes flags: most do not,
        // and that loop keeps no particle waiting for another. The loop below repeats the test
        // for the flagged ones only; a killed particle's flag follows the one moved into it.
        crosses.resize(static_cast<std::size_t>(std::max(end - first, 0)));
        std::uint8_t* flag = crosses.data() - first;
        for (int i = first; i < end; ++i)
        {
            const Vector3f x = position[i];
            const Vector3f previous = x - dt * (velocity[i] + animatedVelocity[i]);
            flag[i] = (Dot(n, x) + d < 0.0f) != (Dot(n, previous) + d < 0.0f);
        }
        for (int i = first; i < end;)
        {
            if (!flag[i])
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
            const float f = std::fabs(now) / (std::fabs(now) + std::fabs(before));
            const Vector3f hit = f * previous + (1.0f - f) * x;
            const Vector3f m = now < 0.0f ? -n : n;
            const Vector3f offset = ReflectVector(x - hit, m) * keep;
            position[i] = hit + offset - rebound * Dot(m, offset) * m;
            const Vector3f w = ReflectVector(v, m) * keep;
            velocity[i] = w - rebound * Dot(m, w) * m - animatedVelocity[i];
            system.OnParticleCollision(i);
            lifetime[i] -= m_EnergyLossOnCollision * startLifetime[i];
            const float speedSquared = SqrMagnitude(velocity[i] + animatedVelocity[i]);
            if (lifetime[i] < 0.0f || speedSquared < minKillSpeedSquared)
            {
                // The last particle moves into the hole; visit it next.
                system.KillParticle(i, count);
                --end;
                flag[i] = flag[end];
                continue;
            }
            ++i;
        }
    }
    p.Resize(count);
}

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

template void CollisionModule::Transfer(BinaryReadTransfer&);
template void CollisionModule::Transfer(BinaryWriteTransfer&);
template void CollisionModule::Transfer(RemapTransfer&);
template void CollisionModule::Transfer(TypeTreeTransfer&);

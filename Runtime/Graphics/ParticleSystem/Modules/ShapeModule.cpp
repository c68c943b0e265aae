#include "Runtime/Graphics/ParticleSystem/Modules/ShapeModule.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;

// Each draw is one fraction of the module's generator, in the order written.
Vector3f RandomPointOnUnitSphere(RandomGenerator& random)
{
    const float z = 1.0f - 2.0f * RandomFraction(random);
    const float a = kTwoPi * (1.0f - RandomFraction(random));
    const float r = std::sqrt(std::max(1.0f - z * z, 0.0f));
    return Vector3f(r * std::cos(a), r * std::sin(a), z);
}

Vector3f RandomPointInsideUnitSphere(RandomGenerator& random)
{
    const Vector3f onSphere = RandomPointOnUnitSphere(random);
    return onSphere * std::cbrt(RandomFraction(random));
}

Vector3f RandomPointInsideUnitCircle(RandomGenerator& random)
{
    const float a = kTwoPi * (1.0f - RandomFraction(random));
    const float r = std::sqrt(1.0f - RandomFraction(random));
    return Vector3f(r * std::cos(a), r * std::sin(a), 0.0f);
}
} // namespace

void ShapeModule::Validate()
{
    m_Type = std::clamp(m_Type, static_cast<std::int32_t>(ShapeType::Sphere), static_cast<std::int32_t>(ShapeType::Mesh));
    switch (m_Type)
    {
    case ShapeType::Mesh:
        m_PlacementMode = std::clamp(m_PlacementMode, static_cast<std::int32_t>(MeshPlacement::Vertex),
                                     static_cast<std::int32_t>(MeshPlacement::Triangle));
        break;
    case ShapeType::Cone:
        m_Angle = std::clamp(m_Angle, 0.0f, 90.0f);
        m_Radius = std::max(m_Radius, 0.0f);
        break;
    case ShapeType::Box:
        m_BoxX = std::max(m_BoxX, 0.0f);
        m_BoxY = std::max(m_BoxY, 0.0f);
        m_BoxZ = std::max(m_BoxZ, 0.0f);
        break;
    default:
        m_Radius = std::max(m_Radius, 0.01f);
        break;
    }
}

void ShapeModule::SeedGenerator(std::uint32_t randomSeed)
{
    static std::uint32_t s_LastSeed = 4919;
    m_Random.SetSeed(NextParticleSeed(s_LastSeed, randomSeed));
}

void ShapeModule::Start(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles& particles,
                        const Matrix4x4f& matrix, int first)
{
    if (m_Type == ShapeType::Mesh)
        return;
    const int count = particles.GetCount();
    for (int i = first; i < count; ++i)
    {
        Vector3f point;
        Vector3f direction;
        switch (m_Type)
        {
        case ShapeType::Sphere:
        case ShapeType::Hemisphere:
            point = direction = m_Radius * RandomPointInsideUnitSphere(m_Random);
            break;
        case ShapeType::SphereShell:
        case ShapeType::HemisphereShell:
            point = direction = m_Radius * RandomPointOnUnitSphere(m_Random);
            break;
        case ShapeType::Cone:
        {
            const float theta = m_Angle / 360.0f * kTwoPi;
            const Vector3f c1 = RandomPointInsideUnitCircle(m_Random);
            point = Vector3f(m_Radius * c1.x, m_Radius * c1.y, 0.0f);
            const Vector3f c2 = RandomPointInsideUnitCircle(m_Random);
            direction = Vector3f(std::sin(theta) * c2.x, std::sin(theta) * c2.y, std::cos(theta));
            break;
        }
        default:
            point = RandomVectorInBox(m_Random, Vector3f(m_BoxX, m_BoxY, m_BoxZ) * 0.5f);
            direction = Vector3f(0.0f, 0.0f, 1.0f);
            break;
        }
        if (m_Type == ShapeType::Hemisphere || m_Type == ShapeType::HemisphereShell)
        {
            point.z = std::fabs(point.z);
            direction.z = std::fabs(direction.z);
        }
        ApplyShape(particles, matrix, i, point, direction);
    }
}

void ShapeModule::ApplyShape(ParticleSystemParticles& particles, const Matrix4x4f& matrix, int i,
                             const Vector3f& point, Vector3f direction)
{
    if (m_RandomDirection)
        direction = RandomPointOnUnitSphere(m_Random);
    const float length = Magnitude(direction);
    direction = length > 0.00001f ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    particles.velocity[i] = matrix.MultiplyVector3(direction * Magnitude(particles.velocity[i]));
    const Vector3f offset = matrix.MultiplyVector3(point);
    particles.position[i] += offset;
    if (!particles.usesAxisOfRotation)
        return;
    const Vector3f forward(0.0f, 0.0f, 1.0f);
    Vector3f axis = Cross(-direction, forward);
    if (SqrMagnitude(axis) <= 0.01f)
        axis = Cross(-offset, forward);
    if (SqrMagnitude(axis) <= 0.01f)
        axis = Vector3f(0.0f, 1.0f, 0.0f);
    particles.axisOfRotation[i] = axis / Magnitude(axis);
}

template <class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Enabled, "enabled");
    transfer.Align();
    transfer.Transfer(m_Type, "type");
    transfer.Transfer(m_Radius, "radius");
    transfer.Transfer(m_Angle, "angle");
    transfer.Transfer(m_BoxX, "boxX");
    transfer.Transfer(m_BoxY, "boxY");
    transfer.Transfer(m_BoxZ, "boxZ");
    transfer.Transfer(m_PlacementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_RandomDirection, "randomDirection");
    transfer.Align();
}

template void ShapeModule::Transfer(BinaryReadTransfer&);
template void ShapeModule::Transfer(BinaryWriteTransfer&);
template void ShapeModule::Transfer(RemapTransfer&);
template void ShapeModule::Transfer(TypeTreeTransfer&);

/*
 * Places and aims newly emitted particles, and keeps a mesh ready for that. SetMesh joins the
 * mesh's user list, keeps a raw pointer and builds an area-sorted triangle table; ForgetMesh drops
 * these and has to run before the mesh goes away. Start picks a local point and direction for the
 * particles from first onwards, directly or through StartMesh, and ApplyShape turns them into
 * velocity, position and rotation axis. The draws all come from m_Random, so adding or reordering
 * one changes the placements that follow.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ShapeModule.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/Geometry/Intersection.h"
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

Vector3f RandomPointInsideUnitCircle(RandomGenerator& random)
{
    const float a = kTwoPi * (1.0f - RandomFraction(random));
    // The root spreads points evenly over the area: a value of 0.25 gives radius 0.5, and the disc
    // inside half the radius holds a quarter of the area.
    const float r = std::sqrt(1.0f - RandomFraction(random));
    return Vector3f(r * std::cos(a), r * std::sin(a), 0.0f);
}

// Edge 0 joins vertices 0 and 1, edge 1 joins 1 and 2, edge 2 joins 2 and 0; the opposite
// vertex's weight is shared by the edge's two ends.
Vector3f RandomBarycentricOnEdge(RandomGenerator& random)
{
    // The weights keep their sum of 1: (0.2, 0.3, 0.5) on edge 0 becomes (0.45, 0.55, 0).
    Vector3f w = RandomBarycentric(random);
    switch (RandomRangeInt(random, 0, 3))
    {
    case 0:
        return Vector3f(w.x + 0.5f * w.z, w.y + 0.5f * w.z, 0.0f);
    case 1:
        return Vector3f(0.0f, w.y + 0.5f * w.x, w.z + 0.5f * w.x);
    default:
        return Vector3f(w.x + 0.5f * w.y, 0.0f, w.z + 0.5f * w.y);
    }
}
} // namespace

void ShapeModule::Validate()
{
    // The type is clamped first because it selects which fields are limited; the fields of other
    // types stay as they are, so a new type needs another Validate.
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
        // Spheres take their direction from the scaled point, so radius 0 would leave no direction
        // and ApplyShape would zero the speed. A cone aims separately and may have radius 0.
        m_Radius = std::max(m_Radius, 0.01f);
        break;
    }
}

void ShapeModule::SeedGenerator(std::uint32_t randomSeed)
{
    // Shared by all shape modules and advanced before use: the first module with seed 0 gets 4920.
    // A non-zero seed leaves it alone.
    static std::uint32_t s_LastSeed = 4919;
    m_Random.SetSeed(NextParticleSeed(s_LastSeed, randomSeed));
}

void ShapeModule::AfterLoad(Tovak::Component& owner, std::uint32_t randomSeed)
{
    SetMesh(owner);
    SeedGenerator(randomSeed);
}

void ShapeModule::SetMesh(Tovak::Component& owner)
{
    // A list element bound to another owner would pass the mesh's messages to the wrong component,
    // so it is made anew.
    if (m_MeshUser.has_value() && m_MeshUser->GetData() != &owner)
        m_MeshUser.reset();
    if (!m_MeshUser.has_value())
        m_MeshUser.emplace(&owner);
    // Unlinked before joining the new mesh's users, so that the element leaves the old mesh's list
    // first.
    m_MeshUser->RemoveFromList();
    m_ResolvedMesh = m_Mesh;
    if (m_ResolvedMesh != nullptr)
        m_ResolvedMesh->AddObjectUser(*m_MeshUser);
    BuildTriangleTable();
}

void ShapeModule::ForgetMesh()
{
    // m_Mesh is kept; only the resolved pointer and what was built from it go.
    if (m_MeshUser.has_value())
        m_MeshUser->RemoveFromList();
    m_ResolvedMesh = nullptr;
    m_Triangles.clear();
    m_AreaSum = 0.0f;
}

void ShapeModule::BuildTriangleTable()
{
    // Emptied first, so that each early return below leaves no stale triangles, and StartMesh then
    // skips edge and triangle placement.
    m_Triangles.clear();
    m_AreaSum = 0.0f;
    if (m_ResolvedMesh == nullptr || m_ResolvedMesh->GetSubMeshCount() == 0)
        return;
    const Mesh& mesh = *m_ResolvedMesh;
    const std::uint32_t vertexCount = mesh.GetVertexCount();
    const StrideIterator<Vector3f> positions = mesh.GetVertexData().GetVector3Channel(kShaderChannelVertex);
    if (vertexCount == 0 || positions.GetPointer() == nullptr)
        return;
    GeometryIntList indices{LabelledAllocator<int>(kMemGeometryTemp)};
    // Only submesh 0 feeds the table, while vertex placement picks from all the mesh's vertices.
    mesh.GetSubMeshTriangles(indices, 0);
    m_Triangles.reserve(indices.size() / 3);
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const int a = indices[t];
        const int b = indices[t + 1];
        const int c = indices[t + 2];
        // A damaged index would make the placement read past the vertices.
        if (static_cast<std::uint32_t>(a) >= vertexCount || static_cast<std::uint32_t>(b) >= vertexCount ||
            static_cast<std::uint32_t>(c) >= vertexCount)
            continue;
        const float area = TriangleArea(positions[a], positions[b], positions[c]);
        m_Triangles.push_back(MeshTriangle{
            area, {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c)}});
        m_AreaSum += area;
    }
    // Largest first, so that the linear search in StartMesh tends to stop early; the stable sort
    // keeps equal areas in index order, so the same draw picks the same triangle.
    std::stable_sort(m_Triangles.begin(), m_Triangles.end(),
                     [](const MeshTriangle& x, const MeshTriangle& y) { return x.area > y.area; });
}

void ShapeModule::StartMesh(ParticleSystemParticles& particles, const Matrix4x4f& matrix, int first)
{
    if (m_ResolvedMesh == nullptr)
        return;
    const VertexData& data = m_ResolvedMesh->GetVertexData();
    const int vertexCount = static_cast<int>(data.GetVertexCount());
    const StrideIterator<Vector3f> positions = data.GetVector3Channel(kShaderChannelVertex);
    if (vertexCount == 0 || positions.GetPointer() == nullptr)
        return;
    const bool vertexMode = m_PlacementMode == MeshPlacement::Vertex;
    // Without triangles, or with nothing to weigh them by, the initial placement stays.
    if (!vertexMode && (m_Triangles.empty() || !(m_AreaSum > 0.0f)))
        return;
    const bool hasNormals = data.HasChannel(kShaderChannelNormal);
    const bool hasColors = data.HasChannel(kShaderChannelColor);
    const StrideIterator<Vector3f> normals = data.GetVector3Channel(kShaderChannelNormal);
    const StrideIterator<ColorRGBA32> colors = data.GetColorChannel(kShaderChannelColor);
    const ColorRGBA32 white(255, 255, 255, 255);
    // Without normals the direction is zero, and ApplyShape then stops the particle unless random
    // directions are on.
    auto normalAt = [&](int k) { return hasNormals ? normals[k] : Vector3f(0.0f, 0.0f, 0.0f); };
    auto colorAt = [&](int k) { return hasColors ? colors[k] : white; };

    const int count = particles.GetCount();
    for (int i = first; i < count; ++i)
    {
        Vector3f point;
        Vector3f direction;
        ColorRGBA32 color;
        if (vertexMode)
        {
            const int k = RandomRangeInt(m_Random, 0, vertexCount);
            point = positions[k];
            direction = normalAt(k);
            color = colorAt(k);
        }
        else
        {
            // Chooses by area: with areas 5, 3 and 2, a target of 6 passes 5 and stops at 8, the
            // second triangle.
            const float target = (1.0f - RandomFraction(m_Random)) * m_AreaSum;
            // The fallback if rounding leaves the target above the final running total, since
            // m_AreaSum was added up in another order.
            const MeshTriangle* chosen = &m_Triangles.front();
            float running = 0.0f;
            for (const MeshTriangle& triangle : m_Triangles)
            {
                running += triangle.area;
                if (target <= running)
                {
                    chosen = &triangle;
                    break;
                }
            }
            const Vector3f w = m_PlacementMode == MeshPlacement::Edge ? RandomBarycentricOnEdge(m_Random)
                                                                       : RandomBarycentric(m_Random);
            // Not checked again here: the table must have been rebuilt since the mesh's vertices
            // last changed.
            const int a = chosen->indices[0];
            const int b = chosen->indices[1];
            const int c = chosen->indices[2];
            point = w.x * positions[a] + w.y * positions[b] + w.z * positions[c];
            // Blended normals can come out shorter than 1; ApplyShape normalises them.
            direction = w.x * normalAt(a) + w.y * normalAt(b) + w.z * normalAt(c);
            const ColorRGBAf sum =
                w.x * ColorRGBAf(colorAt(a)) + w.y * ColorRGBAf(colorAt(b)) + w.z * ColorRGBAf(colorAt(c));
            color = ColorRGBA32(sum);
        }
        ApplyShape(particles, matrix, i, point, direction);
        particles.color[i] = MultiplyColorRGBA32(particles.color[i], color);
    }
}

void ShapeModule::Start(const ParticleSystemSettings&, const ParticleSystemState&, ParticleSystemParticles& particles,
                        const Matrix4x4f& matrix, int first)
{
    if (m_Type == ShapeType::Mesh)
    {
        StartMesh(particles, matrix, first);
        return;
    }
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
            // A second, independent disc point tilts the direction: by m_Angle at the rim, by less
            // towards the centre.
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
            // Folding the lower half upwards costs no extra draws, unlike drawing again until z is
            // positive.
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
    // Only the length of the incoming velocity counts, so the start speed must be set before this;
    // its old direction is lost.
    particles.velocity[i] = matrix.MultiplyVector3(direction * Magnitude(particles.velocity[i]));
    const Vector3f offset = matrix.MultiplyVector3(point);
    particles.position[i] += offset;
    if (!particles.usesAxisOfRotation)
        return;
    const Vector3f forward(0.0f, 0.0f, 1.0f);
    // A direction of (1, 0, 0) gives the axis (0, 1, 0). Near the z axis the product vanishes: a
    // squared length of 0.01 means about 6 degrees for a unit direction. Then the offset is tried,
    // and last the y axis, so the division below is not by a length near zero.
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

// The template's body is in this source file, so other files can link only against the types
// instantiated here; a new transfer type needs its own line.
template void ShapeModule::Transfer(BinaryReadTransfer&);
template void ShapeModule::Transfer(BinaryWriteTransfer&);
template void ShapeModule::Transfer(RemapTransfer&);
template void ShapeModule::Transfer(TypeTreeTransfer&);

/*
 * Places new particles on the first submesh of a mesh and sends them off along its normals.
 * InitParticles checks the mesh, copies its vertices and normals, then picks a point and normal
 * per particle in one of three ways: the next vertex in turn, a random point on a random triangle,
 * or a random vertex. Scale is applied to the picked point here, because the rotation passed in by
 * the base emitter carries none. The initialisation callback also installs the mesh getter and
 * setter hooks.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <vector>

namespace
{
RandomGenerator& MeshEmitterRandom()
{
    static RandomGenerator s_Random(4);
    return s_Random;
}


// Whether the placement can end and stays inside the vertices: a strip needs one window of
// three different indices, a list one whole triangle, and every index used must name a vertex.
bool IndicesUsable(const std::uint16_t* indices, std::uint32_t count, std::uint32_t vertexCount, bool strip)
{
    // A single index out of range refuses the mesh, because the triangle picker reads vertices and
    // normals through the indices unchecked.
    for (std::uint32_t i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
            return false;
    if (!strip)
        return count >= 3;
    // For the strip 0, 1, 1, 2, 3 the windows (0, 1, 1) and (1, 1, 2) repeat an index, but (1, 2,
    // 3) does not, so the strip is usable.
    for (std::uint32_t k = 2; k < count; ++k)
        if (indices[k - 2] != indices[k - 1] && indices[k - 1] != indices[k] && indices[k - 2] != indices[k])
            return true;
    return false;
}
} // namespace

MeshParticleEmitter::MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
}

MeshParticleEmitter::~MeshParticleEmitter() = default;

template <class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

void MeshParticleEmitter::ResetDefaults()
{
    // The mesh reference and the systematic vertex index are not touched by the resets below.
    Super::ResetDefaults();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

void MeshParticleEmitter::ReseedRandomGenerator(std::uint32_t seed)
{
    MeshEmitterRandom().SetSeed(seed);
}

void MeshParticleEmitter::InitParticles(LegacyParticleArray& particles, const Vector3f& velocityOffset,
                                        const Matrix3x3f& rotation, int first)
{
    // The base emitter has already grown the array when this runs, so each early return leaves the
    // new slots as resize made them.
    Mesh* mesh = PPtrToMesh(m_Mesh);
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return;
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    const std::uint16_t* indices = mesh->GetSubMeshIndices(0);
    if (indices == nullptr || subMesh.indexCount == 0)
        return;
    const std::uint32_t vertexCount = mesh->GetVertexCount();
    const bool strip = subMesh.isTriStrip != 0;
    // Systematic emission wins when both flags are set, and then the indices need no check because
    // vertices are addressed directly.
    const bool interpolate = !m_Systematic && m_InterpolateTriangles;
    // An unusable mesh leaves the new particles zeroed: they die at the animator's next step.
    if (vertexCount == 0 || (interpolate && !IndicesUsable(indices, subMesh.indexCount, vertexCount, strip)))
        return;

    // The whole vertex set is copied on each call, so the cost follows the size of the mesh even
    // when one particle is emitted.
    std::vector<float> positionFloats(3 * static_cast<std::size_t>(vertexCount));
    mesh->GetVertices(positionFloats.data());
    const bool hasNormals = (mesh->GetAvailableChannels() & (1u << kShaderChannelNormal)) != 0;
    // Sized and zeroed even when the mesh has no normals, so the lookups below stay in range in
    // each mode.
    std::vector<Vector3f> normals(vertexCount, Vector3f(0.0f, 0.0f, 0.0f));
    if (hasNormals)
        mesh->GetNormals(normals.data());
    auto vertex = [&](std::uint32_t i) {
        return Vector3f(positionFloats[3 * i], positionFloats[3 * i + 1], positionFloats[3 * i + 2]);
    };

    Matrix4x4f scale4;
    static_cast<Transform*>(GetGameObject()->QueryTransform())->GetWorldScaleMatrix(scale4);
    const Matrix3x3f scale(scale4);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. A scale of (2,
    // 1, 1) takes the normal (1, 1, 0) to (0.5, 1, 0), which is still at right angles to the
    // stretched tangent (-2, 1, 0).
    Matrix3x3f normalMatrix = scale;
    normalMatrix.InvertTranspose();
    const float deltaTime = GetTimeManager().GetDeltaTime();
    RandomGenerator& random = MeshEmitterRandom();

    for (int i = first; i < particles.size(); ++i)
    {
        Particle& particle = particles[i];
        Vector3f point, normal;
        if (m_Systematic)
        {
            // The index outlives the call, and the mesh may since have been replaced by one with
            // fewer vertices; the walk then restarts at vertex 0.
            if (m_VertexIndex < 0 || static_cast<std::uint32_t>(m_VertexIndex) >= vertexCount)
                m_VertexIndex = 0;
            InitParticleEnergy(random, particle, deltaTime);
            point = vertex(static_cast<std::uint32_t>(m_VertexIndex));
            normal = normals[static_cast<std::size_t>(m_VertexIndex)];
            // Wraps after the last vertex: with 4 vertices, index 3 is followed by 0.
            m_VertexIndex = (m_VertexIndex + 1) % static_cast<int>(vertexCount);
        }
        else if (interpolate)
        {
            InitParticleEnergy(random, particle, deltaTime);
            std::uint32_t i0, i1, i2;
            if (strip)
            {
                const int count = static_cast<int>(subMesh.indexCount);
                int k;
                for (;;)
                {
                    // A random window is drawn, then moved forward past windows that repeat an
                    // index. In 0, 1, 1, 2, 3 a draw of k = 2 moves on to k = 4 and yields (1, 2,
                    // 3). Running off the end causes a new draw; the loop can end because
                    // IndicesUsable has found at least one good window.
                    k = RandomRangeInt(random, 2, count);
                    while (k < count && (indices[k - 2] == indices[k - 1] || indices[k - 1] == indices[k] ||
                                         indices[k - 2] == indices[k]))
                        ++k;
                    if (k < count)
                        break;
                }
                i0 = indices[k - 2];
                i1 = indices[k - 1];
                i2 = indices[k];
            }
            else
            {
                // The integer division drops an incomplete last triangle: 7 indices give 2
                // triangles.
                const int triangle = RandomRangeInt(random, 0, static_cast<int>(subMesh.indexCount / 3));
                i0 = indices[3 * triangle];
                i1 = indices[3 * triangle + 1];
                i2 = indices[3 * triangle + 2];
            }
            // Barycentric weights add up to one, so the blended point lies on the triangle. The
            // blended normal can be shorter than one and is normalized after scaling.
            const Vector3f w = RandomBarycentric(random);
            point = vertex(i0) * w.x + vertex(i1) * w.y + vertex(i2) * w.z;
            normal = normals[i0] * w.x + normals[i1] * w.y + normals[i2] * w.z;
        }
        else
        {
            // The vertex is drawn before the energy here, while the triangle branch draws the
            // energy first. Swapping the two would change what a seed produces.
            const auto at = static_cast<std::uint32_t>(RandomRangeInt(random, 0, static_cast<int>(vertexCount)));
            InitParticleEnergy(random, particle, deltaTime);
            point = vertex(at);
            normal = normals[at];
        }

        const Vector3f scaledPoint = scale.MultiplyVector3(point);
        // Unit length makes the drawn normal speed a true speed. Without normals this is zero and
        // the normal speed adds nothing, yet its draw is still taken below, so the sequence does
        // not depend on the mesh having normals.
        const Vector3f scaledNormal = hasNormals ? NormalizeVector3Safe(normalMatrix.MultiplyVector3(normal))
                                                 : Vector3f(0.0f, 0.0f, 0.0f);
        particle.position = m_PreviousEmitterPosition + velocityOffset * RandomRangeFloat(random, 0.0f, deltaTime);
        particle.position += (m_EmitterPosition - m_PreviousEmitterPosition) * RandomFraction(random);
        particle.position += rotation.MultiplyVector3(scaledPoint);
        const float normalSpeed = RandomRangeFloat(random, m_MinNormalVelocity, m_MaxNormalVelocity);
        particle.velocity = velocityOffset + rotation.MultiplyVector3(scaledNormal) * normalSpeed;
        particle.velocity += rotation.MultiplyVector3(Scale(m_RndVelocity, RandomPointInsideUnitSphere(random)));
        InitParticleLook(random, particle);
        GetInfo().bounds.Encapsulate(particle.position);
    }
}

namespace
{
// The cast is unchecked: callers of this hook and the setter below must pass a
// MeshParticleEmitter.
PPtr<Mesh> GetEmitterMesh(Tovak::Component& emitter)
{
    return static_cast<MeshParticleEmitter&>(emitter).GetMesh();
}

void SetEmitterMesh(Tovak::Component& emitter, PPtr<Mesh> mesh)
{
    static_cast<MeshParticleEmitter&>(emitter).SetMesh(mesh);
}

void RegisterMeshParticleEmitterClass()
{
    RegisterClassAfterBase<MeshParticleEmitter>(&RegisterParticleEmitterClass, false);
}

void InitializeMeshParticleEmitterClass()
{
    MeshParticleEmitter::ReseedRandomGenerator(4);
    LevelLoadingHooks loading = GetLevelLoadingHooks();
    loading.reseedMeshParticleEmitter = &MeshParticleEmitter::ReseedRandomGenerator;
    SetLevelLoadingHooks(loading);
    // Unlike the level loading hooks, which are copied and changed, this set is built afresh and
    // holds just the two mesh accessors.
    MeshParticleEmitterHooks hooks;
    hooks.getMesh = &GetEmitterMesh;
    hooks.setMesh = &SetEmitterMesh;
    SetMeshParticleEmitterHooks(hooks);
}
} // namespace

void RegisterMeshParticleEmitterCallbacks()
{
    RegisterClassCallbacks(MeshParticleEmitter::GetClassIDStatic(), &RegisterMeshParticleEmitterClass,
                           &InitializeMeshParticleEmitterClass, nullptr);
}

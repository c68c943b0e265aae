#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class Mesh;

// Emits on a mesh: at its vertices in order ("m_Systematic"), on its triangles
// ("m_InterpolateTriangles") or at random vertices; the normals give the normal velocity.
class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~MeshParticleEmitter() override;

    void ResetDefaults() override;
    static void ReseedRandomGenerator(std::uint32_t seed);

    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    int GetSystematicIndex() const { return m_VertexIndex; }

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;

protected:
    void InitParticles(LegacyParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                       int first) override;

private:
    PPtr<Mesh> m_Mesh;
    int m_VertexIndex = 0;
};

void RegisterMeshParticleEmitterCallbacks();

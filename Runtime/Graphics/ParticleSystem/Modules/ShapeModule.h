#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <optional>
#include <vector>

class Matrix4x4f;
class Mesh;
namespace Tovak
{
class Component;
}
class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemState;

namespace ShapeType
{
enum : std::int32_t
{
    Sphere = 0,
    SphereShell = 1,
    Hemisphere = 2,
    HemisphereShell = 3,
    Cone = 4,
    Box = 5,
    Mesh = 6,
};
}

namespace MeshPlacement
{
enum : std::int32_t
{
    Vertex = 0,
    Edge = 1,
    Triangle = 2,
};
}

// Places new particles on a sphere, hemisphere, cone, box or mesh and aims them.
class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule() : ParticleSystemModule(true) {}

    const char* GetName() const override { return "ShapeModule"; }
    void Validate() override;
    // The seed, or for 0 the next value of the shape modules' own counter.
    void SeedGenerator(std::uint32_t randomSeed);

    // Binds the stored mesh and seeds the generator from the shape modules' counter.
    void AfterLoad(Tovak::Component& owner, std::uint32_t randomSeed);
    // Leaves the previous mesh's users, resolves "m_Mesh" for owner, joins its users and builds
    // the triangle table.
    void SetMesh(Tovak::Component& owner);
    void SetMeshReference(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    Mesh* GetResolvedMesh() const { return m_ResolvedMesh; }
    // The mesh's messages: deleted, or modified.
    void ForgetMesh();
    void BuildTriangleTable();

    struct MeshTriangle
    {
        float area;
        std::uint16_t indices[3];
    };
    const std::vector<MeshTriangle>& GetTriangleTable() const { return m_Triangles; }
    float GetTriangleAreaSum() const { return m_AreaSum; }

    // Particles [first, count): a local position and direction by type, then ApplyShape.
    void Start(const ParticleSystemSettings& settings, const ParticleSystemState& state,
               ParticleSystemParticles& particles, const Matrix4x4f& matrix, int first);
    // Direction normalised (or zero) and applied to the speed; position moved by the shape
    // point; the rotation axis from the direction.
    void ApplyShape(ParticleSystemParticles& particles, const Matrix4x4f& matrix, int i, const Vector3f& point,
                    Vector3f direction);
    // A vertex, or a point on an edge or inside a triangle of the resolved mesh, with its normal
    // as the direction and its colour multiplied into the particle's.
    void StartMesh(ParticleSystemParticles& particles, const Matrix4x4f& matrix, int first);

    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetAngle() const { return m_Angle; }
    void SetAngle(float angle) { m_Angle = angle; }
    Vector3f GetBoxSize() const { return Vector3f(m_BoxX, m_BoxY, m_BoxZ); }
    void SetBoxSize(const Vector3f& size)
    {
        m_BoxX = size.x;
        m_BoxY = size.y;
        m_BoxZ = size.z;
    }
    int GetPlacementMode() const { return m_PlacementMode; }
    void SetPlacementMode(int mode) { m_PlacementMode = mode; }
    bool GetRandomDirection() const { return m_RandomDirection; }
    void SetRandomDirection(bool random) { m_RandomDirection = random; }
    RandomGenerator& GetRandom() { return m_Random; }

    static const char* GetTypeString() { return "ShapeModule"; }
    // Defined beside the mesh reference's class, for the four transfer passes.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    std::int32_t m_Type = ShapeType::Cone;
    float m_Radius = 1.0f;
    float m_Angle = 25.0f;
    float m_BoxX = 1.0f;
    float m_BoxY = 1.0f;
    float m_BoxZ = 1.0f;
    std::int32_t m_PlacementMode = MeshPlacement::Vertex;
    PPtr<Mesh> m_Mesh;
    bool m_RandomDirection = false;
    RandomGenerator m_Random{0};

    Mesh* m_ResolvedMesh = nullptr;
    std::vector<MeshTriangle> m_Triangles;
    float m_AreaSum = 0.0f;
    // Made with the owner, whose message handlers pass the mesh's messages on.
    std::optional<LinkedListElement<Tovak::Component>> m_MeshUser;
};

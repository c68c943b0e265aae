#pragma once

#include "Platform/PhysicsKit/KitCooking.h"
#include "Platform/PhysicsKit/KitStore.h"
#include "Platform/PhysicsKit/NxCloth.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// A cooked cloth mesh as both kits keep it.
class KitClothMesh : public NxClothMesh
{
public:
    explicit KitClothMesh(CookedClothMesh data) : m_Data(std::move(data)) {}
    uint32_t getReferenceCount() const override { return m_References; }
    const CookedClothMesh& Data() const { return m_Data; }
    void AddReference() { ++m_References; }
    void RemoveReference()
    {
        if (m_References > 0)
            --m_References;
    }

private:
    CookedClothMesh m_Data;
    uint32_t m_References = 0;
};

// What a particle touched in the scene: push it out along normal by depth.
struct KitClothContact
{
    NxVec3 normal;
    float depth = 0.0f;
    NxShape* shape = nullptr;
};

// The scene's side of cloth collision.
class KitClothWorld
{
public:
    virtual ~KitClothWorld() = default;
    // The deepest contact of a sphere with the shapes of groups that collide with group.
    virtual bool CollideSphere(const NxVec3& center, float radius, NxCollisionGroup group,
                               KitClothContact& contact) = 0;
};

// Our cloth model (position-based dynamics over the welded vertices of the cooked mesh): every
// setter stores; Simulate steps; WriteResults copies into the lent buffers (fetchResults only).
class KitCloth : public NxCloth
{
public:
    // mesh may be null for a stand-in cloth of a test kit; it gets a reference until release.
    KitCloth(NxScene& scene, const NxClothDesc& desc, const KitReporter& reporter);
    ~KitCloth() override;

    NxScene& getScene() const override { return m_Scene; }
    void setUserData(void* data) override { m_Desc.userData = data; }
    void* getUserData() const override { return m_Desc.userData; }
    uint32_t getNumberOfParticles() const override { return static_cast<uint32_t>(m_Position.size()); }
    void setExternalAcceleration(const NxVec3& acceleration) override;
    NxVec3 getExternalAcceleration() const override { return m_ExternalAcceleration; }

    void setBendingStiffness(float value) override { SetUnit("setBendingStiffness", m_Desc.bendingStiffness, value); }
    float getBendingStiffness() const override { return m_Desc.bendingStiffness; }
    void setStretchingStiffness(float value) override
    {
        SetUnit("setStretchingStiffness", m_Desc.stretchingStiffness, value);
    }
    float getStretchingStiffness() const override { return m_Desc.stretchingStiffness; }
    void setDampingCoefficient(float value) override
    {
        SetUnit("setDampingCoefficient", m_Desc.dampingCoefficient, value);
    }
    float getDampingCoefficient() const override { return m_Desc.dampingCoefficient; }
    void setThickness(float value) override { SetAtLeastZero("setThickness", m_Desc.thickness, value); }
    float getThickness() const override { return m_Desc.thickness; }
    void setSelfCollisionThickness(float value) override
    {
        SetAtLeastZero("setSelfCollisionThickness", m_Desc.selfCollisionThickness, value);
    }
    float getSelfCollisionThickness() const override { return m_Desc.selfCollisionThickness; }
    void setFriction(float value) override { SetUnit("setFriction", m_Desc.friction, value); }
    float getFriction() const override { return m_Desc.friction; }
    float getDensity() const override { return m_Desc.density; }
    void setPressure(float value) override { SetAtLeastZero("setPressure", m_Desc.pressure, value); }
    float getPressure() const override { return m_Desc.pressure; }
    void setCollisionResponseCoefficient(float value) override
    {
        SetAtLeastZero("setCollisionResponseCoefficient", m_Desc.collisionResponseCoefficient, value);
    }
    float getCollisionResponseCoefficient() const override { return m_Desc.collisionResponseCoefficient; }
    void setTearFactor(float value) override;
    float getTearFactor() const override { return m_Desc.tearFactor; }
    void setAttachmentTearFactor(float value) override;
    float getAttachmentTearFactor() const override { return m_Desc.attachmentTearFactor; }
    void setAttachmentResponseCoefficient(float value) override
    {
        SetUnit("setAttachmentResponseCoefficient", m_Desc.attachmentResponseCoefficient, value);
    }
    float getAttachmentResponseCoefficient() const override { return m_Desc.attachmentResponseCoefficient; }
    void setFlags(uint32_t flags) override;
    uint32_t getFlags() const override { return m_Desc.flags; }

    bool isSleeping() const override { return m_Sleeping; }
    void wakeUp(float wakeCounter) override;
    void putToSleep() override;
    NxClothMesh* getClothMesh() const override { return m_Desc.clothMesh; }

    void attachToShape(const NxShape* shape, uint32_t attachmentFlags) override;
    void detachFromShape(const NxShape* shape) override;
    void addDirectedForceAtPos(const NxVec3& position, const NxVec3& force, float radius, NxForceMode mode) override;
    void setConstrainCoefficients(const void* coefficients, uint32_t byteStride) override;
    void setConstrainPositions(const void* positions, uint32_t byteStride) override;
    void setConstrainNormals(const void* normals, uint32_t byteStride) override;
    void setPositions(const void* positions, uint32_t byteStride) override;

    // One step of elapsedTime; world may be null (no collisions).
    void Simulate(float elapsedTime, const NxVec3& gravity, KitClothWorld* world);
    // The current state into the lent buffers and counters.
    void WriteResults();
    // Writes the given state into the lent buffers as a step would (the test kit's scripted
    // results); normals are computed from the triangles. Returns false when it exceeds the maxima.
    bool WriteState(const std::vector<NxVec3>& positions, const std::vector<uint32_t>& triangles,
                    const std::vector<uint32_t>& parents);

    const std::vector<NxVec3>& Positions() const { return m_Position; }
    const std::vector<uint32_t>& Triangles() const { return m_Triangles; }
    const std::vector<uint32_t>& Parents() const { return m_Parent; }
    const NxClothDesc& Desc() const { return m_Desc; }
    uint32_t AttachedCount() const;
    // The skinned limits as last set: (maxDistance, bias, sphere radius, sphere distance) each.
    std::vector<std::array<float, 4>> SkinLimits() const;
    const std::vector<NxVec3>& SkinPositions() const { return m_SkinPositions; }
    const std::vector<NxVec3>& SkinNormals() const { return m_SkinNormals; }

protected:
    // The test kit records each call here.
    virtual void Note(const char*, std::vector<double>) {}
    const KitReporter& Reporter() const { return m_Reporter; }

private:
    struct Pin
    {
        const NxShape* shape;
        uint32_t particle;
        NxVec3 local;
        float restOffset;
        uint32_t flags;
    };
    struct Link
    {
        uint32_t a, b;
        float rest;
    };

    void SetUnit(const char* call, float& field, float value);
    void SetAtLeastZero(const char* call, float& field, float value);
    void RebuildTopology();
    void ComputeMasses();
    void SolveLinks(const std::vector<Link>& links, float stiffness);
    void SolvePins(float elapsedTime);
    void SolveSelfCollision();
    void SolveSkinConstraints();
    void SolvePressure();
    void Collide(KitClothWorld& world, float elapsedTime);
    void Tear();
    bool SplitVertex(uint32_t vertex, const NxVec3& direction);
    float Volume() const;

    NxScene& m_Scene;
    NxClothDesc m_Desc;
    KitReporter m_Reporter;
    NxVec3 m_ExternalAcceleration;
    bool m_Sleeping = false;
    float m_WakeCounter;

    std::vector<NxVec3> m_Position;
    std::vector<NxVec3> m_Predicted;
    std::vector<NxVec3> m_Velocity;
    std::vector<NxVec3> m_Rest;
    std::vector<NxVec3> m_PendingAcceleration;
    std::vector<float> m_InverseMass;
    std::vector<uint32_t> m_Parent;
    std::vector<uint32_t> m_Triangles;
    std::vector<Link> m_Stretch;
    std::vector<Link> m_Bending;
    std::vector<Pin> m_Pins;
    struct SkinLimit
    {
        float maxDistance, maxDistanceBias, collisionSphereRadius, collisionSphereDistance;
    };
    std::vector<SkinLimit> m_SkinLimits;
    std::vector<NxVec3> m_SkinPositions;
    std::vector<NxVec3> m_SkinNormals;
    // Self-collision grid, kept between steps for its storage: (cell key, particle) sorted by key,
    // and an open-addressed table from a cell key's hash to its first entry + 1 (0: empty).
    std::vector<std::pair<uint64_t, uint32_t>> m_SelfCells;
    std::vector<uint32_t> m_SelfTable;
    float m_RestVolume = 0.0f;
    bool m_Closed = false;
};

// The lent buffers' writer: positions, normals, 16- or 32-bit indices, parents, counters.
bool WriteClothMeshData(const NxMeshData& data, const std::vector<NxVec3>& positions,
                        const std::vector<uint32_t>& triangles, const std::vector<uint32_t>& parents);

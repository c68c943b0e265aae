#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/AABB.h"

#include <cstdint>
#include <vector>

class Mesh;
class ParticleSystem;
class ParticleSystemParticles;
struct ParticleRenderContext;
struct ParticleRenderValues;

namespace ParticleSystemRenderMode
{
enum : std::int32_t
{
    Billboard = 0,
    Stretch = 1,
    HorizontalBillboard = 2,
    VerticalBillboard = 3,
    Mesh = 4,
};
}

// The renderer of the particle system on the same game object: carries the particles' bounds
// into the scene and the render-queue sorting.
class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, 199)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    void ResetDefaults() override;
    void CheckConsistency() override;
    void AfterLoad(int mode) override;
    void UpdateLocalAABB() override;
    void UpdateRenderer() override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    float GetSortingFudge() const override { return m_SortingFudge; }

    // Called after each simulation step with the particles' world bounds.
    void SetParticleWorldAABB(const AABB& box);
    AABB GetParticleWorldAABB() const { return m_ParticleWorldAABB; }
    // The world box in the batch root's space, through its position and rotation only.
    AABB GetParticleLocalAABB();
    void UpdateCachedMesh();
    // The system and, once each, its sub-emitters without a renderer of their own get an
    // axis-of-rotation array.
    static void EnsureAxisOfRotation(ParticleSystem& system);

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    void SetSortingFudge(float fudge) { m_SortingFudge = fudge; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const std::vector<std::uint16_t>& GetCachedIndices() const { return m_CachedIndices; }

private:
    void DrawStorage(const ParticleRenderContext& context, const ParticleSystemParticles& particles,
                     const ParticleRenderValues& values, const ChannelAssigns& channels);

    std::int32_t m_RenderMode = ParticleSystemRenderMode::Billboard;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    std::int32_t m_SortMode = 0;
    PPtr<Mesh> m_Mesh;

    Mesh* m_CachedMesh = nullptr;
    std::vector<std::uint16_t> m_CachedIndices;
    AABB m_ParticleWorldAABB{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
};

void RegisterParticleSystemRendererCallbacks();

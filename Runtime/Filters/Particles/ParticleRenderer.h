#pragma once

#include "Runtime/Filters/Renderer.h"

#include <cstdint>
#include <vector>

namespace ParticleRenderMode
{
enum : std::int32_t
{
    Billboard = 0,
    ForwardStretch = 1,
    SortedBillboard = 2,
    Stretch = 3,
    HorizontalBillboard = 4,
    VerticalBillboard = 5,
};
}

// The UV animation of the legacy particle renderer.
struct UVAnimation
{
    int xTile = 1;
    int yTile = 1;
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile");
        transfer.Transfer(yTile, "y Tile");
        transfer.Transfer(cycles, "cycles");
    }
};

struct ParticleUVRect
{
    float x, y, width, height;
};

// The 36-byte vertex of the legacy particle quads: position, normal, colour, uv.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    std::uint32_t color;
    float uv[2];
};
static_assert(sizeof(LegacyParticleVertex) == 36, "legacy particle vertices are 36 bytes");

// Draws the legacy emitter's particles on its game object as one chunk of quads in view space.
class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    void ResetDefaults() override;
    void CheckConsistency() override;
    void AfterLoad(int mode) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    void GenerateUVTiles();
    void SetUVAnimationXTile(int tiles);
    void SetUVAnimationYTile(int tiles);
    void SetUVAnimationCycles(float cycles);
    void SetUVTiles(const ParticleUVRect* rects, int count);
    const std::vector<ParticleUVRect>& GetUVTiles() const { return m_UVTiles; }
    const UVAnimation& GetUVAnimation() const { return m_UVAnimation; }

    float m_CameraVelocityScale = 0.0f;
    std::int32_t m_StretchParticles = ParticleRenderMode::Billboard;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;

private:
    UVAnimation m_UVAnimation;
    std::vector<ParticleUVRect> m_UVTiles;
};

// Back to front by key, whole particles swapped with their keys; stable and equal to a gnome
// sort's result. Exposed for the tests and the benchmark.
struct Particle;
void SortLegacyParticlesByKey(Particle* particles, float* keys, int count);

void RegisterParticleRendererCallbacks();

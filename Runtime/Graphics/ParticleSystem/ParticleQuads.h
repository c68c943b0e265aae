#pragma once

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Mesh;
class ParticleSystemParticles;
struct ParticleRenderValues;

// What the quad and mesh generators read for one draw call; filled on the main thread.
struct ParticleRenderContext
{
    Matrix4x4f view;
    Matrix4x4f localToWorld;
    Vector3f cameraVelocity;
    Mesh* mesh = nullptr;
    const std::uint16_t* meshIndices = nullptr;
    int meshIndexCount = 0;
    int renderMode = 0;
    int tilesX = 1;
    int tilesY = 1;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    float farPlaneWidth = 0.0f;
    float farClip = 1.0f;
    bool orthographic = false;
};

// One slice of quad generation: particles [first, first + count) into four vertices each from
// out on.
struct ParticleQuadJob
{
    const ParticleRenderContext* context = nullptr;
    const ParticleSystemParticles* particles = nullptr;
    const ParticleRenderValues* values = nullptr;
    int first = 0;
    int count = 0;
    void* out = nullptr;
};

// The interleaved vertex of quads and particle meshes: position, normal, colour, uv, tangent.
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    std::uint32_t color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(ParticleVertex) == 52, "particle vertices are 52 bytes");

constexpr std::uint32_t kParticleChannelMask = 47;

struct ParticleSheetRect
{
    float x, y, width, height;
};

// Frame n of a tilesX × tilesY sheet, rows counted from the top; not wrapped past the last.
ParticleSheetRect ComputeSheetFrameUV(unsigned frame, int tilesX, int tilesY);

// The x and y of cross(head, direction) normalised in 2D (zero stays zero), times halfWidth.
Vector3f StretchOffset(const Vector3f& head, const Vector3f& direction, float halfWidth);

// Writes the slice's vertices for the context's render mode; modes outside 0-3 draw billboards.
void GenerateParticleQuads(const ParticleQuadJob& job);
void* GenerateParticleQuadsJob(void* job);
// Particles [first, first + count) into out: from 1536 on in jobs of at most 1024 in one job
// group (waited for), below that, or with no group free, on the calling thread.
void GenerateParticleQuadChunk(const ParticleRenderContext& context, const ParticleSystemParticles& particles,
                               const ParticleRenderValues& values, int first, int count, void* out);

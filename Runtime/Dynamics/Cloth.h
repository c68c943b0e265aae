#pragma once

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>
#include <vector>

namespace Tovak
{
// The simulated mesh in world space as a renderer draws it. A channel the cloth does not have
// holds fewer entries than vertexCount; a renderer may resize colors to the vertex count.
struct ClothMeshBuffers
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv;
    std::vector<Vector2f> uv1;
    std::vector<ColorRGBA32> colors;
    std::vector<std::uint16_t> indices;
    int vertexCount = 0;
    int indexCount = 0;
    // Set by the simulation when the buffers changed; the renderer clears it after a sync.
    bool changed = false;
};

// What the renderers need of a simulated cloth; the physics kit's cloth components implement it.
class Cloth
{
public:
    virtual ~Cloth() = default;
    // Raises (true) or lowers (false) the pause count: the simulation sleeps while it is not 0
    // and is woken when it returns to 0.
    virtual void AdjustActiveCount(bool raise) = 0;
    virtual int GetPauseCount() const = 0;
    // Brings the mesh buffers in step with the simulated cloth.
    virtual void SyncMeshBuffers() {}
    // Null for a cloth that keeps no mesh buffers of its own.
    virtual ClothMeshBuffers* GetMeshBuffers() { return nullptr; }
};

// A cloth driven by the skinned vertices of the SkinnedMeshRenderer on its game object. It stores
// itself in that renderer while it exists and clears itself when it goes.
class SkinnedCloth : public Cloth
{
public:
    // The skinned vertices, stride bytes apart, as the input of the next simulation step; normals
    // and tangents null when the renderer did not skin them.
    virtual void SetSkinnedVertices(const Vector3f* positions, const Vector3f* normals, const Vector4f* tangents,
                                    int stride) = 0;
};
} // namespace Tovak

#pragma once

struct Vector3f;
struct Vector4f;

namespace Tovak
{
// What the renderers need of a simulated cloth; the physics kit's cloth components implement it.
class Cloth
{
public:
    virtual ~Cloth() = default;
    // Raises (true) or lowers (false) the pause count: the simulation sleeps while it is not 0
    // and is woken when it returns to 0.
    virtual void AdjustActiveCount(bool raise) = 0;
    virtual int GetPauseCount() const = 0;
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

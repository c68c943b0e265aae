#pragma once

#include "Runtime/Camera/RenderLoops/RenderLoopRecords.h"
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>
#include <vector>

class Shader;
struct RenderLoop;
namespace Tovak
{
class Material;
}

// The batching key of the vertex-lit loop; lights points at the object's vertex light list
// {int32 count, count light pointers} in the loop's output block.
struct VertexLitPassState : PassStateKey
{
    const void* lights = nullptr;
};

// The forward loop's twin for the fixed-function "VERTEX" / "VERTEXLM" passes.
class VertexLitRenderLoop : public RenderLoopRecords
{
public:
    VertexLitRenderLoop();

    void Prepare(RenderLoop& renderLoop, RenderObjectList& objects, bool opaque, bool linearWrite);
    void PerformRendering(bool passFlag);
};

bool ShouldRenderVertexLitPass(std::uint32_t options, std::uint32_t required, int lightMode, bool lightmapped,
                               bool rgbm);

struct CompareVertexLitOpaque
{
    const RenderObjectList& objects;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};
struct CompareVertexLitTransparent
{
    const RenderObjectList& objects;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};

bool VertexLitPassStateEqual(const VertexLitPassState& a, const VertexLitPassState& b);

#pragma once

#include "Runtime/Camera/MemoryBlock.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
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
struct VertexLitPassState
{
    int rendererType = -1;
    int transformType = -1;
    float invScale = 0.0f;
    float lodFade = 0.0f;
    Tovak::Material* material = nullptr;
    Shader* shader = nullptr;
    int subshaderIndex = -1;
    int passIndex = -1;
    const void* lights = nullptr;
    int lightmapIndex = -1;
    Vector4f lightmapST;
};

// The forward loop's twin for the fixed-function "VERTEX" / "VERTEXLM" passes.
class VertexLitRenderLoop
{
public:
    VertexLitRenderLoop();
    VertexLitRenderLoop(const VertexLitRenderLoop&) = delete;
    VertexLitRenderLoop& operator=(const VertexLitRenderLoop&) = delete;

    void Prepare(RenderLoop& renderLoop, RenderObjectList& objects, bool opaque, bool linearWrite);
    void PerformRendering(bool passFlag);

    const std::vector<ForwardObjectInfo>& GetObjectInfos() const { return m_ObjectInfos; }
    const RenderPassList& GetPasses() const { return m_Passes; }

private:
    RenderLoop* m_Context = nullptr;
    RenderObjectList* m_Objects = nullptr;
    std::vector<ForwardObjectInfo> m_ObjectInfos;
    MemoryBlock m_Output;
    MemoryBlock m_Scratch;
    RenderPassList m_Passes;
    BatchRenderer m_BatchRenderer;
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

#pragma once

#include "Runtime/Camera/MemoryBlock.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>
#include <vector>

class BaseRenderer;
class Shader;
struct ForwardLightsBlock;
struct RenderLoop;
namespace Tovak
{
class Material;
}

// The batching key of the forward loop. The empty state never equals a real key (light mode 10
// is no light mode).
struct ForwardPassState
{
    int rendererType = -1;
    int transformType = -1;
    float invScale = 0.0f;
    float lodFade = 0.0f;
    Tovak::Material* material = nullptr;
    Shader* shader = nullptr;
    int subshaderIndex = -1;
    int lightMode = 10;
    int passIndex = -1;
    const ForwardLightsBlock* lights = nullptr;
    int lightmapIndex = -1;
    Vector4f lightmapST;
};

// Draws one queue range of a camera's objects with the forward passes of their shaders.
class ForwardRenderLoop
{
public:
    ForwardRenderLoop();
    ForwardRenderLoop(const ForwardRenderLoop&) = delete;
    ForwardRenderLoop& operator=(const ForwardRenderLoop&) = delete;

    void Prepare(RenderLoop& renderLoop, RenderObjectList& objects, bool opaque, bool linearWrite);
    void PerformRendering(bool passFlag);

    const std::vector<ForwardObjectInfo>& GetObjectInfos() const { return m_ObjectInfos; }
    const RenderPassList& GetPasses() const { return m_Passes; }
    const MemoryBlock& GetOutput() const { return m_Output; }

private:
    RenderLoop* m_Context = nullptr;
    RenderObjectList* m_Objects = nullptr;
    std::vector<ForwardObjectInfo> m_ObjectInfos;
    MemoryBlock m_Output;
    MemoryBlock m_Scratch;
    RenderPassList m_Passes;
    BatchRenderer m_BatchRenderer;
};

bool ShouldRenderForwardPass(std::uint32_t options, std::uint32_t required, int lightMode, bool lightmapped, bool rgbm,
                             bool vertexFallback, bool hasPixelLights);

// Strict orders of pass records over their object list.
struct CompareForwardOpaque
{
    const RenderObjectList& objects;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};
struct CompareForwardTransparent
{
    const RenderObjectList& objects;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};
void SortForwardPassesOpaque(RenderPassList& passes, const RenderObjectList& objects);
void SortForwardPassesTransparent(RenderPassList& passes, const RenderObjectList& objects);

bool ForwardPassStateEqual(const ForwardPassState& a, const ForwardPassState& b);
// (1, 1, 0, 0) for statically batched renderers: their combined mesh holds final coordinates.
Vector4f GetRendererLightmapST(const BaseRenderer& renderer);
// RGBM lightmaps need more than two texture units and the device's flag; the GLES devices have
// no such flag, so this is false on both.
bool IsRGBMLightmapSupported();

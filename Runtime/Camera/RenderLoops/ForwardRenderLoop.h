#pragma once

#include "Runtime/Camera/RenderLoops/RenderLoopRecords.h"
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
struct ForwardPassState : PassStateKey
{
    int lightMode = 10;
    const ForwardLightsBlock* lights = nullptr;
};

// Draws one queue range of a camera's objects with the forward passes of their shaders.
class ForwardRenderLoop : public RenderLoopRecords
{
public:
    ForwardRenderLoop();

    void Prepare(RenderLoop& renderLoop, RenderObjectList& objects, bool opaque, bool linearWrite);
    void PerformRendering(bool passFlag);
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
// In the comparators' orders, through keys built in the scratch room.
void SortForwardPassesOpaque(RenderPassList& passes, const RenderObjectList& objects, RenderPassSortScratch& scratch);
void SortForwardPassesTransparent(RenderPassList& passes, const RenderObjectList& objects,
                                  RenderPassSortScratch& scratch);

bool ForwardPassStateEqual(const ForwardPassState& a, const ForwardPassState& b);
// (1, 1, 0, 0) for statically batched renderers: their combined mesh holds final coordinates.
Vector4f GetRendererLightmapST(const BaseRenderer& renderer);
// RGBM lightmaps need more than two texture units and the device's flag; the GLES devices have
// no such flag, so this is false on both.
bool IsRGBMLightmapSupported();

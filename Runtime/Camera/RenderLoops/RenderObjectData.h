#pragma once

#include "Runtime/Math/Vector4f.h"

#include <cstdint>
#include <vector>

class Shader;
struct VisibleNode;
namespace Tovak
{
class Material;
}

// One (visible node, material slot) to draw; the loops sort pass records that point here, so
// these stay where DoRenderLoop put them.
struct RenderObjectData
{
    Tovak::Material* material; // never null: the default material stands in for an empty slot
    std::int16_t queue;
    std::uint16_t subsetIndex;
    std::int16_t materialIndex;
    std::uint16_t lightmapIndex; // 254 and 255: not lightmapped
    std::int32_t staticBatchIndex; // 0: not statically batched
    float sortDistance;
    float viewDepth;
    VisibleNode* node;
    Shader* shader;
};
using RenderObjectList = std::vector<RenderObjectData>;
// Instance IDs the sort orders compare; 0 for none.
int GetShaderID(const RenderObjectData& object);
int GetMaterialID(const RenderObjectData& object);

// One pass of one object to draw.
struct RenderPassData
{
    std::int32_t roIndex;
    // Forward loop: bits 0-7 pass index, 8-15 light mode, 24 first pass of the object, 25 the
    // object draws two or more passes. Vertex-lit loop: bits 0-7 pass index, 16 first, 17 multi.
    std::uint32_t data;
};
using RenderPassList = std::vector<RenderPassData>;

enum RenderPassDataBits : std::uint32_t
{
    kPassIndexMask = 0xFFu,
    kForwardLightModeShift = 8,
    kForwardFirstPass = 1u << 24,
    kForwardMultiPass = 1u << 25,
    kVertexLitFirstPass = 1u << 16,
    kVertexLitMultiPass = 1u << 17,
};

// Per-object data at the same index as its RenderObjectData, also for objects drawing nothing.
struct ForwardObjectInfo
{
    float invScale;
    float lodFade;
    std::int32_t lightsOffset; // byte offset of the object's lights in the loop's output block
    std::int32_t subshaderIndex;
};

// The batching-key fields both loops share. The empty value (-1s, zeros, null pointers) never
// equals a real key.
struct PassStateKey
{
    int rendererType = -1;
    int transformType = -1;
    float invScale = 0.0f;
    float lodFade = 0.0f;
    Tovak::Material* material = nullptr;
    Shader* shader = nullptr;
    int subshaderIndex = -1;
    int passIndex = -1;
    int lightmapIndex = -1;
    Vector4f lightmapST;

    // From the record being drawn; the lightmap tiling as GetRendererLightmapST gives it.
    void Fill(const RenderObjectData& object, const ForwardObjectInfo& info, int pass);
    // invScale within 1e-6, lodFade within 0.0625, the rest equal; the tiling compared as floats
    // or as four 32-bit words.
    bool SharedFieldsEqual(const PassStateKey& other, bool tilingAsWords) const;
};

// The node's inverse scale and LOD fade; no lights, no subshader yet.
ForwardObjectInfo MakeObjectInfo(const RenderObjectData& object);

// Queue ranges of the two passes; renderables at 5000 and above are never run by the loops.
constexpr int kQueueOpaqueStart = 0;
constexpr int kQueueTransparentStart = 2501;
constexpr int kQueueEnd = 5000;

#pragma once

#include "Runtime/Camera/RenderLoops/RenderObjectData.h"

#include <cstddef>
#include <cstdint>

// What tells the sort orders of the two loops apart.
struct RenderPassOrder
{
    std::uint32_t firstPassBit;
    bool staticBatchDescending;
    bool compareShaders;
};
constexpr RenderPassOrder kForwardPassOrder{kForwardFirstPass, true, true};
constexpr RenderPassOrder kVertexLitPassOrder{kVertexLitFirstPass, false, false};

// The loops' strict orders. Opaque: queue, first pass first, lightmap, static batch, material
// slot (both unbatched), shader, material, pass, nearest first, list order. Transparent moves
// the distance (farthest first) to second place.
bool ComparePassRecords(const RenderObjectList& objects, const RenderPassData& pa, const RenderPassData& pb,
                        bool transparent, const RenderPassOrder& order);

// Sets the multi-pass bit on the object's records from firstRecord on when there are two or more.
void MarkMultiPass(RenderPassList& passes, size_t firstRecord, std::uint32_t multiPassBit);

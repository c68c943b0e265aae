#pragma once

#include "Runtime/Camera/RenderLoops/RenderObjectData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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
// Inline: the comparators pass constants, and the sort calls this for every comparison.
inline bool ComparePassRecords(const RenderObjectList& objects, const RenderPassData& pa, const RenderPassData& pb,
                        bool transparent, const RenderPassOrder& order)
{
    const RenderObjectData& a = objects[static_cast<size_t>(pa.roIndex)];
    const RenderObjectData& b = objects[static_cast<size_t>(pb.roIndex)];
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (transparent && a.sortDistance != b.sortDistance)
        return a.sortDistance < b.sortDistance;
    const bool firstA = (pa.data & order.firstPassBit) != 0;
    const bool firstB = (pb.data & order.firstPassBit) != 0;
    if (firstA != firstB)
        return firstA;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (a.staticBatchIndex != b.staticBatchIndex)
        return order.staticBatchDescending ? a.staticBatchIndex > b.staticBatchIndex
                                           : a.staticBatchIndex < b.staticBatchIndex;
    if (a.staticBatchIndex == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex;
    if (order.compareShaders && a.shader != b.shader)
    {
        const int ia = GetShaderID(a);
        const int ib = GetShaderID(b);
        if (ia != ib)
            return ia < ib;
    }
    if (a.material != b.material)
    {
        const int ia = GetMaterialID(a);
        const int ib = GetMaterialID(b);
        if (ia != ib)
            return ia < ib;
    }
    const std::uint32_t passA = pa.data & kPassIndexMask;
    const std::uint32_t passB = pb.data & kPassIndexMask;
    if (passA != passB)
        return passA < passB;
    if (!transparent && a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return pa.roIndex < pb.roIndex;
}

// A pass record with its place in the order as one 256-bit unsigned number, most significant
// word first: the keys of ComparePassRecords packed into the first three words, each field a
// whole number of bytes, and the record itself (roIndex, then data) in the last.
struct RenderPassSortKey
{
    std::uint64_t words[4];
};

// Room for SortPassRecords; its capacity is the caller's to keep from frame to frame.
struct RenderPassSortScratch
{
    std::vector<RenderPassSortKey> keys;
    std::vector<RenderPassSortKey> spare;
    std::vector<std::uint32_t> counts;
};

// Sorts the records into ComparePassRecords' order (records it finds equal may come in either
// order). Each record's keys are read from its object once; long lists are then sorted by
// radix over the bytes that differ, short ones by comparing the keys word by word.
void SortPassRecords(RenderPassList& passes, const RenderObjectList& objects, bool transparent,
                     const RenderPassOrder& order, RenderPassSortScratch& scratch);

// Sets the multi-pass bit on the object's records from firstRecord on when there are two or more.
void MarkMultiPass(RenderPassList& passes, size_t firstRecord, std::uint32_t multiPassBit);

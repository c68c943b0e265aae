#pragma once

#include "Runtime/Camera/MemoryBlock.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Camera/RenderLoops/RenderPassOrder.h"

#include <cstddef>
#include <vector>

struct RenderLoop;

// What the forward and the vertex-lit loop keep: the list being drawn, one info per object, the
// objects' lights in an output block (addressed by offset), a scratch block, the pass records,
// the batch list and the sort's keys. Capacities survive from frame to frame.
class RenderLoopRecords
{
public:
    RenderLoopRecords(const RenderLoopRecords&) = delete;
    RenderLoopRecords& operator=(const RenderLoopRecords&) = delete;

    const std::vector<ForwardObjectInfo>& GetObjectInfos() const { return m_ObjectInfos; }
    const RenderPassList& GetPasses() const { return m_Passes; }
    const MemoryBlock& GetOutput() const { return m_Output; }

protected:
    explicit RenderLoopRecords(size_t objectReserve);
    ~RenderLoopRecords() = default;
    // Empties everything for a new list.
    void Begin(RenderLoop& renderLoop, RenderObjectList& objects);

    RenderLoop* m_Context = nullptr;
    RenderObjectList* m_Objects = nullptr;
    std::vector<ForwardObjectInfo> m_ObjectInfos;
    MemoryBlock m_Output;
    MemoryBlock m_Scratch;
    RenderPassList m_Passes;
    RenderPassSortScratch m_SortScratch;
    BatchRenderer m_BatchRenderer;
};

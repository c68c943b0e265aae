/*
 * Sizes the storage both loops share once, then Begin empties it and points it at the next list,
 * keeping only addresses, so loop and list must outlive the drawing.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopRecords.h"

namespace
{
constexpr size_t kBlockCapacity = 8192;
constexpr int kBatchReserve = 128;
} // namespace

RenderLoopRecords::RenderLoopRecords(size_t objectReserve)
    : m_Output(kBlockCapacity), m_Scratch(kBlockCapacity), m_BatchRenderer(kBatchReserve)
{
    m_ObjectInfos.reserve(objectReserve);
}

void RenderLoopRecords::Begin(RenderLoop& renderLoop, RenderObjectList& objects)
{
    m_Context = &renderLoop;
    m_Objects = &objects;
    m_ObjectInfos.clear();
    m_Passes.clear();
    m_Output.Clear();
    m_Scratch.Clear();
}

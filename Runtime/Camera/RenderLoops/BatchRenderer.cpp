/*
 * Keeps draws in the order they were added while merging compatible neighbours into one call. Add
 * either queues a draw or, after emptying the queue, issues it at once, and Flush draws the queue.
 * Callers must Flush before they change device state that queued draws depend on, and once more
 * after the last Add.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Target 1 of a channel set is the vertex position.
constexpr std::uint32_t kPositionTargetBit = 1u << 1;
} // namespace

BatchRenderer::BatchRenderer(int reserve)
{
    m_Pending.reserve(static_cast<std::size_t>(reserve > 0 ? reserve : 0));
}

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels,
                        const TransformInfo& transform, int transformType)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    if (m_HasChannels && !(m_Channels == *channels))
        Flush();
    // Anything still queued has equal channels here, because a difference has just caused a Flush,
    // so the copy serves the older draws too.
    m_Channels = *channels;
    m_HasChannels = true;
    GfxDevice& device = GetGfxDevice();
    // Texture-coordinate generation from positions or normals needs the object's own matrix.
    const bool batchable = !device.IsPositionRequiredForAnyTexGen() && !device.IsNormalRequiredForAnyTexGen() &&
                           (channels->GetTargetMap() & kPositionTargetBit) != 0 && renderer->IsBatchable();
    if (batchable)
    {
        BatchInstance& instance = m_Pending.emplace_back();
        instance.xform = transform.worldMatrix;
        // Only mesh renderers are batchable.
        instance.renderer = static_cast<MeshRenderer*>(renderer);
        instance.subsetIndex = subsetIndex;
        instance.xformType = transformType;
        return;
    }
    // Queued draws go first, so a draw that cannot be batched does not overtake them.
    Flush();
    SetWorldMatrixAndType(transform.worldMatrix, transformType);
    renderer->Render(subsetIndex, *channels);
}

void BatchRenderer::Flush()
{
    if (m_Pending.size() == 1)
    {
        // Render takes no matrix, so a lone instance needs its own set first.
        const BatchInstance& instance = m_Pending.front();
        SetWorldMatrixAndType(instance.xform, instance.xformType);
        instance.renderer->Render(instance.subsetIndex, m_Channels);
    }
    else if (m_Pending.size() > 1)
        MeshRenderer::RenderMultiple(m_Pending.data(), m_Pending.size(), m_Channels);
    m_Pending.clear();
    // The next Add then accepts any channel set without comparing it to the old one.
    m_HasChannels = false;
}

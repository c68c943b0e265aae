/*
 * Delays draws that can be batched so that a run with equal channels goes out together. A draw
 * that cannot wait flushes the queue first, which keeps draws in the order they were added. The
 * queue holds raw renderer pointers and draws with the state current at the flush, so flush before
 * a renderer dies or the pass changes.
 */
#include "Runtime/Camera/BatchRenderer.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Target 1 of a channel set is the vertex position.
constexpr std::uint32_t kPositionTargetBit = 1u << 1;
} // namespace

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels,
                        const Matrix4x4f& matrix, int transformType)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    // Queued instances store no channels of their own, so they must be drawn before m_Channels is
    // overwritten.
    if (m_HasChannels && !(m_Channels == *channels))
        Flush();
    m_Channels = *channels;
    m_HasChannels = true;
    GfxDevice& device = GetGfxDevice();
    const bool batchable = !device.IsPositionRequiredForAnyTexGen() && !device.IsNormalRequiredForAnyTexGen() &&
                           (channels->GetTargetMap() & kPositionTargetBit) != 0 && renderer->IsBatchable();
    if (batchable)
    {
        BatchInstance& instance = m_Pending.emplace_back();
        instance.xform = matrix;
        // The unchecked cast requires that SetBatchable(true) is used on mesh renderers only.
        instance.renderer = static_cast<MeshRenderer*>(renderer);
        instance.subsetIndex = subsetIndex;
        instance.xformType = transformType;
        return;
    }
    Flush();
    SetWorldMatrixAndType(matrix, transformType);
    renderer->Render(subsetIndex, *channels);
}

void BatchRenderer::Flush()
{
    if (m_Pending.size() == 1)
    {
        const BatchInstance& instance = m_Pending.front();
        SetWorldMatrixAndType(instance.xform, instance.xformType);
        instance.renderer->Render(instance.subsetIndex, m_Channels);
    }
    else if (m_Pending.size() > 1)
        MeshRenderer::RenderMultiple(m_Pending.data(), m_Pending.size(), m_Channels);
    m_Pending.clear();
    m_HasChannels = false;
}

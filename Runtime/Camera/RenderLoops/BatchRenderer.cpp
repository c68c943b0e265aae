#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Camera/VisibleNode.h"

BatchRenderer::BatchRenderer(int reserve)
{
    m_Entries.reserve(static_cast<size_t>(reserve > 0 ? reserve : 0));
}

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels,
                        const TransformInfo& transform, int transformType)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    if (channels != m_ActiveChannels)
    {
        Flush();
        m_ActiveChannels = channels;
    }
    SetWorldMatrixAndType(transform.worldMatrix, transformType);
    renderer->Render(subsetIndex, *channels);
}

void BatchRenderer::Flush()
{
    // Every Add has drawn already: nothing is left queued.
    m_Entries.clear();
    m_ActiveChannels = nullptr;
}

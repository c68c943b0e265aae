#pragma once

#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/ChannelAssigns.h"

#include <vector>

class BaseRenderer;

// Collects consecutive draws of the render loops that share one channel set and hands runs of
// mesh renderers to MeshRenderer::RenderMultiple, which batches them; everything else draws at
// once. One per render loop.
class BatchRenderer
{
public:
    explicit BatchRenderer(std::size_t reserve = 128) { m_Pending.reserve(reserve); }

    // Queues the draw when the device and the channels allow batching it, else flushes and draws
    // it now.
    void Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& matrix,
             int transformType);
    // Draws what is queued and forgets the channels.
    void Flush();

    std::size_t GetPendingCount() const { return m_Pending.size(); }

private:
    std::vector<BatchInstance> m_Pending;
    ChannelAssigns m_Channels;
    bool m_HasChannels = false;
};

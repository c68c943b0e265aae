#pragma once

#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/ChannelAssigns.h"

#include <vector>

class BaseRenderer;
struct TransformInfo;

// Where the render loops hand their draws: consecutive draws with one channel set are collected
// and runs of mesh renderers go to MeshRenderer::RenderMultiple, which batches them; a draw the
// device or the renderer cannot batch is drawn at once. Flush finishes everything queued.
class BatchRenderer
{
public:
    explicit BatchRenderer(int reserve = 128);
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    void Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const TransformInfo& transform,
             int transformType);
    // Draws what is queued and forgets the channels.
    void Flush();

    std::size_t GetPendingCount() const { return m_Pending.size(); }

private:
    std::vector<BatchInstance> m_Pending;
    ChannelAssigns m_Channels;
    bool m_HasChannels = false;
};

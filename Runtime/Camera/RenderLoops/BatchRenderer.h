#pragma once

#include <vector>

class BaseRenderer;
class ChannelAssigns;
struct TransformInfo;

// Where the render loops hand their draws. Add either draws at once or queues the draw; Flush
// finishes everything queued. The loops rely on nothing else.
//
// This one draws every Add at once (the node's matrix, then the renderer's own draw); it keeps
// the channel set of the last draw so that a change of channels flushes first, as a batching
// implementation must.
class BatchRenderer
{
public:
    explicit BatchRenderer(int reserve = 128);
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    void Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const TransformInfo& transform,
             int transformType);
    void Flush();

private:
    struct Entry
    {
        BaseRenderer* renderer;
        const TransformInfo* transform;
        int subsetIndex;
        int transformType;
    };

    std::vector<Entry> m_Entries;
    const ChannelAssigns* m_ActiveChannels = nullptr;
};

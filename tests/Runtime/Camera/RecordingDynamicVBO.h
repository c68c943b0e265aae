#pragma once

#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>
#include <cstring>
#include <vector>

// A dynamic vertex buffer for tests: records chunk requests, releases and draws in order, and
// keeps the floats of every released chunk. Refuses every chunk while refuse is set.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    enum Kind
    {
        kGet,
        kRelease,
        kDraw,
    };
    struct Call
    {
        Kind kind = kGet;
        std::uint32_t channelMask = 0;
        std::uint32_t vertices = 0;
        int renderMode = 0;
        const ChannelAssigns* channels = nullptr;
        std::vector<float> data; // released chunks: the first floats of the buffer
    };

    bool refuse = false;
    std::vector<Call> calls;

    bool GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t, int renderMode,
                  void** outVertices, void** outIndices) override
    {
        calls.push_back(Call{kGet, channelMask, maxVertices, renderMode, nullptr, {}});
        if (refuse)
            return false;
        m_Buffer.assign(4096, 1.0f);
        *outVertices = m_Buffer.data();
        if (outIndices != nullptr)
            *outIndices = nullptr;
        return true;
    }
    void ReleaseChunk(std::uint32_t actualVertices, std::uint32_t) override
    {
        Call call{kRelease, 0, actualVertices, 0, nullptr, {}};
        call.data.assign(m_Buffer.begin(), m_Buffer.begin() + 64);
        calls.push_back(call);
    }
    void DrawChunk(const ChannelAssigns& channels, int) override
    {
        calls.push_back(Call{kDraw, 0, 0, 0, &channels, {}});
    }
    int Count(Kind kind) const
    {
        int count = 0;
        for (const Call& call : calls)
            count += call.kind == kind;
        return count;
    }

private:
    std::vector<float> m_Buffer;
};

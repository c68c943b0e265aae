#pragma once

#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// A dynamic vertex buffer for tests: records chunk requests (every argument), releases and draws
// (with their counts) in order, and keeps the first floats of every released chunk, its written
// vertex bytes and indices and the keywords of every draw. Refuses every chunk while refuse is set.
// With exact set, every chunk is exactly the size asked for, followed by a guard that
// GuardsIntact checks: a write past the chunk shows there, and under AddressSanitizer so does
// any access past the guard. With countsOnly set, releases keep their counts and no data, and
// a chunk's floats are left as the last chunk left them (only the guard is set again), for
// callers that draw many large chunks and check only counts and guards.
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
        std::uint32_t vertices = 0; // gets: the maximum asked for; releases: the count written
        int renderMode = 0;
        const ChannelAssigns* channels = nullptr;
        std::vector<float> data;    // released chunks: the first floats of the buffer
        std::uint64_t keywords = 0; // draws: the global keyword set at the time
        std::uint32_t indices = 0;  // gets: the maximum asked for; releases: the count written
        int triangles = 0;          // draws: the primitive count given
        std::vector<std::uint8_t> bytes; // released chunks: the written vertices
        std::vector<std::uint16_t> indexData; // released chunks: the written indices
    };

    bool refuse = false;
    bool exact = false;
    bool countsOnly = false;
    std::vector<Call> calls;

    bool GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t maxIndices, int renderMode,
                  void** outVertices, void** outIndices) override
    {
        Call call;
        call.kind = kGet;
        call.channelMask = channelMask;
        call.vertices = maxVertices;
        call.renderMode = renderMode;
        call.indices = maxIndices;
        calls.push_back(std::move(call));
        if (refuse)
            return false;
        m_Stride = 0;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
            if (channelMask & (1u << channel))
                m_Stride += static_cast<std::uint32_t>(GetVertexChannelByteSize(channel));
        const size_t needed = (static_cast<size_t>(maxVertices) * m_Stride + 3) / 4;
        m_Floats = exact ? needed : std::max<size_t>(4096, needed);
        m_IndexCount = exact ? maxIndices : std::max<size_t>(1, maxIndices);
        if (countsOnly)
        {
            m_Buffer.resize(m_Floats + (exact ? kGuardFloats : 0));
            std::fill(m_Buffer.begin() + static_cast<std::ptrdiff_t>(m_Floats), m_Buffer.end(), 1.0f);
            m_Indices.resize(m_IndexCount + (exact ? kGuardIndices : 0));
            std::fill(m_Indices.begin() + static_cast<std::ptrdiff_t>(m_IndexCount), m_Indices.end(), 0xFFFF);
        }
        else
        {
            m_Buffer.assign(m_Floats + (exact ? kGuardFloats : 0), 1.0f);
            m_Indices.assign(m_IndexCount + (exact ? kGuardIndices : 0), 0xFFFF);
        }
        *outVertices = m_Buffer.data();
        if (outIndices != nullptr)
            *outIndices = maxIndices > 0 ? m_Indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(std::uint32_t actualVertices, std::uint32_t actualIndices) override
    {
        Call call;
        call.kind = kRelease;
        call.vertices = actualVertices;
        call.indices = actualIndices;
        if (countsOnly)
        {
            calls.push_back(std::move(call));
            return;
        }
        call.data.assign(m_Buffer.begin(), m_Buffer.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(64, m_Floats)));
        const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(m_Buffer.data());
        call.bytes.assign(bytes, bytes + std::min<size_t>(static_cast<size_t>(actualVertices) * m_Stride, m_Floats * 4));
        call.indexData.assign(m_Indices.begin(),
                              m_Indices.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(actualIndices, m_IndexCount)));
        calls.push_back(std::move(call));
    }
    void DrawChunk(const ChannelAssigns& channels, int triangleCount) override
    {
        Call call;
        call.kind = kDraw;
        call.channels = &channels;
        call.keywords = GlobalShaderKeywords.GetMask();
        call.triangles = triangleCount;
        calls.push_back(std::move(call));
    }
    int Count(Kind kind) const
    {
        int count = 0;
        for (const Call& call : calls)
            count += call.kind == kind;
        return count;
    }
    // The last call of a kind; null when there is none.
    const Call* Last(Kind kind) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
    // The vertices of the last released chunk as records of type T.
    template <class T>
    std::vector<T> LastVertices() const
    {
        std::vector<T> out;
        if (const Call* release = Last(kRelease))
        {
            out.resize(release->bytes.size() / sizeof(T));
            std::memcpy(out.data(), release->bytes.data(), out.size() * sizeof(T));
        }
        return out;
    }

    // In exact mode: nothing was written past the last chunk's vertices or indices.
    bool GuardsIntact() const
    {
        if (!exact)
            return true;
        for (size_t i = m_Floats; i < m_Buffer.size(); ++i)
            if (m_Buffer[i] != 1.0f)
                return false;
        for (size_t i = m_IndexCount; i < m_Indices.size(); ++i)
            if (m_Indices[i] != 0xFFFF)
                return false;
        return true;
    }

private:
    static constexpr size_t kGuardFloats = 16;
    static constexpr size_t kGuardIndices = 16;
    std::vector<float> m_Buffer;
    std::vector<std::uint16_t> m_Indices;
    size_t m_Floats = 0;
    size_t m_IndexCount = 0;
    std::uint32_t m_Stride = 0;
};

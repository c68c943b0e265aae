#pragma once

#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <cstdint>

class ChannelAssigns;

// Where each vertex channel lies for the attribute setup: a client address, or a byte offset
// into the bound GL buffer; null when the channel is absent.
struct ChannelLayout
{
    void* channels[kShaderChannelCount] = {};
    int stride = 0;
    int vertexCount = 0;

    // The present channels packed from base on, in channel order; absent ones take no room.
    void Rebase(void* base);
};

// The per-mesh vertex buffer a device creates; it sits in the device's registry (the list
// links of the base) from GfxDevice::CreateVBO until it is destroyed. The virtual operations
// are in slot order (the destructor takes 0 and 1).
class VBO : public LinkedListElement<VBO>
{
public:
    VBO() : LinkedListElement<VBO>(this) {}
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;
    virtual ~VBO() = default; // 0, 1; the list element unlinks itself

    virtual void UpdateVertexData(const VertexBufferData& buffer) = 0; // 2
    virtual void UpdateIndexData(const IndexBufferData& buffer) = 0;   // 3
    virtual void DrawVBO(const ChannelAssigns& channels, std::uint32_t firstIndexByte, std::uint32_t indexCount,
                         int strip, int triangleCount, std::uint32_t firstVertex, std::uint32_t vertexCount,
                         std::uint32_t missingChannels) = 0; // 4
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount,
                                   int strip, int triangleCount, std::uint32_t firstVertex, std::uint32_t endVertex,
                                   std::uint32_t vertexCount, std::uint32_t missingChannels,
                                   std::uint32_t further) = 0; // 5
    virtual void Recreate() {}                                  // 6
    virtual bool MapVertexStream(ChannelLayout& out) = 0;       // 7
    virtual int GetFlagHook() const { return 0; }               // 8
    virtual void UnmapVertexStream() = 0;                       // 9
    virtual bool IsVertexBufferLost() const = 0;                // 10
    virtual bool IsVertexStreamMapped() const { return m_IsMapped != 0; } // 11
    virtual void SetVertexStreamMode(int mode) { m_VertexStreamMode = mode; } // 12
    virtual void MarkStreamed() { m_IsStreamed = 1; }           // 13
    virtual std::size_t GetRuntimeMemorySize() const = 0;       // 14
    virtual void UnloadBuffers() {}                             // 15

    int GetVertexStreamMode() const { return m_VertexStreamMode; }
    bool IsStreamed() const { return m_IsStreamed != 0; }
    // False only while the buffer is known to hold its data, so that the draw of an unchanged
    // mesh needs no virtual call. A buffer that keeps the flag sets it whenever its own state
    // says lost and clears it when that ends; one that does not keep it leaves it set, and its
    // users ask IsVertexBufferLost.
    bool MayBeLost() const { return m_MayBeLost; }
    // A word of the owner's that the buffer sets to all ones whenever it may have lost its data:
    // the owner's up-to-date mark, so that the owner's draw of an unchanged buffer tests that word
    // alone and reads nothing of the buffer. One owner at a time, null for none; the owner keeps
    // the word alive for as long as it holds the buffer and takes it back before it lets go.
    void SetLossMark(std::uint32_t* mark) { m_LossMark = mark; }
    // Forgets the mark when it is this one (a buffer handed to several owners keeps the newest).
    void ReleaseLossMark(const std::uint32_t* mark)
    {
        if (m_LossMark == mark)
            m_LossMark = nullptr;
    }

protected:
    // Every change of the flag goes through here, so that a loss reaches the owner's mark at once.
    void SetMayBeLost(bool lost)
    {
        m_MayBeLost = lost;
        if (lost && m_LossMark != nullptr)
            *m_LossMark = ~0u;
    }

    int m_Stride = 0;
    std::uint8_t m_IsMapped = 0;
    std::uint8_t m_IsStreamed = 0;
    int m_VertexStreamMode = 0; // 0 static, 1 rewritten often

private:
    bool m_MayBeLost = true;
    std::uint32_t* m_LossMark = nullptr;
};

// The device's one buffer for geometry made anew for each draw. Locked between GetChunk and
// ReleaseChunk.
class DynamicVBO
{
public:
    // Render modes of a chunk.
    enum
    {
        kDrawIndexedTriangles = 0,
        kDrawTriangleStrip = 1,
        kDrawQuads = 2,
        kDrawIndexedTriangleStrip = 3,
    };

    DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;
    virtual ~DynamicVBO() = default; // 0, 1

    virtual bool GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t maxIndices,
                          int renderMode, void** outVertices, void** outIndices) = 0; // 2
    virtual void ReleaseChunk(std::uint32_t actualVertices, std::uint32_t actualIndices) = 0; // 3
    virtual void DrawChunk(const ChannelAssigns& channels, int triangleCount) = 0;         // 4
    virtual void Recreate() {}                                                                // 5

    bool IsLocked() const { return m_IsLocked != 0; }

protected:
    // The release bookkeeping every device shares: the counts kept, and either mask 0 (nothing
    // can be drawn) or the layout of the chunk's channels at running offsets in the staging.
    void FinishChunk(std::uint32_t actualVertices, std::uint32_t actualIndices, bool indexed, void* staging,
                     ChannelLayout& layout);

    std::uint32_t m_LastChunkShaderChannelMask = 0;
    std::uint32_t m_LastChunkStride = 0;
    std::uint32_t m_LastChunkVertices = 0;
    std::uint32_t m_LastChunkIndices = 0;
    std::uint8_t m_IsLocked = 0;
};

// Two triangles (1, 2, 0) and (2, 3, 0) per quad of four vertices, for quadCount quads.
void FillQuadIndices(std::uint16_t* out, std::uint32_t quadCount);

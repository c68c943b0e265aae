#pragma once

#include <cstddef>
#include <cstdint>

class ChannelAssigns;
struct IndexBufferData;
struct VertexBufferData;

constexpr int kShaderChannelCount = 6;

// Where each vertex channel lies for the attribute setup: a client address, or a byte offset
// into the bound GL buffer; null when the channel is absent.
struct ChannelLayout
{
    void* channels[kShaderChannelCount] = {};
    int stride = 0;
    int vertexCount = 0;
};

// The per-mesh vertex buffer a device creates. The virtual operations are in slot order (the
// destructor takes 0 and 1).
class VBO
{
public:
    VBO() = default;
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;
    virtual ~VBO() = default; // 0, 1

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

protected:
    int m_Stride = 0;
    std::uint8_t m_IsMapped = 0;
    std::uint8_t m_IsStreamed = 0;
    int m_VertexStreamMode = 0; // 0 static, 1 rewritten often
};

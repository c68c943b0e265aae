#pragma once

#include "Runtime/GfxDevice/VBO.h"

#include <cstddef>
#include <cstdint>

// What both GL devices' dynamic buffers keep alike: one chunk's vertices and indices staged in
// CPU memory and drawn from there, the chunk's render mode and layout, and the quad index table
// made on the first quads chunk.
class DynamicVBOGL : public DynamicVBO
{
public:
    ~DynamicVBOGL() override;

    void ReleaseChunk(std::uint32_t actualVertices, std::uint32_t actualIndices) override;

    std::size_t GetVertexStagingCapacity() const { return m_VertexCapacity; }
    std::size_t GetIndexStagingCapacity() const { return m_IndexCapacity; }
    std::uint32_t GetChunkChannelMask() const { return m_LastChunkShaderChannelMask; }

protected:
    DynamicVBOGL() = default;

    // The bytes of one vertex of the channels in the mask.
    static std::uint32_t ChunkStride(std::uint32_t channelMask);
    bool IsIndexedChunk() const
    {
        return m_RenderMode == kDrawIndexedTriangles || m_RenderMode == kDrawIndexedTriangleStrip;
    }

    ChannelLayout m_Layout;
    int m_RenderMode = 0;
    std::uint16_t* m_QuadIndices = nullptr;
    void* m_VertexStaging = nullptr;
    std::size_t m_VertexCapacity = 0;
    void* m_IndexStaging = nullptr;
    std::size_t m_IndexCapacity = 0;
};

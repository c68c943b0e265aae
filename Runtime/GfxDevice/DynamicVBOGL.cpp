/*
 * Owns the staging memory and quad index table of a dynamic vertex buffer and hands a finished
 * chunk, with its staged vertices and layout, to the shared release step.
 */
#include "Runtime/GfxDevice/DynamicVBOGL.h"

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"

DynamicVBOGL::~DynamicVBOGL()
{
    if (m_VertexStaging)
        FreeWithLabel(m_VertexStaging, kMemDynamicGeometry);
    if (m_IndexStaging)
        FreeWithLabel(m_IndexStaging, kMemDynamicGeometry);
    delete[] m_QuadIndices;
}

void DynamicVBOGL::ReleaseChunk(std::uint32_t actualVertices, std::uint32_t actualIndices)
{
    FinishChunk(actualVertices, actualIndices, IsIndexedChunk(), m_VertexStaging, m_Layout);
}

std::uint32_t DynamicVBOGL::ChunkStride(std::uint32_t channelMask)
{
    std::uint32_t stride = 0;
    // Channel sizes add up in bit order: mask 0b101 gives the sizes of channels 0 and 2, and mask
    // 0 gives 0.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channelMask & (1u << channel))
            stride += static_cast<std::uint32_t>(GetVertexChannelByteSize(channel));
    return stride;
}

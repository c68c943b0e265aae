/*
 * Computes vertex channel addresses for interleaved buffers and the index pattern that draws quads
 * as triangles.
 */
#include "Runtime/GfxDevice/VBO.h"

void ChannelLayout::Rebase(void* base)
{
    std::uint8_t* address = static_cast<std::uint8_t*>(base);
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        // A non-null entry marks the channel as present; its old address is not used otherwise.
        // With two channels of 12 and 4 bytes and base 100, they land at 100 and 112.
        if (channels[channel] == nullptr)
            continue;
        channels[channel] = address;
        address += GetVertexChannelByteSize(channel);
    }
}

void DynamicVBO::FinishChunk(std::uint32_t actualVertices, std::uint32_t actualIndices, bool indexed, void* staging,
                             ChannelLayout& layout)
{
    m_IsLocked = 0;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    // The layout stays untouched here, so the zero mask is what says that it must not be used.
    if (actualVertices == 0 || (indexed && actualIndices == 0))
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    layout = ChannelLayout();
    std::uint8_t* address = static_cast<std::uint8_t*>(staging);
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(m_LastChunkShaderChannelMask & (1u << channel)))
            continue;
        layout.channels[channel] = address;
        address += GetVertexChannelByteSize(channel);
    }
    layout.stride = static_cast<int>(m_LastChunkStride);
    layout.vertexCount = static_cast<int>(actualVertices);
}

void FillQuadIndices(std::uint16_t* out, std::uint32_t quadCount)
{
    for (std::uint32_t q = 0; q < quadCount; ++q, out += 6)
    {
        // Quad 1 starts at vertex 4 and gives 5, 6, 4, 6, 7, 4. Sixteen bits reach vertex 65535,
        // so quadCount may be at most 16384.
        const std::uint16_t v = static_cast<std::uint16_t>(q * 4);
        out[0] = static_cast<std::uint16_t>(v + 1);
        out[1] = static_cast<std::uint16_t>(v + 2);
        out[2] = v;
        out[3] = static_cast<std::uint16_t>(v + 2);
        out[4] = static_cast<std::uint16_t>(v + 3);
        out[5] = v;
    }
}

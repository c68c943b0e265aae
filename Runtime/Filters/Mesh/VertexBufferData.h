#pragma once

#include <cstddef>
#include <cstdint>

// Vertex channels in their fixed order; mask bit n stands for channel n.
enum ShaderChannel
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTangent = 5,
    kShaderChannelCount = 6
};

constexpr int kVertexStreamCount = 4;

// Bytes of one element of a channel: 12, 12, 4, 8, 8, 16; 0 outside the channels.
int GetVertexChannelByteSize(int channel);

// One interleaved stream of a mesh's vertex block.
struct StreamInfo
{
    std::uint32_t channelMask = 0;
    std::uint32_t offset = 0;
    std::uint32_t stride = 0;
    std::uint32_t align = 0;
};

// The mesh's description of its vertices as the vertex buffers read it: a null channel pointer
// is an absent channel; a source stride of 0 means each channel is packed tightly.
struct VertexBufferData
{
    const void* channels[kShaderChannelCount] = {};
    int stride = 0;
    StreamInfo streams[kVertexStreamCount];
    int vertexCount = 0;

    // Sum of the sizes of the present channels.
    int GetVertexSize() const;
    std::size_t GetDataSize() const { return static_cast<std::size_t>(GetVertexSize()) * ChannelCount(); }
    // Writes every vertex's present channels in channel order to destination, which holds
    // GetDataSize() bytes; returns the interleaved stride.
    int CopyInterleaved(void* destination) const;

private:
    std::size_t ChannelCount() const { return vertexCount > 0 ? static_cast<std::size_t>(vertexCount) : 0; }
};

// 16-bit indices of a mesh.
struct IndexBufferData
{
    const void* indices = nullptr;
    int count = 0;
    int elementSize = 2;

    // 0 without data.
    std::size_t GetDataSize() const
    {
        return indices != nullptr && count > 0 ? static_cast<std::size_t>(count) * static_cast<std::size_t>(elementSize)
                                               : 0;
    }
};

/*
 * Sizes the vertices a VertexBufferData describes and packs their separately strided channels into
 * one interleaved block, with the sum of the present channels' sizes as the output stride.
 */
#include "Runtime/Filters/Mesh/VertexBufferData.h"

#include <cstring>

int GetVertexChannelByteSize(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kVertexChannelByteSizes[channel] : 0;
}

int VertexBufferData::GetVertexSize() const
{
    int size = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channels[channel] != nullptr)
            size += kVertexChannelByteSizes[channel];
    return size;
}

int VertexBufferData::CopyInterleaved(void* destination) const
{
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    const int vertexSize = GetVertexSize();
    const int count = static_cast<int>(ChannelCount());
    // offset is the channel's place within an output vertex and grows only for channels that are
    // present: position, color and uv0 land at 0, 12 and 16 of a 24-byte vertex. With a count of 0
    // nothing is written, yet the stride is still returned.
    for (int channel = 0, offset = 0; channel < kShaderChannelCount; ++channel)
    {
        if (channels[channel] == nullptr)
            continue;
        const int size = kVertexChannelByteSizes[channel];
        const int sourceStride = channelStrides[channel] != 0 ? static_cast<int>(channelStrides[channel])
                                 : stride != 0                ? stride
                                                              : size;
        const std::uint8_t* in = static_cast<const std::uint8_t*>(channels[channel]);
        for (int v = 0; v < count; ++v)
            std::memcpy(out + static_cast<std::size_t>(v) * vertexSize + offset,
                        in + static_cast<std::size_t>(v) * sourceStride, static_cast<std::size_t>(size));
        offset += size;
    }
    return vertexSize;
}

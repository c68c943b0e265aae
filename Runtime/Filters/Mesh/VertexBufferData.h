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

inline constexpr int kVertexChannelByteSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};

// Bytes of one element of a channel: 12, 12, 4, 8, 8, 16; 0 outside the channels.
int GetVertexChannelByteSize(int channel);

// One interleaved stream of a mesh's vertex block: the channels it holds, its byte offset in the
// block, the bytes per vertex and the alignment of its start.
struct StreamInfo
{
    std::uint32_t channelMask = 0;
    std::uint32_t offset = 0;
    std::uint32_t stride = 0;
    std::uint32_t align = 0;

    constexpr StreamInfo() = default;
    // Offset 0, the stride of the channels in mask.
    constexpr StreamInfo(std::uint32_t mask, std::uint32_t alignment)
        : channelMask(mask), stride(GetChannelsByteSize(mask)), align(alignment)
    {
    }

    bool operator==(const StreamInfo& other) const = default;

    // Sum of the byte sizes of the channels in mask.
    static constexpr std::uint32_t GetChannelsByteSize(std::uint32_t mask)
    {
        std::uint32_t size = 0;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
            if (mask & (1u << channel))
                size += static_cast<std::uint32_t>(kVertexChannelByteSizes[channel]);
        return size;
    }

    static const char* GetTypeString() { return "StreamInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(channelMask, "channelMask");
        transfer.TransferUInt32(offset, "offset");
        transfer.TransferUInt32(stride, "stride");
        transfer.TransferUInt32(align, "align");
    }
};

// Format codes of VertexBufferData::channelFormats.
constexpr std::uint32_t kChannelFormatFloat = 0;
constexpr std::uint32_t kChannelFormatColor = 7;

// The mesh's description of its vertices as the vertex buffers read it: a null channel pointer
// is an absent channel. Each channel is read at its own stride in channelStrides; where that is
// 0, at the shared source stride; where both are 0, packed tightly.
struct VertexBufferData
{
    const void* channels[kShaderChannelCount] = {};
    std::uint32_t vertexSize = 0;
    std::uint32_t channelStrides[kShaderChannelCount] = {};
    int stride = 0;
    StreamInfo streams[kVertexStreamCount];
    std::uint32_t channelFormats[kShaderChannelCount] = {};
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

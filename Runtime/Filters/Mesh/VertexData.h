#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Filters/Mesh/VertexBufferData.h"

struct ColorRGBA32;
struct Vector2f;
struct Vector3f;
struct Vector4f;
class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeTransfer;
class RemapTransfer;

constexpr int kVertexChannelCount = kShaderChannelCount;
constexpr std::uint32_t kAllVertexChannelsMask = (1u << kVertexChannelCount) - 1u;
constexpr int kVertexDataAlignment = 32;
// Spare bytes after every block: vector loads may read a little past the last vertex.
constexpr std::uint32_t kVertexDataPadding = 16;

// Where one channel lies in the block: offset of vertex 0 and bytes to the next vertex; offset
// -1 and stride 0 when the channel is absent.
struct ChannelInfo
{
    std::int32_t offset = -1;
    std::int32_t stride = 0;

    bool IsValid() const { return offset >= 0; }
    bool operator==(const ChannelInfo& other) const = default;
};

using StreamInfoArray = StreamInfo[kVertexStreamCount];
using ChannelInfoArray = ChannelInfo[kVertexChannelCount];

// All six channels in stream 0; streams 1 to 3 empty. Used whenever no layout is given.
inline constexpr StreamInfoArray DefaultStreamLayout = {StreamInfo(kAllVertexChannelsMask, 16), StreamInfo(0, 16),
                                                        StreamInfo(0, 16), StreamInfo(0, 16)};

// A channel walked vertex by vertex: a pointer and a byte stride; null when the channel is absent.
template <class T>
class StrideIterator
{
public:
    StrideIterator() = default;
    StrideIterator(void* pointer, int stride) : m_Pointer(static_cast<std::uint8_t*>(pointer)), m_Stride(stride) {}

    T& operator*() const { return *reinterpret_cast<T*>(m_Pointer); }
    T* operator->() const { return reinterpret_cast<T*>(m_Pointer); }
    T& operator[](int i) const { return *reinterpret_cast<T*>(m_Pointer + static_cast<std::ptrdiff_t>(i) * m_Stride); }
    StrideIterator& operator++()
    {
        m_Pointer += m_Stride;
        return *this;
    }
    StrideIterator operator+(int n) const { return StrideIterator(m_Pointer + static_cast<std::ptrdiff_t>(n) * m_Stride, m_Stride); }
    bool operator==(const StrideIterator& other) const { return m_Pointer == other.m_Pointer; }
    bool operator!=(const StrideIterator& other) const { return m_Pointer != other.m_Pointer; }

    void* GetPointer() const { return m_Pointer; }
    int GetStride() const { return m_Stride; }

private:
    std::uint8_t* m_Pointer = nullptr;
    int m_Stride = 0;
};

// Copies, for the first vertexCount vertices, every channel in mask from its place in source to
// its place in destination. Only each channel's own bytes are written.
void CopyVertexChannels(const void* source, std::uint32_t vertexCount, const ChannelInfoArray sourceChannels,
                        void* destination, const ChannelInfoArray destinationChannels, std::uint32_t mask);

// The vertex storage of a mesh: one block holding up to six channels for a number of vertices,
// in up to four interleaved streams that follow one another in the block.
class VertexData
{
public:
    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Lays the channels out in the streams of layout (null: DefaultStreamLayout) for vertexCount
    // vertices; updates the streams and the vertex size and answers the data size.
    std::uint32_t ComputeStreamLayout(const StreamInfo* layout, std::uint32_t channels, std::uint32_t vertexCount);
    // Fills the channel table from the streams; a channel in two streams takes the later one.
    void ComputeChannelInfos(std::uint32_t channels);
    // Kept channels keep their values for the first min(old, new) vertices; what is added is
    // undefined until written.
    void Resize(std::uint32_t vertexCount, std::uint32_t channels, const StreamInfo* layout = nullptr);
    void Swap(VertexData& other);

    const StreamInfo& GetStream(int index) const { return m_Streams[index]; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfoArray& GetChannels() const { return m_Channels; }
    bool HasChannel(int channel) const { return m_Channels[channel].IsValid(); }
    std::uint32_t GetVertexSize() const { return m_VertexSize; }
    std::uint8_t* GetDataPtr() const { return m_Data; }
    std::uint32_t GetChannelMask() const { return m_CurrentChannels; }
    std::uint32_t GetVertexCount() const { return m_VertexCount; }
    std::uint32_t GetDataSize() const { return m_DataSize; }

    StrideIterator<Vector3f> GetVector3Channel(int channel) const { return Begin<Vector3f>(channel); }
    StrideIterator<ColorRGBA32> GetColorChannel(int channel) const { return Begin<ColorRGBA32>(channel); }
    StrideIterator<Vector2f> GetVector2Channel(int channel) const { return Begin<Vector2f>(channel); }
    StrideIterator<Vector4f> GetVector4Channel(int channel) const { return Begin<Vector4f>(channel); }
    template <class T>
    StrideIterator<T> GetChannelEnd(int channel) const
    {
        if (!HasChannel(channel))
            return StrideIterator<T>();
        return Begin<T>(channel) + static_cast<int>(m_VertexCount);
    }

    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
            TransferFieldsBinaryRead(transfer);
        else if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
            TransferFieldsBinaryWrite(transfer);
        else if constexpr (std::is_same_v<TransferFunction, TypeTreeTransfer>)
            TransferFieldsTypeTree(transfer);
        else
            TransferFieldsRemap(transfer);
    }
    // After the read the layout is checked against the stored bytes: a layout that does not fit
    // them is logged and the vertex data left empty.
    void TransferFieldsBinaryRead(BinaryReadTransfer& transfer);
    void TransferFieldsBinaryWrite(BinaryWriteTransfer& transfer);
    void TransferFieldsTypeTree(TypeTreeTransfer& transfer);
    template <class TransferFunction>
    void TransferFieldsRemap(TransferFunction&)
    {
    }

private:
    template <class T>
    StrideIterator<T> Begin(int channel) const
    {
        if (!HasChannel(channel))
            return StrideIterator<T>();
        return StrideIterator<T>(m_Data + m_Channels[channel].offset, m_Channels[channel].stride);
    }
    void FreeData();
    void Clear();
    // Whether every stream lies within the data size, with a usable alignment and stride.
    bool LayoutFitsData(std::uint64_t& outNeeded) const;

    StreamInfoArray m_Streams;
    ChannelInfoArray m_Channels;
    std::uint32_t m_VertexSize = 0;
    std::uint8_t* m_Data = nullptr;
    std::uint32_t m_CurrentChannels = 0;
    std::uint32_t m_VertexCount = 0;
    std::uint32_t m_DataSize = 0;
    std::size_t m_Capacity = 0; // bytes the block holds, padding included
};

/*
 * Stores a mesh's vertices in one aligned block and keeps the stream table, the channel table and
 * the block in step. Resize lays out the streams first, derives the channel offsets from them, and
 * then either grows the block where it is or copies the surviving channels into a new one. Reading
 * serialized data uses the same two layout steps but may keep the stored streams, so it compares
 * the layout with the stored byte count and clears the object on a mismatch.
 */
#include "Runtime/Filters/Mesh/VertexData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// The padding is not part of dataSize, so callers add it again when they record the capacity.
std::uint8_t* AllocateBlock(std::uint32_t dataSize)
{
    return static_cast<std::uint8_t*>(
        TOVAK_MALLOC_ALIGNED(kMemVertexData, static_cast<std::size_t>(dataSize) + kVertexDataPadding, kVertexDataAlignment));
}

// A power of two has a single set bit, which align - 1 masks away: 16 & 15 is 0, while 24 & 23 is
// 16. The offset rounding in ComputeStreamLayout depends on this property.
bool IsPowerOfTwoAlignment(std::uint32_t align)
{
    return align != 0 && (align & (align - 1)) == 0;
}

// One channel's copy job, with both pointers already advanced to that channel in vertex 0.
struct ChannelCopy
{
    const std::uint8_t* source;
    std::uint8_t* destination;
    std::ptrdiff_t sourceStride;
    std::ptrdiff_t destinationStride;
    int size;
};

// Moves Bytes per vertex; a fixed size compiles to whole-word (or one 16-byte) register moves.
template <int Bytes>
void CopyChannel(const ChannelCopy& copy, std::uint32_t vertexCount)
{
    // Locals, so the stores cannot be taken to change the strides.
    const std::uint8_t* source = copy.source;
    std::uint8_t* destination = copy.destination;
    const std::ptrdiff_t sourceStride = copy.sourceStride;
    const std::ptrdiff_t destinationStride = copy.destinationStride;
    for (std::uint32_t i = 0; i < vertexCount; ++i)
    {
        std::memcpy(destination, source, Bytes);
        source += sourceStride;
        destination += destinationStride;
    }
}
} // namespace

void CopyVertexChannels(const void* source, std::uint32_t vertexCount, const ChannelInfoArray sourceChannels,
                        void* destination, const ChannelInfoArray destinationChannels, std::uint32_t mask)
{
    ChannelCopy copies[kVertexChannelCount];
    int copyCount = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        // A channel needs a place in both tables; an absent one has offset -1, which must not
        // reach the pointer arithmetic below.
        if (!(mask & (1u << channel)) || !sourceChannels[channel].IsValid() || !destinationChannels[channel].IsValid())
            continue;
        copies[copyCount++] = {static_cast<const std::uint8_t*>(source) + sourceChannels[channel].offset,
                               static_cast<std::uint8_t*>(destination) + destinationChannels[channel].offset,
                               sourceChannels[channel].stride, destinationChannels[channel].stride,
                               GetVertexChannelByteSize(channel)};
    }
    for (int i = 0; i < copyCount; ++i)
    {
        // Channel sizes are 4, 8, 12 or 16 bytes, so the default case handles the 16-byte tangent.
        switch (copies[i].size)
        {
            case 4: CopyChannel<4>(copies[i], vertexCount); break;
            case 8: CopyChannel<8>(copies[i], vertexCount); break;
            case 12: CopyChannel<12>(copies[i], vertexCount); break;
            default: CopyChannel<16>(copies[i], vertexCount); break;
        }
    }
}

VertexData::VertexData()
{
    // StreamInfo's own default has alignment 0; this gives a new object the same streams as a
    // cleared one.
    std::copy(std::begin(DefaultStreamLayout), std::end(DefaultStreamLayout), m_Streams);
}

VertexData::~VertexData()
{
    FreeData();
}

// Capacity must drop to 0 with the pointer, or GrowInPlace would count on room that is gone. The
// layout fields and m_DataSize stay, so callers replace or reset them.
void VertexData::FreeData()
{
    if (m_Data != nullptr)
        TOVAK_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_Capacity = 0;
}

void VertexData::Clear()
{
    FreeData();
    std::copy(std::begin(DefaultStreamLayout), std::end(DefaultStreamLayout), m_Streams);
    for (ChannelInfo& info : m_Channels)
        info = ChannelInfo();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
}

// Alignments must be non-zero powers of two. m_CurrentChannels and m_VertexCount are only compared
// here; the caller updates them afterwards.
std::uint32_t VertexData::ComputeStreamLayout(const StreamInfo* layout, std::uint32_t channels,
                                             std::uint32_t vertexCount)
{
    const bool ownStreams = layout == m_Streams;
    // Nothing changed, so the streams keep their offsets and strides, even strides wider than
    // their channels. The binary read passes m_VertexCount itself, so there the channel set alone
    // decides.
    if (ownStreams && channels == m_CurrentChannels && vertexCount == m_VertexCount)
    {
        if (m_VertexSize == 0)
            for (const StreamInfo& stream : m_Streams)
                if (stream.channelMask != 0)
                    m_VertexSize += stream.stride;
        return m_DataSize;
    }
    if (!ownStreams)
        std::copy(layout != nullptr ? layout : DefaultStreamLayout,
                  (layout != nullptr ? layout : DefaultStreamLayout) + kVertexStreamCount, m_Streams);

    std::uint32_t position = 0;
    std::uint32_t vertexSize = 0;
    for (StreamInfo& stream : m_Streams)
    {
        // StreamInfo (mask, align), with the stride summed over the present channels only.
        StreamInfo computed;
        // The mask is narrowed to the channels present, so m_Streams no longer lists the ones left
        // out.
        computed.channelMask = channels & stream.channelMask;
        computed.align = stream.align;
        // mask &= mask - 1 clears the lowest set bit, so each present channel is visited once.
        // Bits 0, 1 and 3 give a stride of 12 + 12 + 8 = 32.
        for (std::uint32_t mask = computed.channelMask & kAllVertexChannelsMask; mask != 0; mask &= mask - 1)
            computed.stride += static_cast<std::uint32_t>(GetVertexChannelByteSize(std::countr_zero(mask)));
        stream = computed;
        if (stream.channelMask == 0)
            continue;
        // Rounds the end of the previous stream up to this stream's alignment. Three vertices of
        // 36 bytes end at 108, and with alignment 16 the next stream starts at (108 + 15) & ~15 =
        // 112.
        stream.offset = (position + stream.align - 1) & ~(stream.align - 1);
        position = stream.offset + stream.stride * vertexCount;
        vertexSize += stream.stride;
    }
    m_VertexSize = vertexSize;
    return position;
}

void VertexData::ComputeChannelInfos(std::uint32_t channels)
{
    // Only the channels present are visited, lowest first within each stream: a mesh rebuilt
    // every frame resizes its block several times per rebuild.
    std::uint32_t found = 0;
    for (const StreamInfo& stream : m_Streams)
    {
        std::uint32_t mask = channels & stream.channelMask & kAllVertexChannelsMask;
        // Running byte position within one vertex of this stream; a normal that follows a position
        // starts at 12.
        std::uint32_t inStream = 0;
        while (mask != 0)
        {
            const int channel = std::countr_zero(mask);
            mask &= mask - 1;
            m_Channels[channel].offset = static_cast<std::int32_t>(stream.offset + inStream);
            m_Channels[channel].stride = static_cast<std::int32_t>(stream.stride);
            inStream += static_cast<std::uint32_t>(GetVertexChannelByteSize(channel));
            found |= 1u << channel;
        }
    }
    // Channels no stream holds are reset, or an offset from an earlier layout would still pass
    // IsValid.
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if (!(found & (1u << channel)))
            m_Channels[channel] = ChannelInfo();
}

namespace
{
// A block that shrinks, or grows back within what it once held, stays where it is: a mesh rebuilt
// to similar sizes every frame (a text) allocates nothing.
void GrowInPlace(std::uint8_t*& data, std::size_t& capacity, std::size_t needed)
{
    if (needed <= capacity)
        return;
    // The block may come back at another address, so pointers and StrideIterators taken before a
    // resize must be fetched again.
    data = static_cast<std::uint8_t*>(
        ReallocateWithLabel(data, needed, kVertexDataAlignment, kMemVertexData, 0, __FILE__, __LINE__));
    capacity = needed;
}
} // namespace

void VertexData::Resize(std::uint32_t vertexCount, std::uint32_t channels, const StreamInfo* layout)
{
    // The default layout puts every channel in stream 0, which starts the block whatever the
    // vertex count: a block already in that layout that keeps its channels keeps every channel's
    // place, and only its size moves. A mesh rebuilt every frame (a text) takes this path for
    // each of its resizes.
    if (layout == nullptr && m_Data != nullptr && channels == m_CurrentChannels &&
        m_Streams[0] == StreamInfo(channels & kAllVertexChannelsMask, DefaultStreamLayout[0].align) &&
        std::equal(std::begin(m_Streams) + 1, std::end(m_Streams), std::begin(DefaultStreamLayout) + 1))
    {
        m_DataSize = m_Streams[0].stride * vertexCount;
        m_VertexSize = m_Streams[0].channelMask != 0 ? m_Streams[0].stride : 0;
        GrowInPlace(m_Data, m_Capacity, static_cast<std::size_t>(m_DataSize) + kVertexDataPadding);
        m_VertexCount = vertexCount;
        return;
    }

    // The old block is still arranged by these tables when its vertices are copied, while the
    // layout calls below overwrite the members.
    ChannelInfoArray oldChannels;
    std::copy(std::begin(m_Channels), std::end(m_Channels), oldChannels);
    const std::uint32_t oldMask = m_CurrentChannels;
    const std::uint32_t oldCount = m_VertexCount;

    StreamInfoArray oldStreams;
    std::copy(std::begin(m_Streams), std::end(m_Streams), oldStreams);
    // Must run before m_CurrentChannels and m_VertexCount are updated, because ComputeStreamLayout
    // compares its arguments with the old values.
    m_DataSize = ComputeStreamLayout(layout, channels, vertexCount);
    // The channels' places follow from the streams and the channel set alone: a block that only
    // changes its vertex count within one stream keeps them.
    if (channels != oldMask || !std::equal(std::begin(m_Streams), std::end(m_Streams), oldStreams))
        ComputeChannelInfos(channels);

    // The block can grow or shrink in place only when no surviving byte has to move.
    bool inPlace = m_Data != nullptr && channels == oldMask;
    // A new vertex count can move later streams even when the channels stay the same. With 36
    // bytes per vertex in stream 0 and alignment 16, stream 1 starts at 112 for 3 vertices but at
    // 144 for 4, so its channels have to be copied.
    for (int channel = 0; inPlace && channel < kVertexChannelCount; ++channel)
        inPlace = !(channels & (1u << channel)) || m_Channels[channel] == oldChannels[channel];

    const std::size_t needed = static_cast<std::size_t>(m_DataSize) + kVertexDataPadding;
    if (inPlace)
    {
        GrowInPlace(m_Data, m_Capacity, needed);
    }
    else
    {
        std::uint8_t* block = AllocateBlock(m_DataSize);
        if (m_Data != nullptr)
        {
            // Only vertices and channels that exist on both sides are copied. Going from 3 to 5
            // vertices while adding normals carries over 3 positions and leaves the normals
            // unwritten. The old block is freed only after this.
            CopyVertexChannels(m_Data, std::min(oldCount, vertexCount), oldChannels, block, m_Channels,
                               channels & oldMask);
            FreeData();
        }
        m_Data = block;
        m_Capacity = needed;
    }
    m_CurrentChannels = channels;
    m_VertexCount = vertexCount;
}

// All members travel together, so each block stays described by its own tables and capacity, and
// no vertex bytes are copied. Iterators taken earlier still point into the same block, which now
// belongs to the other object.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Capacity, other.m_Capacity);
}

// Sums are made in 64 bits so that an oversized layout shows up instead of wrapping: a stride of
// 65536 times 65536 vertices would be 0 in 32 bits. The walk goes on after a failure, so outNeeded
// ends as the furthest stream end for the log message.
bool VertexData::LayoutFitsData(std::uint64_t& outNeeded) const
{
    outNeeded = 0;
    bool fits = true;
    for (const StreamInfo& stream : m_Streams)
    {
        // Streams that hold none of the current channels are skipped, whatever their stride or
        // alignment.
        const std::uint32_t mask = stream.channelMask & m_CurrentChannels;
        if (mask == 0)
            continue;
        const std::uint64_t bytes = static_cast<std::uint64_t>(stream.stride) * m_VertexCount;
        const std::uint64_t end = stream.offset + bytes;
        outNeeded = std::max(outNeeded, end);
        // A stride wider than its channels is accepted; a narrower one would make neighbouring
        // vertices overlap.
        if (!IsPowerOfTwoAlignment(stream.align) || stream.stride < StreamInfo::GetChannelsByteSize(mask) ||
            bytes > 0xFFFFFFFFu || end > m_DataSize)
            fits = false;
    }
    return fits;
}

void VertexData::TransferFieldsBinaryRead(BinaryReadTransfer& transfer)
{
    // Read into a local because m_CurrentChannels must keep the previous set until
    // ComputeStreamLayout has compared against it.
    std::uint32_t channels = 0;
    transfer.TransferUInt32(channels, "m_CurrentChannels");
    transfer.TransferUInt32(m_VertexCount, "m_VertexCount");
    for (StreamInfo& stream : m_Streams)
        transfer.Transfer(stream, "m_Streams");
    // Vertices without a channel set take the union of the stream masks instead.
    if (m_VertexCount != 0 && channels == 0)
        for (const StreamInfo& stream : m_Streams)
            channels |= stream.channelMask;

    // The stored streams stand when the channel set is the one this object already had;
    // otherwise offsets and strides are recomputed from the stored masks and alignments.
    ComputeStreamLayout(m_Streams, channels, m_VertexCount);
    // Stored streams kept as read may have other strides than the ones cached before.
    m_VertexSize = 0;
    for (const StreamInfo& stream : m_Streams)
        if (stream.channelMask != 0)
            m_VertexSize += stream.stride;
    ComputeChannelInfos(channels);
    m_CurrentChannels = channels;

    std::uint32_t dataSize = 0;
    transfer.TransferTypelessData(dataSize, "m_DataSize");
    // The stored size wins over the computed one, so the block matches the bytes to be read and
    // LayoutFitsData can test the layout against them.
    m_DataSize = dataSize;
    FreeData();
    m_Data = AllocateBlock(m_DataSize);
    m_Capacity = static_cast<std::size_t>(m_DataSize) + kVertexDataPadding;
    transfer.ReadTypelessData(m_DataSize, m_Data);

    std::uint64_t needed = 0;
    // Checked after the bytes are read and before the method returns, so a layout reaching past
    // the block is not left for the channel iterators to walk.
    if (!LayoutFitsData(needed))
    {
        LogMessageString(FormatString("Vertex data holds %u bytes but its stream layout needs %llu bytes (or has an "
                                      "invalid stride or alignment); the vertices are not loaded",
                                      m_DataSize, static_cast<unsigned long long>(needed)),
                         0, TOVAK_FILE, __LINE__, kLogModeError);
        Clear();
    }
}

// Field order must match TransferFieldsBinaryRead, which takes the values back in the same
// sequence. The block's padding is not written.
void VertexData::TransferFieldsBinaryWrite(BinaryWriteTransfer& transfer)
{
    transfer.TransferUInt32(m_CurrentChannels, "m_CurrentChannels");
    transfer.TransferUInt32(m_VertexCount, "m_VertexCount");
    for (StreamInfo& stream : m_Streams)
        transfer.Transfer(stream, "m_Streams");
    transfer.TransferTypelessData(m_DataSize, "m_DataSize");
    // Without a block the byte count passed is 0.
    transfer.WriteRawBytes(m_Data, m_Data != nullptr ? m_DataSize : 0);
}

// Describes the fields in the order the binary write emits them, but gives each stream an indexed
// name where the binary transfers reuse one name.
void VertexData::TransferFieldsTypeTree(TypeTreeTransfer& transfer)
{
    static const char* const kStreamNames[kVertexStreamCount] = {"m_Streams[0]", "m_Streams[1]", "m_Streams[2]",
                                                                 "m_Streams[3]"};
    transfer.TransferUInt32(m_CurrentChannels, "m_CurrentChannels");
    transfer.TransferUInt32(m_VertexCount, "m_VertexCount");
    for (int k = 0; k < kVertexStreamCount; ++k)
        transfer.Transfer(m_Streams[k], kStreamNames[k]);
    transfer.TransferTypelessData(m_DataSize, "m_DataSize");
    transfer.TransferTypelessDataBytes();
}

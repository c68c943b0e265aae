/*
 * Checks how vertex data is laid out in streams and channels, resized, swapped, copied channel by
 * channel, and read from or written to its serialized form. A channel mask selects the channels, a
 * stream groups some of them under one stride, and the channel table gives each channel's byte
 * offset and stride in the single data block. The storage tests build raw bytes by hand so that
 * they can hold layouts a Resize would not produce. One log capture spans all the stored-form
 * cases, so it has to be cleared before a case that counts its own messages.
 */
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Serialize/TransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "TestSupport/LogCapture.h"

namespace
{
constexpr std::uint32_t kVertexUV = 9;    // position, uv0
// All six channel bits. In bit order the channels take 12 (position), 12 (normal), 4 (colour), 8
// (uv0), 8 (uv1) and 16 (tangent) bytes, 60 per vertex; the offsets expected in these tests are
// sums of these sizes.
constexpr std::uint32_t kAll = 63;

// The factor 7 is odd, so the values repeat only after 256 bytes, and bytes moved to a wrong place
// nearby show up as a mismatch.
void FillPattern(VertexData& data)
{
    for (std::uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = static_cast<std::uint8_t>(i * 7 + 1);
}

TEST(VertexData, LayoutCases)
{
    {
        VertexData data;
        data.Resize(10, kVertexUV);
        EXPECT_EQ(StreamInfo(kVertexUV, 16), data.GetStream(0));
        EXPECT_EQ(20u, data.GetStream(0).stride);
        for (int k = 1; k < kVertexStreamCount; ++k)
            EXPECT_EQ(0u, data.GetStream(k).channelMask);
        EXPECT_EQ(200u, data.GetDataSize());
        EXPECT_EQ((ChannelInfo{0, 20}), data.GetChannel(kShaderChannelVertex));
        EXPECT_EQ((ChannelInfo{12, 20}), data.GetChannel(kShaderChannelTexCoord0));
        for (int c : {1, 2, 4, 5})
            EXPECT_EQ(ChannelInfo(), data.GetChannel(c));
        EXPECT_EQ(0, reinterpret_cast<std::uintptr_t>(data.GetDataPtr()) % kVertexDataAlignment);
    }
    {
        // 63 x 10 -> 9 x 4 keeps the first four positions and texture coordinates.
        VertexData data;
        data.Resize(10, kAll);
        EXPECT_EQ(600u, data.GetDataSize());
        for (int i = 0; i < 10; ++i)
        {
            data.GetVector3Channel(0)[i] = Vector3f(float(i), 1, 2);
            data.GetVector2Channel(3)[i] = Vector2f(float(i) * 2, 3);
        }
        // The stride falls from 60 to 20 and uv0 moves from byte 28 of the vertex to byte 12, so
        // Resize has to move each kept channel vertex by vertex; a plain block copy would mix
        // channels.
        data.Resize(4, kVertexUV);
        EXPECT_EQ(80u, data.GetDataSize());
        EXPECT_EQ(kVertexUV, data.GetChannelMask());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(Vector3f(float(i), 1, 2), data.GetVector3Channel(0)[i]);
            EXPECT_EQ(float(i) * 2, data.GetVector2Channel(3)[i].x);
        }
        // Growing with the same channels keeps the old vertices.
        data.Resize(50, kVertexUV);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Vector3f(float(i), 1, 2), data.GetVector3Channel(0)[i]);
        EXPECT_EQ(1000u, data.GetDataSize());
    }
    {
        // Two streams: 35 (position, normal, tangent) and 28 (colour, uv0, uv1).
        const StreamInfo layout[kVertexStreamCount] = {StreamInfo(35, 16), StreamInfo(28, 16), StreamInfo(0, 16),
                                                       StreamInfo(0, 16)};
        VertexData data;
        data.Resize(3, kAll, layout);
        // Stream 0 takes 12 + 12 + 16 = 40 bytes a vertex, 120 for three, which its successor's
        // 16-byte alignment rounds up to 128. Stream 1 adds 3 x 20 = 60, giving 188 with no
        // padding at the end.
        EXPECT_EQ(0u, data.GetStream(0).offset);
        EXPECT_EQ(40u, data.GetStream(0).stride);
        EXPECT_EQ(128u, data.GetStream(1).offset);
        EXPECT_EQ(20u, data.GetStream(1).stride);
        EXPECT_EQ(188u, data.GetDataSize());
        EXPECT_EQ(60u, data.GetVertexSize());
        EXPECT_EQ((ChannelInfo{24, 40}), data.GetChannel(kShaderChannelTangent));
        // Stream 1 starts at 128 and colour takes its first 4 bytes, so uv0 lies at 132. Channel
        // offsets count from the start of the whole block, not of the stream.
        EXPECT_EQ((ChannelInfo{132, 20}), data.GetChannel(kShaderChannelTexCoord0));
        // Iterators step by the stream stride and end after the last vertex.
        EXPECT_EQ(data.GetDataPtr() + 24 + 120, data.GetChannelEnd<Vector4f>(kShaderChannelTangent).GetPointer());
    }
    {
        // No vertices: no data, 16 spare bytes; absent channels give null iterators.
        VertexData data;
        data.Resize(0, kAll);
        EXPECT_EQ(0u, data.GetDataSize());
        EXPECT_NE(nullptr, data.GetDataPtr());
        VertexData none;
        none.Resize(5, 1);
        EXPECT_EQ(nullptr, none.GetColorChannel(kShaderChannelColor).GetPointer());
        EXPECT_EQ(nullptr, none.GetChannelEnd<ColorRGBA32>(kShaderChannelColor).GetPointer());
    }
}

TEST(VertexData, ChannelTableAndSwap)
{
    // A channel listed in two streams takes the later stream's place.
    const StreamInfo layout[kVertexStreamCount] = {StreamInfo(3, 16), StreamInfo(2, 16), StreamInfo(0, 16),
                                                   StreamInfo(0, 16)};
    VertexData data;
    // Stream 0 still reserves room for the normal: its stride stays 24, so two vertices fill 48
    // bytes and stream 1 starts there with a stride of 12.
    data.Resize(2, 3, layout);
    EXPECT_EQ((ChannelInfo{0, 24}), data.GetChannel(kShaderChannelVertex));
    EXPECT_EQ((ChannelInfo{48, 12}), data.GetChannel(kShaderChannelNormal));

    VertexData other;
    other.Resize(7, 1);
    // Kept to show that Swap exchanges the buffers themselves; a swap that copied the bytes would
    // leave this address with the first object.
    std::uint8_t* const pointer = data.GetDataPtr();
    data.Swap(other);
    EXPECT_EQ(pointer, other.GetDataPtr());
    EXPECT_EQ(2u, other.GetVertexCount());
    EXPECT_EQ(7u, data.GetVertexCount());
    EXPECT_EQ(1u, data.GetChannelMask());
}

TEST(VertexData, CopyVertexChannelsTouchesOnlyTheChannelBytes)
{
    VertexData source;
    source.Resize(6, kAll);
    FillPattern(source);
    VertexData destination;
    destination.Resize(6, kAll);
    std::memset(destination.GetDataPtr(), 0xEE, destination.GetDataSize());
    // Colour (4 bytes) and tangent (16 bytes).
    CopyVertexChannels(source.GetDataPtr(), 6, source.GetChannels(), destination.GetDataPtr(),
                       destination.GetChannels(), 4 | 32);
    for (std::uint32_t i = 0; i < destination.GetDataSize(); ++i)
    {
        // With all channels in one stream a vertex is 60 bytes: colour sits at 24 to 27 and
        // tangent at 44 to 59. The other bytes must keep the 0xEE they were filled with.
        const std::uint32_t inVertex = i % 60;
        const bool copied = (inVertex >= 24 && inVertex < 28) || inVertex >= 44;
        EXPECT_EQ(copied ? source.GetDataPtr()[i] : 0xEE, destination.GetDataPtr()[i]) << i;
    }
}

// A stream as the file stores it, fields taken as they stand.
struct StoredStream
{
    std::uint32_t channelMask, offset, stride, align;
};

// Builds the serialized bytes in reading order: channel mask, vertex count, the streams at four
// words each, the data size, then the data. Nothing is checked for consistency here, which lets a
// caller describe a layout that contradicts itself.
ByteVector StoredVertexData(std::uint32_t channels, std::uint32_t count, const std::vector<StoredStream>& streams,
                            std::uint32_t dataSize)
{
    ByteVector bytes = BytesOf<std::uint32_t>({channels, count});
    for (const StoredStream& s : streams)
    {
        const ByteVector one = BytesOf<std::uint32_t>({s.channelMask, s.offset, s.stride, s.align});
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    const ByteVector size = BytesOf<std::uint32_t>({dataSize});
    bytes.insert(bytes.end(), size.begin(), size.end());
    for (std::uint32_t i = 0; i < dataSize; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    // Pads to a four-byte boundary: 199 data bytes after 76 header bytes make 275, so one zero is
    // added. The stored data size stays 199.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

TEST(VertexData, StoredForms)
{
    LogCapture log;
    {
        // Round trip.
        VertexData written;
        written.Resize(5, 1 | 2 | 4 | 8);
        FillPattern(written);
        ByteVector bytes = WriteField(written);
        // Two header words, four streams of 16 bytes, the size word, and 5 vertices of 12 + 12 + 4
        // + 8 = 36 bytes.
        EXPECT_EQ(8u + 64u + 4u + 180u, bytes.size());
        VertexData read;
        EXPECT_EQ(bytes.size(), ReadField(bytes, read));
        EXPECT_EQ(written.GetChannelMask(), read.GetChannelMask());
        EXPECT_EQ(5u, read.GetVertexCount());
        for (int k = 0; k < kVertexStreamCount; ++k)
            EXPECT_EQ(written.GetStream(k), read.GetStream(k));
        // Must stop the test on a mismatch, since the comparison below reads the written size from
        // both buffers.
        ASSERT_EQ(written.GetDataSize(), read.GetDataSize());
        EXPECT_EQ(0, std::memcmp(written.GetDataPtr(), read.GetDataPtr(), written.GetDataSize()));
        EXPECT_EQ(0, reinterpret_cast<std::uintptr_t>(read.GetDataPtr()) % kVertexDataAlignment);
    }
    const StoredStream empty{0, 0, 0, 16};
    {
        // Mask 0 with vertices: the union of the stream masks; stored offsets and strides that
        // disagree with the masks are recomputed.
        VertexData read;
        ReadField(StoredVertexData(0, 2, {{11, 0, 16, 16}, {16, 40, 99, 16}, empty, empty}, 112), read);
        // 11 | 16 = 27. Stream 0 needs 12 + 12 + 8 = 32 bytes rather than the stored 16, so two
        // vertices end at 64, and stream 1 starts there instead of at 40.
        EXPECT_EQ(27u, read.GetChannelMask());
        EXPECT_EQ(32u, read.GetStream(0).stride);
        EXPECT_EQ(64u, read.GetStream(1).offset);
        EXPECT_EQ(8u, read.GetStream(1).stride);
        EXPECT_EQ((ChannelInfo{24, 32}), read.GetChannel(kShaderChannelTexCoord0));
        EXPECT_EQ(0u, log.Count());
        // The same channels again: the stored streams stand as read.
        ReadField(StoredVertexData(27, 2, {{11, 16, 32, 16}, {16, 96, 8, 16}, empty, empty}, 112), read);
        // These offsets differ from the computed 0 and 64 yet fit: stream 0 covers 16 to 80, and
        // stream 1 ends at 96 + 2 x 8 = 112, exactly the data size.
        EXPECT_EQ(16u, read.GetStream(0).offset);
        EXPECT_EQ(96u, read.GetStream(1).offset);
        // Kept streams with a wider stride than computed: the vertex size follows them.
        ReadField(StoredVertexData(27, 2, {{11, 0, 36, 16}, {16, 80, 8, 16}, empty, empty}, 112), read);
        // The mask alone would give 32; the four extra bytes are kept, so the vertex size is 36 +
        // 8 = 44.
        EXPECT_EQ(36u, read.GetStream(0).stride);
        EXPECT_EQ(44u, read.GetVertexSize());
        EXPECT_EQ((ChannelInfo{24, 36}), read.GetChannel(kShaderChannelTexCoord0));
        EXPECT_EQ(0u, log.Count());
    }
    {
        // Layouts the bytes cannot hold are refused: data too short, a stride shorter than its
        // channels (kept because the channel set matches), an alignment of 0.
        struct Refused
        {
            const char* name;
            std::uint32_t channels;
            std::vector<StoredStream> streams;
            std::uint32_t dataSize;
        };
        // Ten vertices of position and uv0 need 10 x 20 = 200 bytes, so 199 is one short. The
        // second case has enough bytes, but its stride of 12 holds the position alone.
        const Refused cases[] = {
            {"short data", 9, {{9, 0, 20, 16}, empty, empty, empty}, 199},
            {"short stride", 9, {{9, 0, 12, 16}, empty, empty, empty}, 200},
            {"alignment 0", 3, {{1, 0, 12, 16}, {2, 0, 12, 0}, empty, empty}, 240},
            {"alignment 3", 3, {{1, 0, 12, 16}, {2, 0, 12, 3}, empty, empty}, 240},
        };
        for (const Refused& c : cases)
        {
            SCOPED_TRACE(c.name);
            log.Clear();
            VertexData read;
            read.Resize(1, 9); // the short-stride case keeps the stored streams
            ReadField(StoredVertexData(c.channels, 10, c.streams, c.dataSize), read);
            // A refused layout leaves the object empty, without even the vertex it had from the
            // Resize above, and logs a single message that names the stored data size.
            EXPECT_EQ(0u, read.GetChannelMask());
            EXPECT_EQ(0u, read.GetVertexCount());
            EXPECT_EQ(0u, read.GetDataSize());
            EXPECT_EQ(nullptr, read.GetDataPtr());
            EXPECT_FALSE(read.HasChannel(0));
            ASSERT_EQ(1u, log.Count());
            EXPECT_NE(std::string::npos, log.Entries()[0].message.find(std::to_string(c.dataSize)));
        }
        // A larger data size than the layout needs is fine.
        log.Clear();
        VertexData read;
        ReadField(StoredVertexData(9, 10, {{9, 0, 20, 16}, empty, empty, empty}, 256), read);
        EXPECT_EQ(10u, read.GetVertexCount());
        EXPECT_EQ(0u, log.Count());
    }
}

// Checks the names, types and order that the transfer records for the serialized fields; each
// stream appears as its own child instead of as an array.
TEST(VertexData, TypeTree)
{
    VertexData data;
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, &data, sizeof(data));
    transfer.Transfer(data, "m_VertexData");
    EXPECT_EQ("VertexData", tree.m_Type);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ((std::vector<std::string>{"m_CurrentChannels:UInt32", "m_VertexCount:UInt32", "m_Streams[0]:StreamInfo",
                                        "m_Streams[1]:StreamInfo", "m_Streams[2]:StreamInfo", "m_Streams[3]:StreamInfo",
                                        "m_DataSize:TypelessData"}),
              names);
    std::vector<std::string> stream;
    // Skips the mask and the vertex count to reach the first stream.
    for (const TypeTree& child : std::next(tree.m_Children.begin(), 2)->m_Children)
        stream.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ((std::vector<std::string>{"channelMask:UInt32", "offset:UInt32", "stride:UInt32", "align:UInt32"}), stream);
}
} // namespace

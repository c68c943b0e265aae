// The device base's static and dynamic batching slots, through the recording device.
#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/GfxDevice/GfxDeviceBatching.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A dynamic buffer that grants chunks of the requested size (unless refused) and keeps what
// was written to the last one.
class ChunkRecordingDynamicVBO : public DynamicVBO
{
public:
    // Makes GetChunk return false before it writes anything, so the out pointers, the recorded
    // mask and the recorded mode keep their earlier values.
    bool refuse = false;
    int renderMode = -1;
    std::uint32_t channelMask = 0;
    std::uint32_t releasedVertices = 0;
    std::uint32_t releasedIndices = 0;
    int draws = 0;
    int drawnTriangles = 0;
    std::vector<std::uint8_t> vertexBytes;
    std::vector<std::uint16_t> indices;

    bool GetChunk(std::uint32_t mask, std::uint32_t maxVertices, std::uint32_t maxIndices, int mode, void** outVertices,
                  void** outIndices) override
    {
        if (refuse)
            return false;
        renderMode = mode;
        channelMask = mask;
        // The chunk is sized by the mask's vertex size. Mask 7 gives 12 + 12 + 4 = 28 bytes a
        // vertex. The pointers handed out stay good until the next granted chunk reassigns these
        // vectors.
        vertexBytes.assign(static_cast<size_t>(maxVertices) * StreamInfo::GetChannelsByteSize(mask), 0);
        // The filler makes an index that was reserved but not written stand out. Zero would pass
        // for a real index.
        indices.assign(maxIndices, 0xEEEE);
        *outVertices = vertexBytes.data();
        *outIndices = indices.data();
        return true;
    }
    void ReleaseChunk(std::uint32_t vertices, std::uint32_t indexCount) override
    {
        // Only the counts are kept and the data stays in place, so the two Written methods can be
        // called after the release. They cut the buffers to these counts, which must not exceed
        // the chunk.
        releasedVertices = vertices;
        releasedIndices = indexCount;
    }
    void DrawChunk(const ChannelAssigns&, int triangles) override
    {
        ++draws;
        drawnTriangles = triangles;
    }
    std::vector<std::uint16_t> WrittenIndices() const
    {
        return std::vector<std::uint16_t>(indices.begin(), indices.begin() + releasedIndices);
    }
    std::vector<float> WrittenFloats() const
    {
        // Everything is read as 4-byte floats, so a colour of four bytes takes one slot. With mask
        // 7 a vertex is seven floats: position at 0 to 2, normal at 3 to 5, colour at 6.
        std::vector<float> floats(releasedVertices * StreamInfo::GetChannelsByteSize(channelMask) / 4);
        std::memcpy(floats.data(), vertexBytes.data(), floats.size() * 4);
        return floats;
    }
};

// The result only points into the vector, so the vector must outlive it. A temporary vector as the
// argument would leave a dangling pointer once the full expression ends.
IndexBufferData Indices(const std::vector<std::uint16_t>& indices)
{
    IndexBufferData data;
    data.indices = indices.data();
    data.count = static_cast<int>(indices.size());
    return data;
}

class GfxDeviceBatchingTest : public ::testing::Test
{
protected:
    // Sends the device's dynamic batches to m_Dynamic, where the tests read back what was written.
    void SetUp() override { m_Device.dynamicVBOAnswer = &m_Dynamic; }

    RecordingGfxDevice m_Device;
    RecordingVBO m_VBO;
    ChunkRecordingDynamicVBO m_Dynamic;
    ChannelAssigns m_Channels;
};

TEST_F(GfxDeviceBatchingTest, StaticStripBatchJoinsAndPadsMeshes)
{
    const std::vector<std::uint16_t> buffer = {1, 2, 3, 4, 5, 6, 7};
    const IndexBufferData data = Indices(buffer);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));

    m_Device.BeginStaticBatching(m_Channels, true);
    m_Device.StaticBatchMesh(4, 3, data, 0, 3);  // a b c
    // The fourth argument is a byte offset: 6 bytes are three 16-bit indices, so this mesh starts
    // at the value 4.
    m_Device.StaticBatchMesh(0, 4, data, 6, 4);  // d e f g
    m_Device.EndStaticBatching(m_VBO, world, 2, 99, 16, 0);

    ASSERT_EQ(m_VBO.Count(RecordingVBO::kCustomDraw), 1);
    const RecordingVBO::Call& draw = m_VBO.GetCalls().back();
    // The join repeats the last index 3 and the first index 4. The first mesh has an odd count, so
    // one more 3 is added and the second mesh starts at the even position 6, which keeps its
    // winding.
    EXPECT_EQ(draw.indices, (std::vector<std::uint16_t>{1, 2, 3, 3, 3, 4, 4, 5, 6, 7}));
    EXPECT_EQ(draw.draw.strip, 1);
    EXPECT_EQ(draw.draw.triangleCount, 99); // the caller's count is passed on
    EXPECT_EQ(draw.draw.firstVertex, 0u);
    // The meshes use vertices 4 to 6 and 0 to 3, so the drawn range is their union, 0 up to 7,
    // whatever order they came in.
    EXPECT_EQ(draw.endVertex, 7u);
    EXPECT_EQ(draw.draw.vertexCount, 7u);
    EXPECT_EQ(draw.draw.missingChannels, 16u);
    // The world matrix is set before the draw.
    const std::vector<int> slots = m_Device.GetSlots();
    EXPECT_EQ(std::count(slots.begin(), slots.end(), GfxSlot::SetWorldMatrixAndType), 1);
    EXPECT_EQ(m_Device.GetFrameStats().batch.batches, 1);
    // Ten strip indices make 10 - 2 = 8 triangles, with the degenerate ones of the join counted.
    // The statistics do not use the 99 passed by the caller.
    EXPECT_EQ(m_Device.GetFrameStats().batch.triangles, 8);
    EXPECT_EQ(m_Device.GetFrameStats().batch.meshes, 2);
}

TEST_F(GfxDeviceBatchingTest, StaticListBatchCopiesAndStopsAtTheIndexCapacity)
{
    std::vector<std::uint16_t> buffer(kMaxStaticBatchIndices + 3);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint16_t>(i % 60000);
    const IndexBufferData data = Indices(buffer);
    struct Case
    {
        std::uint32_t first, second;
        std::uint32_t drawn;
    };
    // Exactly the capacity fits; one more index leaves the mesh that would overflow out whole.
    const Case cases[] = {{kMaxStaticBatchIndices - 3, 3, kMaxStaticBatchIndices},
                          {kMaxStaticBatchIndices - 3, 6, kMaxStaticBatchIndices - 3},
                          {kMaxStaticBatchIndices + 3, 3, 3}};
    // In the second row the batch would pass the capacity by three, so only the first mesh is
    // drawn. In the third row the first mesh alone is too large, yet the small one after it is
    // still accepted: a mesh left out does not close the batch.
    for (const Case& c : cases)
    {
        m_VBO.ClearCalls();
        m_Device.BeginStaticBatching(m_Channels, false);
        m_Device.StaticBatchMesh(0, 10, data, 0, c.first);
        m_Device.StaticBatchMesh(0, 10, data, 0, c.second);
        m_Device.EndStaticBatching(m_VBO, Matrix4x4f::identity, 0, 0, 0, 0);
        ASSERT_EQ(m_VBO.Count(RecordingVBO::kCustomDraw), 1);
        EXPECT_EQ(m_VBO.GetCalls().back().indices.size(), c.drawn);
    }
    // A range outside the index data is left out; so is a batch with nothing in it.
    m_VBO.ClearCalls();
    m_Device.BeginStaticBatching(m_Channels, false);
    // The byte offset is that of the last index, so three indices from there would run two past
    // the end.
    m_Device.StaticBatchMesh(0, 3, data, static_cast<std::uint32_t>(buffer.size() * 2 - 2), 3);
    m_Device.EndStaticBatching(m_VBO, Matrix4x4f::identity, 0, 0, 0, 0);
    EXPECT_EQ(m_VBO.Count(RecordingVBO::kCustomDraw), 0);
}

// Two meshes of three vertices (position, normal, colour) in one interleaved stream.
struct InterleavedSource
{
    struct Vertex
    {
        float position[3];
        float normal[3];
        std::uint8_t color[4];
    };
    std::vector<Vertex> vertices;
    // Holds raw pointers into vertices, so the vector must not grow after the constructor, and a
    // copied struct would still point at the original's vertices.
    VertexBufferData data;

    explicit InterleavedSource(int count)
    {
        // Both x and the first colour byte carry the vertex number, so an output vertex can be
        // traced back to its source.
        for (int i = 0; i < count; ++i)
            vertices.push_back(Vertex{{float(i), 0, 0}, {0, 1, 0}, {std::uint8_t(i), 2, 3, 4}});
        data.vertexCount = count;
        data.stride = sizeof(Vertex);
        data.channels[kShaderChannelVertex] = &vertices[0].position;
        data.channels[kShaderChannelNormal] = &vertices[0].normal;
        data.channels[kShaderChannelColor] = &vertices[0].color;
        for (int channel : {0, 1, 2})
            data.channelStrides[channel] = sizeof(Vertex);
    }
};

TEST_F(GfxDeviceBatchingTest, DynamicBatchShiftsIndicesAndTransformsVertices)
{
    InterleavedSource source(14);
    const std::vector<std::uint16_t> indices = {10, 11, 12, 11, 13, 12};
    Matrix4x4f m;
    m.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
    m.Get(0, 0) = 2.0f; // x doubled: positions and normals by the upper 3 x 3, not renormalised

    // One bit for each channel: 1 is position, 2 is normal and 4 is colour.
    const std::uint32_t mask = 1u | 2u | 4u;
    m_Device.BeginDynamicBatching(m_Channels, mask, 4, 6, false);
    EXPECT_EQ(m_Dynamic.renderMode, DynamicVBO::kDrawIndexedTriangles);
    // The mesh owns vertices 10 to 13. Its indices are written less 10, plus the vertices already
    // in the chunk, here none, so 10 to 13 become 0 to 3.
    EXPECT_EQ(m_Device.DynamicBatchMesh(m, source.data, 10, 4, Indices(indices), 0, 6), 4u);
    m_Device.EndDynamicBatching(4);

    EXPECT_EQ(m_Dynamic.WrittenIndices(), (std::vector<std::uint16_t>{0, 1, 2, 1, 3, 2}));
    const std::vector<float> floats = m_Dynamic.WrittenFloats();
    ASSERT_EQ(floats.size(), 4u * 7u);
    EXPECT_FLOAT_EQ(floats[0], 20.0f); // vertex 10: x 10 doubled
    EXPECT_FLOAT_EQ(floats[2], 5.0f);
    EXPECT_FLOAT_EQ(floats[4], 1.0f); // normal y unchanged
    // The colour is copied, not transformed, so vertex 10 still has the bytes 10, 2, 3, 4.
    std::uint8_t color[4];
    std::memcpy(color, &floats[6], 4);
    EXPECT_EQ(color[0], 10);
    EXPECT_EQ(color[3], 4);
    EXPECT_EQ(m_Dynamic.draws, 1);
    EXPECT_EQ(m_Dynamic.drawnTriangles, 2);
    // Drawn under the identity with the caller's type.
    const RecordingGfxDevice::Call* world = nullptr;
    // The loop does not stop at a match, so the last world matrix set is the one checked.
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::SetWorldMatrixAndType)
            world = &call;
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->values[0], 1.0);
    // Element 14 is the z translation, 5 in the mesh's matrix. The vertices were already moved
    // when they were written, so drawing them under that matrix would move them twice. Element 16
    // is the type given to EndDynamicBatching.
    EXPECT_EQ(world->values[14], 0.0);
    EXPECT_EQ(world->values[16], 4.0);
}

TEST_F(GfxDeviceBatchingTest, DynamicStripBatchJoinsTheSecondMesh)
{
    InterleavedSource source(8);
    const std::vector<std::uint16_t> indices = {0, 1, 2, 4, 5, 6, 7};
    // Room for 16 indices is asked for although the meshes have seven, because the join and its
    // padding go into the same chunk. Ten are used.
    m_Device.BeginDynamicBatching(m_Channels, 1u, 7, 16, true);
    EXPECT_EQ(m_Dynamic.renderMode, DynamicVBO::kDrawIndexedTriangleStrip);
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, source.data, 0, 3, Indices(indices), 0, 3);
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, source.data, 4, 4, Indices(indices), 6, 4);
    m_Device.EndDynamicBatching(2);
    // The second mesh's vertices 4 to 7 land behind the three already written, so its indices
    // become 3 to 6 (4 - 4 + 3 = 3). The join is built from these shifted values: 2, 2 and 3.
    EXPECT_EQ(m_Dynamic.WrittenIndices(), (std::vector<std::uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 6}));
    EXPECT_EQ(m_Dynamic.releasedVertices, 7u);
    EXPECT_EQ(m_Dynamic.drawnTriangles, 8);
}

TEST_F(GfxDeviceBatchingTest, DynamicBatchWritesNothingBeyondItsChunkOrWhenRefused)
{
    InterleavedSource source(8);
    const std::vector<std::uint16_t> indices = {0, 1, 2, 3, 4, 5};
    // More vertices than the chunk was locked for: the mesh is left out.
    m_Device.BeginDynamicBatching(m_Channels, 1u, 3, 6, false);
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, source.data, 0, 3, Indices(indices), 0, 3);
    // The first mesh has filled all three vertices of the chunk. The index room would still do (3
    // + 3 = 6), so it is the vertex limit that keeps this mesh out.
    EXPECT_EQ(m_Device.DynamicBatchMesh(Matrix4x4f::identity, source.data, 3, 3, Indices(indices), 6, 3), 3u);
    m_Device.EndDynamicBatching(0);
    EXPECT_EQ(m_Dynamic.releasedVertices, 3u);
    EXPECT_EQ(m_Dynamic.releasedIndices, 3u);

    ChunkRecordingDynamicVBO refusing;
    refusing.refuse = true;
    m_Device.dynamicVBOAnswer = &refusing;
    // Clears the recorded calls but not the frame statistics, so the slot count below covers the
    // refused batch alone while the batch count still includes the earlier one.
    m_Device.ClearCalls();
    m_Device.BeginDynamicBatching(m_Channels, 1u, 3, 3, false);
    m_Device.DynamicBatchMesh(Matrix4x4f::identity, source.data, 0, 3, Indices(indices), 0, 3);
    m_Device.EndDynamicBatching(0);
    EXPECT_EQ(refusing.draws, 0);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetWorldMatrixAndType), 0);
    EXPECT_EQ(m_Device.GetFrameStats().batch.batches, 1); // only the first batch
}

TEST(GfxDeviceBatching, SeparateStreamsTransformLikeOneInterleavedStream)
{
    InterleavedSource interleaved(5);
    std::vector<float> positions, normals;
    std::vector<std::uint8_t> colors;
    for (const InterleavedSource::Vertex& v : interleaved.vertices)
    {
        positions.insert(positions.end(), v.position, v.position + 3);
        normals.insert(normals.end(), v.normal, v.normal + 3);
        colors.insert(colors.end(), v.color, v.color + 4);
    }
    // The channel strides are left at their defaults, so the equal result also shows that such
    // streams are read as tightly packed.
    VertexBufferData separate;
    separate.vertexCount = 5;
    separate.channels[0] = positions.data();
    separate.channels[1] = normals.data();
    separate.channels[2] = colors.data();
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    // An entry off the diagonal makes one output component depend on two input components, which a
    // pure scale would not test.
    m.Get(1, 0) = 0.5f;
    std::vector<std::uint8_t> a(3 * 28), b(3 * 28);
    // Starting at vertex 1 checks that the first vertex is skipped by the right stride in each
    // stream. The outputs are compared byte for byte, so both layouts must give identical floats.
    TransformBatchVertices(a.data(), m, interleaved.data, 7u, 1, 3);
    TransformBatchVertices(b.data(), m, separate, 7u, 1, 3);
    EXPECT_EQ(a, b);
}
} // namespace

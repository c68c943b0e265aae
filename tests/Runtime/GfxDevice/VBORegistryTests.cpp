// The vertex-buffer interfaces: layout rebasing, interleaving, and the device's registry that
// recreates buffers after a context loss.
#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/GfxDevice/VBO.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Checks how vertex data is laid out and how a device brings its buffers back after a reload. The
// layout tests run on plain memory: channel pointers are rebased onto a block, or separate and
// interleaved sources are copied into one packed vertex stream that is read back by offset. For
// the registry, stub buffers do nothing but append their name to a log owned by the device.
// Creating, deleting and reloading through that device therefore leaves a sequence of strings that
// shows which buffers were recreated and in what order.
class RecreateLogVBO : public VBO
{
public:
    RecreateLogVBO(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const ChannelAssigns&, std::uint32_t, std::uint32_t, int, int, std::uint32_t, std::uint32_t,
                 std::uint32_t) override
    {
    }
    void DrawCustomIndexed(const ChannelAssigns&, const void*, std::uint32_t, int, int, std::uint32_t, std::uint32_t,
                           std::uint32_t, std::uint32_t, std::uint32_t) override
    {
    }
    void Recreate() override { m_Log.push_back(m_Name); }
    bool MapVertexStream(ChannelLayout&) override { return false; }
    void UnmapVertexStream() override {}
    bool IsVertexBufferLost() const override { return false; }
    std::size_t GetRuntimeMemorySize() const override { return 0; }

private:
    // Refers to the device's log, so a buffer must not be recreated after its device is gone.
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// Logs a fixed name, which sets its entry apart from the numbered buffers; GetChunk refuses every
// request, so no chunk memory is handed out.
class RecreateLogDynamicVBO : public DynamicVBO
{
public:
    explicit RecreateLogDynamicVBO(std::vector<std::string>& log) : m_Log(log) {}
    bool GetChunk(std::uint32_t, std::uint32_t, std::uint32_t, int, void**, void**) override { return false; }
    void ReleaseChunk(std::uint32_t, std::uint32_t) override {}
    void DrawChunk(const ChannelAssigns&, int) override {}
    void Recreate() override { m_Log.push_back("dynamic"); }

private:
    std::vector<std::string>& m_Log;
};

// A device whose buffers are the logging ones, made and deleted through the base registry.
class RegistryDevice : public RecordingGfxDevice
{
public:
    RegistryDevice() : m_Dynamic(log) {}
    // The number only goes up, so a deleted buffer's name is not used again: the third buffer is
    // "vbo2" even when "vbo1" is gone.
    VBO* CreateVBO() override { return RegisterVBO(new RecreateLogVBO(log, "vbo" + std::to_string(m_Made++))); }
    void DeleteVBO(VBO* vbo) override { UnregisterAndDeleteVBO(vbo); }
    DynamicVBO* GetDynamicVBO() override { return &m_Dynamic; }

    // Declared before m_Dynamic, which keeps a reference to it: members are built in this order
    // and destroyed in reverse, so the log outlives that buffer.
    std::vector<std::string> log;

private:
    RecreateLogDynamicVBO m_Dynamic;
    int m_Made = 0;
};

TEST(ChannelLayoutTest, RebasePacksPresentChannels)
{
    std::uint8_t storage[64];
    ChannelLayout layout;
    int dummy = 0;
    // Any non-null pointer marks a channel as present; Rebase replaces the address, and dummy is
    // not read.
    layout.channels[kShaderChannelVertex] = &dummy;
    layout.channels[kShaderChannelColor] = &dummy;
    layout.channels[kShaderChannelTexCoord0] = &dummy;
    layout.Rebase(storage + 8);
    EXPECT_EQ(layout.channels[kShaderChannelVertex], storage + 8);
    EXPECT_EQ(layout.channels[kShaderChannelNormal], nullptr);
    // Position takes 12 bytes from offset 8, so colour starts at 20 and, being 4 bytes, puts the
    // coordinates at 24. The absent normal stays null and takes no room.
    EXPECT_EQ(layout.channels[kShaderChannelColor], storage + 20);
    EXPECT_EQ(layout.channels[kShaderChannelTexCoord0], storage + 24);
    EXPECT_EQ(layout.channels[kShaderChannelTangent], nullptr);
}

TEST(VertexBufferDataTest, SizesAndInterleavedCopy)
{
    const int sizes[] = {12, 12, 4, 8, 8, 16};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        EXPECT_EQ(GetVertexChannelByteSize(channel), sizes[channel]);
    // One past the last channel gives size 0.
    EXPECT_EQ(GetVertexChannelByteSize(6), 0);

    const float positions[6] = {1, 2, 3, 4, 5, 6};
    const std::uint32_t colors[2] = {0xAABBCCDDu, 0x11223344u};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = positions;
    data.channels[kShaderChannelColor] = colors;
    data.vertexCount = 2;
    // 12 bytes of position and 4 of colour make 16 a vertex, 32 for two.
    EXPECT_EQ(data.GetVertexSize(), 16);
    EXPECT_EQ(data.GetDataSize(), 32u);
    std::vector<std::uint8_t> out(data.GetDataSize());
    EXPECT_EQ(data.CopyInterleaved(out.data()), 16);
    float p[3];
    std::uint32_t c;
    // Vertex 1 starts at byte 16 and its colour follows the 12-byte position, at 28.
    std::memcpy(p, out.data() + 16, sizeof(p));
    std::memcpy(&c, out.data() + 28, sizeof(c));
    EXPECT_EQ(p[2], 6.0f);
    EXPECT_EQ(c, 0x11223344u);

    // A shared source stride: both channels read from one interleaved array.
    struct Source
    {
        float position[3];
        std::uint32_t color;
    } interleaved[2] = {{{7, 8, 9}, 1u}, {{10, 11, 12}, 2u}};
    data.channels[kShaderChannelVertex] = &interleaved[0].position;
    data.channels[kShaderChannelColor] = &interleaved[0].color;
    // One step now serves both channels; before this, each source was read as a tightly packed
    // array of its own.
    data.stride = sizeof(Source);
    data.CopyInterleaved(out.data());
    std::memcpy(p, out.data() + 16, sizeof(p));
    std::memcpy(&c, out.data() + 28, sizeof(c));
    EXPECT_EQ(p[0], 10.0f);
    EXPECT_EQ(c, 2u);

    IndexBufferData indices;
    EXPECT_EQ(indices.GetDataSize(), 0u);
    const std::uint16_t values[3] = {0, 1, 2};
    indices.indices = values;
    indices.count = 3;
    EXPECT_EQ(indices.GetDataSize(), 6u);
}

TEST(VertexBufferDataTest, AllSixChannelsAndACommonSourceStride)
{
    // One 32-byte source record per vertex feeds every channel: each advances 8 words a vertex.
    std::uint32_t source[3][8];
    for (int v = 0; v < 3; ++v)
        for (int word = 0; word < 8; ++word)
            source[v][word] = static_cast<std::uint32_t>(v * 100 + word);
    VertexBufferData data;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        data.channels[channel] = &source[0][0];
    data.stride = 32;
    data.vertexCount = 3;
    // 12 + 12 + 4 + 8 + 8 + 16 = 60 bytes, or 15 words, so three vertices fill 45 words and vertex
    // 2 starts at word 30.
    EXPECT_EQ(data.GetVertexSize(), 60);
    EXPECT_EQ(data.GetDataSize(), 180u);
    std::vector<std::uint32_t> out(45);
    EXPECT_EQ(data.CopyInterleaved(out.data()), 60);
    // Vertex 2: position 3 words, normal 3, colour 1, two uvs of 2 and a tangent of 4, each read
    // from the start of the vertex's record.
    const std::uint32_t* v2 = out.data() + 30;
    const int sizes[] = {3, 3, 1, 2, 2, 4};
    // The offset must advance before the channel does, so that it grows by the size of the channel
    // just checked.
    for (int channel = 0, at = 0; channel < kShaderChannelCount; at += sizes[channel], ++channel)
        for (int word = 0; word < sizes[channel]; ++word)
            EXPECT_EQ(v2[at + word], 200u + static_cast<std::uint32_t>(word)) << channel;
}

TEST(VBORegistryTest, ReloadRecreatesRegisteredBuffersInOrderThenTheDynamicOne)
{
    RegistryDevice device;
    VBO* a = device.CreateVBO();
    VBO* b = device.CreateVBO();
    VBO* c = device.CreateVBO();
    EXPECT_TRUE(device.IsVBORegistered(*b));
    // Taking out the middle buffer shows that the others keep their creation order.
    device.DeleteVBO(b);
    device.ReloadVertexBuffers();
    EXPECT_EQ(device.log, (std::vector<std::string>{"vbo0", "vbo2", "dynamic"}));
    EXPECT_TRUE(device.IsVBORegistered(*a));
    EXPECT_TRUE(device.IsVBORegistered(*c));

    // A buffer destroyed by its owner leaves the registry by itself.
    delete a;
    // Cleared so that the next comparison sees the second reload alone.
    device.log.clear();
    device.ReloadVertexBuffers();
    EXPECT_EQ(device.log, (std::vector<std::string>{"vbo2", "dynamic"}));
    device.DeleteVBO(c);
}
} // namespace

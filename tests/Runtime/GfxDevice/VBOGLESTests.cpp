// ES 1.x vertex buffers and the dynamic buffer on a real ES 1.1 context: uploads, the CPU copy
// when no GL buffer exists, the client arrays, chunks, and draws read back by pixel.
#include "Runtime/GfxDevice/GLESDeviceFixture.h"
#include "Runtime/GfxDevice/VertexColourScreen.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Pass.h"

#include <GLES/gl.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int kVboSize = 8;
constexpr std::uint32_t kVboRed = 0xFF0000FFu;
constexpr std::uint32_t kVboGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlack = 0xFF000000u;

struct VboTriangle
{
    float positions[9] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f}; // covers the screen
    std::uint32_t colors[3];
    std::uint16_t indices[3] = {0, 1, 2};

    explicit VboTriangle(std::uint32_t color) { colors[0] = colors[1] = colors[2] = color; }
    VertexBufferData Vertices() const
    {
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = positions;
        data.channels[kShaderChannelColor] = colors;
        data.vertexCount = 3;
        return data;
    }
    IndexBufferData Indices() const
    {
        IndexBufferData data;
        data.indices = indices;
        data.count = 3;
        return data;
    }
};

class VBOGLESTest : public GLESDeviceFixture
{
protected:
    void SetUp() override
    {
        MakeDevice("", kVboSize, kVboSize);
        m_Screen.Set(Device(), kVboSize);
    }
    void TearDown() override
    {
        if (m_Device)
            m_Screen.Release(Device());
        GLESDeviceFixture::TearDown();
    }
    void ClearScreen() { VertexColourScreen::Clear(Device()); }
    static std::uint32_t Pixel(int x, int y) { return VertexColourScreen::Pixel(x, y); }
    std::unique_ptr<GLESVBO, void (*)(GLESVBO*)> MakeVBO(int streamMode = 0)
    {
        VBO* vbo = Device().CreateVBO();
        vbo->SetVertexStreamMode(streamMode);
        return {static_cast<GLESVBO*>(vbo), [](GLESVBO* p) { GetGfxDevice().DeleteVBO(p); }};
    }
    void Draw(VBO& vbo) { vbo.DrawVBO(m_Channels, 0, 3, 0, 1, 0, 3, 0); }

    VertexColourScreen m_Screen;
    ChannelAssigns& m_Channels = m_Screen.channels;
};

TEST_F(VBOGLESTest, MeshAndDynamicQuadDraw)
{
    const VboTriangle triangle(kVboRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices());
    vbo->UpdateIndexData(triangle.Indices());
    EXPECT_NE(vbo->GetVertexBuffer(), 0u);
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    EXPECT_EQ(Device().GetFrameStats().changes.vertexBufferUploads, 1);
    EXPECT_EQ(Device().GetFrameStats().changes.vertexBufferUploadBytes, 32 + 3 * 16);
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 32u + 3 * 16 + 6);
    Draw(*vbo);
    EXPECT_EQ(Pixel(4, 4), kVboRed);
    EXPECT_EQ(Device().GetFrameStats().draws.calls, 1);
    EXPECT_EQ(Device().GetFrameStats().draws.trianglesSent, 1);
    EXPECT_EQ(GetEnabledClientArraysGLES(), (1u << 1) | (1u << 2));

    DynamicVBO* dynamic = Device().GetDynamicVBO();
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic, Device().GetDynamicVBO());
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic->GetChunk(1u << kShaderChannelVertex | 1u << kShaderChannelColor, 4, 0, DynamicVBO::kDrawQuads,
                                  &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    struct V
    {
        float x, y, z;
        std::uint32_t color;
    } quad[4] = {{0, -1, 0, kVboGreen}, {1, -1, 0, kVboGreen}, {1, 1, 0, kVboGreen}, {0, 1, 0, kVboGreen}};
    std::memcpy(vertices, quad, sizeof(quad));
    dynamic->ReleaseChunk(4, 0);
    dynamic->DrawChunk(m_Channels, 2);
    EXPECT_EQ(Pixel(6, 4), kVboGreen);
    EXPECT_EQ(Pixel(1, 4), kVboRed);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));

    DisableClientStatesGLES();
    EXPECT_EQ(GetEnabledClientArraysGLES(), 0u);
}

// GL code between frames (a plug-in, the capture) finds no buffer of the engine's bound.
TEST_F(VBOGLESTest, TheFrameEndsWithNoArrayBufferBound)
{
    const VboTriangle triangle(kVboRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices());
    vbo->UpdateIndexData(triangle.Indices());
    Draw(*vbo);
    EXPECT_EQ(Pixel(4, 4), kVboRed);
    GLint bound = -1;
    GL().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_NE(bound, 0);
    Device().EndFrame();
    GL().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // The next frame's draw binds its buffer again.
    ClearScreen();
    Draw(*vbo);
    EXPECT_EQ(Pixel(4, 4), kVboRed);
}

TEST_F(VBOGLESTest, ClientArraysChangeOnlyWhenTheirStateDoes)
{
    const VboTriangle triangle(kVboRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices());
    vbo->UpdateIndexData(triangle.Indices());
    Draw(*vbo);
    GLCallRecorder recorder;
    Draw(*vbo);
    EXPECT_EQ(recorder.GetCount(GLEntry::EnableClientState), 0u);
    EXPECT_EQ(recorder.GetCount(GLEntry::VertexPointer), 0u);
    // Colour missing from the mesh: its array goes off, the constant colour draws.
    vbo->DrawVBO(m_Channels, 0, 3, 0, 1, 0, 3, 1u << kShaderChannelColor);
    EXPECT_EQ(recorder.GetCount(GLEntry::VertexPointer), 1u);
    EXPECT_EQ(recorder.GetCount(GLEntry::DisableClientState), 1u);
    EXPECT_EQ(GetEnabledClientArraysGLES(), 1u << 1);
}

// Without a GL buffer the stored offsets are no addresses: map and draw use the CPU copy, and
// with neither nothing is handed out or drawn.
TEST_F(VBOGLESTest, WithoutAGLBufferTheCpuCopyServesMapAndDraw)
{
    const VboTriangle triangle(kVboRed);
    auto stream = MakeVBO(1);
    stream->UpdateVertexData(triangle.Vertices());
    stream->UpdateIndexData(triangle.Indices());
    EXPECT_EQ(stream->GetVertexBuffer(), 0u);
    EXPECT_FALSE(stream->IsVertexBufferLost());
    EXPECT_EQ(Device().GetFrameStats().changes.vertexBufferUploads, 0);
    ChannelLayout mapped;
    ASSERT_TRUE(stream->MapVertexStream(mapped));
    EXPECT_EQ(mapped.channels[kShaderChannelVertex], stream->GetCpuCopy() + kVertexDataPrefixGLES);
    static_cast<std::uint32_t*>(mapped.channels[kShaderChannelColor])[0] = kVboGreen;
    static_cast<std::uint32_t*>(static_cast<void*>(static_cast<std::uint8_t*>(mapped.channels[kShaderChannelColor]) +
                                                   mapped.stride))[0] = kVboGreen;
    static_cast<std::uint32_t*>(static_cast<void*>(static_cast<std::uint8_t*>(mapped.channels[kShaderChannelColor]) +
                                                   2 * mapped.stride))[0] = kVboGreen;
    stream->UnmapVertexStream();
    Draw(*stream);
    EXPECT_EQ(Pixel(4, 4), kVboGreen);

    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices());
    vbo->UpdateIndexData(triangle.Indices());
    vbo->UnloadBuffers();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    EXPECT_EQ(vbo->GetCpuCopy(), nullptr);
    EXPECT_FALSE(vbo->MapVertexStream(mapped));
    ClearScreen();
    const int calls = Device().GetFrameStats().draws.calls;
    Draw(*vbo);
    EXPECT_EQ(Device().GetFrameStats().draws.calls, calls);
    EXPECT_EQ(Pixel(4, 4), kBlack);

    // Uploading again brings it back.
    vbo->UpdateVertexData(triangle.Vertices());
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    Draw(*vbo);
    EXPECT_EQ(Pixel(4, 4), kVboRed);

    // No index data: nothing drawn.
    auto noIndices = MakeVBO();
    noIndices->UpdateVertexData(triangle.Vertices());
    const int before = Device().GetFrameStats().draws.calls;
    Draw(*noIndices);
    EXPECT_EQ(Device().GetFrameStats().draws.calls, before);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VBOGLESTest, DynamicChunkRules)
{
    auto* dynamic = static_cast<DynamicGLESVBO*>(Device().GetDynamicVBO());
    EXPECT_EQ(dynamic->GetVertexStagingCapacity(), 32768u);
    EXPECT_EQ(dynamic->GetIndexStagingCapacity(), 8096u);
    const std::uint32_t posColor = 1u << kShaderChannelVertex | 1u << kShaderChannelColor;
    void* vertices = nullptr;
    void* indices = nullptr;

    // Quads above the table are refused; at the limit they are taken.
    EXPECT_FALSE(dynamic->GetChunk(posColor, kMaxQuadsGLES * 4 + 1, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    EXPECT_FALSE(dynamic->IsLocked());
    ASSERT_TRUE(dynamic->GetChunk(posColor, kMaxQuadsGLES * 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    EXPECT_EQ(dynamic->GetVertexStagingCapacity(), kMaxQuadsGLES * 4 * 16u);
    dynamic->ReleaseChunk(0, 0);
    EXPECT_EQ(dynamic->GetChunkChannelMask(), 0u);

    // Staging grows to the chunk raised to a multiple of 8; indexed modes also get indices.
    ASSERT_TRUE(dynamic->GetChunk(posColor, 10, 5000, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_NE(indices, nullptr);
    EXPECT_EQ(dynamic->GetIndexStagingCapacity(), 10000u);
    dynamic->ReleaseChunk(10, 0);
    EXPECT_EQ(dynamic->GetChunkChannelMask(), 0u); // indexed without indices: nothing to draw
    ASSERT_TRUE(dynamic->GetChunk(posColor, 10, 3, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    dynamic->ReleaseChunk(0, 0);

    // Six vertices as quads draw one whole quad only.
    ASSERT_TRUE(dynamic->GetChunk(posColor, 6, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    std::memset(vertices, 0, 6 * 16);
    dynamic->ReleaseChunk(6, 0);
    GLCallRecorder recorder;
    dynamic->DrawChunk(m_Channels, 2);
    ASSERT_EQ(recorder.GetCount(GLEntry::DrawElements), 1u);
    EXPECT_EQ(recorder.GetCalls(GLEntry::DrawElements)[0].args[1].i, 6);
    EXPECT_EQ(dynamic->GetQuadIndices()[kMaxQuadsGLES * 6 - 2], kMaxQuadsGLES * 4 - 1);
}
// Read-back of the ES 1.x screen: RGBA directly, RGB24 through the blitter or directly, an
// unsupported destination refused.
TEST_F(VBOGLESTest, ReadbackOfTheScreen)
{
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    Device().Clear(kGfxClearColor, color, 1.0f, 0);
    std::vector<std::uint8_t> rgba(kVboSize * kVboSize * 4, 7);
    ImageReference image(kVboSize, kVboSize, kVboSize * 4, kTexFormatRGBA32, rgba.data());
    ASSERT_TRUE(Device().ReadbackImage(image, 0, 0, 2, 2, 1, 1));
    EXPECT_EQ(rgba[(1 * kVboSize + 1) * 4 + 2], 153);
    EXPECT_EQ(rgba[0], 7);
    std::vector<std::uint8_t> rgb(kVboSize * kVboSize * 3);
    ImageReference rgbImage(kVboSize, kVboSize, kVboSize * 3, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(Device().ReadbackImage(rgbImage, 0, 0, kVboSize, kVboSize, 0, 0));
    EXPECT_EQ(rgb[0], 51);
    EXPECT_EQ(rgb[rgb.size() - 2], 102);
    std::uint8_t other[16];
    ImageReference unsupported(2, 2, 8, kTexFormatRGB565, other);
    EXPECT_FALSE(Device().ReadbackImage(unsupported, 0, 0, 2, 2, 0, 0));
}
// Texture uploads share the ES 2.0 uploader with the ES 1.x rows: BGRA32 goes up as BGRA both
// ways, and a compressed format without a decoder is refused rather than uploaded as garbage.
TEST_F(VBOGLESTest, TextureUploadsUseTheES1Rows)
{
    ASSERT_TRUE(GetGraphicsCaps().supportsTextureFormat[kTexFormatBGRA32]);
    const std::uint8_t blue[4] = {255, 0, 0, 255};
    GLCallRecorder recorder;
    Device().UploadTexture2D(5, kTexDim2D, blue, 4, 1, 1, kTexFormatBGRA32, 1, 0, 0, 0, 0);
    ASSERT_EQ(recorder.GetCount(GLEntry::TexImage2D), 1u);
    const GLCall call = recorder.GetCalls(GLEntry::TexImage2D)[0];
    EXPECT_EQ(call.args[2].i, 0x80E1);
    EXPECT_EQ(call.args[6].u, 0x80E1u);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));

    LogCapture log;
    std::vector<std::uint8_t> dxt(16);
    Device().UploadTexture2D(6, kTexDim2D, dxt.data(), 16, 4, 4, kTexFormatDXT5, 1, 0, 0, 0, 0);
    EXPECT_EQ(recorder.GetCount(GLEntry::TexImage2D), 1u);
    ASSERT_FALSE(log.Reports().empty());
    EXPECT_EQ(log.Reports().back().message,
              "Texture format 12 has no software decoder on this device; the texture is not uploaded");
    Device().UploadTexture2D(6, kTexDim3D, dxt.data(), 16, 4, 4, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    EXPECT_EQ(log.Reports().back().message, "Incorrect texture dimension! (dimension = 3)");
}

// GL levels above log2 of the maximum size are not uploaded; the limit is exact for 8192, where
// a single-precision logarithm quotient falls short of 13.
TEST_F(VBOGLESTest, UploadedLevelsStopAtLog2OfTheMaximumSize)
{
    const int savedMax = GetGraphicsCaps().maxTextureSize;
    struct Case
    {
        int maxSize, width, levels;
        std::vector<int> uploaded;
    };
    const Case cases[] = {
        {1024, 2048, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {8192, 8192, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().maxTextureSize = c.maxSize;
        // One row high keeps the data small: levels c.width, c.width / 2, ... 1.
        std::vector<std::uint8_t> data(static_cast<size_t>(c.width) * 2, 200);
        GLCallRecorder recorder;
        Device().UploadTexture2D(7, kTexDim2D, data.data(), static_cast<int>(data.size()), c.width, 1,
                                 kTexFormatAlpha8, c.levels, 0, 0, 0, 0);
        std::vector<int> levels;
        for (const GLCall& call : recorder.GetCalls(GLEntry::TexImage2D))
            levels.push_back(call.args[1].i);
        EXPECT_EQ(levels, c.uploaded) << c.maxSize;
    }
    GetGraphicsCaps().maxTextureSize = savedMax;
    EXPECT_EQ(MaxTextureLevelGLES(1), 0);
    EXPECT_EQ(MaxTextureLevelGLES(1000), 9);
    EXPECT_EQ(MaxTextureLevelGLES(4097), 12);
    EXPECT_EQ(MaxTextureLevelGLES(32768), 15);
}
} // namespace


namespace
{
// Mesa's vertex array objects fail on ES 1.1: the test hands out names and takes the binds.
std::vector<GLuint>& BoundArrays()
{
    static std::vector<GLuint> bound;
    return bound;
}
// The next name handed out; each case starts it again at 100.
GLuint& NextVertexArrayName()
{
    static GLuint next = 100;
    return next;
}
void GL_APIENTRY FakeGenVertexArrays(GLsizei n, GLuint* arrays)
{
    for (GLsizei i = 0; i < n; ++i)
        arrays[i] = NextVertexArrayName()++;
}
void GL_APIENTRY FakeBindVertexArray(GLuint array)
{
    BoundArrays().push_back(array);
}

// One vertex array object per source-channel mask, reused on the next draw; the client-array
// mask is what it was before the draw.
TEST_F(VBOGLESTest, VertexArrayObjectsPerSourceMask)
{
    m_Screen.Release(Device());
    TearDownDevice();
    MakeDevice("set-capability hasVertexArrayObject 1\n", kVboSize, kVboSize);
    m_Screen.Set(Device(), kVboSize);
    ASSERT_TRUE(GetGraphicsCaps().hasVertexArrayObject);
    const VboTriangle triangle(kVboRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices());
    vbo->UpdateIndexData(triangle.Indices());
    ChannelAssigns positionsOnly;
    positionsOnly.Bind(kShaderChannelVertex, 1);
    ASSERT_TRUE(m_Channels.IsDirectlyWired());

    BoundArrays().clear();
    NextVertexArrayName() = 100;
    GLCallRecorder recorder;
    recorder.Downstream().GenVertexArraysOES = &FakeGenVertexArrays;
    recorder.Downstream().BindVertexArrayOES = &FakeBindVertexArray;
    const std::uint32_t before = GetEnabledClientArraysGLES();
    Draw(*vbo);
    EXPECT_EQ(GetEnabledClientArraysGLES(), before);
    Draw(*vbo);
    vbo->DrawVBO(positionsOnly, 0, 3, 0, 1, 0, 3, 0);
    EXPECT_EQ(recorder.GetCount(GLEntry::GenVertexArraysOES), 2u);
    EXPECT_EQ(vbo->GetVertexArrayCacheSize(), 2u);
    EXPECT_EQ(BoundArrays(), (std::vector<GLuint>{100, 0, 100, 0, 101, 0}));
    EXPECT_EQ(Pixel(4, 4), kVboRed);

    // A new upload empties the cache.
    vbo->UpdateVertexData(triangle.Vertices());
    EXPECT_EQ(vbo->GetVertexArrayCacheSize(), 0u);
}
} // namespace

namespace
{
// A pass binding the second coordinate set on a two-unit device with a chunk that lacks it: the
// array stays off and units 2 to 7 are never selected.
TEST_F(VBOGLESTest, AMissingSecondCoordinateStaysOffOnTwoUnits)
{
    m_Screen.Release(Device());
    TearDownDevice();
    MakeDevice("cap GL_MAX_TEXTURE_UNITS 2\n", kVboSize, kVboSize);
    m_Screen.Set(Device(), kVboSize);
    ASSERT_EQ(GetGraphicsCaps().maxTexUnits, 2);
    ChannelAssigns channels = m_Channels;
    channels.Bind(kShaderChannelTexCoord1, 6);
    DynamicVBO* dynamic = Device().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic->GetChunk(1u << kShaderChannelVertex | 1u << kShaderChannelColor, 3, 0,
                                  DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    const struct
    {
        float x, y, z;
        std::uint32_t color;
    } triangle[3] = {{-1, -1, 0, kVboGreen}, {3, -1, 0, kVboGreen}, {-1, 3, 0, kVboGreen}};
    std::memcpy(vertices, triangle, sizeof(triangle));
    dynamic->ReleaseChunk(3, 0);
    GLCallRecorder recorder;
    dynamic->DrawChunk(channels, 1);
    EXPECT_EQ(Pixel(4, 4), kVboGreen);
    EXPECT_EQ(GetEnabledClientArraysGLES() & (1u << 6), 0u);
    for (const GLCall& call : recorder.GetCalls(GLEntry::ClientActiveTexture))
        EXPECT_LT(call.args[0].u, static_cast<std::uint64_t>(GL_TEXTURE2));
    for (const GLCall& call : recorder.GetCalls(GLEntry::EnableClientState))
        EXPECT_NE(call.args[0].u, static_cast<std::uint64_t>(GL_TEXTURE_COORD_ARRAY));
}

// Buffer generation answering 0: the CPU copy serves map and draw; no offset reaches GL as an
// address.
void GL_APIENTRY GenNoBuffers(GLsizei n, GLuint* buffers)
{
    for (GLsizei i = 0; i < n; ++i)
        buffers[i] = 0;
}

TEST_F(VBOGLESTest, AFailedBufferGenerationDrawsFromTheCpuCopy)
{
    const VboTriangle triangle(kVboRed);
    auto vbo = MakeVBO();
    {
        GLCallRecorder recorder;
        recorder.Downstream().GenBuffers = &GenNoBuffers;
        vbo->UpdateVertexData(triangle.Vertices());
    }
    vbo->UpdateIndexData(triangle.Indices());
    EXPECT_EQ(vbo->GetVertexBuffer(), 0u);
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    ASSERT_NE(vbo->GetCpuCopy(), nullptr);
    ChannelLayout mapped;
    ASSERT_TRUE(vbo->MapVertexStream(mapped));
    EXPECT_EQ(mapped.channels[kShaderChannelVertex], vbo->GetCpuCopy() + kVertexDataPrefixGLES);
    vbo->UnmapVertexStream();
    ClearScreen();
    Draw(*vbo);
    EXPECT_EQ(Pixel(4, 4), kVboRed);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace

namespace
{
// The staging grows to exactly the chunk raised to a multiple of 8, keeping what it held.
TEST_F(VBOGLESTest, StagingGrowsToTheRoundedChunkKeepingItsBytes)
{
    auto* dynamic = static_cast<DynamicGLESVBO*>(Device().GetDynamicVBO());
    const std::uint32_t positions = 1u << kShaderChannelVertex;
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(dynamic->GetChunk(positions, 3, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    std::memset(vertices, 0xA5, 36);
    dynamic->ReleaseChunk(0, 0);
    EXPECT_EQ(dynamic->GetVertexStagingCapacity(), 32768u); // 3 x 12 -> 40 fits
    // 2731 x 12 = 32772 -> 32776.
    ASSERT_TRUE(dynamic->GetChunk(positions, 2731, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    EXPECT_EQ(dynamic->GetVertexStagingCapacity(), 32776u);
    const std::vector<std::uint8_t> kept(static_cast<std::uint8_t*>(vertices), static_cast<std::uint8_t*>(vertices) + 36);
    EXPECT_EQ(kept, std::vector<std::uint8_t>(36, 0xA5));
    dynamic->ReleaseChunk(0, 0);
    // No vertex count asks for 8 vertices: nothing grows.
    ASSERT_TRUE(dynamic->GetChunk(positions, 0, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    EXPECT_EQ(dynamic->GetVertexStagingCapacity(), 32776u);
    dynamic->ReleaseChunk(0, 0);
}
} // namespace

namespace
{
// Unit 0 is the client unit between draws: a warm draw feeding only unit 0 selects no unit and
// rebinds nothing but its own buffer, one feeding unit 1 too selects it and returns to unit 0.
TEST_F(VBOGLESTest, WarmDrawsSelectOnlyTheUnitsTheyFeed)
{
    const VboTriangle triangle(kVboRed);
    const float uvs[6] = {0, 0, 1, 0, 0, 1};
    VertexBufferData data = triangle.Vertices();
    data.channels[kShaderChannelTexCoord0] = uvs;
    data.channels[kShaderChannelTexCoord1] = uvs;
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData(triangle.Indices());
    ChannelAssigns unit0 = m_Channels;
    unit0.Bind(kShaderChannelTexCoord0, 5);
    ChannelAssigns units01 = unit0;
    units01.Bind(kShaderChannelTexCoord1, 6);
    const auto clientUnit = [] {
        GLint unit = 0;
        GL().GetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &unit);
        return unit;
    };
    vbo->DrawVBO(unit0, 0, 3, 0, 1, 0, 3, 0);
    {
        // The same draw again finds its buffer and arrays in place.
        GLCallRecorder recorder;
        vbo->DrawVBO(unit0, 0, 3, 0, 1, 0, 3, 0);
        EXPECT_EQ(recorder.GetCount(GLEntry::ClientActiveTexture), 0u);
        EXPECT_EQ(recorder.GetCount(GLEntry::TexCoordPointer), 0u);
        EXPECT_EQ(recorder.GetCount(GLEntry::VertexPointer), 0u);
        EXPECT_EQ(recorder.GetCount(GLEntry::BindBuffer), 0u);
        GLint bound = -1;
        GL().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), vbo->GetVertexBuffer());
    }
    {
        GLCallRecorder recorder;
        vbo->DrawVBO(units01, 0, 3, 0, 1, 0, 3, 0);
        ASSERT_EQ(recorder.GetCount(GLEntry::ClientActiveTexture), 2u);
        EXPECT_EQ(recorder.GetCalls(GLEntry::ClientActiveTexture)[0].args[0].u,
                  static_cast<std::uint64_t>(GL_TEXTURE1));
        EXPECT_EQ(recorder.GetCount(GLEntry::TexCoordPointer), 2u);
    }
    EXPECT_EQ(clientUnit(), GL_TEXTURE0);
    EXPECT_EQ(GetEnabledClientArraysGLES(), (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6));
    // A client-memory draw after it binds no buffer.
    auto stream = MakeVBO(1);
    stream->UpdateVertexData(triangle.Vertices());
    stream->UpdateIndexData(triangle.Indices());
    ClearScreen();
    Draw(*stream);
    EXPECT_EQ(Pixel(4, 4), kVboRed);
    GLint bound = -1;
    GL().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(clientUnit(), GL_TEXTURE0);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Arrays left in place by a buffer's draw are set again after anything else changed them: a
// dynamic chunk, immediate mode, or a deleted buffer whose name a new one got back.
TEST_F(VBOGLESTest, ArraysChangedSinceTheLastDrawAreSetAgain)
{
    const VboTriangle red(kVboRed);
    const VboTriangle green(kVboGreen);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(red.Vertices());
    vbo->UpdateIndexData(red.Indices());
    Draw(*vbo);

    const auto chunk = [&] {
        DynamicVBO& dynamic = *Device().GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic.GetChunk((1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 3, 3,
                                     DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
        struct Vertex
        {
            float position[3];
            std::uint32_t color;
        };
        Vertex* out = static_cast<Vertex*>(vertices);
        for (int v = 0; v < 3; ++v)
        {
            std::memcpy(out[v].position, green.positions + 3 * v, sizeof(out[v].position));
            out[v].color = kVboGreen;
        }
        std::memcpy(indices, green.indices, sizeof(green.indices));
        dynamic.ReleaseChunk(3, 3);
        dynamic.DrawChunk(m_Channels, 1);
    };
    const auto immediate = [&] {
        Device().ImmediateBegin(0);
        Device().ImmediateColor(0.0f, 1.0f, 0.0f, 1.0f);
        for (int v = 0; v < 3; ++v)
            Device().ImmediateVertex(green.positions[3 * v], green.positions[3 * v + 1], 0.0f);
        Device().ImmediateEnd();
    };
    struct Case
    {
        const char* name;
        std::function<void()> between;
    };
    const Case cases[] = {{"dynamic chunk", chunk}, {"immediate mode", immediate}};
    for (const Case& test : cases)
    {
        ClearScreen();
        test.between();
        ASSERT_EQ(Pixel(4, 4), kVboGreen) << test.name;
        GLCallRecorder recorder;
        Draw(*vbo);
        EXPECT_EQ(Pixel(4, 4), kVboRed) << test.name;
        EXPECT_EQ(recorder.GetCount(GLEntry::VertexPointer), 1u) << test.name;
        EXPECT_EQ(recorder.GetCount(GLEntry::ColorPointer), 1u) << test.name;
    }

    // The buffer goes and the next one may be given its name: drawn from its own arrays.
    const GLuint name = vbo->GetVertexBuffer();
    vbo.reset();
    auto next = MakeVBO();
    next->UpdateVertexData(green.Vertices());
    next->UpdateIndexData(green.Indices());
    ClearScreen();
    Draw(*next);
    EXPECT_EQ(Pixel(4, 4), kVboGreen) << (next->GetVertexBuffer() == name ? "same name" : "new name");
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace

// ES 2.0 vertex buffers and the dynamic buffer: uploads, mapping, vertex array caches, the
// attribute setup, chunks, and real draws read back by pixel.
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/VertexColourScreen.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Pass.h"
#include "TestSupport/LogCapture.h"

#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Draws a screen-covering triangle or a quad through the ES 2.0 device and judges the result by
// pixels read back from an 8 by 8 target, by counts of recorded GL calls and by the device's frame
// statistics. A test calls MakeScreen first, then makes a mesh, uploads vertices and indices, and
// draws with the fixture's channel bindings. Call counts are needed because a correct picture
// cannot show whether a vertex array or a binding was reused. Meshes are deleted through the
// current device, so they live as locals of the test body and are gone before TearDown. The last
// suite runs with and without vertex array objects.
constexpr int kVbo20Size = 8;

// The structs that Vertices and Indices return point into this object's arrays, so a Triangle must
// outlive their use. With 16-bit indices the index data is 3 * 2 = 6 bytes; a vertex with position
// and colour takes 12 + 4 = 16 bytes.
struct Triangle
{
    // The long edge from (3, -1) to (-1, 3) is the line x + y = 2, which meets the clip square
    // only at its corner (1, 1), so every pixel centre lies inside.
    float positions[9] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f}; // covers the screen
    std::uint32_t colors[3];
    float uv1[6] = {};
    std::uint16_t indices[3] = {0, 1, 2};

    explicit Triangle(std::uint32_t color) { colors[0] = colors[1] = colors[2] = color; }
    VertexBufferData Vertices(bool withColor) const
    {
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = positions;
        if (withColor)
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

class VBOGLES20Test : public GLES20DeviceFixture
{
protected:
    // Must run before anything that uses Device(). The profile text changes what the GL reports,
    // for example to hide an extension. On the 8-pixel target the centre of column x sits at (x +
    // 0.5) / 4 - 1 in clip space, so column 4 is at 0.125 and columns 4 to 7 form the right half.
    void MakeScreen(const std::string& profile = "")
    {
        MakeDevice(profile, kVbo20Size, kVbo20Size);
        m_Screen.Set(Device(), kVbo20Size);
    }
    // A test that skips before MakeScreen has no device, hence the check. The screen's objects
    // belong to the device, so they are released before the base class takes it down.
    void TearDown() override
    {
        if (m_Device)
            m_Screen.Release(Device());
        GLES20DeviceFixture::TearDown();
    }
    void ClearScreen() { VertexColourScreen::Clear(Device()); }
    static std::uint32_t Pixel(int x, int y) { return VertexColourScreen::Pixel(x, y); }
    // The deleter looks up the global device when it runs, not when the mesh is made, so the
    // pointer must be reset or go out of scope while that device still exists.
    std::unique_ptr<VBO, void (*)(VBO*)> MakeVBO()
    {
        return {Device().CreateVBO(), [](VBO* vbo) { GetGfxDevice().DeleteVBO(vbo); }};
    }
    // Draws the triangle's three indices. The missing argument is a mask with bit 1u << channel
    // set for a channel that the bindings ask for but the mesh does not hold.
    void Draw(VBO& vbo, std::uint32_t missing = 0)
    {
        vbo.DrawVBO(m_Channels, 0, 3, 0, 1, 0, 3, missing);
    }

    VertexColourScreen m_Screen;
    // An alias, not a copy: a binding added through it in a test changes the set that m_Screen
    // holds.
    ChannelAssigns& m_Channels = m_Screen.channels;
};

// Colours are packed with red in the lowest byte and alpha in the highest, so 0xFFFF0000 in the
// tests below is opaque blue and 0xFF000000 opaque black.
constexpr std::uint32_t kRed = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;

TEST_F(VBOGLES20Test, FirstFrameDrawsAMeshAndADynamicQuad)
{
    MakeScreen();
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
    const Triangle triangle(kRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices(true));
    vbo->UpdateIndexData(triangle.Indices());
    // The upload counters move at the Update calls, before any draw. The memory size below
    // includes 3 vertices of 16 bytes and 6 bytes of indices.
    EXPECT_EQ(Device().GetFrameStats().changes.vertexBufferUploads, 1);
    EXPECT_EQ(Device().GetFrameStats().changes.indexBufferUploadBytes, 6);
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 32u + 3 * 16 + 6);
    Draw(*vbo);
    EXPECT_EQ(Pixel(4, 4), kRed);
    EXPECT_EQ(Device().GetFrameStats().draws.calls, 1);
    EXPECT_EQ(Device().GetFrameStats().draws.trianglesSent, 1);

    // A quad over the right half through the dynamic buffer.
    DynamicVBO* dynamic = Device().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Four vertices and no indices are asked for, because quads are drawn with an index buffer
    // that the dynamic buffer keeps itself. The chunk stays locked until ReleaseChunk.
    ASSERT_TRUE(dynamic->GetChunk(1u << kShaderChannelVertex | 1u << kShaderChannelColor, 4, 0, DynamicVBO::kDrawQuads,
                                  &vertices, &indices));
    EXPECT_TRUE(dynamic->IsLocked());
    // Matches the interleaved layout of a chunk with position and colour: 12 bytes of position,
    // then 4 of colour, so the whole array can be copied in one go.
    struct V
    {
        float x, y, z;
        std::uint32_t color;
    } quad[4] = {{0, -1, 0, kGreen}, {1, -1, 0, kGreen}, {1, 1, 0, kGreen}, {0, 1, 0, kGreen}};
    std::memcpy(vertices, quad, sizeof(quad));
    dynamic->ReleaseChunk(4, 0);
    dynamic->DrawChunk(m_Channels, 2);
    // Column 6 has its centre at 0.625, inside the quad that spans x from 0 to 1. Column 1 is at
    // -0.625 and must still show the mesh drawn before.
    EXPECT_EQ(Pixel(6, 4), kGreen);
    EXPECT_EQ(Pixel(1, 4), kRed);
    EXPECT_EQ(Device().GetFrameStats().draws.calls, 2);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// GL code between frames (a plug-in, the capture) finds no vertex array or buffer of the
// engine's bound, so it cannot write into them.
TEST_F(VBOGLES20Test, TheFrameEndsWithNoVertexArrayOrBufferBound)
{
    MakeScreen();
    const Triangle triangle(kRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices(true));
    vbo->UpdateIndexData(triangle.Indices());
    Draw(*vbo);
    EXPECT_EQ(Pixel(4, 4), kRed);
    // Asks GL itself rather than the device's record of its bindings. Starting from -1 keeps a
    // query that writes nothing from passing as "nothing bound".
    const auto bound = [](GLenum binding) {
        GLint name = -1;
        GL().GetIntegerv(binding, &name);
        return name;
    };
    Device().EndFrame();
    EXPECT_EQ(bound(GL_VERTEX_ARRAY_BINDING_OES), 0);
    EXPECT_EQ(bound(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(bound(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    // The next frame's draw binds its own again.
    ClearScreen();
    Draw(*vbo);
    EXPECT_EQ(Pixel(4, 4), kRed);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VBOGLES20Test, WithoutAColourChannelTheConstantColourDraws)
{
    MakeScreen();
    const Triangle triangle(kRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices(false));
    vbo->UpdateIndexData(triangle.Indices());
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Device().SetColor(blue);
    // The mask tells the draw that the mesh has no colours although the bindings ask for them. The
    // attribute must then be left disabled, since GL takes an attribute's constant value only
    // while its array is off.
    Draw(*vbo, 1u << kShaderChannelColor);
    EXPECT_EQ(Pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(GetEnabledVertexAttribsGLES20() & (1u << 2), 0u);
}

TEST_F(VBOGLES20Test, ZTestNeverAndAlphaTestNeverDrawNothing)
{
    MakeScreen();
    const Triangle triangle(kRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices(true));
    vbo->UpdateIndexData(triangle.Indices());

    GfxDepthState depth;
    depth.depthFunc = kFuncNever;
    Device().SetDepthState(Device().CreateDepthState(depth));
    Draw(*vbo);
    EXPECT_EQ(Pixel(3, 3), 0xFF000000u);
    // Leaves the depth test passing for the rest of the test. With kFuncNever still set, the black
    // pixel of the alpha test part would prove nothing.
    depth.depthFunc = kFuncAlways;
    Device().SetDepthState(Device().CreateDepthState(depth));
    Draw(*vbo);
    EXPECT_EQ(Pixel(3, 3), kRed);

    ClearScreen();
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    blend.alphaTest = kFuncNever;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
    Draw(*vbo);
    EXPECT_EQ(Pixel(3, 3), 0xFF000000u);
    blend.alphaTest = kFuncAlways;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.0f);
    Draw(*vbo);
    EXPECT_EQ(Pixel(3, 3), kRed);
}

TEST_F(VBOGLES20Test, VertexArrayCachesHitsAndBypasses)
{
    MakeScreen();
    ASSERT_TRUE(GetGraphicsCaps().hasVertexArrayObject);
    const Triangle triangle(kRed);
    auto owned = MakeVBO();
    // The cache size is not part of the VBO interface, hence the cast; owned still holds the mesh.
    auto& vbo = static_cast<GLES2VBO&>(*owned);
    vbo.UpdateVertexData(triangle.Vertices(true));
    vbo.UpdateIndexData(triangle.Indices());
    Draw(vbo);
    EXPECT_EQ(vbo.GetVertexArrayCacheSize(0), 1u);
    {
        // A second draw with the same channels must reuse the cached object: no attribute pointers
        // set, no new object generated, just the one draw call.
        GLCallRecorder recorder;
        Draw(vbo);
        EXPECT_EQ(recorder.GetCount(GLEntry::VertexAttribPointer), 0u);
        EXPECT_EQ(recorder.GetCount(GLEntry::GenVertexArraysOES), 0u);
        EXPECT_EQ(recorder.GetCount(GLEntry::DrawElements), 1u);
    }
    // Even identical vertices empty the cache, since its objects describe the upload they were
    // made for.
    vbo.UpdateVertexData(triangle.Vertices(true));
    EXPECT_EQ(vbo.GetVertexArrayCacheSize(0), 0u);

    // Texgen feeds are set up directly every time.
    Device().SetTexture(0, 1, kTexDim2D);
    // Object-space texgen feeds a texture coordinate from the positions, a setup the mesh's
    // channel bindings alone do not describe. The draw must therefore neither create a cached
    // object nor add to the cache.
    Device().SetTextureTransform(0, kTexDim2D, kTexGenObject, true, Matrix4x4f());
    GLCallRecorder recorder;
    Draw(vbo);
    EXPECT_EQ(recorder.GetCount(GLEntry::GenVertexArraysOES), 0u);
    EXPECT_EQ(vbo.GetVertexArrayCacheSize(0), 0u);
    EXPECT_NE(GetEnabledVertexAttribsGLES20() & (1u << 5), 0u); // attribute 3 fed with positions
}

// The cache keeps the last object it found beside its map: switching channel sets must find each
// set's own object, and new vertices (which delete the objects) must not draw a deleted one.
TEST_F(VBOGLES20Test, TheLastVertexArrayFoundFollowsChannelSetsAndNewVertices)
{
    MakeScreen();
    ASSERT_TRUE(GetGraphicsCaps().hasVertexArrayObject);
    const Triangle red(kRed);
    const Triangle green(kGreen);
    auto owned = MakeVBO();
    auto& vbo = static_cast<GLES2VBO&>(*owned);
    vbo.UpdateVertexData(red.Vertices(true));
    vbo.UpdateIndexData(red.Indices());
    // Binds no colour although the mesh has colours, so this set must draw with the constant blue.
    // That makes a draw with the wrong vertex array visible as red.
    ChannelAssigns positionOnly;
    positionOnly.Bind(kShaderChannelVertex, 1);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Device().SetColor(blue);
    const struct
    {
        const ChannelAssigns* channels;
        // The sets alternate, so the object found last is the wrong one at every draw after the
        // first. The cache must still end with 2 objects, one for each set, not 4.
        std::uint32_t pixel;
    } draws[] = {{&m_Channels, kRed}, {&positionOnly, 0xFFFF0000u}, {&m_Channels, kRed}, {&positionOnly, 0xFFFF0000u}};
    for (const auto& draw : draws)
    {
        ClearScreen();
        vbo.DrawVBO(*draw.channels, 0, 3, 0, 1, 0, 3, 0);
        EXPECT_EQ(Pixel(3, 3), draw.pixel);
    }
    EXPECT_EQ(vbo.GetVertexArrayCacheSize(0), 2u);

    // Both cached objects go with the old vertices. The next draw builds one anew, so the size is
    // 1, and green shows that it reads the new data.
    vbo.UpdateVertexData(green.Vertices(true));
    ClearScreen();
    Draw(vbo);
    EXPECT_EQ(Pixel(3, 3), kGreen);
    EXPECT_EQ(vbo.GetVertexArrayCacheSize(0), 1u);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A mesh's vertex array object stays bound after its draw and the next draw of the mesh binds
// nothing; whatever sets vertex state in between must not reach into that object.
TEST_F(VBOGLES20Test, ABoundVertexArrayKeepsItsMeshThroughOtherVertexWork)
{
    MakeScreen();
    ASSERT_TRUE(GetGraphicsCaps().hasVertexArrayObject);
    const Triangle red(kRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(red.Vertices(true));
    vbo->UpdateIndexData(red.Indices());
    // The element buffer binding is part of a vertex array object. If the upload of these indices
    // reached the mesh's bound object, the mesh would draw the triangle 0, 0, 0, which has no
    // area, and the screen would stay black.
    Triangle degenerate(kGreen); // its indices draw nothing
    degenerate.indices[1] = degenerate.indices[2] = 0;
    auto other = MakeVBO();

    Draw(*vbo);
    {
        GLCallRecorder recorder;
        Draw(*vbo);
        EXPECT_EQ(recorder.GetCount(GLEntry::BindVertexArrayOES), 0u);
        EXPECT_EQ(recorder.GetCount(GLEntry::BindBuffer), 0u);
    }
    // The lambdas capture nothing, so that they convert to plain function pointers; whatever they
    // touch comes in as arguments.
    struct Case
    {
        const char* between;
        void (*run)(GfxDeviceGLES20& device, VBO& other, const Triangle& degenerate);
    };
    const Case cases[] = {
        {"another mesh's uploads",
         [](GfxDeviceGLES20&, VBO& other, const Triangle& degenerate) {
             other.UpdateVertexData(degenerate.Vertices(true));
             other.UpdateIndexData(degenerate.Indices());
         }},
        {"immediate mode",
         [](GfxDeviceGLES20& device, VBO&, const Triangle&) {
             device.ImmediateBegin(0);
             device.ImmediateColor(0.0f, 1.0f, 0.0f, 1.0f);
             device.ImmediateVertex(-1.0f, -1.0f, 0.0f);
             device.ImmediateVertex(0.0f, -1.0f, 0.0f);
             device.ImmediateVertex(-1.0f, 0.0f, 0.0f);
             device.ImmediateEnd();
         }},
        {"a dynamic chunk",
         [](GfxDeviceGLES20& device, VBO&, const Triangle&) {
             DynamicVBO* dynamic = device.GetDynamicVBO();
             void* vertices = nullptr;
             void* indices = nullptr;
             const std::uint32_t mask = 1u << kShaderChannelVertex | 1u << kShaderChannelColor;
             // A failed ASSERT here leaves only this lambda. The loop below goes on and still
             // checks the mesh's draw.
             ASSERT_TRUE(dynamic->GetChunk(mask, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
             // Four floats for each vertex: x, y, z and a fourth whose zero bits are read as the
             // colour, transparent black.
             const float quad[16] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0};
             std::memcpy(vertices, quad, sizeof(quad));
             dynamic->ReleaseChunk(4, 0);
             ChannelAssigns channels;
             channels.Bind(kShaderChannelVertex, 1);
             channels.Bind(kShaderChannelColor, 2);
             dynamic->DrawChunk(channels, 2);
         }},
        {"a frame's end", [](GfxDeviceGLES20& device, VBO&, const Triangle&) { device.EndFrame(); }},
        {"an invalidated state", [](GfxDeviceGLES20& device, VBO&, const Triangle&) { device.InvalidateState(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.between);
        // Makes the mesh's vertex array the bound one before the other work runs, so that the work
        // has something to disturb.
        Draw(*vbo);
        c.run(Device(), *other, degenerate);
        // Sets the screen up afresh after the work in between, so that the pixels below depend on
        // the mesh's vertex state and not on leftover render state.
        m_Screen.Release(Device());
        m_Screen.Set(Device(), kVbo20Size);
        ClearScreen();
        Draw(*vbo);
        // Pixel (4, 4) lies where the dynamic chunk's quad was. With rows counted from the bottom,
        // (1, 1) has its centre at (-0.625, -0.625), inside the immediate mode triangle, since the
        // sum -1.25 is below that triangle's edge x + y = -1.
        EXPECT_EQ(Pixel(4, 4), kRed);
        EXPECT_EQ(Pixel(1, 1), kRed);
    }
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VBOGLES20Test, MissingSecondCoordinateLeavesItsAttributeOff)
{
    // Without vertex array objects the attributes are set up in the draw itself, so an enable call
    // for the missing coordinate would show up in the recorder.
    MakeScreen("hide-extension GL_OES_vertex_array_object\n");
    const Triangle triangle(kRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices(true));
    vbo->UpdateIndexData(triangle.Indices());
    m_Channels.Bind(kShaderChannelTexCoord1, 6);
    GLCallRecorder recorder;
    Draw(*vbo, 1u << kShaderChannelTexCoord1);
    // Two numberings meet here: the coordinate is bound to target 6, which is GL attribute 4. The
    // recorded GL calls carry the 4, while the mask from GetEnabledVertexAttribsGLES20 uses bit 6.
    for (const GLCall& call : recorder.GetCalls(GLEntry::EnableVertexAttribArray))
        EXPECT_NE(call.args[0].u, 4u);
    EXPECT_EQ(GetEnabledVertexAttribsGLES20() & (1u << 6), 0u);
    EXPECT_EQ(Pixel(3, 3), kRed);
}

TEST_F(VBOGLES20Test, StreamModeMapsRotateAndOtherModesKeepTheirWrites)
{
    MakeScreen();
    const Triangle offscreen(kGreen);
    Triangle moved = offscreen;
    for (int i = 0; i < 3; ++i)
        moved.positions[i * 3] += 10.0f; // off the screen
    auto owned = MakeVBO();
    auto& streamed = static_cast<GLES2VBO&>(*owned);
    // Set before the upload, so that the mesh already has its set of buffers when the vertices
    // arrive.
    streamed.SetVertexStreamMode(1);
    streamed.UpdateVertexData(moved.Vertices(true));
    streamed.UpdateIndexData(moved.Indices());
    EXPECT_EQ(streamed.GetUsage(), static_cast<GLenum>(GL_DYNAMIC_DRAW));
    // Every map moves on to the next of three buffers, starting from buffer 0: (0 + 1) % 3 = 1,
    // then 2, 0 and 1 again.
    const int expected[] = {1, 2, 0, 1};
    for (int map = 0; map < 4; ++map)
    {
        ChannelLayout layout;
        ASSERT_TRUE(streamed.MapVertexStream(layout));
        EXPECT_TRUE(streamed.IsVertexStreamMapped());
        EXPECT_EQ(streamed.GetCurrentBufferIndex(), expected[map]);
        // Only the last write lands on the screen.
        float* positions = static_cast<float*>(layout.channels[kShaderChannelVertex]);
        for (int v = 0; v < 3; ++v)
        {
            std::memcpy(positions + v * 4, offscreen.positions + v * 3, 12); // stride 16
            // The first three maps leave the triangle 10 units to the right, out of view; the
            // fourth puts it on the screen. Green therefore appears only if the draw reads the
            // buffer mapped last.
            positions[v * 4 + 0] += map == 3 ? 0.0f : 10.0f;
        }
        // Each map hands out another buffer, so the colours are written every time along with the
        // positions, 16 bytes apart like them.
        std::memcpy(static_cast<std::uint8_t*>(layout.channels[kShaderChannelColor]), &offscreen.colors[0], 4);
        std::memcpy(static_cast<std::uint8_t*>(layout.channels[kShaderChannelColor]) + 16, &offscreen.colors[1], 4);
        std::memcpy(static_cast<std::uint8_t*>(layout.channels[kShaderChannelColor]) + 32, &offscreen.colors[2], 4);
        streamed.UnmapVertexStream();
    }
    EXPECT_FALSE(streamed.IsVertexArrayAllowed());
    GLCallRecorder recorder;
    Draw(streamed);
    EXPECT_EQ(Pixel(3, 3), kGreen);
    bool boundCurrent = false;
    // The fourth map ended on buffer 1, so that name must be among those bound as the array buffer
    // for the draw.
    for (const GLCall& call : recorder.GetCalls(GLEntry::BindBuffer))
        boundCurrent = boundCurrent || (call.args[0].u == GL_ARRAY_BUFFER && call.args[1].u == streamed.GetVertexBuffer(1));
    EXPECT_TRUE(boundCurrent);

    // Outside stream mode 1 the one buffer is mapped and keeps what was written.
    ClearScreen();
    auto plain = MakeVBO();
    plain->UpdateVertexData(moved.Vertices(true));
    plain->UpdateIndexData(moved.Indices());
    ChannelLayout layout;
    // Only positions are written through this map. The green read back needs the colours from the
    // upload to be still there, so mapping must not discard the buffer's contents.
    ASSERT_TRUE(plain->MapVertexStream(layout));
    float* positions = static_cast<float*>(layout.channels[kShaderChannelVertex]);
    for (int v = 0; v < 3; ++v)
        std::memcpy(positions + v * 4, offscreen.positions + v * 3, 12);
    plain->UnmapVertexStream();
    Draw(*plain);
    EXPECT_EQ(Pixel(3, 3), kGreen);
    EXPECT_TRUE(static_cast<GLES2VBO&>(*plain).IsVertexArrayAllowed());
}

TEST_F(VBOGLES20Test, NoIndexBufferUnloadAndRecreate)
{
    MakeScreen();
    const Triangle triangle(kRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(triangle.Vertices(true));
    {
        GLCallRecorder recorder;
        // Without indices the draw is dropped: no GL call and nothing counted in the statistics.
        // The screen also stays black, which the check after UnloadBuffers relies on.
        Draw(*vbo);
        EXPECT_EQ(recorder.GetCount(GLEntry::DrawElements), 0u);
        EXPECT_EQ(Device().GetFrameStats().draws.calls, 0);
    }
    vbo->UpdateIndexData(triangle.Indices());
    vbo->UnloadBuffers();
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    Draw(*vbo);
    EXPECT_EQ(Pixel(3, 3), 0xFF000000u);
    // No Update call comes in between, so the buffers are filled again from what the mesh itself
    // kept.
    vbo->Recreate();
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    Draw(*vbo);
    EXPECT_EQ(Pixel(3, 3), kRed);

    // ReloadVertexBuffers reaches it through the registry (the old names are forgotten, not
    // deleted: they belonged to the lost context).
    ClearScreen();
    Device().ReloadVertexBuffers();
    Draw(*vbo);
    EXPECT_EQ(Pixel(3, 3), kRed);
}

TEST_F(VBOGLES20Test, DynamicChunkRules)
{
    MakeScreen();
    DynamicVBO* dynamic = Device().GetDynamicVBO();
    auto& gles = static_cast<DynamicGLES2VBO&>(*dynamic);
    EXPECT_EQ(gles.GetVertexStagingCapacity(), 8096u);
    EXPECT_EQ(gles.GetIndexStagingCapacity(), 4096u);
    const std::uint32_t mask = 1u << kShaderChannelVertex | 1u << kShaderChannelColor;
    void* vertices = nullptr;
    void* indices = nullptr;

    GLCallRecorder recorder;
    // An indexed chunk released with no indices, and then one released with no vertices, must both
    // draw nothing, whatever DrawChunk is asked for afterwards.
    for (int mode : {DynamicVBO::kDrawIndexedTriangles, DynamicVBO::kDrawIndexedTriangleStrip})
    {
        ASSERT_TRUE(dynamic->GetChunk(mask, 4, 6, mode, &vertices, &indices));
        EXPECT_NE(indices, nullptr);
        dynamic->ReleaseChunk(4, 0);
        dynamic->DrawChunk(m_Channels, 2);
        ASSERT_TRUE(dynamic->GetChunk(mask, 4, 6, mode, &vertices, &indices));
        dynamic->ReleaseChunk(0, 6);
        dynamic->DrawChunk(m_Channels, 2);
    }
    EXPECT_EQ(recorder.GetCount(GLEntry::DrawElements) + recorder.GetCount(GLEntry::DrawArrays), 0u);
    EXPECT_EQ(Device().GetFrameStats().draws.calls, 0);

    // The limit for a quad chunk is 65520 vertices, which is 16380 whole quads. One more is
    // refused, and a refused chunk must not leave the buffer locked.
    EXPECT_FALSE(dynamic->GetChunk(mask, 65521, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    EXPECT_FALSE(dynamic->IsLocked());
    ASSERT_TRUE(dynamic->GetChunk(mask, 65520, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    EXPECT_EQ(indices, nullptr);
    // Vertex staging grows in steps of 1024 bytes: 65520 * 16 = 1048320 bytes round up to 1024 *
    // 1024 = 1048576.
    EXPECT_EQ(gles.GetVertexStagingCapacity(), (65520u * 16u + 1023u) / 1024u * 1024u);
    // Fewer vertices may be released than were asked for. Six make one whole quad and a half; the
    // half is dropped, so 6 / 4 = 1 quad is drawn with 6 indices.
    dynamic->ReleaseChunk(6, 0);
    recorder.Clear();
    dynamic->DrawChunk(m_Channels, 2);
    const std::vector<GLCall> draws = recorder.GetCalls(GLEntry::DrawElements);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[1].i, 6); // one whole quad
    EXPECT_NE(gles.GetQuadIndexBuffer(), 0u);
    // The single upload is the quad index buffer, made on first use. The vertices are drawn from
    // client memory and need none.
    EXPECT_EQ(recorder.GetCount(GLEntry::BufferData), 1u);
    dynamic->Recreate();
    EXPECT_EQ(gles.GetQuadIndexBuffer(), 0u);

    // Staging for immediate mode.
    EXPECT_EQ(AcquireStreamStagingGLES20(Device(), GL_TEXTURE_2D, 16), nullptr);
    EXPECT_NE(AcquireStreamStagingGLES20(Device(), GL_ELEMENT_ARRAY_BUFFER, 100000), nullptr);
    EXPECT_EQ(gles.GetIndexStagingCapacity(), 100000u);
    EXPECT_EQ(ReleaseStreamStagingGLES20(), 0u);
}

// Memory the host cannot give (far beyond what it has): such a request fails here unless the host
// promises any amount. A sanitizer's allocator stops the process at the request unless its options
// let it return null, as the sanitizer presets' options do.
bool HostRefusesHugeAllocations()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
#else
    const char* options = std::getenv("TSAN_OPTIONS");
#endif
    // Returns before the probe, because without this option the sanitizer would end the whole test
    // run at the malloc below.
    if (options == nullptr || std::strstr(options, "allocator_may_return_null=1") == nullptr)
        return false;
#endif
    // Asks for 2^37 bytes, 128 GiB. Freeing a null result is allowed, so both outcomes take the
    // same path.
    void* probe = std::malloc(std::size_t{1} << 37);
    std::free(probe);
    return probe == nullptr;
}

TEST_F(VBOGLES20Test, AFailedAllocationSkipsTheDrawWithOneLine)
{
    if (!HostRefusesHugeAllocations())
        GTEST_SKIP() << "the host hands out memory it does not have";
    MakeScreen();
    LogCapture log;
    // A mesh whose vertex copy cannot be made draws nothing and logs once, then draws again once
    // its vertices fit.
    const Triangle triangle(kRed);
    // Every channel points at these 64 bytes, far fewer than INT_MAX vertices need, so the update
    // has to give up before it reads from them.
    static const float channel[16] = {};
    VertexBufferData huge;
    for (const void*& data : huge.channels)
        data = channel;
    huge.vertexCount = INT_MAX;
    auto vbo = MakeVBO();
    vbo->UpdateIndexData(triangle.Indices());
    GLCallRecorder recorder;
    vbo->UpdateVertexData(huge);
    // The second failure must stay silent: one report in all. After it the mesh counts only its 6
    // bytes of indices, with no trace of the vertices.
    vbo->UpdateVertexData(huge);
    Draw(*vbo);
    EXPECT_EQ(recorder.GetCount(GLEntry::DrawElements), 0u);
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 6u);
    ASSERT_EQ(log.Reports().size(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("bytes of vertex data; the mesh is not drawn."), std::string::npos)
        << log.Reports()[0].message;
    vbo->UpdateVertexData(triangle.Vertices(true));
    Draw(*vbo);
    EXPECT_EQ(Pixel(4, 4), kRed);

    // The dynamic buffer's staging: the chunk is refused, nothing is drawn from it, one line.
    log.Clear();
    recorder.Clear();
    DynamicVBO* dynamic = Device().GetDynamicVBO();
    auto& gles = static_cast<DynamicGLES2VBO&>(*dynamic);
    const std::uint32_t mask = 1u << kShaderChannelVertex | 1u << kShaderChannelColor;
    // Both start out non-null, so the null checks below prove that a refused GetChunk clears them.
    void* vertices = &vertices;
    void* indices = &indices;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // An indexed mode is used because quads are refused for their vertex count alone. Here
        // 4294967295 vertices of 16 bytes come to nearly 64 GiB, so it is the allocation that
        // fails.
        EXPECT_FALSE(dynamic->GetChunk(mask, UINT_MAX, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
        EXPECT_EQ(vertices, nullptr);
        EXPECT_EQ(indices, nullptr);
        EXPECT_FALSE(dynamic->IsLocked());
        dynamic->DrawChunk(m_Channels, 2);
    }
    EXPECT_EQ(AcquireStreamStagingGLES20(Device(), GL_ELEMENT_ARRAY_BUFFER, std::size_t{1} << 40), nullptr);
    EXPECT_EQ(recorder.GetCount(GLEntry::DrawElements) + recorder.GetCount(GLEntry::DrawArrays), 0u);
    // Two refused chunks and a refused index staging request share one report. The capacity of 0
    // shows that the earlier vertex staging is not kept after the failure.
    EXPECT_EQ(log.Reports().size(), 1u);
    EXPECT_EQ(gles.GetVertexStagingCapacity(), 0u);
    // A chunk that fits is served again.
    ASSERT_TRUE(dynamic->GetChunk(mask, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    EXPECT_NE(vertices, nullptr);
    EXPECT_NE(indices, nullptr);
    // Unlocks the chunk; it was taken only to show that the buffer works again, and nothing is
    // drawn from it.
    dynamic->ReleaseChunk(0, 0);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A mesh's buffers stay bound from one draw to the next (or its vertex array holds them), and so
// does the dynamic buffer's state; a buffer bound behind the device (then the state forgotten), a
// deleted mesh whose buffer names come back for another, and immediate mode in between still
// leave the next draw with its own buffers: the quad chunk, as the particle renderer draws it,
// with its own quad indices and client-memory vertices.
class VBOGLES20BufferBindingTest : public VBOGLES20Test, public ::testing::WithParamInterface<bool>
{
};

// Draws the mesh and the quad chunk once to settle the state, shows that repeating either binds no
// buffer, then disturbs the state in several ways and checks both by pixel. The end tests the
// binding record on its own.
TEST_P(VBOGLES20BufferBindingTest, BuffersStayBoundUntilAnotherIsNeededAndChangesBehindTheDeviceAreSeen)
{
    const bool vertexArrays = GetParam();
    MakeScreen(vertexArrays ? "" : "hide-extension GL_OES_vertex_array_object\n");
    // Confirms that the profile took effect; otherwise both parameter values could run the same
    // path unnoticed.
    ASSERT_EQ(GetGraphicsCaps().hasVertexArrayObject, vertexArrays);
    const Triangle red(kRed);
    auto vbo = MakeVBO();
    vbo->UpdateVertexData(red.Vertices(true));
    vbo->UpdateIndexData(red.Indices());
    const auto drawQuad = [&] {
        DynamicVBO* dynamic = Device().GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(dynamic->GetChunk(1u << kShaderChannelVertex | 1u << kShaderChannelColor, 4, 0,
                                      DynamicVBO::kDrawQuads, &vertices, &indices));
        struct V
        {
            float x, y, z;
            std::uint32_t color;
        } quad[4] = {{0, -1, 0, kGreen}, {1, -1, 0, kGreen}, {1, 1, 0, kGreen}, {0, 1, 0, kGreen}};
        std::memcpy(vertices, quad, sizeof(quad));
        dynamic->ReleaseChunk(4, 0);
        dynamic->DrawChunk(m_Channels, 2);
    };
    Draw(*vbo);
    {
        GLCallRecorder recorder;
        Draw(*vbo);
        EXPECT_EQ(recorder.GetCount(GLEntry::BindBuffer), 0u);
    }
    // The first quad may bind and enable what it needs. The one recorded below must find its
    // buffers and attributes exactly as this one left them.
    drawQuad();
    {
        GLCallRecorder recorder;
        drawQuad();
        EXPECT_EQ(recorder.GetCount(GLEntry::BindBuffer), 0u);
        EXPECT_EQ(recorder.GetCount(GLEntry::EnableVertexAttribArray), 0u);
        EXPECT_EQ(recorder.GetCount(GLEntry::DisableVertexAttribArray), 0u);
    }
    struct Case
    {
        const char* between;
        // std::function rather than a plain pointer, because the lambdas capture the test's
        // locals, and one of them replaces the mesh itself.
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a buffer bound behind the device",
         [&] {
             GLuint stray = 0;
             GL().GenBuffers(1, &stray);
             GL().BindBuffer(GL_ARRAY_BUFFER, stray);
             GL().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, stray);
             // The calls above went straight to GL, so the device's record of its bindings is out
             // of date. Without this call the next draw could skip a bind it needs.
             Device().InvalidateState();
             GL().DeleteBuffers(1, &stray);
         }},
        {"a mesh deleted and its names given to another",
         [&] {
             // The old mesh goes first so that its buffer names are free when the new one is made.
             // Assignment alone would create the new mesh while the old one still held them.
             vbo.reset();
             vbo = MakeVBO();
             vbo->UpdateVertexData(red.Vertices(true));
             vbo->UpdateIndexData(red.Indices());
         }},
        {"immediate mode",
         [&] {
             Device().ImmediateBegin(0);
             Device().ImmediateColor(0.0f, 1.0f, 0.0f, 1.0f);
             Device().ImmediateVertex(-1.0f, -1.0f, 0.0f);
             Device().ImmediateVertex(0.0f, -1.0f, 0.0f);
             Device().ImmediateVertex(-1.0f, 0.0f, 0.0f);
             Device().ImmediateEnd();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.between);
        Draw(*vbo);
        drawQuad();
        c.run();
        ClearScreen();
        Draw(*vbo);
        // The immediate mode triangle was green over this corner, so red shows that the mesh's own
        // vertices were used. The quad then has to cover the right half and leave the left half
        // red.
        EXPECT_EQ(Pixel(1, 1), kRed);
        drawQuad();
        EXPECT_EQ(Pixel(6, 4), kGreen);
        EXPECT_EQ(Pixel(1, 4), kRed);
    }
    // A bound name deleted and bound again (GL makes a new buffer of it) reaches GL.
    GLuint name = 0;
    GL().GenBuffers(1, &name);
    for (const GLenum target : {GLenum(GL_ARRAY_BUFFER), GLenum(GL_ELEMENT_ARRAY_BUFFER)})
    {
        // If the record still held the name after the delete, the second bind would look redundant
        // and be skipped, and GL would report 0. On the second pass the name is in use again,
        // because the first pass ended by binding it.
        BindBufferGLES20(target, name);
        DeleteBuffersGLES20(1, &name);
        BindBufferGLES20(target, name);
        GLint bound = 0;
        GL().GetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), name) << target;
    }
    DeleteBuffersGLES20(1, &name);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}
INSTANTIATE_TEST_SUITE_P(WithAndWithoutVertexArrays, VBOGLES20BufferBindingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two runs readable names in the test output.
                             return info.param ? "VertexArrays" : "NoVertexArrays";
                         });
} // namespace

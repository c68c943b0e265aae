// Small static meshes in the ES 2.0 device's shared pages: ranges, moves out of and between
// pages, growth, removal and lost contexts, each checked by what is drawn.
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/VertexColourScreen.h"

#include "Platform/GLES/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles20/SharedGeometryGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int kScreen = 8;
constexpr std::uint32_t kBlack = 0xFF000000u;

// vertexCount vertices of one colour; the first three make a triangle over the whole screen
// (the rest repeat it), the indices name those three.
struct Geometry
{
    std::vector<float> positions;
    std::vector<std::uint32_t> colors;
    std::vector<std::uint16_t> indices = {0, 1, 2};

    Geometry(std::uint32_t color, std::uint32_t vertexCount)
    {
        const float triangle[9] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
        for (std::uint32_t v = 0; v < vertexCount; ++v)
            positions.insert(positions.end(), triangle + (v % 3) * 3, triangle + (v % 3) * 3 + 3);
        colors.assign(vertexCount, color);
    }
    VertexBufferData Vertices() const
    {
        VertexBufferData data;
        data.channels[kShaderChannelVertex] = positions.data();
        data.channels[kShaderChannelColor] = colors.data();
        data.vertexCount = static_cast<int>(colors.size());
        return data;
    }
    IndexBufferData Indices() const
    {
        IndexBufferData data;
        data.indices = indices.data();
        data.count = static_cast<int>(indices.size());
        return data;
    }
};

class SharedGeometryGLES20Test : public GLES20DeviceFixture
{
protected:
    using VBOPointer = std::unique_ptr<GLES2VBO, void (*)(GLES2VBO*)>;

    void SetUp() override
    {
        MakeDevice("", kScreen, kScreen);
        m_Screen.Set(Device(), kScreen);
        ASSERT_TRUE(GetGraphicsCaps().hasVertexArrayObject);
    }
    void TearDown() override
    {
        if (m_Device)
            m_Screen.Release(Device());
        GLES20DeviceFixture::TearDown();
    }
    VBOPointer Upload(const Geometry& geometry)
    {
        VBOPointer vbo(static_cast<GLES2VBO*>(Device().CreateVBO()),
                       [](GLES2VBO* doomed) { GetGfxDevice().DeleteVBO(doomed); });
        vbo->UpdateVertexData(geometry.Vertices());
        vbo->UpdateIndexData(geometry.Indices());
        return vbo;
    }
    // The colour a full draw of the buffer leaves on a cleared screen.
    std::uint32_t Drawn(GLES2VBO& vbo)
    {
        VertexColourScreen::Clear(Device());
        vbo.DrawVBO(m_Screen.channels, 0, 3, 0, 1, 0, 3, 0);
        return VertexColourScreen::Pixel(4, 4);
    }
    std::size_t PageCount() { return Device().GetSharedGeometry().GetPageCount(); }

    VertexColourScreen m_Screen;
};

constexpr std::uint32_t kRed = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFFFF0000u;

TEST(GeometryRangeAllocatorGLES20, TakesFirstFitsAndJoinsFreedNeighbours)
{
    GeometryRangeAllocatorGLES20 ranges;
    std::uint32_t first = 99;
    EXPECT_FALSE(ranges.Allocate(1, first));
    ranges.Grow(10);
    std::uint32_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(ranges.Allocate(3, a));
    ASSERT_TRUE(ranges.Allocate(3, b));
    ASSERT_TRUE(ranges.Allocate(3, c));
    EXPECT_EQ((std::vector<std::uint32_t>{a, b, c}), (std::vector<std::uint32_t>{0, 3, 6}));
    EXPECT_FALSE(ranges.Allocate(2, first));
    EXPECT_EQ(ranges.GetTailFree(), 1u);
    ranges.Free(a, 3);
    ranges.Free(c, 3); // joins the tail
    EXPECT_EQ(ranges.GetTailFree(), 4u);
    EXPECT_EQ(ranges.GetLargestFree(), 4u);
    ranges.Free(b, 3); // joins both sides
    EXPECT_EQ(ranges.GetLargestFree(), 10u);
    EXPECT_EQ(ranges.GetUsed(), 0u);
    ASSERT_TRUE(ranges.Allocate(10, first));
    EXPECT_EQ(first, 0u);
    ranges.Grow(16); // growth is a free run at the end
    ASSERT_TRUE(ranges.Allocate(6, first));
    EXPECT_EQ(first, 10u);
    EXPECT_TRUE(ranges.Allocate(0, first));
    EXPECT_EQ(ranges.GetUsed(), 16u);
}

// Meshes of one layout share a page and draw one after another through its one vertex array
// object: the second draw binds nothing but still draws its own vertices.
TEST_F(SharedGeometryGLES20Test, MeshesOfOneLayoutShareAPageAndEachDrawsItsOwnVertices)
{
    auto red = Upload(Geometry(kRed, 3));
    auto green = Upload(Geometry(kGreen, 5));
    ASSERT_NE(red->GetSharedPage(), nullptr);
    EXPECT_EQ(red->GetSharedPage(), green->GetSharedPage());
    EXPECT_EQ(green->GetSharedFirstVertex(), 3u);
    EXPECT_EQ(Drawn(*red), kRed);
    VertexColourScreen::Clear(Device());
    {
        GLCallRecorder recorder;
        green->DrawVBO(m_Screen.channels, 0, 3, 0, 1, 0, 3, 0);
        EXPECT_EQ(recorder.GetCount(GLEntry::BindVertexArrayOES), 0u);
        EXPECT_EQ(recorder.GetCount(GLEntry::BindBuffer), 0u);
    }
    EXPECT_EQ(VertexColourScreen::Pixel(4, 4), kGreen);
    EXPECT_EQ(Drawn(*red), kRed);

    // Another layout (no colours) takes a page of its own.
    Geometry plain(kRed, 3);
    VertexBufferData positions = plain.Vertices();
    positions.channels[kShaderChannelColor] = nullptr;
    auto other = Upload(plain);
    other->UpdateVertexData(positions);
    EXPECT_NE(other->GetSharedPage(), nullptr);
    EXPECT_NE(other->GetSharedPage(), red->GetSharedPage());
    EXPECT_EQ(PageCount(), 2u);

    // A draw past the mesh's own indices would reach the next mesh's: it draws nothing.
    VertexColourScreen::Clear(Device());
    red->DrawVBO(m_Screen.channels, 0, 6, 0, 2, 0, 3, 0);
    EXPECT_EQ(VertexColourScreen::Pixel(4, 4), kBlack);

    // The caller's own indices count from the mesh's first vertex.
    VertexColourScreen::Clear(Device());
    const std::uint16_t indices[3] = {2, 1, 0};
    green->DrawCustomIndexed(m_Screen.channels, indices, 3, 0, 1, 0, 3, 3, 0, 0);
    EXPECT_EQ(VertexColourScreen::Pixel(4, 4), kGreen);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A removed mesh frees its range for the next one and an empty page goes; a mesh edited after
// its upload, mapped, too large or with indices past its vertices keeps buffers of its own.
TEST_F(SharedGeometryGLES20Test, RangesAreFreedReusedAndLeftByMeshesThatAreNotStatic)
{
    auto red = Upload(Geometry(kRed, 3));
    auto green = Upload(Geometry(kGreen, 4));
    auto blue = Upload(Geometry(kBlue, 3));
    EXPECT_EQ(blue->GetSharedFirstVertex(), 7u);
    green.reset();
    auto again = Upload(Geometry(kGreen, 3));
    EXPECT_EQ(again->GetSharedFirstVertex(), 3u);
    EXPECT_EQ(Drawn(*again), kGreen);
    EXPECT_EQ(Drawn(*blue), kBlue);

    // Edited vertices (here grown) or indices: out of the page, drawn from their own buffers.
    const Geometry grown(kGreen, 9);
    again->UpdateVertexData(grown.Vertices());
    EXPECT_EQ(again->GetSharedPage(), nullptr);
    EXPECT_NE(again->GetVertexBuffer(0), 0u);
    EXPECT_EQ(Drawn(*again), kGreen);
    const Geometry reversed(kRed, 3);
    const std::uint16_t backwards[3] = {2, 1, 0};
    IndexBufferData indices = reversed.Indices();
    indices.indices = backwards;
    red->UpdateIndexData(indices);
    EXPECT_EQ(red->GetSharedPage(), nullptr);
    EXPECT_EQ(Drawn(*red), kRed);
    red->UpdateVertexData(reversed.Vertices());
    red->Recreate();
    EXPECT_EQ(red->GetSharedPage(), nullptr); // for good
    EXPECT_EQ(Drawn(*red), kRed);

    // Too large, or indices that cannot be moved: never in a page.
    auto large = Upload(Geometry(kBlue, SharedGeometryGLES20::kMaxSharedVertexBytes / 16 + 1));
    EXPECT_EQ(large->GetSharedPage(), nullptr);
    EXPECT_EQ(Drawn(*large), kBlue);
    Geometry wild(kRed, 3);
    wild.indices = {0, 1, 3};
    auto outside = Upload(wild);
    EXPECT_EQ(outside->GetSharedPage(), nullptr);

    // Mapped: out of the page, the written vertices drawn.
    ChannelLayout layout;
    ASSERT_TRUE(blue->MapVertexStream(layout));
    EXPECT_EQ(blue->GetSharedPage(), nullptr);
    std::uint32_t* color = static_cast<std::uint32_t*>(layout.channels[kShaderChannelColor]);
    for (int v = 0; v < 3; ++v)
        color[v * 4] = kGreen; // stride 16
    blue->UnmapVertexStream();
    EXPECT_EQ(Drawn(*blue), kGreen);

    EXPECT_EQ(PageCount(), 0u);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A page that grows makes its buffers anew: the meshes already in it are written again.
TEST_F(SharedGeometryGLES20Test, AGrownPageRefillsTheMeshesAlreadyInIt)
{
    auto red = Upload(Geometry(kRed, 3));
    const std::uint32_t firstCapacity = red->GetSharedPage()->GetVertexCapacity();
    auto green = Upload(Geometry(kGreen, firstCapacity - 3));
    auto blue = Upload(Geometry(kBlue, 300));
    ASSERT_EQ(red->GetSharedPage(), blue->GetSharedPage());
    EXPECT_GT(red->GetSharedPage()->GetVertexCapacity(), firstCapacity);
    EXPECT_EQ(Drawn(*red), kRed);
    EXPECT_EQ(Drawn(*green), kGreen);
    EXPECT_EQ(Drawn(*blue), kBlue);

    // Indices grow the same way.
    Geometry many(kGreen, 3);
    many.indices.assign(red->GetSharedPage()->GetIndexCapacity(), 0);
    many.indices[0] = 0, many.indices[1] = 1, many.indices[2] = 2;
    auto heavy = Upload(many);
    ASSERT_EQ(heavy->GetSharedPage(), red->GetSharedPage());
    EXPECT_EQ(Drawn(*red), kRed);
    EXPECT_EQ(Drawn(*heavy), kGreen);
    EXPECT_EQ(Drawn(*blue), kBlue);
}

// After a lost context every mesh of a page is lost (none draws through the dead names) and
// the reload rebuilds each one in a new page.
TEST_F(SharedGeometryGLES20Test, ALostContextRebuildsEveryMeshOfAPage)
{
    auto red = Upload(Geometry(kRed, 3));
    auto green = Upload(Geometry(kGreen, 3));
    EXPECT_FALSE(green->MayBeLost());
    red->Recreate();
    EXPECT_TRUE(green->IsVertexBufferLost());
    EXPECT_TRUE(green->MayBeLost());
    EXPECT_EQ(Drawn(*green), kBlack);
    EXPECT_EQ(Drawn(*red), kRed);

    Device().GetFrameStats().ResetCounters();
    Device().ReloadVertexBuffers();
    EXPECT_EQ(Device().GetFrameStats().changes.vertexBufferUploads, 2);
    EXPECT_EQ(Device().GetFrameStats().changes.indexBufferUploads, 2);
    EXPECT_FALSE(green->IsVertexBufferLost());
    EXPECT_FALSE(green->MayBeLost());
    EXPECT_EQ(red->GetSharedPage(), green->GetSharedPage());
    EXPECT_EQ(Drawn(*red), kRed);
    EXPECT_EQ(Drawn(*green), kGreen);
    EXPECT_EQ(PageCount(), 1u);

    // Unloaded: lost until recreated.
    green->UnloadBuffers();
    EXPECT_TRUE(green->IsVertexBufferLost());
    EXPECT_EQ(Drawn(*green), kBlack);
    green->Recreate();
    EXPECT_EQ(Drawn(*green), kGreen);
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace

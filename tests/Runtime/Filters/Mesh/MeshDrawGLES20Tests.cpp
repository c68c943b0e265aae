// Meshes drawn on the real ES 2.0 device through their own vertex buffers, read back; static and
// dynamic batches on both GLES devices.
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Shaders/Material.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
constexpr int kSize = 8;

template <class ShaderFixture>
class MeshDrawTestOn : public ShaderFixture
{
protected:
    void SetUp() override
    {
        this->SetUpShaders(kSize);
        LogCapture quiet;
        m_Material = Tovak::Material::CreateMaterialFromText(
            "Shader \"Flat\" { SubShader { Pass { Cull Off "
            "SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } } }",
            0);
        ASSERT_NE(m_Material, nullptr);
        ASSERT_TRUE(m_Material->GetShader()->IsSupported());
    }
    void TearDown() override
    {
        this->TearDownShaders(
            {Mesh::GetClassIDStatic(), Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic()});
    }

    bool IsRed(int x, int y)
    {
        std::uint8_t rgba[4] = {};
        GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
        GL().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return rgba[0] == 255 && rgba[1] == 0 && rgba[2] == 0;
    }
    void Draw(Mesh& mesh, int subMesh)
    {
        const ChannelAssigns* channels = m_Material->SetPass(0, 0);
        ASSERT_NE(channels, nullptr);
        DrawMeshNow(*channels, mesh, Matrix4x4f::identity, subMesh);
    }

    // Two quads in clip space, one per screen half, one sub-mesh each.
    Mesh* MakeHalves()
    {
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        const Vector3f positions[8] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0},
                                       {0, -1, 0},  {1, -1, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 8);
        mesh->SetSubMeshCount(2);
        const std::uint16_t left[6] = {0, 1, 2, 0, 2, 3}, right[6] = {4, 5, 6, 4, 6, 7};
        mesh->SetTrianglesU16(left, 6, 0, false);
        mesh->SetTrianglesU16(right, 6, 1, false);
        mesh->AfterLoad(0);
        return mesh;
    }

    Tovak::Material* m_Material = nullptr;
};
using MeshDrawTest = MeshDrawTestOn<GLES20ShaderFixture>;
} // namespace

TEST_F(MeshDrawTest, SubMeshesCoverTheirHalvesAndEditsShowAtTheNextDraw)
{
    Mesh* mesh = MakeHalves();
    ASSERT_NE(dynamic_cast<GLES2VBO*>(mesh->GetVBOPointer()), nullptr);
    Draw(*mesh, -1);
    EXPECT_TRUE(IsRed(1, 4));
    EXPECT_TRUE(IsRed(6, 4));

    ClearToBlack();
    Draw(*mesh, 1);
    EXPECT_FALSE(IsRed(1, 4));
    EXPECT_TRUE(IsRed(6, 4));

    // Everything one unit to the left: the right quad now covers the left half.
    std::vector<float> points(3 * 8);
    mesh->GetVertices(points.data());
    std::vector<Vector3f> moved;
    for (int v = 0; v < 8; ++v)
        moved.emplace_back(points[3 * v] - 1.0f, points[3 * v + 1], points[3 * v + 2]);
    mesh->SetVertices(moved.data(), 8);
    ClearToBlack();
    Draw(*mesh, 1);
    EXPECT_TRUE(IsRed(1, 4));
    EXPECT_FALSE(IsRed(6, 4));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}

TEST_F(MeshDrawTest, ARecreatedBufferDrawsFromItsOwnIndexCopy)
{
    Mesh* mesh = MakeHalves();
    Draw(*mesh, 1);
    // The mesh reallocates its index buffer on this edit; the device must not depend on the old one.
    const std::uint16_t grown[9] = {0, 1, 2, 0, 2, 3, 0, 1, 2};
    mesh->SetTrianglesU16(grown, 9, 0, false);
    mesh->GetVBOPointer()->Recreate();
    ClearToBlack();
    const ChannelAssigns* channels = m_Material->SetPass(0, 0);
    ASSERT_NE(channels, nullptr);
    // Sub-mesh 1's range as it was uploaded: the right half.
    mesh->GetVBOPointer()->DrawVBO(*channels, 12, 6, 0, 2, 4, 4, 0);
    EXPECT_TRUE(IsRed(6, 4));
    EXPECT_FALSE(IsRed(1, 4));
}

namespace
{
// Static and dynamic batches on either device: the pixels of two cubes drawn one by one are the
// pixels of the batch. The ES 1.x static batch draws through its buffer's caller-indexed draw,
// the dynamic one through its dynamic buffer.
template <class ShaderFixture>
class MeshBatchingTest : public MeshDrawTestOn<ShaderFixture>
{
protected:
    void SetUp() override
    {
        MeshDrawTestOn<ShaderFixture>::SetUp();
        // A constant colour without a texture: an ES 1.x unit whose texture is incomplete is
        // off, combiner and all, and tests have no default textures.
        LogCapture quiet;
        this->m_Material = Tovak::Material::CreateMaterialFromText(
            "Shader \"Red\" { SubShader { Pass { Cull Off Color (1,0,0,1) } } }", 0);
        ASSERT_NE(this->m_Material, nullptr);
        this->Device().SetProjectionMatrix(Matrix4x4f::identity);
        this->Device().SetViewMatrix(Matrix4x4f::identity);
    }

    std::vector<std::uint8_t> Frame()
    {
        std::vector<std::uint8_t> pixels(kSize * kSize * 4);
        GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
        GL().ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static int RedPixels(const std::vector<std::uint8_t>& pixels)
    {
        int red = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            red += pixels[i] == 255;
        return red;
    }
    // Cubes of edge 0.5 at the offsets, each a sub-mesh with its own 24 vertices.
    static Mesh* MakeCubes(const std::vector<Vector3f>& offsets)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        std::vector<Vector3f> positions;
        std::vector<std::vector<std::uint16_t>> indices(offsets.size());
        const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        for (size_t k = 0; k < offsets.size(); ++k)
            for (int face = 0; face < 6; ++face)
            {
                const Vector3f n = axes[face / 2] * (face % 2 == 0 ? 1.0f : -1.0f);
                const Vector3f u = axes[(face / 2 + 1) % 3], v = axes[(face / 2 + 2) % 3];
                const std::uint16_t first = static_cast<std::uint16_t>(positions.size());
                for (const auto& c : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}})
                    positions.push_back((n + u * float(c.first) + v * float(c.second)) * 0.25f + offsets[k]);
                for (int i : {0, 1, 2, 0, 2, 3})
                    indices[k].push_back(static_cast<std::uint16_t>(first + i));
            }
        mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(positions.size()));
        mesh->SetSubMeshCount(static_cast<std::uint32_t>(offsets.size()));
        for (size_t k = 0; k < offsets.size(); ++k)
            mesh->SetTrianglesU16(indices[k].data(), static_cast<std::uint32_t>(indices[k].size()),
                                  static_cast<std::uint32_t>(k), false);
        mesh->AfterLoad(0);
        return mesh;
    }
    const ChannelAssigns& Pass()
    {
        const ChannelAssigns* channels = this->m_Material->SetPass(0, 0);
        EXPECT_NE(channels, nullptr);
        return *channels;
    }
    void DrawAt(Mesh& mesh, int subMesh, const Matrix4x4f& world)
    {
        const ChannelAssigns& channels = Pass();
        std::uint32_t missing = 0;
        VBO* vbo = mesh.GetVBO(channels.GetSourceMap(), missing);
        ASSERT_NE(vbo, nullptr);
        this->Device().SetWorldMatrixAndType(world, 1);
        DrawVBOSubMesh(*vbo, mesh, channels, subMesh, missing);
    }
};

struct DeviceNames
{
    template <class T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, GLESShaderFixture> ? "GLES1" : "GLES20";
    }
};
using BothDevices = ::testing::Types<GLES20ShaderFixture, GLESShaderFixture>;
TYPED_TEST_SUITE(MeshBatchingTest, BothDevices, DeviceNames);

TYPED_TEST(MeshBatchingTest, StaticBatchDrawsTheInstanceByInstanceImage)
{
    Mesh* combined = TestFixture::MakeCubes({Vector3f(-0.5f, -0.25f, 0), Vector3f(0.5f, 0.25f, 0)});
    this->ClearToBlack();
    this->DrawAt(*combined, 0, Matrix4x4f::identity);
    this->DrawAt(*combined, 1, Matrix4x4f::identity);
    const std::vector<std::uint8_t> expected = this->Frame();
    ASSERT_EQ(TestFixture::RedPixels(expected), 2 * 2 * 2); // two squares of a quarter of the side

    this->ClearToBlack();
    const ChannelAssigns& channels = this->Pass();
    std::uint32_t missing = 0;
    VBO* vbo = combined->GetVBO(channels.GetSourceMap(), missing);
    ASSERT_NE(vbo, nullptr);
    IndexBufferData indices;
    combined->GetIndexBufferData(indices);
    const int calls = this->Device().GetFrameStats().draws.calls;
    this->Device().BeginStaticBatching(channels, false);
    for (int k = 0; k < 2; ++k)
    {
        const SubMesh& subMesh = combined->GetSubMesh(static_cast<std::uint32_t>(k));
        this->Device().StaticBatchMesh(subMesh.firstVertex, subMesh.vertexCount, indices, subMesh.firstByte,
                                       subMesh.indexCount);
    }
    this->Device().EndStaticBatching(*vbo, Matrix4x4f::identity, 1, 24, missing, combined->GetChannelsInVBO());
    EXPECT_EQ(this->Device().GetFrameStats().draws.calls, calls + 1);
    EXPECT_EQ(this->Frame(), expected);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}

TYPED_TEST(MeshBatchingTest, DynamicBatchDrawsTheInstanceByInstanceImage)
{
    Mesh* cube = TestFixture::MakeCubes({Vector3f(0, 0, 0)});
    Matrix4x4f worlds[2];
    worlds[0].SetTranslate(Vector3f(-0.5f, -0.25f, 0));
    worlds[1].SetTranslate(Vector3f(0.5f, 0.25f, 0));
    this->ClearToBlack();
    for (const Matrix4x4f& world : worlds)
        this->DrawAt(*cube, 0, world);
    const std::vector<std::uint8_t> expected = this->Frame();
    ASSERT_EQ(TestFixture::RedPixels(expected), 2 * 2 * 2); // two squares of a quarter of the side

    this->ClearToBlack();
    const ChannelAssigns& channels = this->Pass();
    const std::uint32_t available = cube->GetAvailableChannels();
    VertexBufferData vertices;
    std::uint32_t missing = 0;
    cube->GetVertexBufferData(vertices, available, missing);
    IndexBufferData indices;
    cube->GetIndexBufferData(indices);
    const SubMesh& subMesh = cube->GetSubMesh(0);
    const int calls = this->Device().GetFrameStats().draws.calls;
    this->Device().BeginDynamicBatching(channels, available, 2 * subMesh.vertexCount, 2 * subMesh.indexCount + 4,
                                        false);
    for (const Matrix4x4f& world : worlds)
        this->Device().DynamicBatchMesh(world, vertices, subMesh.firstVertex, subMesh.vertexCount, indices,
                                        subMesh.firstByte, subMesh.indexCount);
    this->Device().EndDynamicBatching(1);
    EXPECT_EQ(this->Device().GetFrameStats().draws.calls, calls + 1);
    EXPECT_EQ(this->Frame(), expected);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}

// The draw of an unchanged mesh trusts the buffer's own lost flag: a buffer emptied, recreated or
// switched between stream modes behind the mesh's back is still filled again before it is drawn.
TYPED_TEST(MeshBatchingTest, ABufferChangedBehindTheMeshIsFilledAgainAtItsNextDraw)
{
    Mesh* cube = TestFixture::MakeCubes({Vector3f(0, 0, 0)});
    this->Device().SetWorldMatrixAndType(Matrix4x4f::identity, 1);
    const auto drawn = [&] {
        this->ClearToBlack();
        DrawSubMesh(this->Pass(), *cube, 0);
        return TestFixture::RedPixels(this->Frame());
    };
    const int red = drawn();
    ASSERT_EQ(red, 2 * 2);
    VBO& buffer = *cube->GetVBOPointer();
    EXPECT_FALSE(buffer.MayBeLost());

    buffer.UnloadBuffers();
    EXPECT_TRUE(buffer.IsVertexBufferLost());
    EXPECT_TRUE(buffer.MayBeLost());
    EXPECT_EQ(drawn(), red);
    EXPECT_FALSE(buffer.MayBeLost());

    buffer.Recreate();
    EXPECT_EQ(buffer.MayBeLost(), buffer.IsVertexBufferLost());
    EXPECT_EQ(drawn(), red);

    // Rewritten often, then static again with the buffer it had in the other mode.
    buffer.SetVertexStreamMode(1);
    EXPECT_EQ(buffer.MayBeLost(), buffer.IsVertexBufferLost());
    const std::uint32_t count = cube->GetVertexCount();
    std::vector<float> points(3 * count);
    cube->GetVertices(points.data());
    std::vector<Vector3f> positions;
    for (std::uint32_t v = 0; v < count; ++v)
        positions.emplace_back(points[3 * v], points[3 * v + 1], points[3 * v + 2]);
    cube->SetVertices(positions.data(), count);
    EXPECT_EQ(drawn(), red);
    buffer.SetVertexStreamMode(0);
    EXPECT_EQ(buffer.MayBeLost(), buffer.IsVertexBufferLost());
    EXPECT_EQ(drawn(), red);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}

// The loss can also come from another mesh's buffer: on the ES 2.0 device small meshes share a
// page, and remaking one buffer of it loses the others. A mesh drawn up to date before that is
// still filled again before it is drawn.
TYPED_TEST(MeshBatchingTest, AMeshLostThroughAnotherMeshsBufferIsFilledAgainAtItsNextDraw)
{
    Mesh* first = TestFixture::MakeCubes({Vector3f(0, 0, 0)});
    Mesh* second = TestFixture::MakeCubes({Vector3f(0, 0, 0)});
    this->Device().SetWorldMatrixAndType(Matrix4x4f::identity, 1);
    const auto drawn = [&](Mesh& mesh) {
        this->ClearToBlack();
        DrawSubMesh(this->Pass(), mesh, 0);
        return TestFixture::RedPixels(this->Frame());
    };
    const int red = drawn(*first);
    ASSERT_EQ(red, 2 * 2);
    ASSERT_EQ(drawn(*second), red);
    ASSERT_EQ(drawn(*first), red);
    ASSERT_FALSE(first->GetVBOPointer()->MayBeLost());

    second->GetVBOPointer()->Recreate();
    EXPECT_EQ(first->GetVBOPointer()->MayBeLost(), first->GetVBOPointer()->IsVertexBufferLost());
    EXPECT_EQ(drawn(*first), red);
    EXPECT_FALSE(first->GetVBOPointer()->IsVertexBufferLost());
    EXPECT_EQ(drawn(*second), red);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
}
} // namespace

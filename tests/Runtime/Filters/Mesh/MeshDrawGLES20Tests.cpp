// Meshes drawn on the real ES 2.0 device through their own vertex buffers, read back.
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Shaders/Material.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr int kSize = 8;

class MeshDrawTest : public GLES20ShaderFixture
{
protected:
    void SetUp() override
    {
        SetUpShaders(kSize);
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
        TearDownShaders({Mesh::GetClassIDStatic(), Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic()});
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

// A cloth's render buffers culled and drawn by a camera through the cloth renderer on the real
// ES 2.0 device, read back.
#include "Runtime/Camera/CameraGLES20Fixture.h"

#include "Runtime/Filters/Misc/ClothRenderer.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr int kSize = 32;

class ClothRendererGLES20Test : public CameraGLES20Fixture<kSize>
{
protected:
    static std::uint32_t PixelAt(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
        return static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16;
    }
};

TEST_F(ClothRendererGLES20Test, TwoTrianglesOfClothFillTheirPixels)
{
    Tovak::GameObject* gameObject = CreateGameObject("Banner", "Transform", "TestCloth", "ClothRenderer", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    TestCloth* cloth = gameObject->QueryComponent<TestCloth>();
    ClothRenderer* renderer = gameObject->QueryComponent<ClothRenderer>();
    ASSERT_NE(cloth, nullptr);
    ASSERT_NE(renderer, nullptr);
    renderer->ResetDefaults();
    renderer->AfterLoad(0);
    Tovak::Material* material = Tovak::Material::CreateMaterialFromText(
        "Shader \"Flat\" { SubShader { Pass { Cull Off SetTexture [_Dummy] { constantColor (1,0,0,1) combine "
        "constant } } } }",
        0);
    ASSERT_NE(material, nullptr);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);

    // A 2 x 2 world-space quad at z = 1, five units ahead: about 5.5 pixels a unit, so it covers
    // the middle 11 pixels of each axis.
    cloth->m_SimVertices = {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    cloth->m_SimNormals.assign(4, Vector3f(0, 0, -1));
    cloth->m_SimIndices = {0, 1, 2, 0, 2, 3};
    cloth->m_NumSimVertices = cloth->m_NumRenderVertices = 4;
    cloth->m_NumSimIndices = cloth->m_NumRenderIndices = 6;
    cloth->m_NumKitVertices = 4; // new results waiting

    const std::vector<std::uint8_t> pixels = Frame();
    EXPECT_GE(cloth->syncs, 1);
    for (const auto& [x, y] : {std::pair{16, 16}, std::pair{12, 12}, std::pair{20, 20}, std::pair{12, 20}})
        EXPECT_EQ(PixelAt(pixels, x, y), 0x0000FFu) << x << "," << y;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 31}, std::pair{16, 4}, std::pair{28, 16}})
        EXPECT_EQ(PixelAt(pixels, x, y), 0u) << x << "," << y;
}
} // namespace

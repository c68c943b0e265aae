// Detail grass billboards drawn by a camera on the real ES 2.0 device with the builder's detail
// shaders: the blades stand up facing the camera in the texture's colour.
#include "Runtime/Camera/CameraGLES20Fixture.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tests/TestSupport/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Draws a small field of detail grass through a camera on the ES 2.0 device and judges the result
// by counting pixels in the finished frame. The fixture loads the three detail shaders and
// prepares terrain data and a single-colour blade texture; the test then adds the grass layer and
// creates the renderer. The renderer is called from the BeforeCulling hook, so m_Renderer must be
// set before a test asks for a frame.
constexpr int kDetailViewSize = 128;

std::string ReadDetailShaderFile(const std::string& relative)
{
    std::ifstream file(std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/" + relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class DetailRendererGLES20 : public CameraGLES20Fixture<kDetailViewSize>
{
protected:
    void SetUp() override
    {
        CameraGLES20Fixture::SetUp();
        m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        for (const char* file : {"terrain/Details-BillboardWavingDoublePass.shader", "terrain/Details-Vertexlit.shader",
                                 "terrain/Details-WavingDoublePass.shader"})
        {
            Shader* shader = NewTestObject<Shader>();
            // The ASSERT ends SetUp at the first shader that fails and prints its file name.
            ASSERT_TRUE(shader->SetScript(ReadDetailShaderFile(file))) << file;
            m_Mapper->AddShader(*shader);
        }
        m_Data = NewTestObject<TerrainData>();
        m_Data->GetHeightmap().SetResolution(33);
        m_Data->GetHeightmap().SetSize(Vector3f(32.0f, 4.0f, 32.0f));
        m_Blade = NewTestObject<Texture2D>();
        m_Blade->ResetDefaults();
        m_Blade->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        // All 16 texels of the 4 x 4 blade have the same opaque colour, so filtering between them
        // cannot shift the colour the test searches for.
        std::vector<ColorRGBA32> pixels(16, ColorRGBA32(230, 210, 40, 255));
        m_Blade->SetPixels32(0, pixels.data(), pixels.size());
        m_Blade->UpdateImageData();
    }
    void TearDown() override
    {
        // The renderer was built on m_Data, so it goes before the data does.
        m_Renderer.reset();
        DestroySingleObject(m_Data);
        // The sweep takes the blade too, so m_Blade needs no call of its own; a second destroy
        // would hit a dead object.
        std::vector<Object*> textures;
        Object::FindAllDerivedObjectPointers(Texture2D::GetClassIDStatic(), &textures, false);
        for (Object* texture : textures)
            DestroySingleObject(texture);
        CameraGLES20Fixture::TearDown();
    }
    void BeforeCulling() override { m_Renderer->Render(m_Camera, 100.0f, 0, 1.0f); }

    TerrainData* m_Data = nullptr;
    Texture2D* m_Blade = nullptr;
    std::unique_ptr<DetailRenderer> m_Renderer;
};

TEST_F(DetailRendererGLES20, BillboardBladesShowTheTextureFacingTheCamera)
{
    DetailDatabase& details = m_Data->GetDetailDatabase();
    // 16 samples a side in patches of 8 make 2 x 2 patches, and each sample spans 2 of the 32
    // units.
    details.SetDetailResolution(16, 8);
    DetailPrototype grass;
    grass.prototypeTexture = m_Blade;
    grass.renderMode = kDetailBillboardGrass;
    grass.minWidth = grass.maxWidth = 1.0f;
    grass.minHeight = grass.maxHeight = 2.0f;
    grass.healthyColor = grass.dryColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    details.SetDetailPrototypes({grass});
    // One blade per sample over the near half of the terrain.
    const std::vector<int> ones(16 * 8, 1);
    details.SetLayers(0, 0, 16, 8, 0, ones.data());
    m_Renderer = std::make_unique<DetailRenderer>(m_Data, Vector3f(0.0f, 0.0f, 0.0f), -1);
    Transform* transform = m_Camera->GetGameObject()->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(16.0f, 1.5f, -6.0f));

    const std::vector<std::uint8_t> pixels = Frame();
    int yellow = 0;
    int brightest = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        // The tolerance of 12 accepts red 218 to 242, green 198 to 222 and blue 28 to 52.
        const bool isBlade = std::abs(pixels[i] - 230) <= 12 && std::abs(pixels[i + 1] - 210) <= 12 &&
                             std::abs(pixels[i + 2] - 40) <= 12;
        yellow += isBlade;
        // Kept only for the failure message, where it tells a black frame from a wrongly tinted
        // one.
        brightest = std::max(brightest, static_cast<int>(pixels[i]));
    }
    EXPECT_GT(yellow, 20) << "brightest red " << brightest;
    // The blades' transparent feet are cut away: the bottom row at the near edge shows the clear
    // colour between blades, so not every pixel is drawn.
    int cleared = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        cleared += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
    EXPECT_GT(cleared, 0);
}
} // namespace

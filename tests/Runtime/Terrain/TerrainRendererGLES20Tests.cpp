// The terrain renderer's patches drawn by a camera on the real ES 2.0 device: the splat passes
// near, the base map far, and stitched seams between patches of different levels.
#include "Runtime/Camera/CameraGLES20Fixture.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "tests/TestSupport/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Side of the square frame in pixels. The fixture is instantiated with it and At computes its
// offsets from it, so the two can't drift apart.
constexpr int kTerrainViewSize = 128;

// A file that can't be opened gives an empty string here; the caller asserts on what the shader
// makes of the text.
std::string ReadShaderFile(const std::string& relative)
{
    std::ifstream file(std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/" + relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A quaternion holds half the angle, hence 360 and not 180: 90 degrees gives sine and cosine of 45
// degrees, about 0.707 each. A positive turn about x takes the forward axis +z to -y, which is
// straight down.
Quaternionf PitchDown(float degrees)
{
    const float half = degrees * kPI / 360.0f;
    return Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half));
}

// Draws terrain through the camera fixture. A test fills m_Data, creates m_Renderer, places the
// camera and asks for a frame; BeforeCulling then runs the three render steps with the current
// m_PixelError and m_BasemapDistance, so changing those members between frames is enough to change
// the view's detail.
class TerrainRendererGLES20 : public CameraGLES20Fixture<kTerrainViewSize>
{
protected:
    // The clear colour: no terrain pixel comes near it.
    static constexpr std::uint8_t kClear[3] = {255, 0, 255};

    void SetUp() override
    {
        // The base goes first because the camera and the shader mapper used below are its members.
        CameraGLES20Fixture::SetUp();
        // The halved ambient of 1 doubled by the shaders: every texel shows as it is.
        m_Settings = NewTestObject<RenderSettings>();
        m_Settings->SetAmbientLight(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        SetManagerInContext(kRenderSettings, m_Settings);
        m_Camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
        m_Camera->SetFar(500.0f);
        for (const char* file : {"Normal-Diffuse.shader", "terrain/Splat-FirstPass.shader", "terrain/Splat-AddPass.shader"})
        {
            Shader* shader = NewTestObject<Shader>();
            // A fatal failure here ends SetUp and skips the test body, but TearDown still runs,
            // with m_Data and m_Renderer still null.
            ASSERT_TRUE(shader->SetScript(ReadShaderFile(file))) << file;
            m_Mapper->AddShader(*shader);
        }
        m_Data = NewTestObject<TerrainData>();
    }
    void TearDown() override
    {
        // The renderer is null when SetUp or the test stopped early. Otherwise its meshes go
        // first, then the renderer, and only then the terrain data it draws from.
        if (m_Renderer != nullptr)
            m_Renderer->CleanupMeshes();
        m_Renderer.reset();
        DestroySingleObject(m_Data);
        // The context must let go of the settings before they are destroyed, or it would keep a
        // dangling pointer.
        SetManagerInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        std::vector<Object*> textures;
        // SolidTexture keeps no record of what it creates, so the textures are found by class.
        // They are collected into a list first and destroyed afterwards.
        Object::FindAllDerivedObjectPointers(Texture2D::GetClassIDStatic(), &textures, false);
        for (Object* texture : textures)
            DestroySingleObject(texture);
        CameraGLES20Fixture::TearDown();
    }
    void BeforeCulling() override
    {
        // The steps depend on each other: the first selects patches by error and distance, the
        // second balances their levels and the third hands the drawn ones to the camera.
        m_Renderer->RenderStep1(m_Camera, 0, m_PixelError, m_BasemapDistance);
        m_Renderer->RenderStep2();
        m_Renderer->RenderStep3(m_Camera, 0, false);
    }
    Texture2D* SolidTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        texture->ResetDefaults();
        // The storage has to exist before pixels are written into it, and UpdateImageData comes
        // last so that it sees them. 4 x 4 texels match the 16 colours below.
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        std::vector<ColorRGBA32> pixels(16, ColorRGBA32(r, g, b, 255));
        texture->SetPixels32(0, pixels.data(), pixels.size());
        texture->UpdateImageData();
        return texture;
    }
    void PlaceCamera(const Vector3f& position, float pitch)
    {
        Transform* transform = m_Camera->GetGameObject()->QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetRotation(PitchDown(pitch));
    }
    static const std::uint8_t* At(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        // Four bytes a pixel, row after row: (20, 64) starts at byte (64 * 128 + 20) * 4 = 32848.
        // The pointer is good only while the vector lives, and the position isn't checked against
        // the frame.
        return &pixels[(static_cast<size_t>(y) * kTerrainViewSize + static_cast<size_t>(x)) * 4];
    }
    static int CountClearPixels(const std::vector<std::uint8_t>& pixels)
    {
        int count = 0;
        // Only an exact match of red, green and blue counts, and alpha is ignored. The comparison
        // gives 0 or 1, which is added directly.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] == kClear[0] && pixels[i + 1] == kClear[1] && pixels[i + 2] == kClear[2];
        return count;
    }

    RenderSettings* m_Settings = nullptr;
    TerrainData* m_Data = nullptr;
    std::unique_ptr<TerrainRenderer> m_Renderer;
    float m_PixelError = 5.0f;
    float m_BasemapDistance = 1000.0f;
};

// Red on the left half (layer 0), blue on the right (layer 1), seen from straight above; drawn
// once through the splat passes and once through the base map.
TEST_F(TerrainRendererGLES20, NearPatchesBlendTheSplatsAndFarOnesShowTheBaseMap)
{
    Heightmap& map = m_Data->GetHeightmap();
    map.SetResolution(33);
    map.SetSize(Vector3f(32.0f, 4.0f, 32.0f));
    SplatDatabase& splats = m_Data->GetSplatDatabase();
    splats.SetStoredResolutions(32, 32);
    std::vector<SplatPrototype> layers(2);
    layers[0].texture = SolidTexture(255, 0, 0);
    layers[1].texture = SolidTexture(0, 0, 255);
    splats.SetSplatPrototypes(layers);
    // Rows, then columns, then the layer innermost: row 1, column 20 is in the right half, so its
    // weight goes to (32 + 20) * 2 + 1 = 105. Each cell gives one layer the full weight and leaves
    // the other at 0.
    std::vector<float> weights(32 * 32 * 2);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            weights[(static_cast<size_t>(r) * 32 + c) * 2 + (c < 16 ? 0 : 1)] = 1.0f;
    splats.SetAlphamaps(0, 0, 32, 32, weights.data());
    // The base map is derived from the weights and the layer textures, so it comes after both and
    // before the far case draws it.
    splats.RecalculateBasemap(true);
    m_Renderer = std::make_unique<TerrainRenderer>(0, m_Data, Vector3f(0, 0, 0), -1);
    PlaceCamera(Vector3f(16.0f, 20.0f, 16.0f), 90.0f);

    // The camera is 20 units above flat ground: a distance of 1000 makes each drawn patch near and
    // 0.1 makes none near. The base map is allowed to come out slightly darker, and redAtLeast
    // serves as the limit for blue too.
    const struct
    {
        float basemapDistance;
        int redAtLeast;
        const char* what;
    } cases[] = {{1000.0f, 255, "splat passes"}, {0.1f, 250, "base map"}};
    for (const auto& c : cases)
    {
        m_BasemapDistance = c.basemapDistance;
        const std::vector<std::uint8_t> pixels = Frame();
        EXPECT_EQ(CountClearPixels(pixels), 0) << c.what;
        // Columns 20 and 108 lie 44 pixels to either side of the middle, well away from the line
        // where the layers meet.
        const std::uint8_t* left = At(pixels, 20, 64);
        const std::uint8_t* right = At(pixels, 108, 64);
        EXPECT_GE(left[0], c.redAtLeast) << c.what;
        EXPECT_LE(left[2], 5) << c.what;
        EXPECT_GE(right[2], c.redAtLeast) << c.what;
        EXPECT_LE(right[0], 5) << c.what;
        int drawn = 0;
        for (const TerrainPatch& patch : m_Renderer->GetPatches())
            if (patch.state == TerrainPatch::kDrawn)
            {
                ++drawn;
                EXPECT_EQ(patch.near, c.basemapDistance > 100.0f) << c.what;
            }
        // Without this, a frame with no drawn patch would pass the loop above with nothing
        // checked.
        EXPECT_GT(drawn, 0) << c.what;
    }
}

// A rough terrain seen at a slant, so that patches near the camera are finer than those beyond:
// wherever a fine patch meets a coarser one, the stitched edge leaves no gap to the background.
TEST_F(TerrainRendererGLES20, SeamsBetweenCoarseAndFinePatchesLeaveNoCrack)
{
    Heightmap& map = m_Data->GetHeightmap();
    constexpr int n = 129;
    map.SetResolution(n);
    map.SetSize(Vector3f(128.0f, 12.0f, 128.0f));
    std::vector<float> heights(static_cast<size_t>(n) * n);
    // The first wave changes strongly from one sample to the next, so a coarse patch that skips
    // samples departs visibly from a fine one. The sums stay between 0.05 and 0.95, inside the
    // height range of 0 to 1.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            heights[static_cast<size_t>(j) * n + i] =
                0.5f + 0.25f * std::sin(1.7f * static_cast<float>(i)) * std::cos(2.3f * static_cast<float>(j)) +
                0.2f * std::sin(0.11f * static_cast<float>(i + j));
    // The last argument asks for the errors right away. Left for later they would be infinite and
    // split the patches to the finest level, with no coarse ones to meet them.
    ASSERT_TRUE(map.SetHeights(0, 0, n, n, heights.data(), false));
    m_Data->GetSplatDatabase().SetStoredResolutions(16, 16);
    std::vector<SplatPrototype> layers(1);
    layers[0].texture = SolidTexture(60, 160, 60);
    m_Data->GetSplatDatabase().SetSplatPrototypes(layers);
    m_Renderer = std::make_unique<TerrainRenderer>(0, m_Data, Vector3f(0, 0, 0), -1);
    // Pitched down by 60 degrees from a height of 40, the view's centre meets height 0 about 23
    // units ahead, near z = 43.
    PlaceCamera(Vector3f(64.0f, 40.0f, 20.0f), 60.0f);
    m_BasemapDistance = 50.0f;

    // Budgets from the finest patches everywhere to coarse ones beyond the fine ones.
    int widestSpread = 0;
    // The loop variable is the member that BeforeCulling reads, so each round draws with a new
    // budget: 1, 1.5, 2.25 and on to about 292, 15 frames in all.
    for (m_PixelError = 1.0f; m_PixelError < 400.0f; m_PixelError *= 1.5f)
    {
        const std::vector<std::uint8_t> pixels = Frame();
        // Starting values outside the range of levels. If nothing were drawn the difference would
        // be -100, which can't raise widestSpread.
        int lowest = 99;
        int highest = -1;
        for (const TerrainPatch& patch : m_Renderer->GetPatches())
            if (patch.state == TerrainPatch::kDrawn)
            {
                lowest = std::min(lowest, patch.level);
                highest = std::max(highest, patch.level);
            }
        widestSpread = std::max(widestSpread, highest - lowest);
        EXPECT_EQ(CountClearPixels(pixels), 0) << "pixel error " << m_PixelError << ", levels " << lowest << ".." << highest;
    }
    // At least one frame must have mixed levels; otherwise there was no seam and the checks for
    // clear pixels proved nothing.
    EXPECT_GE(widestSpread, 1);
}
} // namespace

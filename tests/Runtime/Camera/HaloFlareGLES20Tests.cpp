// Halos and lens flares drawn end to end on the real ES 2.0 device: a camera renders the scene,
// the halo manager runs at its queue and the flare layer draws the flares after it; the frame is
// read back.
#include "Runtime/Camera/CameraGLES20Fixture.h"
#include "Runtime/Camera/SpriteTestSupport.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int kSize = 32;

class HaloFlareGLES20 : public CameraGLES20Fixture<kSize>
{
protected:
    void SetUp() override
    {
        CameraGLES20Fixture::SetUp();
        InitializeBuiltinTextures();
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, m_Settings);
        m_Settings->AfterLoad(0);
    }
    void TearDown() override
    {
        GetFlareManager().SetMaterial(nullptr);
        if (m_Halos != nullptr)
        {
            SetManagerInContext(kHaloManager, nullptr);
            DestroySingleObject(m_Halos);
        }
        for (Object* object : m_Assets)
            DestroySingleObject(object);
        SetManagerInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        CameraGLES20Fixture::TearDown();
        CleanupBuiltinTextures();
    }

    // The level's halo manager drawing with the built-in halo shader.
    void UseHaloManager()
    {
        m_Halos = NewTestObject<HaloManager>();
        m_Halos->SetMaterial(
            Tovak::Material::CreateMaterialFromText(ReadBuiltinShaderText("Internal-Halo.shader").c_str(), 13));
        SetManagerInContext(kHaloManager, m_Halos);
        m_Halos->AfterLoad(0);
    }
    Tovak::GameObject& AddObject(const char* name, const Vector3f& position, const char* component)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", component, nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        return *gameObject;
    }
    // A flare of one white element of the given size, without zoom or fade, in layout 0 on a
    // texture whose top half (image 0) is white and bottom half black.
    Flare* HalfWhiteFlare(float size)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        m_Assets.push_back(texture);
        constexpr int n = 8;
        EXPECT_TRUE(texture->InitTexture(n, n, kTexFormatRGBA32, 0, 1));
        // Row 0 is the bottom of the texture.
        std::uint8_t* pixels = texture->GetRawImageData();
        std::fill_n(pixels, n * n * 4, std::uint8_t{0});
        std::fill_n(pixels + n * n * 2, n * n * 2, std::uint8_t{255});
        texture->UpdateImageDataKeepMips();
        Flare* flare = NewTestObject<Flare>();
        m_Assets.push_back(flare);
        flare->ResetDefaults();
        flare->SetTexture(texture);
        flare->AfterLoad(0);
        FlareElement& element = flare->GetElements().front();
        element.m_Size = size;
        element.m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        element.m_UseLightColor = false;
        element.m_Zoom = false;
        element.m_Fade = false;
        return flare;
    }
    static std::uint32_t PixelAt(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
        return static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16;
    }

    RenderSettings* m_Settings = nullptr;
    HaloManager* m_Halos = nullptr;
    std::vector<Object*> m_Assets;
};

TEST_F(HaloFlareGLES20, HaloBrightensItsCentreAndLeavesTheCornersBlack)
{
    UseHaloManager();
    Tovak::GameObject& glow = AddObject("Glow", Vector3f(0.0f, 0.0f, 2.0f), "Halo");
    Halo* halo = glow.QueryComponent<Halo>();
    halo->SetColor(ColorRGBA32(255, 160, 80, 255));
    halo->SetSize(1.0f);
    halo->UpdateHalo();
    ASSERT_NE(halo->GetHandle(), 0);

    // Six units ahead, one unit of size spans about 4.6 pixels.
    const std::vector<std::uint8_t> pixels = Frame();
    const std::uint32_t centre = PixelAt(pixels, kSize / 2, kSize / 2);
    EXPECT_GT(centre & 0xFF, 200u) << std::hex << centre;
    EXPECT_GT(centre & 0xFF, (centre >> 16) & 0xFF) << "tinted by the halo colour";
    EXPECT_EQ(PixelAt(pixels, kSize / 2 + 8, kSize / 2), 0u) << "beyond the falloff";
    EXPECT_EQ(PixelAt(pixels, 0, 0), 0u);
    EXPECT_EQ(PixelAt(pixels, kSize - 1, kSize - 1), 0u);
}

TEST_F(HaloFlareGLES20, FlareElementShowsItsCellOverTheSource)
{
    GetFlareManager().SetMaterial(
        Tovak::Material::CreateMaterialFromText(ReadBuiltinShaderText("Internal-Flare.shader").c_str(), 13));
    std::string error;
    ASSERT_NE(AddComponentByName(*m_Camera->GetGameObject(), "FlareLayer", &error), nullptr) << error;
    Tovak::GameObject& source = AddObject("Source", Vector3f(0.0f, 0.0f, 6.0f), "LensFlare");
    LensFlare* lens = source.QueryComponent<LensFlare>();
    Flare* flare = HalfWhiteFlare(20.0f);
    lens->SetFlare(flare);
    ASSERT_NE(lens->GetFlareHandle(), -1);

    // Not playing, the fade steps by 3: the first frame shows the flare at full strength.
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(false);
    const std::vector<std::uint8_t> pixels = Frame();
    // Image 3 of layout 0 is the lower left quarter, black in this texture.
    flare->GetElements().front().m_ImageIndex = 3;
    const std::vector<std::uint8_t> lowerQuarter = Frame();
    SetIsWorldPlaying(playing);

    // A half size of 0.2 at unit depth spans about 5.5 pixels.
    EXPECT_EQ(PixelAt(pixels, kSize / 2, kSize / 2), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(pixels, kSize / 2 + 3, kSize / 2 - 3), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(pixels, kSize / 2 + 9, kSize / 2), 0u);
    EXPECT_EQ(PixelAt(pixels, 0, 0), 0u);
    EXPECT_EQ(PixelAt(lowerQuarter, kSize / 2, kSize / 2), 0u);
}
} // namespace

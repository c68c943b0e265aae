// Halos and lens flares drawn end to end on the real ES 2.0 device: a camera renders the scene,
// the halo manager runs at its queue and the flare layer draws the flares after it; the frame is
// read back.
#include "Runtime/Camera/CameraGLES20Fixture.h"
#include "Runtime/Camera/SpriteTestSupport.h"

#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"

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
        m_Sprites.Begin();
    }
    void TearDown() override
    {
        m_Sprites.End();
        CameraGLES20Fixture::TearDown();
        CleanupBuiltinTextures();
    }

    Tovak::GameObject& AddObject(const char* name, const Vector3f& position, const char* component)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", component, nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        return *gameObject;
    }
    static std::uint32_t PixelAt(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        const std::uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
        return static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16;
    }

    SpritePixelScene m_Sprites;
};

TEST_F(HaloFlareGLES20, HaloBrightensItsCentreAndLeavesTheCornersBlack)
{
    // The level's halo manager, registered at its queue.
    m_Sprites.UseHaloManager().AfterLoad(0);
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
    GetFlareManager().SetMaterial(SpritePixelScene::BuiltinMaterial("Internal-Flare.shader"));
    std::string error;
    ASSERT_NE(AddComponentByName(*m_Camera->GetGameObject(), "FlareLayer", &error), nullptr) << error;
    Tovak::GameObject& source = AddObject("Source", Vector3f(0.0f, 0.0f, 6.0f), "LensFlare");
    LensFlare* lens = source.QueryComponent<LensFlare>();
    Flare* flare = NewHalfWhiteFlare(20.0f, m_Sprites.assets);
    ASSERT_NE(flare, nullptr);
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

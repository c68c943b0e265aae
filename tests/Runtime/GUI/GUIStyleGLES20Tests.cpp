// GUI style drawing on a real ES 2.0 device: the clip texture keeps a pushed level's content
// inside it, and the GUI matrix scales what is drawn.
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/BuiltinShaderResources.h"
#include "tests/TestSupport/TestPaths.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int kGUIScreen = 160;

class GUIStyleGLES20 : public GLES20ShaderFixture
{
protected:
    void SetUp() override
    {
        SetUpShaders(kGUIScreen);
        m_Screen.SetSize(kGUIScreen, kGUIScreen);
        SetScreenManager(&m_Screen);
        m_Resources = std::make_unique<BuiltinShaderResources>(
            TOVAK_TEST_BUILTIN_SHADERS_DIR, std::initializer_list<std::pair<int, const char*>>{
                                                {9000, "Internal-GUITextureClip.shader"},
                                                {9001, "Internal-GUITextureClipText.shader"},
                                                {9002, "Internal-GUITexture.shader"},
                                                {9003, "Internal-GUITextureBlit.shader"}});
        ASSERT_TRUE(m_Resources->Parsed());
        InitializeBuiltinTextures();
        // The clip texture is made once and given to the device of its day: one an earlier case
        // made on its own device holds nothing on this one, so it is made again here.
        if (Texture2D* clip = GetGUIClipTexture())
            DestroySingleObject(clip);
        CreateGUIClipState();
        SetGUIEnabled(true);
        SetGUIColors(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1));
        ASSERT_NE(GetWhiteTexture(), nullptr);
        m_Style.states[0].background = GetWhiteTexture()->GetInstanceID();
        m_Style.clipping = 1;
    }
    void TearDown() override
    {
        DestroyGUIClipState();
        SetScreenManager(nullptr);
        CleanupBuiltinTextures();
        m_Resources.reset();
        TearDownShaders({Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic(),
                         Texture2D::GetClassIDStatic()});
    }

    // Lit pixels of the screen, by rows from the top.
    std::vector<bool> LitPixels()
    {
        std::vector<std::uint8_t> rgba(kGUIScreen * kGUIScreen * 4);
        GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
        GL().ReadPixels(0, 0, kGUIScreen, kGUIScreen, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<bool> lit(kGUIScreen * kGUIScreen);
        for (int y = 0; y < kGUIScreen; ++y)
            for (int x = 0; x < kGUIScreen; ++x)
            {
                const std::uint8_t* p = &rgba[((kGUIScreen - 1 - y) * kGUIScreen + x) * 4];
                lit[y * kGUIScreen + x] = p[0] > 128 && p[1] > 128 && p[2] > 128;
            }
        return lit;
    }

    // Whether exactly the pixels of the rect (from the top left) are lit.
    static void ExpectLitExactly(const std::vector<bool>& lit, int x0, int y0, int x1, int y1)
    {
        int wrong = 0;
        for (int y = 0; y < kGUIScreen; ++y)
            for (int x = 0; x < kGUIScreen; ++x)
                wrong += lit[y * kGUIScreen + x] != (x >= x0 && x < x1 && y >= y0 && y < y1);
        EXPECT_EQ(wrong, 0) << x0 << "," << y0 << " .. " << x1 << "," << y1;
    }

    ScreenManager m_Screen;
    std::unique_ptr<BuiltinShaderResources> m_Resources;
    GUIStyle m_Style;
};
} // namespace

// A box larger than its pushed level lights only the level's pixels.
TEST_F(GUIStyleGLES20, APushedClipKeepsTheContentInside)
{
    InputEvent event;
    event.type = InputEvent::kRepaint;
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(40, 30, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    m_Style.Draw(Rectf(-20, -10, 200, 100), UTF16View(), nullptr, false, false, false, false);
    GUIClip::Pop(event, event.type);
    GUIClip::End(event.type);
    ExpectLitExactly(LitPixels(), 40, 30, 140, 80);
}

// Under a 2x GUI matrix a box covers twice its rect.
TEST_F(GUIStyleGLES20, TheGUIMatrixScalesTheDrawing)
{
    InputEvent event;
    event.type = InputEvent::kRepaint;
    GUIClip::Begin(event, event.type);
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(event, event.type, twice);
    m_Style.Draw(Rectf(10, 10, 20, 15), UTF16View(), nullptr, false, false, false, false);
    GUIClip::End(event.type);
    ExpectLitExactly(LitPixels(), 20, 20, 60, 50);
}

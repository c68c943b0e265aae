// Halos and lens flares drawn by their managers on the real ES 1.x device with the built-in
// shaders (texture combiners instead of generated programs), for a current camera whose
// projection the device holds; the frame is read back.
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Camera/SpriteTestSupport.h"
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"
#include "Runtime/GfxDevice/GLESDeviceFixture.h"

#include <cstdint>
#include <vector>

namespace
{
// Window, viewport and pixel reads share this size, so the middle of the view is pixel (16, 16)
// and the checks below measure their offsets from there.
constexpr int kHaloSize = 32;

// Both tests call the managers directly instead of rendering the camera, so SetUp has to hand the
// device what a render would: viewport, projection, view matrix and a black clear.
class HaloFlareGLES : public GLESDeviceFixture
{
protected:
    void SetUp() override
    {
        {
            // The capture ends with this block, so messages from class and device setup are
            // swallowed while those of the tests still come through.
            LogCapture quiet;
            InitializeSceneTestClasses();
            BeginShaderTestEnvironment();
            MakeDevice("", kHaloSize, kHaloSize);
            m_Mapper = StartShaderTestEnvironment();
        }
        m_Sprites.Begin();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kHaloSize, kHaloSize));
        // At the origin looking down +z.
        Tovak::GameObject* cameraObject = CreateGameObject("Cam", "Transform", "Camera", nullptr);
        m_CameraObject = cameraObject->GetInstanceID();
        m_Camera = cameraObject->QueryComponent<Camera>();
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        GetRenderManager().SetCurrentCamera(m_Camera);
        // Pairs with RemoveCamera in TearDown, which needs the camera alive and so runs before its
        // object is destroyed.
        GetFlareManager().AddCamera(*m_Camera);
        Device().SetViewport(0, 0, kHaloSize, kHaloSize);
        Device().SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        Device().SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Device().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    }
    void TearDown() override
    {
        FlareManager& flares = GetFlareManager();
        flares.RemoveCamera(*m_Camera);
        for (int slot : m_Slots)
            flares.RemoveFlare(slot);
        GetRenderManager().SetCurrentCamera(nullptr);
        // Looked up by ID rather than through m_Camera, so an object that is already gone is
        // skipped.
        if (Object* object = InstanceIdToObject(m_CameraObject))
            DestroyObjectImmediate(object);
        m_Sprites.End();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        EndShaderTestEnvironment({Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic()}, m_Mapper);
        GLESDeviceFixture::TearDown();
        CleanupBuiltinTextures();
    }

    // Packs red into the low byte and drops alpha, so white reads as 0xFFFFFF whatever the alpha.
    // The buffer starts at zero, which would pass for black; the expectation on ReadPixels keeps a
    // failed read from looking like a dark pixel.
    std::uint32_t Pixel(int x, int y)
    {
        std::uint8_t rgba[4] = {};
        EXPECT_TRUE(Device().ReadPixels(x, y, 1, 1, rgba));
        return static_cast<std::uint32_t>(rgba[0]) | rgba[1] << 8 | rgba[2] << 16;
    }

    ScriptMapper* m_Mapper = nullptr;
    SpritePixelScene m_Sprites;
    Camera* m_Camera = nullptr;
    int m_CameraObject = 0;
    // Flares added by a test, removed again in TearDown because the flare manager outlives the
    // fixture.
    std::vector<int> m_Slots;
};

TEST_F(HaloFlareGLES, HaloBrightensItsCentreAndLeavesTheCornersBlack)
{
    HaloManager& halos = m_Sprites.UseHaloManager();
    const int handle = halos.AddHalo();
    // With a 60 degree view a unit at depth 6 covers 16 / (6 * tan 30), about 4.6 pixels. The
    // probe 8 pixels to the side is therefore about 1.7 units out, past the size of 1.
    halos.UpdateHalo(handle, Vector3f(0.0f, 0.0f, 6.0f), ColorRGBA32(255, 160, 80, 255), 1.0f, 1u);
    halos.RenderRenderable(HaloManager::kQueue);

    const std::uint32_t centre = Pixel(kHaloSize / 2, kHaloSize / 2);
    EXPECT_GT(centre & 0xFF, 200u) << std::hex << centre;
    EXPECT_GT(centre & 0xFF, (centre >> 16) & 0xFF) << "tinted by the halo colour";
    EXPECT_EQ(Pixel(kHaloSize / 2 + 8, kHaloSize / 2), 0u) << "beyond the falloff";
    EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(HaloFlareGLES, FlareElementShowsItsCellOverTheSource)
{
    GetFlareManager().SetMaterial(SpritePixelScene::BuiltinMaterial("Internal-Flare.shader"));
    Flare* flare = NewHalfWhiteFlare(20.0f, m_Sprites.assets);
    ASSERT_NE(flare, nullptr);
    FlareManager& flares = GetFlareManager();
    m_Slots.push_back(flares.AddFlare());
    flares.UpdateFlare(m_Slots.back(), flare->GetInstanceID(), Vector3f(0.0f, 0.0f, 10.0f), false, 1.0f,
                       ColorRGBAf(1, 1, 1, 1), 1u, 0u);

    // Not playing, the fade steps by 3: the first draw is at full strength.
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(false);
    flares.RenderFlares();
    // Restored before the checks, since the flag is global and would leak into other tests.
    SetIsWorldPlaying(playing);

    EXPECT_EQ(Pixel(kHaloSize / 2, kHaloSize / 2), 0xFFFFFFu);
    // A half size of about 5.5 pixels puts the probe 3 pixels off inside the cell and the one 9
    // pixels off outside it.
    EXPECT_EQ(Pixel(kHaloSize / 2 + 3, kHaloSize / 2 - 3), 0xFFFFFFu);
    EXPECT_EQ(Pixel(kHaloSize / 2 + 9, kHaloSize / 2), 0u);
    EXPECT_EQ(Pixel(0, 0), 0u);
}
} // namespace

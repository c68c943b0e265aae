/*
 * Renders two cameras through the render manager and counts wrongly coloured pixels in each half
 * of a 64 by 32 screen. The test first paints the screen blue, then renders with one camera
 * enabled and again with both, so any clear that leaks over the middle shows up as a count above
 * zero. Cameras are tracked by instance ID and destroyed before the device fixture shuts down.
 */
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/GfxDevice/GLES20DeviceFixture.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 32;

// Two cameras side by side on the real ES 2.0 device, each clearing its half.
class TwoCamerasGLES20 : public GLES20DeviceFixture
{
protected:
    void SetUp() override
    {
        InitializeSceneTestClasses();
        MakeDevice("", kWidth, kHeight);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kWidth, kHeight));
    }
    void TearDown() override
    {
        // The objects go while the device still exists; the base TearDown comes last.
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
                DestroyObjectImmediate(object);
        GetRenderManager().SetCurrentCamera(nullptr);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        GLES20DeviceFixture::TearDown();
    }

    Camera* NewCamera(const char* name, const Rectf& viewport, const ColorRGBAf& color)
    {
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "Camera", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Camera* camera = gameObject->QueryComponent<Camera>();
        camera->SetNormalizedViewportRect(viewport);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(color);
        return camera;
    }

    // The screen's pixels, bottom row first.
    std::vector<std::uint8_t> ReadScreen()
    {
        std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(Device().ReadPixels(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }

    // Pixels of columns [x0, x1) that are not the colour.
    static int CountOther(const std::vector<std::uint8_t>& pixels, int x0, int x1, std::vector<std::uint8_t> rgba)
    {
        // Alpha is not compared. Rows are packed without padding, so the pixel at x = 32, y = 1
        // starts at byte (64 + 32) * 4 = 384.
        int other = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const std::uint8_t* p = &pixels[(y * kWidth + x) * 4];
                other += !(p[0] == rgba[0] && p[1] == rgba[1] && p[2] == rgba[2]);
            }
        return other;
    }

    std::vector<int> m_Objects;
};

TEST_F(TwoCamerasGLES20, EachCameraClearsOnlyItsHalf)
{
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // With a scissor still on, the blue would miss part of the screen and the later check of the
    // right half would mean nothing.
    Device().DisableScissor();
    Device().Clear(7, blue, 1.0f, 0);

    Camera* left = NewCamera("Left", Rectf(0.0f, 0.0f, 0.5f, 1.0f), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Camera* right = NewCamera("Right", Rectf(0.5f, 0.0f, 0.5f, 1.0f), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // Only the left camera may draw in the first pass, so the right half has to stay blue.
    right->SetEnabled(false);
    GetRenderManager().RenderCameras();
    std::vector<std::uint8_t> pixels = ReadScreen();
    EXPECT_EQ(CountOther(pixels, 0, kWidth / 2, {255, 0, 0}), 0);
    // The clear stayed inside the left camera's scissor.
    EXPECT_EQ(CountOther(pixels, kWidth / 2, kWidth, {0, 0, 255}), 0);

    right->SetEnabled(true);
    // Yellow instead of red shows that the left camera cleared again, not that its first picture
    // was left over.
    left->SetBackgroundColor(ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    GetRenderManager().RenderCameras();
    pixels = ReadScreen();
    EXPECT_EQ(CountOther(pixels, 0, kWidth / 2, {255, 255, 0}), 0);
    EXPECT_EQ(CountOther(pixels, kWidth / 2, kWidth, {0, 255, 0}), 0);
    // The scissor used for the clears must not stay on for whatever draws next.
    EXPECT_FALSE(Device().IsScissorEnabled());
}
} // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GL/GLTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "TestSupport/LogCapture.h"
#include "Runtime/Graphics/Transform.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

constexpr int kWidth = 64;
constexpr int kHeight = 32;

// The scripting world over a real ES 2.0 device whose screen is the harness's framebuffer.
struct RenderWorld
{
    std::unique_ptr<GLESContext> context;
    std::unique_ptr<GfxDevice> device;
    World world;

    bool Start()
    {
        std::string failure;
        context = CreateTestContext(2, failure, nullptr, kWidth, kHeight);
        EXPECT_NE(context, nullptr) << failure;
        if (context == nullptr || !world.Ready())
            return false;
        GetGraphicsCaps().Reset();
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kWidth, kHeight));
        return device != nullptr;
    }
    ~RenderWorld()
    {
        SetGfxDevice(nullptr);
        device.reset();
        context.reset();
    }

    // The screen pixel at the centre.
    std::vector<std::uint8_t> Centre()
    {
        std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(device->ReadPixels(0, 0, kWidth, kHeight, pixels.data()));
        const std::uint8_t* p = &pixels[((kHeight / 2) * kWidth + kWidth / 2) * 4];
        return {p[0], p[1], p[2]};
    }
    Outcome Call(Camera* camera, const std::string& member, std::vector<void*> arguments = {})
    {
        const Outcome outcome =
            world.Call("TovakEngine.Camera:" + member, camera != nullptr ? world.Wrap(camera) : nullptr,
                       std::move(arguments));
        EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
        return outcome;
    }
};

Camera* MakeCamera(const char* name)
{
    return CreateGameObject(name, "Transform", "Camera", nullptr)->QueryComponent<Camera>();
}

TEST(CameraRenderBindings, DoClearFollowsTheClearFlags)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        Camera* camera = MakeCamera("Camera");
        camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        struct Case
        {
            uint32_t flags;
            bool colour;
        };
        // No skybox anywhere: flags 1 clear the colour too.
        for (const Case& c : {Case{4, false}, Case{3, false}, Case{1, true}, Case{2, true}, Case{9, true}})
        {
            const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            r.device->DisableScissor();
            r.device->Clear(7, blue, 1.0f, 0);
            camera->SetClearFlags(c.flags);
            r.Call(camera, "DoClear()");
            EXPECT_EQ(r.Centre(), c.colour ? (std::vector<std::uint8_t>{255, 0, 0}) : (std::vector<std::uint8_t>{0, 0, 255}))
                << c.flags;
        }
    });
}

TEST(CameraRenderBindings, RenderRestoresTheStateAndRenderDontRestoreKeepsTheCameras)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        Camera* previous = MakeCamera("Previous");
        Camera* camera = MakeCamera("Camera");
        camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
        GetRenderManager().SetCurrentCamera(previous);
        r.device->SetViewport(1, 2, 3, 4);

        r.Call(camera, "Render()");
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), previous);
        int port[4];
        r.device->GetViewport(port);
        EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        const Outcome current = r.world.Call("TovakEngine.Camera:get_current()", nullptr);
        EXPECT_EQ(ScriptingObjectToObject(current.result), previous);

        r.Call(camera, "RenderDontRestore()");
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), camera);
        r.device->GetViewport(port);
        EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{32, 0, 32, 16}));

        // A shader that does not resolve falls back to the stored one; a null tag is empty.
        r.Call(camera, "RenderWithShader(TovakEngine.Shader,string)", {nullptr, nullptr});
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), camera);

        r.Call(nullptr, "SetupCurrent(TovakEngine.Camera)", {r.world.Wrap(previous)});
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), previous);
        r.Call(nullptr, "SetupCurrent(TovakEngine.Camera)", {nullptr});
        EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), nullptr);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    });
}
TEST(CameraRenderBindings, CubemapTargetsAreCheckedAndAnEmptyMaskRendersNothing)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        Camera* camera = MakeCamera("Camera");
        RenderTexture flat(kMemTexture, kCreateObjectDefault);
        flat.SetWidth(16);
        flat.SetHeight(16);
        Object::AllocateInstanceID(flat);
        RenderTexture cube(kMemTexture, kCreateObjectDefault);
        cube.SetWidth(16);
        cube.SetHeight(16);
        cube.SetCubemap(true);
        Object::AllocateInstanceID(cube);
        Cubemap* alpha = NewTestObject<Cubemap>();
        ASSERT_TRUE(alpha->InitTexture(16, 16, kTexFormatAlpha8, 0, 6));

        LogCapture log;
        int mask = 63;
        EXPECT_FALSE(r.Call(camera, "RenderToCubemap(TovakEngine.RenderTexture)", {r.world.Wrap(&flat)}).Bool());
        EXPECT_EQ(log.Count("Render texture must be a cubemap"), 1u);
        EXPECT_FALSE(r.Call(camera, "RenderToCubemap(TovakEngine.Cubemap,int)", {r.world.Wrap(alpha), &mask}).Bool());
        EXPECT_EQ(log.Count("Unsupported cubemap format - needs to be ARGB32 or RGB24"), 1u);
        // A render texture passed as a cube map is no cube map.
        EXPECT_FALSE(r.Call(camera, "RenderToCubemap(TovakEngine.Cubemap)", {r.world.Wrap(&cube)}).Bool());
        EXPECT_EQ(log.Count("Cubemap must not be null"), 1u);

        int none = 0;
        const float fov = camera->GetFov();
        EXPECT_TRUE(r.Call(camera, "RenderToCubemap(TovakEngine.RenderTexture,int)", {r.world.Wrap(&cube), &none}).Bool());
        EXPECT_EQ(camera->GetFov(), fov);
        EXPECT_EQ(camera->GetTargetTexture(), nullptr);
        DestroySingleObject(alpha);
    });
}
} // namespace

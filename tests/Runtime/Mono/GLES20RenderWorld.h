/*
 * Lets scripted Camera calls draw through an OpenGL ES 2.0 device and reads the resulting pixels
 * back. Start must succeed first: it creates the context, then the device, which it installs
 * globally. Call then invokes a Camera member, and Centre samples the screen.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GL/GLTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace GLES20RenderWorld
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

    bool Start(int width = kWidth, int height = kHeight)
    {
        std::string failure;
        context = CreateTestContext(2, failure, nullptr, width, height);
        EXPECT_NE(context, nullptr) << failure;
        // Returning here leaves the device null, which the destructor accepts.
        if (context == nullptr || !world.Ready())
            return false;
        GetGraphicsCaps().Reset();
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, width, height));
        return device != nullptr;
    }
    ~RenderWorld()
    {
        // The order matters: the global pointer goes first, then the device while its context
        // still exists, and the context last.
        SetGfxDevice(nullptr);
        device.reset();
        context.reset();
    }

    // The screen pixel at the centre.
    std::vector<std::uint8_t> Centre()
    {
        std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(device->ReadPixels(0, 0, kWidth, kHeight, pixels.data()));
        // Four bytes per pixel: (16 * 64 + 32) * 4 = 4224. Alpha is left out of the result.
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
} // namespace GLES20RenderWorld

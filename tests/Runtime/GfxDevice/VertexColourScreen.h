/*
 * Lets a test compare the vertex colours it draws with framebuffer pixels read back through GL.
 * Set prepares the state, fills the channels and clears. The test then draws with those channels,
 * checks Pixel and finally calls Release on the same device, because Set creates combiners that
 * the class has no destructor to free.
 */
#pragma once

#include "Platform/GLES/GLFunctions.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Pass.h"

#include <cstdint>

// What the vertex-buffer tests of both GLES devices draw with: a fixed-function pass without
// textures that writes the vertex colour over a square screen, positions in channel 1 and
// colours in channel 2.
class VertexColourScreen
{
public:
    void Set(GfxDevice& device, int size)
    {
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelColor, 2);
        GfxBlendState blend;
        blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
        device.SetBlendState(device.CreateBlendState(blend), 0.0f);
        device.SetDepthState(device.CreateDepthState(GfxDepthState()));
        device.SetRasterState(device.CreateRasterState(GfxRasterState()));
        device.SetViewport(0, 0, size, size);
        ShaderLang::TextureStage none;
        m_Combiners = device.CreateTextureCombiners(0, &none, nullptr, true, false);
        device.SetTextureCombiners(m_Combiners, nullptr);
        device.SetFFLighting(false, false, kColorMatDisabled);
        device.DisableFog();
        Clear(device);
    }
    void Release(GfxDevice& device) { device.DeleteTextureCombiners(m_Combiners); }
    static void Clear(GfxDevice& device)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        device.Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    }
    // The pixel as 0xAABBGGRR.
    static std::uint32_t Pixel(int x, int y)
    {
        std::uint8_t rgba[4] = {};
        GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
        GL().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // The bytes arrive in the order red, green, blue, alpha, so opaque red, 255, 0, 0, 255,
        // reads as 0xff0000ff. Alpha is cast before its shift because 255 << 24 does not fit the
        // signed int that a byte is promoted to.
        return static_cast<std::uint32_t>(rgba[0]) | rgba[1] << 8 | rgba[2] << 16 |
               static_cast<std::uint32_t>(rgba[3]) << 24;
    }

    ChannelAssigns channels;

private:
    TextureCombinersHandle m_Combiners = nullptr;
};

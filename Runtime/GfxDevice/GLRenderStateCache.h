#pragma once

#include "Runtime/GfxDevice/GfxDeviceStates.h"

#include <cstdint>

// The render state both GL devices apply the same way, with what they last sent. -1 (-1000.0
// for the polygon offset) is "unknown": the next set call reaches GL.
struct GLRenderStateCache
{
    const DeviceBlendState* blendState = nullptr;
    const DeviceDepthState* depthState = nullptr;
    const DeviceStencilState* stencilState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    int stencilRef = -1;

    int colorWrite = -1;
    int depthFunc = -1;
    int depthTest = -1;
    int depthWrite = -1;
    int culling = -1;
    float offsetFactor = -1000.0f;
    float offsetUnits = -1000.0f;
    int scissor = -1;
    int scissorRect[4] = {};
    int viewport[4] = {};
    // Whether GL holds scissorRect and viewport: false after a reset, so the next set reaches GL.
    bool scissorRectKnown = false;
    bool viewportKnown = false;

    // Cull mode and polygon offset, each only when changed.
    void ApplyRasterState(const DeviceRasterState* state);
    // Skips the same object; Disabled turns the depth test off, Never keeps it on with GL_NEVER.
    void ApplyDepthState(const DeviceDepthState* state);

    // Each reaches GL only with a rectangle other than the one it holds.
    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int port[4]) const;
    void SetScissorRect(int x, int y, int width, int height);
    void DisableScissor();
    bool IsScissorEnabled() const { return scissor == 1; }
    void GetScissorRect(int rect[4]) const;

    // A colour clear writes every channel: the mask goes back to all of them and the blend
    // state that set another one is forgotten.
    void ForceFullColorMask();
    // The depth and stencil part of a clear (flags of GfxClearFlags): depth writes forced on and
    // the depth state forgotten, the clear values set; returns the GL buffer bits.
    std::uint32_t PrepareDepthStencilClear(std::uint32_t clearFlags, float depth, int stencil);
};

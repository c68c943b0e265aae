#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <type_traits>

// Render-state descriptors. The devices intern them by their raw bytes, so the padding the
// compiler would insert is spelled out as members: every byte is initialised by construction
// and carried by a copy, and two descriptors with equal fields compare equal byte for byte.
// Fields without a stated default start at 0.

struct GfxBlendState
{
    int srcBlend = kBlendZero;
    int dstBlend = kBlendZero;
    int srcBlendAlpha = kBlendZero;
    int dstBlendAlpha = kBlendZero;
    int blendOp = kBlendOpAdd;
    int blendOpAlpha = kBlendOpAdd;
    int renderTargetWriteMask = 15; // red 8, green 4, blue 2, alpha 1
    int alphaTest = kFuncDisabled;
    std::uint8_t alphaToMask = 0;
    std::uint8_t padding[3] = {};
};

struct GfxDepthState
{
    std::uint8_t depthWrite = 0; // 1 = write
    std::uint8_t padding[3] = {};
    int depthFunc = kFuncDisabled; // Disabled turns the depth test off
};

struct GfxStencilState
{
    std::uint8_t stencilEnable = 0;
    std::uint8_t readMask = 255;
    std::uint8_t writeMask = 255;
    std::uint8_t padding = 0;
    int stencilFuncFront = kFuncAlways;
    int stencilFailOpFront = kStencilOpKeep;
    int stencilZFailOpFront = kStencilOpKeep;
    int stencilPassOpFront = kStencilOpKeep;
    int stencilFuncBack = kFuncAlways;
    int stencilFailOpBack = kStencilOpKeep;
    int stencilZFailOpBack = kStencilOpKeep;
    int stencilPassOpBack = kStencilOpKeep;
};

struct GfxRasterState
{
    int cullMode = kCullOff;
    std::int32_t depthBias = 0; // polygon-offset units, applied as float
    float slopeScaledDepthBias = 0.0f;
};

static_assert(std::has_unique_object_representations_v<GfxBlendState>, "GfxBlendState has hidden padding");
static_assert(std::has_unique_object_representations_v<GfxDepthState>, "GfxDepthState has hidden padding");
static_assert(std::has_unique_object_representations_v<GfxStencilState>, "GfxStencilState has hidden padding");
// A float member rules out the trait; the size shows there is no padding.
static_assert(std::is_trivially_copyable_v<GfxRasterState> && sizeof(GfxRasterState) == 12,
              "GfxRasterState has hidden padding");

// Immutable device-owned state objects: a copy of the descriptor plus the GL values the devices
// apply, translated once when the object is made.

struct DeviceBlendState
{
    GfxBlendState sourceState;
    unsigned glSrc = 0;
    unsigned glDst = 0;
    unsigned glSrcAlpha = 0;
    unsigned glDstAlpha = 0;
    unsigned glOp = 0;
    unsigned glOpAlpha = 0;
    // One/Zero with Add for both colour and alpha is the identity: blending off. With another
    // operation it still changes the result.
    bool blendOff = false;
};

struct DeviceDepthState
{
    GfxDepthState sourceState;
    unsigned glFunc = 0;
    // Only Disabled turns the test off; Never keeps it on and passes nothing.
    bool depthTest = false;
};

struct DeviceStencilState
{
    GfxStencilState sourceState;
    unsigned glFuncFront = 0;
    unsigned glFailOpFront = 0;
    unsigned glZFailOpFront = 0;
    unsigned glPassOpFront = 0;
    unsigned glFuncBack = 0;
    unsigned glFailOpBack = 0;
    unsigned glZFailOpBack = 0;
    unsigned glPassOpBack = 0;
};

struct DeviceRasterState
{
    GfxRasterState sourceState;
};

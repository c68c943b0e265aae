/*
 * Turns render-state descriptors into shared device objects whose GL values are already
 * translated. Each Create method looks the descriptor up in its own map, fills the object in only
 * on first sight, and returns the address of the map's entry. Callers asking for equal descriptors
 * therefore get the same pointer.
 */
#include "Runtime/GfxDevice/GfxStateCache.h"

#include "Runtime/GfxDevice/GfxDeviceGLTables.h"

#include <GLES2/gl2.h>

const DeviceBlendState* GfxStateCache::CreateBlendState(const GfxBlendState& state)
{
    // One try_emplace does both lookup and insertion. On a hit the existing object is left
    // untouched, so pointers given out earlier keep seeing the same values.
    auto [it, inserted] = m_BlendStates.try_emplace(state);
    if (inserted)
    {
        DeviceBlendState& object = it->second;
        object.sourceState = state;
        object.glSrc = GetGLBlendMode(state.srcBlend);
        object.glDst = GetGLBlendMode(state.dstBlend);
        object.glSrcAlpha = GetGLBlendMode(state.srcBlendAlpha);
        object.glDstAlpha = GetGLBlendMode(state.dstBlendAlpha);
        object.glOp = GetGLBlendOperation(state.blendOp);
        object.glOpAlpha = GetGLBlendOperation(state.blendOpAlpha);
        // The test uses translated values, so an out-of-range source factor, which falls back to
        // GL_ONE, counts as One. Factors 1, 0, 1, 0 with both operations 0 give true; a default
        // descriptor, whose factors are all Zero, gives false.
        object.blendOff = object.glSrc == GL_ONE && object.glDst == GL_ZERO && object.glSrcAlpha == GL_ONE &&
                          object.glDstAlpha == GL_ZERO && object.glOp == GL_FUNC_ADD &&
                          object.glOpAlpha == GL_FUNC_ADD;
    }
    return &it->second;
}

const DeviceDepthState* GfxStateCache::CreateDepthState(const GfxDepthState& state)
{
    auto [it, inserted] = m_DepthStates.try_emplace(state);
    if (inserted)
    {
        DeviceDepthState& object = it->second;
        object.sourceState = state;
        object.glFunc = GetGLCompareFunction(state.depthFunc);
        // Taken from the descriptor and not from glFunc, because Disabled and Never both translate
        // to GL_NEVER and could no longer be told apart.
        object.depthTest = state.depthFunc != kFuncDisabled;
    }
    return &it->second;
}

const DeviceStencilState* GfxStateCache::CreateStencilState(const GfxStencilState& state)
{
    auto [it, inserted] = m_StencilStates.try_emplace(state);
    if (inserted)
    {
        DeviceStencilState& object = it->second;
        object.sourceState = state;
        object.glFuncFront = GetGLCompareFunction(state.stencilFuncFront);
        object.glFailOpFront = GetGLStencilOp(state.stencilFailOpFront);
        object.glZFailOpFront = GetGLStencilOp(state.stencilZFailOpFront);
        object.glPassOpFront = GetGLStencilOp(state.stencilPassOpFront);
        object.glFuncBack = GetGLCompareFunction(state.stencilFuncBack);
        object.glFailOpBack = GetGLStencilOp(state.stencilFailOpBack);
        object.glZFailOpBack = GetGLStencilOp(state.stencilZFailOpBack);
        object.glPassOpBack = GetGLStencilOp(state.stencilPassOpBack);
    }
    return &it->second;
}

const DeviceRasterState* GfxStateCache::CreateRasterState(const GfxRasterState& state)
{
    // Nothing needs translating here. As keys compare by bytes, slope biases of 0.0f and -0.0f
    // make two separate objects.
    auto [it, inserted] = m_RasterStates.try_emplace(state);
    if (inserted)
        it->second.sourceState = state;
    return &it->second;
}

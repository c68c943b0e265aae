/*
 * Turns device state objects, rectangles and clear requests into GL calls, leaving out those that
 * would repeat what was sent last. Field values are compared with the cached copies, and a copy is
 * updated together with its GL call, so the two must not drift apart. The clear helpers override
 * masks behind the state objects' backs and therefore drop the matching object pointer, which
 * makes the next apply run again.
 */
#include "Runtime/GfxDevice/GLRenderStateCache.h"

#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <algorithm>

void GLRenderStateCache::ApplyRasterState(const DeviceRasterState* state)
{
    // There is no early return for the same object; the field comparisons below do the filtering.
    // A null state is recorded but leaves GL as it was.
    rasterState = state;
    if (!state)
        return;
    const GfxRasterState& desc = state->sourceState;
    if (desc.cullMode != culling)
    {
        if (desc.cullMode == kCullFront || desc.cullMode == kCullBack)
        {
            GL().CullFace(desc.cullMode == kCullFront ? GL_FRONT : GL_BACK);
            GL().Enable(GL_CULL_FACE);
        }
        else
            GL().Disable(GL_CULL_FACE);
        culling = desc.cullMode;
    }
    const float factor = desc.slopeScaledDepthBias;
    const float units = static_cast<float>(desc.depthBias);
    // Both values go to GL in one call, so a change in either resends the pair; the fill offset is
    // enabled unless both are 0.
    if (factor != offsetFactor || units != offsetUnits)
    {
        GL().PolygonOffset(factor, units);
        GLSetEnabled(GL_POLYGON_OFFSET_FILL, factor != 0.0f || units != 0.0f);
        offsetFactor = factor;
        offsetUnits = units;
    }
}

void GLRenderStateCache::ApplyDepthState(const DeviceDepthState* state)
{
    if (state == depthState)
        return;
    depthState = state;
    if (!state)
        return;
    // With the test off the comparison function is not sent, and depthFunc keeps the last one GL
    // really received.
    if (!state->depthTest)
    {
        if (depthTest != 0)
        {
            GL().Disable(GL_DEPTH_TEST);
            depthTest = 0;
        }
    }
    else
    {
        const int func = static_cast<int>(state->glFunc);
        if (func != depthFunc)
        {
            GL().DepthFunc(static_cast<GLenum>(func));
            depthFunc = func;
        }
        if (depthTest != 1)
        {
            GL().Enable(GL_DEPTH_TEST);
            depthTest = 1;
        }
    }
    const int write = state->sourceState.depthWrite ? 1 : 0;
    if (write != depthWrite)
    {
        GL().DepthMask(write ? GL_TRUE : GL_FALSE);
        depthWrite = write;
    }
}

namespace
{
// Stores the rectangle; true when it differs from what GL is known to hold.
bool StoreRect(int rect[4], bool& known, int x, int y, int width, int height)
{
    if (known && rect[0] == x && rect[1] == y && rect[2] == width && rect[3] == height)
        return false;
    rect[0] = x;
    rect[1] = y;
    rect[2] = width;
    rect[3] = height;
    known = true;
    return true;
}
} // namespace

void GLRenderStateCache::SetViewport(int x, int y, int width, int height)
{
    if (StoreRect(viewport, viewportKnown, x, y, width, height))
        GL().Viewport(x, y, width, height);
}

void GLRenderStateCache::GetViewport(int port[4]) const
{
    std::copy(viewport, viewport + 4, port);
}

void GLRenderStateCache::SetScissorRect(int x, int y, int width, int height)
{
    if (scissor != 1)
    {
        GL().Enable(GL_SCISSOR_TEST);
        scissor = 1;
    }
    // The rectangle survives DisableScissor, so enabling again with the same one costs just the
    // Enable call.
    if (StoreRect(scissorRect, scissorRectKnown, x, y, width, height))
        GL().Scissor(x, y, width, height);
}

void GLRenderStateCache::DisableScissor()
{
    if (scissor != 0)
    {
        GL().Disable(GL_SCISSOR_TEST);
        scissor = 0;
    }
}

void GLRenderStateCache::GetScissorRect(int rect[4]) const
{
    std::copy(scissorRect, scissorRect + 4, rect);
}

void GLRenderStateCache::ForceFullColorMask()
{
    if (colorWrite == 15)
        return;
    GL().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    colorWrite = 15;
    // Without this, reapplying the same blend state could be taken for a repeat and its narrower
    // mask would not return.
    blendState = nullptr;
}

std::uint32_t GLRenderStateCache::PrepareDepthStencilClear(std::uint32_t clearFlags, float depth, int stencil)
{
    std::uint32_t bits = 0;
    if (clearFlags & kGfxClearDepth)
    {
        // GL applies the depth mask to clears too, so with writes off the depth buffer would keep
        // its old contents.
        GL().DepthMask(GL_TRUE);
        depthWrite = 1;
        depthState = nullptr;
        GL().ClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        GL().ClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    return bits;
}

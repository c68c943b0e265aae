#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

// A quad over the whole viewport in clip space through immediate mode, with texture coordinates
// running 0..1 across it on every unit.
inline void DrawImmediateScreenQuad(GfxDevice& device)
{
    device.ImmediateBegin(2);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners)
    {
        device.ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

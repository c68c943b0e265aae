#pragma once

#include "Runtime/Graphics/ParticleSystem/ParticleArray.h"
#include "Runtime/Math/ColorRGBA.h"

// What the renderer draws for each particle of one storage: the start colour and size after
// the render-time modules, and the texture-sheet position when that module is on.
struct ParticleRenderValues
{
    ParticleArray<ColorRGBA32> color;
    ParticleArray<float> size;
    ParticleArray<float> sheetFrame;
};

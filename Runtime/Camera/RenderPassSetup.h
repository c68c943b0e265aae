#pragma once

#include "Runtime/GfxDevice/TextureID.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>
#include <vector>

class LightmapSettings;
class Transform;
namespace Tovak
{
class Material;
}

// Option bits a pass may require (its light-mode word's low bits).
enum PassOptions
{
    kPassOptionSoftVegetation = 1,
};

void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);
void SetObjectMatrixWithType(Transform& transform);

std::uint8_t GetQualityPassOptions();
// True when the current quality level offers every option the pass requires.
bool PassRequireOptionsSatisfied(int passIndex, Tovak::Material& material);

// Switches the lightmap keywords (their indices resolved on first use) and binds the lightmaps of
// the index; false without one (also without lightmap settings).
bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& scaleOffset,
                    bool setMatrix);

// Draws every variant of every loaded shader once, so the device compiles them up front.
void WarmupAllShaders();

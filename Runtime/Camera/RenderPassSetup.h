#pragma once

#include "Runtime/GfxDevice/TextureID.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>
#include <vector>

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

// The textures of one lightmap index; 0 where there is none.
struct LightmapData
{
    TextureID m_Lightmap = 0;
    TextureID m_IndirectLightmap = 0;
    TextureID m_ThirdLightmap = 0;
};

// What lightmap set-up reads of the scene's lightmap settings: the lightmaps and their mode
// (2 = directional). Until lightmap settings load with scenes there are none, mode 0.
struct LightmapSetupSource
{
    std::vector<LightmapData> lightmaps;
    int lightmapsMode = 0;

    // Three zero IDs for an index outside the list.
    LightmapData GetLightmapData(int index) const
    {
        return index >= 0 && index < static_cast<int>(lightmaps.size()) ? lightmaps[static_cast<size_t>(index)]
                                                                        : LightmapData();
    }
};

void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType);
void SetObjectMatrixWithType(Transform& transform);

std::uint8_t GetQualityPassOptions();
// True when the current quality level offers every option the pass requires.
bool PassRequireOptionsSatisfied(int passIndex, Tovak::Material& material);

// Switches the lightmap keywords (their indices resolved on first use) and binds the lightmaps of the index; false without one.
bool SetupLightmaps(const LightmapSetupSource& settings, int lightmapIndex, const Vector4f& scaleOffset,
                    bool setMatrix);

// Draws every variant of every loaded shader once, so the device compiles them up front.
void WarmupAllShaders();

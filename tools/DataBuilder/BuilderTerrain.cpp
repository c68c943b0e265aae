#include "tools/DataBuilder/BuilderTerrain.h"

#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <cmath>

float BuilderHeightmapHeight(int x, int y)
{
    constexpr float kPi = 3.14159265358979f;
    const float last = static_cast<float>(kBuilderHeightmapResolution - 1);
    return std::sin(kPi * static_cast<float>(x) / last) * (0.25f + 0.75f * static_cast<float>(y) / last);
}

void FillBuilderHeightmap(Heightmap& map)
{
    map.SetResolution(kBuilderHeightmapResolution);
    map.SetSize(Vector3f(64.0f, 10.0f, 64.0f));
    // Row y of the block holds the samples of second index y, as the heightmap's blocks do.
    std::vector<float> heights(static_cast<size_t>(kBuilderHeightmapResolution) * kBuilderHeightmapResolution);
    for (int y = 0; y < kBuilderHeightmapResolution; ++y)
        for (int x = 0; x < kBuilderHeightmapResolution; ++x)
            heights[static_cast<size_t>(y) * kBuilderHeightmapResolution + x] = BuilderHeightmapHeight(x, y);
    map.SetHeights(0, 0, kBuilderHeightmapResolution, kBuilderHeightmapResolution, heights.data(), false);
}

std::vector<uint8_t> BuildTerrainDataFile(const std::vector<TerrainData*>& terrains)
{
    return BuildObjectFile(terrains);
}

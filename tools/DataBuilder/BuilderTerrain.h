#pragma once

#include <cstdint>
#include <vector>

class Heightmap;
class TerrainData;

// The terrain-data fixture's heightmap: 65 x 65 samples (two patch levels) over 64 x 10 x 64
// world units, a ridge along the middle of the first axis that rises along the second (so the
// two axes cannot be confused), written with every patch error and bound computed.
constexpr int kBuilderHeightmapResolution = 65;
void FillBuilderHeightmap(Heightmap& map);
// The fixture's normalised height of sample (x, y): sin(pi x / 64) (0.25 + 0.75 y / 64).
float BuilderHeightmapHeight(int x, int y);

// A serialized file holding the terrain data objects, their heightmaps inside, at local IDs 1, 2, ...
std::vector<uint8_t> BuildTerrainDataFile(const std::vector<TerrainData*>& terrains);

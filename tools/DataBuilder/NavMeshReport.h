#pragma once

#include <cstdio>

#include "tools/DataBuilder/NavMeshTileWriter.h"

// The navigation mesh of "Demo Terrain": 4 x 4 tiles of 16 x 16 two-unit cells over
// (0 .. 128, 0 .. 128); the mesa's steep flanks are left out.
NavWriterTileSet DemoTerrainNavMeshTileSet();
// The surface height of "Demo Terrain" at world (x, z).
float DemoTerrainWorldHeight(float x, float z);

// Loads the Demo Terrain mesh, finds the path from (24, 64) to (104, 64) and prints one line
// about it; 0, or 1 with the status word when the mesh does not load or the path is not whole.
int RunNavMeshReport(std::FILE* out);

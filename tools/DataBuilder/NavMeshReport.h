#pragma once

#include <cstdio>
#include <string>

#include "tools/DataBuilder/NavMeshTileWriter.h"

// The navigation mesh of "Demo Terrain": 4 x 4 tiles of 16 x 16 two-unit cells over
// (0 .. 128, 0 .. 128); the mesa's steep flanks are left out.
NavWriterTileSet DemoTerrainNavMeshTileSet();
// The surface height of "Demo Terrain" at world (x, z).
float DemoTerrainWorldHeight(float x, float z);

class TiledNavMesh;

// Eight agents walking from x = 8 to x = 120 over the mesh (rows z = 48, 52, ... 76) in steps of
// 1/30 s until all have arrived or 1800 steps have run; an agent counts as off the mesh when,
// after any step, no polygon lies within (0.1, 1, 0.1) of it.
struct DemoCrowdCrossing
{
    bool ran = false;
    int arrived = 0;
    int steps = 0;
    int offMesh = 0;
    unsigned offMeshAgents = 0;
};
DemoCrowdCrossing RunDemoCrowdCrossing(TiledNavMesh* mesh);

// Loads the Demo Terrain mesh, finds the path from (24, 64) to (104, 64) and prints a line about
// it, then a line about the crowd crossing; 0, or 1 with the status word when the mesh does not
// load or the path is not whole, and 1 when an agent left the mesh.
int RunNavMeshReport(std::FILE* out);

// Writes "Demo NavMesh" (the mesh above, with "Demo Terrain" as its heightmap) and the terrain
// into a temporary file, reads the asset back through a persistent manager, lets its after-load
// build the mesh and prints one line (the terrain's tree material takes "Diffuse" from the
// shader folder): tiles, query extents, and the ground height at (32, 32)
// from the height query and from the detail mesh alone. Needs the object model.
int RunNavMeshAssetReport(std::FILE* out, const std::string& shaderFolder);

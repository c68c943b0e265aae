#pragma once

#include <functional>

#include "tools/DataBuilder/NavMeshTileWriter.h"

// Makes a navigation tile set from a height field: square cells, each walkable cell (both of its
// triangles no steeper than the slope limit) one quad polygon at the field's heights with the
// cell centre as a detail vertex.
struct NavHeightField
{
    // The surface height at world (x, z).
    std::function<float(float x, float z)> height;
    float originX = 0.0f;
    float originZ = 0.0f;
    float sizeX = 0.0f;
    float sizeZ = 0.0f;
};

struct NavGeneratorSettings
{
    float cellSize = 2.0f;
    int cellsPerTile = 16;
    float maxSlopeDegrees = 40.0f;
    bool bvTree = true;
    float walkableHeight = 2.0f;
    float walkableRadius = 0.5f;
    float walkableClimb = 0.9f;
};

NavWriterTileSet GenerateNavMeshTileSet(const NavHeightField& field, const NavGeneratorSettings& settings = {});

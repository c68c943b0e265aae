#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "External/NavLib/Mesh/Source/NavMeshTypes.h"
#include "External/NavLib/Mesh/Source/NavStatus.h"

// Writes baked navigation tile sets from a description of convex polygons on a grid of tiles.
// Neighbour values, border sides, detail meshes, BV trees and tile headers are computed here;
// links are not (the runtime makes them when it adds a tile).

struct NavWriterPolygon
{
    // Indices into the tile's vertices, 3 to 6, in the stored winding (TriArea2D positive).
    std::vector<std::uint16_t> verts;
    std::uint8_t area = 0;
    std::uint32_t flags = 1;
    // Extra detail vertices (x, y, z each) and triangles over polygon vertices (index below the
    // vertex count) and these (index - vertex count). None: the polygon's own fan.
    std::vector<float> detailVerts;
    std::vector<std::uint16_t> detailTris;
};

struct NavWriterOffMeshConnection
{
    float start[3] = {0.0f, 0.0f, 0.0f};
    float end[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.5f;
    bool bidirectional = true;
    std::uint16_t linkType = 0;
    std::uint16_t stateFlags = kOffMeshActive;
    float costOverride = -1.0f;
    std::uint8_t area = 0;
    std::uint32_t flags = 1;
};

struct NavWriterTile
{
    int x = 0;
    int y = 0;
    int layer = 0;
    std::vector<float> verts;
    std::vector<NavWriterPolygon> polys;
    std::vector<NavWriterOffMeshConnection> offMeshConnections;
    bool bvTree = true;
    float walkableHeight = 2.0f;
    float walkableRadius = 0.5f;
    float walkableClimb = 0.9f;
    std::uint32_t tileFlags = kNavTileHighestDetailHeight;
    std::uint32_t salt = 1;
    // The link pool's size; negative: room for every link the runtime can make.
    int linkCount = -1;
};

struct NavWriterTileSet
{
    NavMeshParams params{};
    std::vector<NavWriterTile> tiles;
};

// The tile's data (header and sections), as stored in its record.
std::vector<std::uint8_t> WriteNavMeshTile(const NavWriterTileSet& set, const NavWriterTile& tile);
// The whole blob; tile i takes slot i with its salt.
std::vector<std::uint8_t> WriteNavMeshTileSet(const NavWriterTileSet& set);

// Damaged copies of a blob the writer made (its first tile patched or cut), with the status a
// load must answer.
struct NavMalformedTileSet
{
    std::string name;
    std::vector<std::uint8_t> bytes;
    NavStatus expected;
};
std::vector<NavMalformedTileSet> MakeMalformedNavMeshTileSets(const std::vector<std::uint8_t>& valid);

#pragma once

// Tile sets for the navigation tests, made with the data builder's writer.

#include <cstdint>
#include <vector>

#include "External/NavLib/Mesh/Source/NavAlloc.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"
#include "tools/DataBuilder/NavMeshTileWriter.h"

// A grid of nx by nz square quads of the given size from (x0, z0) at height y, in the stored
// winding; quad (i, k) is polygon k * nx + i.
inline NavWriterTile NavQuadGridTile(int nx, int nz, float cell, float x0, float z0, float y = 0.0f)
{
    NavWriterTile tile;
    for (int k = 0; k <= nz; ++k)
        for (int i = 0; i <= nx; ++i)
            tile.verts.insert(tile.verts.end(), {x0 + cell * static_cast<float>(i), y, z0 + cell * static_cast<float>(k)});
    const auto at = [nx](int i, int k) { return static_cast<std::uint16_t>(k * (nx + 1) + i); };
    for (int k = 0; k < nz; ++k)
        for (int i = 0; i < nx; ++i)
        {
            NavWriterPolygon quad;
            quad.verts = {at(i, k), at(i, k + 1), at(i + 1, k + 1), at(i + 1, k)};
            tile.polys.push_back(quad);
        }
    return tile;
}

inline NavWriterTileSet NavTileSetOf(float tileSize, std::vector<NavWriterTile> tiles, int maxPolys = 256)
{
    NavWriterTileSet set;
    set.params.origin[0] = set.params.origin[1] = set.params.origin[2] = 0.0f;
    set.params.tileWidth = tileSize;
    set.params.tileHeight = tileSize;
    set.params.maxTiles = static_cast<std::int32_t>(tiles.size() < 4 ? 4 : tiles.size());
    set.params.maxPolys = maxPolys;
    set.tiles = std::move(tiles);
    return set;
}

// A mesh loaded from the set's blob; null (and a test failure) when it does not load.
struct LoadedNavMesh
{
    TiledNavMesh* mesh = nullptr;
    NavStatus status = 0;
    explicit LoadedNavMesh(const std::vector<std::uint8_t>& blob)
    {
        mesh = TiledNavMesh::Create();
        status = mesh->InitFromTileSet(blob.data(), blob.size());
    }
    explicit LoadedNavMesh(const NavWriterTileSet& set) : LoadedNavMesh(WriteNavMeshTileSet(set)) {}
    ~LoadedNavMesh() { TiledNavMesh::Destroy(mesh); }
    LoadedNavMesh(const LoadedNavMesh&) = delete;
    LoadedNavMesh& operator=(const LoadedNavMesh&) = delete;
    TiledNavMesh* operator->() const { return mesh; }
};

// The links of one polygon, in list order.
inline std::vector<NavMeshLink> NavLinksOf(const TiledNavMesh& mesh, PolyRef ref)
{
    std::vector<NavMeshLink> links;
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(mesh.GetTileAndPolyByRef(ref, &tile, &poly)))
        return links;
    for (std::uint32_t i = poly->firstLink; i != kNavNullLink && links.size() < 1000; i = tile->links[i].next)
        links.push_back(tile->links[i]);
    return links;
}

// The tile slot at grid (x, y) layer 0 and the reference of its polygon index.
inline PolyRef NavPolyRefAt(const TiledNavMesh& mesh, int x, int y, int poly, int layer = 0)
{
    const MeshTileSlot* tile = mesh.GetTileAt(x, y, layer);
    return tile != nullptr ? mesh.GetPolyRefBase(tile) | static_cast<PolyRef>(poly) : 0;
}

// Counts live blocks through the allocation hooks and fails the n-th allocation when asked.
struct CountingNavAlloc
{
    static inline int live = 0;
    static inline int calls = 0;
    static inline int failAt = -1;
    static void* Allocate(std::size_t size, int hint)
    {
        if (calls++ == failAt)
            return nullptr;
        ++live;
        return NavAllocDefault(size, hint);
    }
    static void Free(void* pointer)
    {
        --live;
        NavFreeDefault(pointer);
    }
    CountingNavAlloc(int fail = -1)
    {
        live = 0;
        calls = 0;
        failAt = fail;
        NavSetAllocHooks(&Allocate, &Free);
    }
    ~CountingNavAlloc() { NavSetAllocHooks(nullptr, nullptr); }
};

// Baked navigation tile sets on outside bytes: whatever the bytes, a status word; a set that
// loads answers its in-tile queries and link walks within the tile data it copied.

#include "tests/fuzz/FuzzTarget.h"

#include "External/NavLib/Mesh/Source/TiledNavMesh.h"

#include <cstdint>

namespace
{
void ExerciseTile(const TiledNavMesh& mesh, const MeshTileSlot& tile)
{
    const NavMeshTileHeader& header = *tile.header;
    PolyRef found[64];
    const int count = mesh.QueryPolygonsInTile(&tile, header.bmin, header.bmax, found, 64);
    TOVAK_FUZZ_CHECK(count >= 0 && count <= 64);
    for (int i = 0; i < count; ++i)
        TOVAK_FUZZ_CHECK(mesh.IsValidPolyRef(found[i]));
    float centre[3], extents[3], nearest[3];
    for (int k = 0; k < 3; ++k)
    {
        centre[k] = (header.bmin[k] + header.bmax[k]) * 0.5f;
        extents[k] = (header.bmax[k] - header.bmin[k]) * 0.5f + 1.0f;
    }
    const PolyRef nearestRef = mesh.FindNearestPolyInTile(&tile, centre, extents, nearest);
    TOVAK_FUZZ_CHECK(nearestRef == 0 || mesh.IsValidPolyRef(nearestRef));
    const PolyRef base = mesh.GetPolyRefBase(&tile);
    for (int p = 0; p < header.polyCount; ++p)
    {
        const PolyRef ref = base | static_cast<PolyRef>(p);
        int steps = 0;
        for (std::uint32_t link = tile.polys[p].firstLink; link != kNavNullLink; link = tile.links[link].next)
        {
            TOVAK_FUZZ_CHECK(link < static_cast<std::uint32_t>(header.maxLinkCount));
            TOVAK_FUZZ_CHECK(mesh.IsValidPolyRef(tile.links[link].ref));
            TOVAK_FUZZ_CHECK(++steps <= header.maxLinkCount);
        }
        if (tile.polys[p].GetType() == kNavPolyTypeOffMeshConnection)
        {
            float start[3], end[3];
            (void)mesh.GetOffMeshConnectionPolyEndPoints(0, ref, start, end);
        }
    }
}
} // namespace

TOVAK_FUZZ_TARGET(navmesh_tiles)
{
    TiledNavMesh* mesh = TiledNavMesh::Create();
    if (mesh == nullptr)
        return 0;
    const NavStatus status = mesh->InitFromTileSet(data, size);
    TOVAK_FUZZ_CHECK(NavStatusFailed(status) != NavStatusSucceeded(status));
    if (NavStatusSucceeded(status))
    {
        for (int t = 0; t < mesh->GetMaxTiles(); ++t)
            if (mesh->GetTile(t)->header != nullptr)
                ExerciseTile(*mesh, *mesh->GetTile(t));
    }
    TiledNavMesh::Destroy(mesh);
    return 0;
}

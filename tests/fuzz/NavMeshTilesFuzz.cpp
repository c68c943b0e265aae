// Baked navigation tile sets on outside bytes: whatever the bytes, a status word; a set that
// loads answers its in-tile queries, link walks, nearest polygons, a path search between two
// points of its bounds, the straight path, a ray cast and the distance to the nearest wall within
// the tile data it copied, each walk within its step limit.

#include "tests/fuzz/FuzzTarget.h"

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"

#include <cstdint>

namespace
{
// Loads the input as a tile set and, only if that succeeds, questions the resulting mesh. Each
// filled tile is first examined alone, through its polygons and their links; then one search runs
// from the lowest corner of the first filled tile to the highest corner of the last. The checks
// cover returned counts, references and link indices, while the status of several queries is
// ignored because failure is a valid answer. The mesh must outlive the query object, which works
// on it by pointer.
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
        // Half the size plus a margin of 1: bounds 0 to 10 give centre 5 and extent 6, so the box
        // spans -1 to 11. A flat tile still gets a box with thickness.
        extents[k] = (header.bmax[k] - header.bmin[k]) * 0.5f + 1.0f;
    }
    const PolyRef nearestRef = mesh.FindNearestPolyInTile(&tile, centre, extents, nearest);
    // Zero means no polygon was found, which is allowed.
    TOVAK_FUZZ_CHECK(nearestRef == 0 || mesh.IsValidPolyRef(nearestRef));
    const PolyRef base = mesh.GetPolyRefBase(&tile);
    for (int p = 0; p < header.polyCount; ++p)
    {
        const PolyRef ref = base | static_cast<PolyRef>(p);
        int steps = 0;
        // Links form a list chained by index through the tile's link array. The index is checked
        // before it is used to read that array.
        for (std::uint32_t link = tile.polys[p].firstLink; link != kNavNullLink; link = tile.links[link].next)
        {
            TOVAK_FUZZ_CHECK(link < static_cast<std::uint32_t>(header.maxLinkCount));
            TOVAK_FUZZ_CHECK(mesh.IsValidPolyRef(tile.links[link].ref));
            // A list without a cycle cannot visit more links than the array holds, so with 4 links
            // a fifth step stops the walk.
            TOVAK_FUZZ_CHECK(++steps <= header.maxLinkCount);
        }
        if (tile.polys[p].GetType() == kNavPolyTypeOffMeshConnection)
        {
            float start[3], end[3];
            (void)mesh.GetOffMeshConnectionPolyEndPoints(0, ref, start, end);
        }
    }
}
void SearchAcross(const TiledNavMesh& mesh, const MeshTileSlot& first, const MeshTileSlot& last)
{
    NavMeshQuery* query = NavMeshQuery::Create();
    if (query == nullptr || NavStatusFailed(query->Init(&mesh, 256)))
    {
        NavMeshQuery::Destroy(query);
        return;
    }
    QueryFilter filter;
    const float extents[3] = {4.0f, 8.0f, 4.0f};
    // Zeroed because the lookups' status is ignored: a lookup that writes nothing then still reads
    // as no polygon.
    PolyRef startRef = 0, endRef = 0;
    (void)query->FindNearestPoly(first.header->bmin, extents, &filter, &startRef, nullptr);
    (void)query->FindNearestPoly(last.header->bmax, extents, &filter, &endRef, nullptr);
    NavStatus status = query->InitSlicedFindPath(startRef, endRef, first.header->bmin, last.header->bmax, &filter);
    // Bounds the search to 64 rounds of 16 iterations, 1024 in all, even if it still reports
    // progress.
    for (int round = 0; round < 64 && NavStatusInProgress(status); ++round)
        status = query->UpdateSlicedFindPath(16, nullptr);
    PolyRef path[64];
    int count = 0;
    // Called however the loop ended, and its status replaces the search's. The count starts at 0
    // in case nothing is written.
    status = query->FinalizeSlicedFindPath(path, &count, 64);
    TOVAK_FUZZ_CHECK(count >= 0 && count <= 64);
    // Only the first count entries of the path are set, so an empty path is not passed on.
    if (NavStatusSucceeded(status) && count > 0)
    {
        float corners[16 * 3];
        std::uint8_t flags[16];
        PolyRef refs[16];
        int cornerCount = 0;
        (void)query->FindStraightPath(first.header->bmin, last.header->bmax, path, count, corners, flags, refs,
                                      &cornerCount, 16);
        TOVAK_FUZZ_CHECK(cornerCount >= 0 && cornerCount <= 16);
    }
    // The ray cast and wall distance need only a start polygon, so they run even when the path
    // search failed.
    if (startRef != 0)
    {
        float t = 0.0f, hit[3], normal[3];
        PolyRef visited[32];
        int visitedCount = 0;
        (void)query->Raycast(startRef, first.header->bmin, last.header->bmax, &filter, &t, hit, normal, visited,
                             &visitedCount, 32);
        TOVAK_FUZZ_CHECK(visitedCount >= 0 && visitedCount <= 32);
        float distance = 0.0f;
        (void)query->FindDistanceToWall(startRef, first.header->bmin, 8.0f, &filter, &distance, hit, normal);
    }
    NavMeshQuery::Destroy(query);
}
} // namespace

TOVAK_FUZZ_TARGET(navmesh_tiles)
{
    TiledNavMesh* mesh = TiledNavMesh::Create();
    if (mesh == nullptr)
        return 0;
    const NavStatus status = mesh->InitFromTileSet(data, size);
    // Exactly one of the two must hold; a status that is neither, such as one still in progress,
    // fails here.
    TOVAK_FUZZ_CHECK(NavStatusFailed(status) != NavStatusSucceeded(status));
    if (NavStatusSucceeded(status))
    {
        const MeshTileSlot* first = nullptr;
        const MeshTileSlot* last = nullptr;
        for (int t = 0; t < mesh->GetMaxTiles(); ++t)
        {
            // A slot without a header holds no tile.
            if (mesh->GetTile(t)->header == nullptr)
                continue;
            ExerciseTile(*mesh, *mesh->GetTile(t));
            // Keeps the first filled slot while the last moves on: filled slots 2, 5 and 7 give 2
            // and 7. With a single filled slot both are the same tile.
            first = first != nullptr ? first : mesh->GetTile(t);
            last = mesh->GetTile(t);
        }
        // A set may load without any filled slot; when first is set, last is too.
        if (first != nullptr)
            SearchAcross(*mesh, *first, *last);
    }
    TiledNavMesh::Destroy(mesh);
    return 0;
}

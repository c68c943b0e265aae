/*
 * Answers path, proximity, height and raycast questions on a tiled navigation mesh, with results
 * written to caller buffers and success reported mostly as a NavStatus. Init comes first, since
 * the mesh, node pools and open list are null until then. A long path search is spread over
 * several calls: InitSlicedFindPath sets it up, UpdateSlicedFindPath is repeated, and one of the
 * two finalize calls writes the polygon path, which FindStraightPath can take as input. The search
 * lives in m_Query between those calls, so one query object carries one sliced search at a time.
 */
#pragma once

#include <cstdint>

#include "External/NavLib/Mesh/Source/NavQueryFilter.h"
#include "External/NavLib/Mesh/Source/SearchNodePool.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"

// Answers the heights of ground polygons in place of their detail meshes when set.
class NavHeightQuery
{
public:
    // Virtual so that an implementation can be deleted through a pointer to this interface.
    virtual ~NavHeightQuery() = default;
    virtual NavStatus GetHeight(PolyRef ref, const float* pos, float* outHeight) const = 0;
};

// Straight path point flags.
constexpr std::uint8_t kStraightPathStart = 1;
constexpr std::uint8_t kStraightPathEnd = 2;
constexpr std::uint8_t kStraightPathOffMeshConnection = 4;

// Queries over one mesh: polygon searches, straight paths, nearest polygons, closest points and
// heights. Owns its node pools; not the mesh, the filter or the height query. One thread at a time.
class NavMeshQuery
{
public:
    static NavMeshQuery* Create();
    static void Destroy(NavMeshQuery* query);

    NavMeshQuery() = default;
    ~NavMeshQuery();
    // The pools are held as raw pointers, so a member-wise copy would leave two objects owning the
    // same pools.
    NavMeshQuery(const NavMeshQuery&) = delete;
    NavMeshQuery& operator=(const NavMeshQuery&) = delete;

    // maxNodes 1 .. 65535.
    NavStatus Init(const TiledNavMesh* mesh, int maxNodes);
    const TiledNavMesh* GetAttachedNavMesh() const { return m_Mesh; }
    // Stores the pointer alone, so the object must outlive its use here; null goes back to the
    // detail meshes.
    void SetHeightQuery(const NavHeightQuery* heightQuery) { m_HeightQuery = heightQuery; }

    // The filter is kept by pointer for the later update and finalize calls, so it must stay alive
    // until the search ends, or be replaced through RebaseSlicedFilter when it moves.
    NavStatus InitSlicedFindPath(PolyRef startRef, PolyRef endRef, const float* startPos, const float* endPos,
                                 const QueryFilter* filter);
    NavStatus UpdateSlicedFindPath(int maxIterations, int* outDoneIterations);
    NavStatus FinalizeSlicedFindPath(PolyRef* path, int* pathCount, int maxPath);
    // The sliced search's filter, and its new place when its owner moved it (same contents).
    const QueryFilter* GetSlicedFilter() const { return m_Query.filter; }
    // Swaps only the pointer and recomputes nothing. Costs already gathered by the search came
    // from the old filter, so different contents would mix two cost scales in one search.
    void RebaseSlicedFilter(const QueryFilter* filter) { m_Query.filter = filter; }
    NavStatus FinalizeSlicedFindPathPartial(const PolyRef* existing, int existingCount, PolyRef* path, int* pathCount,
                                            int maxPath);
    // The three output arrays run in parallel, one entry per point, with three floats per point in
    // straightPath.
    NavStatus FindStraightPath(const float* startPos, const float* endPos, const PolyRef* path, int pathCount,
                               float* straightPath, std::uint8_t* straightPathFlags, PolyRef* straightPathRefs,
                               int* straightPathCount, int maxStraightPath) const;

    // The polygon and tile pointers must belong to the references passed beside them;
    // GetPortalPointsByRef takes the references alone.
    NavStatus GetPortalPoints(PolyRef from, const NavMeshPoly* fromPoly, const MeshTileSlot* fromTile, PolyRef to,
                              const NavMeshPoly* toPoly, const MeshTileSlot* toTile, float* left, float* right) const;
    NavStatus GetPortalPointsByRef(PolyRef from, PolyRef to, float* left, float* right, std::uint8_t* fromType,
                                   std::uint8_t* toType) const;
    NavStatus GetEdgeMidPoint(PolyRef from, const NavMeshPoly* fromPoly, const MeshTileSlot* fromTile, PolyRef to,
                              const NavMeshPoly* toPoly, const MeshTileSlot* toTile, float* mid) const;

    NavStatus QueryPolygons(const float* center, const float* extents, const QueryFilter* filter, PolyRef* polys,
                            int* polyCount, int maxPolys) const;
    // Returns the count instead of a status, so a result equal to maxPolys does not tell whether
    // more polygons matched.
    int QueryPolygonsInTile(const MeshTileSlot* tile, const float* qmin, const float* qmax, const QueryFilter* filter,
                            PolyRef* polys, int maxPolys) const;
    NavStatus FindNearestPoly(const float* center, const float* extents, const QueryFilter* filter, PolyRef* nearestRef,
                              float* nearestPoint) const;
    NavStatus ClosestPointOnPoly(PolyRef ref, const float* pos, float* closest) const;
    NavStatus ClosestPointOnPolyBoundary(PolyRef ref, const float* pos, float* closest) const;
    NavStatus GetPolyHeight(PolyRef ref, const float* pos, float* height) const;
    NavStatus GetPolyHeightFromDetail(const MeshTileSlot* tile, const NavMeshPoly* poly, const float* pos,
                                      float* height) const;
    NavStatus GetPolyHeightFromPolygon(const MeshTileSlot* tile, const NavMeshPoly* poly, const float* pos,
                                       float* height) const;
    NavStatus FindNearestPolyAwayFromWalls(const float* center, const float* extents, const QueryFilter* filter,
                                           PolyRef* nearestRef, float* nearestPoint);
    NavStatus PushAwayFromWalls(const float* pos, PolyRef ref, const QueryFilter* filter, const float* origin,
                                PolyRef* outRef, float* outPos);
    NavStatus Raycast(PolyRef startRef, const float* startPos, const float* endPos, const QueryFilter* filter,
                      float* t, float* hitPos, float* hitNormal, PolyRef* path, int* pathCount, int maxPath) const;
    NavStatus RaycastWide(PolyRef startRef, const float* startPos, const float* endPos, const QueryFilter* filter,
                          float radius, float* t, float* hitPos, float* hitNormal, PolyRef* path, int* pathCount,
                          int maxPath) const;
    NavStatus FindDistanceToWall(PolyRef startRef, const float* center, float maxRadius, const QueryFilter* filter,
                                 float* distance, float* hitPos, float* hitNormal);
    NavStatus MoveAlongSurface(PolyRef startRef, const float* startPos, const float* endPos, const QueryFilter* filter,
                               float* resultPos, PolyRef* visited, int* visitedCount, int maxVisited);
    // resultRefs and resultParents are parallel arrays, so both need room for maxResult entries.
    NavStatus FindLocalNeighbourhood(PolyRef startRef, const float* center, float radius, const QueryFilter* filter,
                                     PolyRef* resultRefs, PolyRef* resultParents, int* resultCount, int maxResult);
    NavStatus GetPolyWallSegments(PolyRef ref, const QueryFilter* filter, float* segments, PolyRef* segmentRefs,
                                  int* segmentCount, int maxSegments) const;
    NavStatus RaycastWithCost(PolyRef startRef, const float* startPos, const float* endPos, const QueryFilter* filter,
                              float* t, float* hitNormal, std::uint32_t* blockingFlags, float* cost) const;
    NavStatus FindClosestEdge(PolyRef startRef, const float* center, const QueryFilter* filter,
                              std::uint32_t* outFlags, float* outNormal, float* outPoint);
    NavStatus SweepCircle(PolyRef startRef, const float* startPos, const float* endPos, float radius,
                          const QueryFilter* filter, std::uint32_t* outFlags, float* outNormal, float* outT);
    bool GetPolyEdge(PolyRef ref, int edge, float* a, float* b) const;
    // No capacity is passed: out must have room for three floats for each vertex of the polygon.
    int GetPolyVerts(const MeshTileSlot* tile, const NavMeshPoly* poly, float* out) const;
    // Per edge the target of a link on it (the last in list order), 0 when none.
    void GetPolyNeighbourRefs(const MeshTileSlot* tile, const NavMeshPoly* poly, PolyRef* out) const;
    bool PassesFilter(PolyRef ref, const QueryFilter* filter) const;
    // 0xFFFF for an invalid reference.
    std::uint32_t GetPolyFlags(PolyRef ref) const;

    // Null before Init. The pool stays owned by the query, so the pointer must not be kept past
    // the query's lifetime.
    const SearchNodePool* GetNodePool() const { return m_NodePool; }
    // Zero heuristic for benchmarks against plain Dijkstra order.
    void SetHeuristicScaleForTest(float scale) { m_HeuristicScale = scale; }

private:
    // What a sliced search carries from one call to the next. Each member has an initializer, so a
    // default-constructed value means that no search is set up.
    struct SlicedState
    {
        NavStatus status = 0;
        // Points at a node owned by a pool; clearing or reusing that pool before the path is
        // finalized would leave it stale.
        SearchNode* lastBestNode = nullptr;
        float lastBestNodeCost = 0.0f;
        PolyRef startRef = 0;
        PolyRef endRef = 0;
        float startPos[3] = {0.0f, 0.0f, 0.0f};
        float endPos[3] = {0.0f, 0.0f, 0.0f};
        const QueryFilter* filter = nullptr;
    };

    // Frees nothing: the filter and the node are borrowed, and the pools keep their contents.
    void ClearSlicedState() { m_Query = SlicedState(); }
    // The closest-edge and sweep searches: Dijkstra over edges, walls entered as reference 0.
    template <class EdgeCost>
    NavStatus EdgeSearch(PolyRef startRef, const QueryFilter* filter, EdgeCost edgeCost, std::uint32_t* outFlags,
                         SearchNode** stopNode, float* a, float* b);
    // A wall comes in as reference 0, which names no polygon, so parent and edge are what identify
    // it.
    void Relax(PolyRef ref, float cost, SearchNode* parent, int edge);
    // The return value is the number of references written, so the status goes out through the
    // reference parameter.
    int WritePathFromNode(SearchNode* node, PolyRef* path, int maxPath, NavStatus& status) const;

    // Borrowed, so the mesh must outlive the query's use of it.
    const TiledNavMesh* m_Mesh = nullptr;
    const NavHeightQuery* m_HeightQuery = nullptr;
    SlicedState m_Query;
    // Kept apart from m_NodePool, so a search working in one pool leaves the nodes of the other
    // alone.
    SearchNodePool* m_TinyNodePool = nullptr;
    SearchNodePool* m_NodePool = nullptr;
    SearchNodeQueue* m_OpenList = nullptr;
    // Multiplies the A* distance estimate: 100 units left count as 99.9, and a scale of 0 leaves
    // only the cost so far, which is Dijkstra order. An estimate above the true remaining cost can
    // make A* miss the cheapest route, so raising this, or using filter costs well below 1 per
    // unit, gives up that guarantee.
    float m_HeuristicScale = 0.999f;
};

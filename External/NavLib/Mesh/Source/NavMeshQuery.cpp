/*
 * Answers questions about a tiled navigation mesh: polygons in a box, closest points and heights
 * on a polygon, and paths. A path search runs in slices: Init provides the node pool and open
 * list, InitSlicedFindPath seeds them, UpdateSlicedFindPath expands nodes over as many calls as
 * wanted, and one of the two finalizers writes the polygon list. m_Query carries the state between
 * these calls, so one object runs one sliced search at a time. FindStraightPath turns a polygon
 * list into corner points. The public lookups by position or ref leave the search state alone.
 */
#include "External/NavLib/Mesh/Source/NavMeshQuery.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <utility>

#include "External/NavLib/Mesh/Source/NavAlloc.h"
#include "External/NavLib/Mesh/Source/NavMath.h"

namespace
{
constexpr int kTinyPoolNodes = 64;
constexpr int kTinyPoolHash = 32;
// FindNearestPoly compares at most this many polygons, in the order QueryPolygons finds them.
constexpr int kMaxNearestCandidates = 128;
constexpr int kMaxTilesPerCell = 32;

// Builds the object in memory from the allocation hook, so it must be released with DeletePooled
// and not with delete. A failed allocation comes back as null without running the constructor.
template <class T>
T* NewPooled()
{
    void* memory = NavAlloc(sizeof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// Takes the pointer by reference and nulls it, so a member can be released twice or rebuilt
// without pointing at freed memory. The destructor is called by hand because the memory did not
// come from new.
template <class T>
void DeletePooled(T*& object)
{
    if (object == nullptr)
        return;
    object->~T();
    NavFree(object);
    object = nullptr;
}

bool Finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A tile coordinate of a world coordinate, clamped to the cells that hold tiles before the
// conversion, so that a huge value neither overflows nor widens the scan past the mesh.
int ClampedCell(float world, float origin, float size, int lo, int hi)
{
    const float cell = std::floor((world - origin) / size);
    // Written as a negated comparison so that NaN also ends up at lo. The range checks come before
    // the cast because converting an out-of-range float to int is undefined. Example: world 100,
    // origin 0 and size 32 give floor(3.125) = 3.
    if (!(cell >= static_cast<float>(lo)))
        return lo;
    if (cell > static_cast<float>(hi))
        return hi;
    return static_cast<int>(cell);
}

// out needs room for three floats per vertex; the callers' arrays hold kNavMaxVertsPerPoly of
// them.
void PolyVerts(const MeshTileSlot* tile, const NavMeshPoly* poly, float* out)
{
    for (int i = 0; i < poly->vertCount; ++i)
        VectorCopy(&out[i * 3], &tile->verts[poly->verts[i] * 3]);
}
} // namespace

NavMeshQuery* NavMeshQuery::Create()
{
    return NewPooled<NavMeshQuery>();
}

void NavMeshQuery::Destroy(NavMeshQuery* query)
{
    DeletePooled(query);
}

// Releases only what Init allocated; the mesh is borrowed and must outlive its use here.
NavMeshQuery::~NavMeshQuery()
{
    DeletePooled(m_TinyNodePool);
    DeletePooled(m_NodePool);
    DeletePooled(m_OpenList);
}

// May be called again, for another mesh or node count: pools that are large enough are cleared and
// reused, smaller ones are rebuilt. A sliced search in progress is lost.
NavStatus NavMeshQuery::Init(const TiledNavMesh* mesh, int maxNodes)
{
    // Pool indices are 16 bits, 0xFFFF meaning none.
    if (mesh == nullptr || maxNodes <= 0 || maxNodes > SearchNodePool::kMaxNodes)
        return kNavFailure | kNavInvalidParam;
    m_Mesh = mesh;
    if (m_NodePool == nullptr || m_NodePool->GetCapacity() < maxNodes)
    {
        DeletePooled(m_NodePool);
        m_NodePool = NewPooled<SearchNodePool>();
        // About four nodes per hash bucket, rounded up to a power of two: 1000 nodes give 250 and
        // then 256. Below 4 nodes the quotient is 0, for which NextPow2 wraps round to 0, hence
        // the floor of 1.
        int hashSize = static_cast<int>(NextPow2(static_cast<std::uint32_t>(maxNodes / 4)));
        if (hashSize < 1)
            hashSize = 1;
        if (m_NodePool == nullptr || !m_NodePool->Init(maxNodes, hashSize))
            return kNavFailure | kNavOutOfMemory;
    }
    else
    {
        m_NodePool->Clear();
    }
    if (m_TinyNodePool == nullptr)
    {
        m_TinyNodePool = NewPooled<SearchNodePool>();
        if (m_TinyNodePool == nullptr || !m_TinyNodePool->Init(kTinyPoolNodes, kTinyPoolHash))
            return kNavFailure | kNavOutOfMemory;
    }
    else
    {
        m_TinyNodePool->Clear();
    }
    if (m_OpenList == nullptr || m_OpenList->GetCapacity() < maxNodes)
    {
        DeletePooled(m_OpenList);
        m_OpenList = NewPooled<SearchNodeQueue>();
        if (m_OpenList == nullptr || !m_OpenList->Init(maxNodes))
            return kNavFailure | kNavOutOfMemory;
    }
    else
    {
        m_OpenList->Clear();
    }
    // The nodes m_Query could point at were just cleared or freed, so its state has to go too.
    ClearSlicedState();
    return kNavSuccess;
}

// Keeps the filter pointer, not a copy, so the filter must stay alive until the search is
// finalized.
NavStatus NavMeshQuery::InitSlicedFindPath(PolyRef startRef, PolyRef endRef, const float* startPos,
                                           const float* endPos, const QueryFilter* filter)
{
    ClearSlicedState();
    // Set before the checks, so that after a rejected call UpdateSlicedFindPath does nothing and
    // the finalizers report failure.
    m_Query.status = kNavFailure;
    m_Query.startRef = startRef;
    m_Query.endRef = endRef;
    if (startPos != nullptr)
        VectorCopy(m_Query.startPos, startPos);
    if (endPos != nullptr)
        VectorCopy(m_Query.endPos, endPos);
    m_Query.filter = filter;
    if (m_Mesh == nullptr || m_NodePool == nullptr || filter == nullptr || startPos == nullptr || endPos == nullptr ||
        !Finite3(startPos) || !Finite3(endPos))
        return kNavFailure | kNavInvalidParam;
    if (startRef == 0 || endRef == 0 || !m_Mesh->IsValidPolyRef(startRef) || !m_Mesh->IsValidPolyRef(endRef))
        return kNavFailure | kNavInvalidParam;
    // No node is created in this case. FinalizeSlicedFindPath recognises the equal refs and
    // returns the single polygon without looking at lastBestNode.
    if (startRef == endRef)
    {
        m_Query.status = kNavSuccess;
        return kNavSuccess;
    }
    m_NodePool->Clear();
    m_OpenList->Clear();
    float closest[3];
    ClosestPointOnPoly(startRef, endPos, closest);
    // Estimated remaining cost: the straight distance from the point of this polygon nearest the
    // goal, times the scale. It is also the first value that a neighbour must beat to become
    // lastBestNode.
    const float heuristic = VectorDist(closest, endPos) * m_HeuristicScale;
    SearchNode* start = m_NodePool->GetNode(startRef);
    VectorCopy(start->pos, startPos);
    start->SetParent(0);
    start->cost = 0.0f;
    start->total = heuristic;
    start->id = startRef;
    start->SetFlags(SearchNode::kOpen);
    m_OpenList->Push(start);
    m_Query.status = kNavInProgress;
    m_Query.lastBestNode = start;
    m_Query.lastBestNodeCost = heuristic;
    return m_Query.status;
}

// Runs at most maxIterations expansions of the A* search and leaves everything in place for the
// next call. When no search is in progress, or an end ref has gone stale, outDoneIterations is not
// written.
NavStatus NavMeshQuery::UpdateSlicedFindPath(int maxIterations, int* outDoneIterations)
{
    if (!NavStatusInProgress(m_Query.status))
        return m_Query.status;
    // The mesh can change between slices, so the end refs are checked again on each call before
    // nodes are expanded.
    if (!m_Mesh->IsValidPolyRef(m_Query.startRef) || !m_Mesh->IsValidPolyRef(m_Query.endRef))
    {
        m_Query.status = kNavFailure;
        return kNavFailure;
    }
    const QueryFilter& filter = *m_Query.filter;
    int iterations = 0;
    while (iterations < maxIterations && !m_OpenList->Empty())
    {
        ++iterations;
        SearchNode* best = m_OpenList->Pop();
        best->SetFlags(SearchNode::kClosed);
        // The search ends when the goal is taken from the open list, not when it is first seen,
        // because a cheaper way into it may still turn up in between.
        if (best->id == m_Query.endRef)
        {
            m_Query.lastBestNode = best;
            // Swaps the in-progress state for success but keeps detail bits such as kNavOutOfNodes
            // collected in earlier slices.
            m_Query.status = (m_Query.status & kNavDetailMask) | kNavSuccess;
            if (outDoneIterations != nullptr)
                *outDoneIterations = iterations;
            return m_Query.status;
        }
        const PolyRef bestRef = best->id;
        const MeshTileSlot* bestTile = nullptr;
        const NavMeshPoly* bestPoly = nullptr;
        if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(bestRef, &bestTile, &bestPoly)))
        {
            m_Query.status = kNavFailure;
            if (outDoneIterations != nullptr)
                *outDoneIterations = iterations;
            return kNavFailure;
        }
        // The polygon this one was reached from is looked up so that the loop below does not step
        // straight back into it. The start node has none, and parentRef stays 0.
        PolyRef parentRef = 0;
        if (const SearchNode* parent = m_NodePool->GetNodeAtIndex(best->GetParent()))
        {
            parentRef = parent->id;
            if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(parentRef, nullptr, nullptr)))
            {
                m_Query.status = kNavFailure;
                if (outDoneIterations != nullptr)
                    *outDoneIterations = iterations;
                return kNavFailure;
            }
        }
        for (std::uint32_t i = bestPoly->firstLink; i != kNavNullLink; i = bestTile->links[i].next)
        {
            const PolyRef neighbourRef = bestTile->links[i].ref;
            if (neighbourRef == 0 || neighbourRef == parentRef)
                continue;
            const MeshTileSlot* neighbourTile = nullptr;
            const NavMeshPoly* neighbourPoly = nullptr;
            if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(neighbourRef, &neighbourTile, &neighbourPoly)))
                continue;
            if (!filter.PassFilter(neighbourRef, neighbourTile, neighbourPoly))
                continue;
            // Null means that the pool is full. The search goes on with the nodes it has, and the
            // detail bit tells the caller that the result may not be the best path.
            SearchNode* node = m_NodePool->GetNode(neighbourRef);
            if (node == nullptr)
            {
                m_Query.status |= kNavOutOfNodes;
                continue;
            }
            // A node without flags is new. Its position is chosen once, from the first polygon
            // that reaches it, and stays the same if a cheaper parent is found later.
            if (node->GetFlags() == 0)
            {
                float left[3], right[3];
                if (NavStatusFailed(GetPortalPointsByRef(bestRef, neighbourRef, left, right, nullptr, nullptr)))
                    return kNavFailure;
                float d[3];
                VectorSub(d, right, left);
                const float lengthSqr = VectorLengthSqr(d);
                if (lengthSqr > 0.0001f)
                {
                    float fromLeft[3];
                    VectorSub(fromLeft, best->pos, left);
                    // Takes the point of the portal nearest to the current position, kept 5% away
                    // from both ends so that the path does not run through corners. On a portal of
                    // length 10, a projection at t = 0.02 moves to 0.05, which is 0.5 from the
                    // left end.
                    float t = VectorDot(fromLeft, d) / lengthSqr;
                    t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
                    VectorMad(node->pos, left, d, t);
                }
                else
                {
                    // Portals of up to 0.01 in length, such as the single points of off-mesh
                    // connections, have no usable direction to project on.
                    VectorCopy(node->pos, left);
                }
            }
            float cost = best->cost + GetTraversalCost(best->pos, node->pos, bestTile, bestPoly, filter);
            float heuristic = 0.0f;
            // In the goal polygon the last leg to endPos is added as real cost and the estimate is
            // 0, so its total compares fairly with nodes that still carry an estimate.
            if (neighbourRef == m_Query.endRef)
            {
                cost += GetTraversalCost(node->pos, m_Query.endPos, neighbourTile, neighbourPoly, filter);
            }
            else
            {
                float closest[3];
                ClosestPointOnPoly(neighbourRef, m_Query.endPos, closest);
                heuristic = VectorDist(closest, m_Query.endPos) * m_HeuristicScale;
            }
            // Remembers the node with the smallest estimate so far. If the goal is never reached,
            // the path is written up to this node.
            if (heuristic < m_Query.lastBestNodeCost)
            {
                m_Query.lastBestNodeCost = heuristic;
                m_Query.lastBestNode = node;
            }
            const float total = cost + heuristic;
            const std::uint32_t flags = node->GetFlags();
            // A known node is touched only when the new total is strictly lower. This holds for
            // closed nodes as well, which are then opened again.
            if ((flags & SearchNode::kOpen) && total >= node->total)
                continue;
            if ((flags & SearchNode::kClosed) && total >= node->total)
                continue;
            node->SetParent(m_NodePool->GetNodeIndex(best));
            node->id = neighbourRef;
            node->cost = cost;
            node->total = total;
            // An open node is already in the queue and only has to move to match its lower total;
            // pushing it again would enter it twice. New and closed nodes are not in the queue.
            if (flags & SearchNode::kOpen)
            {
                m_OpenList->Modify(node);
            }
            else
            {
                node->SetFlags(SearchNode::kOpen);
                m_OpenList->Push(node);
            }
        }
    }
    // An exhausted open list also counts as success, even when the goal was not reached;
    // FinalizeSlicedFindPath adds kNavPartialResult in that case.
    if (m_OpenList->Empty())
        m_Query.status = (m_Query.status & kNavDetailMask) | kNavSuccess;
    if (outDoneIterations != nullptr)
        *outDoneIterations = iterations;
    return m_Query.status;
}

// Reverses the parent chain ending at node and writes it from its start; the count written.
int NavMeshQuery::WritePathFromNode(SearchNode* node, PolyRef* path, int maxPath, NavStatus& status) const
{
    // Parent chains are bounded by the pool; a longer walk can only be a cycle.
    const int limit = m_NodePool->GetNodeCount() + 1;
    SearchNode* previous = nullptr;
    int steps = 0;
    while (node != nullptr && steps++ < limit)
    {
        // The next node must be read before SetParent overwrites the link to it. For a chain C to
        // B to A, with A the start, the links afterwards run A to B to C and previous is A. The
        // search tree is altered, so the search cannot go on after this.
        SearchNode* next = m_NodePool->GetNodeAtIndex(node->GetParent());
        node->SetParent(m_NodePool->GetNodeIndex(previous));
        previous = node;
        node = next;
    }
    int n = 0;
    node = previous;
    steps = 0;
    while (node != nullptr && steps++ < limit)
    {
        path[n++] = node->id;
        // When the buffer fills, the part nearest the start is kept. A path that fits exactly also
        // sets kNavBufferTooSmall.
        if (n >= maxPath)
        {
            status |= kNavBufferTooSmall;
            break;
        }
        node = m_NodePool->GetNodeAtIndex(node->GetParent());
    }
    return n;
}

// May be called while the search is still in progress; the path then leads to the best node so
// far. pathCount must not be null.
NavStatus NavMeshQuery::FinalizeSlicedFindPath(PolyRef* path, int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (NavStatusFailed(m_Query.status))
    {
        ClearSlicedState();
        return kNavFailure;
    }
    if (path == nullptr || maxPath <= 0)
    {
        ClearSlicedState();
        return kNavFailure | kNavInvalidParam;
    }
    int n = 0;
    if (m_Query.startRef == m_Query.endRef)
    {
        path[n++] = m_Query.endRef;
    }
    else
    {
        // lastBestNode is the goal's own node only if the search got there; another polygon means
        // that the path stops short.
        if (m_Query.lastBestNode->id != m_Query.endRef)
            m_Query.status |= kNavPartialResult;
        n = WritePathFromNode(m_Query.lastBestNode, path, maxPath, m_Query.status);
    }
    // Saved first, because clearing the sliced state resets the status it is read from.
    const NavStatus details = m_Query.status & kNavDetailMask;
    ClearSlicedState();
    *pathCount = n;
    return kNavSuccess | details;
}

// Ends the search at the furthest polygon of an existing path that it has a node for, rather than
// at the node with the best estimate.
NavStatus NavMeshQuery::FinalizeSlicedFindPathPartial(const PolyRef* existing, int existingCount, PolyRef* path,
                                                      int* pathCount, int maxPath)
{
    *pathCount = 0;
    if (existing == nullptr || existingCount <= 0)
        return kNavFailure;
    if (NavStatusFailed(m_Query.status))
    {
        ClearSlicedState();
        return kNavFailure;
    }
    if (path == nullptr || maxPath <= 0)
    {
        ClearSlicedState();
        return kNavFailure | kNavInvalidParam;
    }
    int n = 0;
    if (m_Query.startRef == m_Query.endRef)
    {
        path[n++] = m_Query.endRef;
    }
    else
    {
        SearchNode* node = nullptr;
        // Goes backwards so that the first hit is the furthest along: with existing A, B, C, D and
        // nodes for A, B and C, the result runs from the start to C.
        for (int i = existingCount - 1; i >= 0 && node == nullptr; --i)
            node = m_NodePool->FindNode(existing[i]);
        if (node == nullptr)
            return kNavFailure;
        n = WritePathFromNode(node, path, maxPath, m_Query.status);
    }
    const NavStatus details = m_Query.status & kNavDetailMask;
    ClearSlicedState();
    *pathCount = n;
    return kNavSuccess | details;
}

// Finds the opening through which one polygon leads to the next, as two points. It needs a link
// between the two; being neighbours in the path is not enough.
NavStatus NavMeshQuery::GetPortalPoints(PolyRef from, const NavMeshPoly* fromPoly, const MeshTileSlot* fromTile,
                                        PolyRef to, const NavMeshPoly* toPoly, const MeshTileSlot* toTile, float* left,
                                        float* right) const
{
    const NavMeshLink* link = nullptr;
    for (std::uint32_t i = fromPoly->firstLink; i != kNavNullLink; i = fromTile->links[i].next)
    {
        if (fromTile->links[i].ref == to)
        {
            link = &fromTile->links[i];
            break;
        }
    }
    if (link == nullptr)
        return kNavFailure | kNavInvalidParam;
    if (fromPoly->GetType() == kNavPolyTypeOffMeshConnection)
    {
        // Leaving an off-mesh connection, the link's edge tells which of its two end vertices is
        // used. Both points are set to it, giving a portal of zero width.
        const float* v = &fromTile->verts[fromPoly->verts[link->edge < 2 ? link->edge : 0] * 3];
        VectorCopy(left, v);
        VectorCopy(right, v);
        return kNavSuccess;
    }
    if (toPoly->GetType() == kNavPolyTypeOffMeshConnection)
    {
        // Entering an off-mesh connection, the end it is entered at is known only from the
        // connection's own link back, so the search goes through the target's links. Without such
        // a link there is no portal.
        for (std::uint32_t i = toPoly->firstLink; i != kNavNullLink; i = toTile->links[i].next)
        {
            if (toTile->links[i].ref == from)
            {
                const std::uint8_t edge = toTile->links[i].edge;
                const float* v = &toTile->verts[toPoly->verts[edge < 2 ? edge : 0] * 3];
                VectorCopy(left, v);
                VectorCopy(right, v);
                return kNavSuccess;
            }
        }
        return kNavFailure | kNavInvalidParam;
    }
    const float* a = &fromTile->verts[fromPoly->verts[link->edge] * 3];
    // The modulo joins the last edge to vertex 0.
    const float* b = &fromTile->verts[fromPoly->verts[(link->edge + 1) % fromPoly->vertCount] * 3];
    VectorCopy(left, a);
    VectorCopy(right, b);
    // A link to another tile may cover only part of the edge, stored as fractions of 255. With
    // bmin 51 and bmax 204 the portal runs from 0.2 to 0.8 of the edge, or from 2 to 8 on an edge
    // of length 10.
    if (link->side != kNavSideInside && !(link->bmin == 0 && link->bmax == 255))
    {
        const float tmin = link->bmin / 255.0f;
        const float tmax = link->bmax / 255.0f;
        VectorLerp(left, a, b, tmin > 0.0f ? tmin : 0.0f);
        VectorLerp(right, a, b, tmax < 1.0f ? tmax : 1.0f);
    }
    return kNavSuccess;
}

// Resolves both refs first, so a stale one gives a failure before anything is written.
NavStatus NavMeshQuery::GetPortalPointsByRef(PolyRef from, PolyRef to, float* left, float* right,
                                             std::uint8_t* fromType, std::uint8_t* toType) const
{
    const MeshTileSlot* fromTile = nullptr;
    const NavMeshPoly* fromPoly = nullptr;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(from, &fromTile, &fromPoly)))
        return kNavFailure | kNavInvalidParam;
    const MeshTileSlot* toTile = nullptr;
    const NavMeshPoly* toPoly = nullptr;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(to, &toTile, &toPoly)))
        return kNavFailure | kNavInvalidParam;
    if (fromType != nullptr)
        *fromType = fromPoly->GetType();
    if (toType != nullptr)
        *toType = toPoly->GetType();
    return GetPortalPoints(from, fromPoly, fromTile, to, toPoly, toTile, left, right);
}

NavStatus NavMeshQuery::GetEdgeMidPoint(PolyRef from, const NavMeshPoly* fromPoly, const MeshTileSlot* fromTile,
                                        PolyRef to, const NavMeshPoly* toPoly, const MeshTileSlot* toTile,
                                        float* mid) const
{
    float left[3], right[3];
    const NavStatus status = GetPortalPoints(from, fromPoly, fromTile, to, toPoly, toTile, left, right);
    if (NavStatusFailed(status))
        return status;
    VectorLerp(mid, left, right, 0.5f);
    return kNavSuccess;
}

// Pulls a string through the portals of the path: a funnel from the last corner (apex) narrows
// portal by portal, and a side that crosses the other makes a new corner. flags and refs may be
// null. The ends are first moved onto the first and last polygons.
NavStatus NavMeshQuery::FindStraightPath(const float* startPos, const float* endPos, const PolyRef* path,
                                         int pathCount, float* points, std::uint8_t* flags, PolyRef* refs,
                                         int* outCount, int maxPoints) const
{
    *outCount = 0;
    if (maxPoints <= 0 || path == nullptr || pathCount <= 0 || path[0] == 0 || points == nullptr)
        return kNavFailure | kNavInvalidParam;
    if (!Finite3(startPos) || !Finite3(endPos))
        return kNavFailure | kNavInvalidParam;
    float closestStart[3];
    if (NavStatusFailed(ClosestPointOnPoly(path[0], startPos, closestStart)))
        return kNavFailure | kNavInvalidParam;
    int n = 0;
    // Does no bounds check: callers must make sure that n is below maxPoints.
    const auto write = [&](const float* p, std::uint8_t flag, PolyRef ref) {
        VectorCopy(&points[n * 3], p);
        if (flags != nullptr)
            flags[n] = flag;
        if (refs != nullptr)
            refs[n] = ref;
        ++n;
    };
    write(closestStart, kStraightPathStart, path[0]);
    if (maxPoints < 2)
    {
        *outCount = 1;
        return kNavSuccess | kNavBufferTooSmall;
    }
    float closestEnd[3];
    if (NavStatusFailed(ClosestPointOnPoly(path[pathCount - 1], endPos, closestEnd)))
        return kNavFailure | kNavInvalidParam;

    // Appends a corner; a status other than in-progress ends the path there.
    const auto append = [&](const float* p, PolyRef ref, std::uint8_t type) -> NavStatus {
        // A ref of 0 stands for the end point, as no polygon follows it.
        const std::uint8_t flag =
            ref == 0 ? kStraightPathEnd : (type == kNavPolyTypeOffMeshConnection ? kStraightPathOffMeshConnection : 0);
        // A corner on top of the previous point replaces its flag and ref instead of adding a
        // duplicate, so the newest meaning of the point wins.
        if (n > 0 && VectorEqual(&points[(n - 1) * 3], p))
        {
            if (flags != nullptr)
                flags[n - 1] = flag;
            if (refs != nullptr)
                refs[n - 1] = ref;
            return kNavInProgress;
        }
        write(p, flag, ref);
        if (flag == kStraightPathEnd || n >= maxPoints)
        {
            *outCount = n;
            return kNavSuccess | (n >= maxPoints ? kNavBufferTooSmall : 0);
        }
        return kNavInProgress;
    };

    if (pathCount == 1)
    {
        // With start and end in one place, the start point is dropped and the end written over it,
        // leaving one point flagged as the end.
        if (VectorEqual(&points[0], closestEnd))
            n = 0;
    }
    else
    {
        float apex[3], left[3], right[3];
        VectorCopy(apex, closestStart);
        VectorCopy(left, apex);
        VectorCopy(right, apex);
        // The indices remember at which portal each side of the funnel was last set, so that a
        // restart knows where to resume. The refs and types name the polygon entered there.
        int apexIndex = 0, leftIndex = 0, rightIndex = 0;
        std::uint8_t leftType = 0, rightType = 0;
        PolyRef leftRef = path[0], rightRef = path[0];
        // Each restart moves the apex on; malformed data that would not is cut off.
        std::int64_t steps = 0;
        const std::int64_t stepLimit = static_cast<std::int64_t>(pathCount) * pathCount + 64;
        for (int i = 0; i < pathCount; ++i)
        {
            if (++steps > stepLimit)
                return kNavFailure | kNavInvalidParam;
            float portalLeft[3], portalRight[3];
            std::uint8_t toType = 0;
            if (i + 1 < pathCount)
            {
                // The path is broken here, for example by a polygon removed since the search. It
                // ends at the point of the last good polygon nearest to endPos, without the end
                // flag and still as success.
                if (NavStatusFailed(GetPortalPointsByRef(path[i], path[i + 1], portalLeft, portalRight, nullptr, &toType)))
                {
                    float boundary[3];
                    if (NavStatusFailed(ClosestPointOnPolyBoundary(path[i], endPos, boundary)))
                        return kNavFailure | kNavInvalidParam;
                    write(boundary, 0, path[i]);
                    *outCount = n;
                    return kNavSuccess;
                }
                if (i == 0)
                {
                    float t;
                    // A start lying on the first portal would make a funnel with no opening angle,
                    // so that portal is skipped.
                    if (DistancePtSegSqr2D(apex, portalLeft, portalRight, t) < 0.001f * 0.001f)
                        continue;
                }
            }
            else
            {
                // The last step treats the end as a portal of zero width, which closes the funnel
                // on it.
                VectorCopy(portalLeft, closestEnd);
                VectorCopy(portalRight, closestEnd);
                toType = kNavPolyTypeGround;
            }
            const PolyRef nextRef = i + 1 < pathCount ? path[i + 1] : 0;

            // The new right point does not widen the funnel. It is taken if the funnel is fresh or
            // it has not crossed the left side. Example in (x, z): apex (0, 0), left (-1, 5),
            // right (1, 5) and new right (-4, 10) give areas of -30 and -10, so it has crossed and
            // left becomes the corner.
            if (TriArea2D(apex, right, portalRight) <= 0.0f)
            {
                if (VectorEqual(apex, right) || TriArea2D(apex, left, portalRight) > 0.0f)
                {
                    VectorCopy(right, portalRight);
                    rightRef = nextRef;
                    rightType = toType;
                    rightIndex = i;
                }
                else
                {
                    VectorCopy(apex, left);
                    apexIndex = leftIndex;
                    const NavStatus status = append(apex, leftRef, leftType);
                    if (status != kNavInProgress)
                        return status;
                    VectorCopy(left, apex);
                    VectorCopy(right, apex);
                    leftIndex = rightIndex = apexIndex;
                    // Together with the loop's increment, this resumes at the portal after the
                    // corner's. Portals already seen past the corner are scanned again from the
                    // new apex.
                    i = apexIndex;
                    continue;
                }
            }
            // The mirror image with opposite signs, tested against a right side that may just have
            // been narrowed.
            if (TriArea2D(apex, left, portalLeft) >= 0.0f)
            {
                if (VectorEqual(apex, left) || TriArea2D(apex, right, portalLeft) < 0.0f)
                {
                    VectorCopy(left, portalLeft);
                    leftRef = nextRef;
                    leftType = toType;
                    leftIndex = i;
                }
                else
                {
                    VectorCopy(apex, right);
                    apexIndex = rightIndex;
                    const NavStatus status = append(apex, rightRef, rightType);
                    if (status != kNavInProgress)
                        return status;
                    VectorCopy(left, apex);
                    VectorCopy(right, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }
    // A last corner at the end position is replaced by the end point, so that the path closes with
    // the end flag and ref 0.
    if (n > 0 && VectorEqual(&points[(n - 1) * 3], closestEnd))
        --n;
    if (n >= maxPoints)
    {
        *outCount = n;
        return kNavSuccess | kNavBufferTooSmall;
    }
    write(closestEnd, kStraightPathEnd, 0);
    *outCount = n;
    return kNavSuccess | (n >= maxPoints ? kNavBufferTooSmall : 0);
}

NavStatus NavMeshQuery::QueryPolygons(const float* center, const float* extents, const QueryFilter* filter,
                                      PolyRef* polys, int* polyCount, int maxPolys) const
{
    if (polyCount != nullptr)
        *polyCount = 0;
    if (m_Mesh == nullptr || center == nullptr || extents == nullptr || filter == nullptr || polys == nullptr ||
        polyCount == nullptr || maxPolys < 0 || !Finite3(center) || !Finite3(extents))
        return kNavFailure | kNavInvalidParam;
    float bmin[3], bmax[3];
    VectorSub(bmin, center, extents);
    VectorAdd(bmax, center, extents);
    // Finite inputs can still overflow in the sum, so the corners are checked as well.
    if (!Finite3(bmin) || !Finite3(bmax))
        return kNavFailure | kNavInvalidParam;
    int gridMinX, gridMinY, gridMaxX, gridMaxY;
    // A mesh without tiles gives an empty result, not a failure.
    if (!m_Mesh->GetTileGridBounds(gridMinX, gridMinY, gridMaxX, gridMaxY))
        return kNavSuccess;
    const NavMeshParams& params = m_Mesh->GetParams();
    const int minX = ClampedCell(bmin[0], params.origin[0], params.tileWidth, gridMinX, gridMaxX);
    const int maxX = ClampedCell(bmax[0], params.origin[0], params.tileWidth, gridMinX, gridMaxX);
    const int minY = ClampedCell(bmin[2], params.origin[2], params.tileHeight, gridMinY, gridMaxY);
    const int maxY = ClampedCell(bmax[2], params.origin[2], params.tileHeight, gridMinY, gridMaxY);
    // Cells row by row. When the range holds more cells than the mesh has tiles (tiles far apart),
    // only the cells that hold tiles are visited, in the same order.
    const std::int64_t cellCount =
        (static_cast<std::int64_t>(maxX) - minX + 1) * (static_cast<std::int64_t>(maxY) - minY + 1);
    // For example, a range of 100 by 100 cells in a mesh for 64 tiles would mean 10000 lookups;
    // listing the tiles takes 64.
    const bool sparse = cellCount > m_Mesh->GetMaxTiles();
    std::pair<int, int>* occupied = nullptr;
    int occupiedCount = 0;
    if (sparse)
    {
        occupied = static_cast<std::pair<int, int>*>(
            NavAlloc(sizeof(std::pair<int, int>) * static_cast<std::size_t>(m_Mesh->GetMaxTiles())));
        if (occupied == nullptr)
            return kNavFailure | kNavOutOfMemory;
        for (int i = 0; i < m_Mesh->GetMaxTiles(); ++i)
        {
            const NavMeshTileHeader* header = m_Mesh->GetTile(i)->header;
            // Stored as (y, x), so that the sort gives the same row-by-row order as the dense
            // loop.
            if (header != nullptr && header->x >= minX && header->x <= maxX && header->y >= minY && header->y <= maxY)
                new (&occupied[occupiedCount++]) std::pair<int, int>(header->y, header->x);
        }
        std::sort(occupied, occupied + occupiedCount);
        // Several tiles can share a cell. As visit handles all tiles it gets for a cell, a
        // repeated cell would report its polygons twice.
        occupiedCount = static_cast<int>(std::unique(occupied, occupied + occupiedCount) - occupied);
    }
    int n = 0;
    MeshTileSlot* tiles[kMaxTilesPerCell];
    // Adds one cell's polygons behind those already found, and returns false once the buffer is
    // full so that both loops can stop early.
    const auto visit = [&](int x, int y) {
        const int count = m_Mesh->GetTilesAt(x, y, tiles, kMaxTilesPerCell);
        for (int j = 0; j < count; ++j)
        {
            n += QueryPolygonsInTile(tiles[j], bmin, bmax, filter, polys + n, maxPolys - n);
            if (n >= maxPolys)
                return false;
        }
        return true;
    };
    if (sparse)
    {
        bool full = false;
        for (int i = 0; i < occupiedCount && !full; ++i)
            full = !visit(occupied[i].second, occupied[i].first);
        // Freed before the full check so that both ways out release it.
        NavFree(occupied);
        if (full)
        {
            *polyCount = n;
            return kNavSuccess | kNavBufferTooSmall;
        }
    }
    else
    {
        // The counters are 64 bits wide so that stepping past a bound near the top of the int
        // range does not overflow.
        for (std::int64_t y = minY; y <= maxY; ++y)
            for (std::int64_t x = minX; x <= maxX; ++x)
                if (!visit(static_cast<int>(x), static_cast<int>(y)))
                {
                    *polyCount = n;
                    return kNavSuccess | kNavBufferTooSmall;
                }
    }
    *polyCount = n;
    return kNavSuccess;
}

int NavMeshQuery::QueryPolygonsInTile(const MeshTileSlot* tile, const float* qmin, const float* qmax,
                                      const QueryFilter* filter, PolyRef* polys, int maxPolys) const
{
    return m_Mesh->QueryPolygonsInTile(tile, qmin, qmax, polys, maxPolys, filter);
}

// Success with a ref of 0 means that no polygon was in the box; nearestPoint is then left
// unwritten.
NavStatus NavMeshQuery::FindNearestPoly(const float* center, const float* extents, const QueryFilter* filter,
                                        PolyRef* nearestRef, float* nearestPoint) const
{
    if (nearestRef == nullptr)
        return kNavFailure | kNavInvalidParam;
    *nearestRef = 0;
    PolyRef polys[kMaxNearestCandidates];
    int count = 0;
    if (NavStatusFailed(QueryPolygons(center, extents, filter, polys, &count, kMaxNearestCandidates)))
        return kNavFailure | kNavInvalidParam;
    PolyRef nearest = 0;
    float nearestDistance = FLT_MAX;
    for (int i = 0; i < count; ++i)
    {
        float closest[3];
        ClosestPointOnPoly(polys[i], center, closest);
        const float d = VectorDistSqr(center, closest);
        // The comparison is strict, so of equally near polygons the one found first wins.
        if (d < nearestDistance)
        {
            if (nearestPoint != nullptr)
                VectorCopy(nearestPoint, closest);
            nearestDistance = d;
            nearest = polys[i];
        }
    }
    *nearestRef = nearest;
    return kNavSuccess;
}

// A position inside the polygon in xz comes back unchanged, including its y. Otherwise the result
// is on the nearest edge, with y interpolated between that edge's ends.
NavStatus NavMeshQuery::ClosestPointOnPolyBoundary(PolyRef ref, const float* pos, float* closest) const
{
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    float verts[kNavMaxVertsPerPoly * 3];
    float edgeDistance[kNavMaxVertsPerPoly];
    float edgeT[kNavMaxVertsPerPoly];
    PolyVerts(tile, poly, verts);
    const int n = poly->vertCount;
    if (DistancePtPolyEdgesSqr(pos, verts, n, edgeDistance, edgeT))
    {
        VectorCopy(closest, pos);
        return kNavSuccess;
    }
    int nearest = 0;
    for (int i = 1; i < n; ++i)
        if (edgeDistance[i] < edgeDistance[nearest])
            nearest = i;
    VectorLerp(closest, &verts[nearest * 3], &verts[((nearest + 1) % n) * 3], edgeT[nearest]);
    return kNavSuccess;
}

// Finds the place in xz first and the height second. An off-mesh connection has no surface, so its
// nearer end is used.
NavStatus NavMeshQuery::ClosestPointOnPoly(PolyRef ref, const float* pos, float* closest) const
{
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (m_Mesh == nullptr || NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    if (poly->GetType() == kNavPolyTypeOffMeshConnection)
    {
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        const float* v1 = &tile->verts[poly->verts[1] * 3];
        VectorCopy(closest, VectorDistSqr(pos, v0) <= VectorDistSqr(pos, v1) ? v0 : v1);
        return kNavSuccess;
    }
    ClosestPointOnPolyBoundary(ref, pos, closest);
    float height = 0.0f;
    // Tries the regular height first, then, only in tiles with the highest-detail flag, the flat
    // polygon itself, and at last keeps the height of pos. The call succeeds in each case.
    if (GetPolyHeight(ref, closest, &height) == kNavSuccess)
        closest[1] = height;
    else if ((tile->header->flags & kNavTileHighestDetailHeight) &&
             GetPolyHeightFromPolygon(tile, poly, closest, &height) == kNavSuccess)
        closest[1] = height;
    else
        closest[1] = pos[1];
    return kNavSuccess;
}

NavStatus NavMeshQuery::GetPolyHeight(PolyRef ref, const float* pos, float* height) const
{
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (m_Mesh == nullptr || NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    if (poly->GetType() == kNavPolyTypeOffMeshConnection)
    {
        const float* v0 = &tile->verts[poly->verts[0] * 3];
        const float* v1 = &tile->verts[poly->verts[1] * 3];
        const float d0 = VectorDist(pos, v0);
        const float d1 = VectorDist(pos, v1);
        const float sum = d0 + d1;
        // The height is shared out by the distances to both ends: with heights 0 and 4 and
        // distances 1 and 3 it is 4 * 1 / 4 = 1. The sum is 0 only when both ends lie at pos.
        if (height != nullptr)
            *height = sum > 0.0f ? v0[1] + (v1[1] - v0[1]) * d0 / sum : v0[1];
        return kNavSuccess;
    }
    float h = 0.0f;
    // An installed height query replaces the detail mesh for ground polygons.
    const NavStatus status =
        m_HeightQuery != nullptr ? m_HeightQuery->GetHeight(ref, pos, &h) : GetPolyHeightFromDetail(tile, poly, pos, &h);
    if (height != nullptr && !NavStatusFailed(status))
        *height = h;
    return status;
}

NavStatus NavMeshQuery::GetPolyHeightFromDetail(const MeshTileSlot* tile, const NavMeshPoly* poly, const float* pos,
                                                float* height) const
{
    // Detail meshes are numbered like the polygons, so poly must point into this tile's array.
    // Polygons without a detail mesh fail here.
    const std::int64_t index = poly - tile->polys;
    if (index < 0 || index >= tile->header->detailMeshCount)
        return kNavFailure | kNavInvalidParam;
    const NavMeshDetailMesh& detail = tile->detailMeshes[index];
    const bool highest = (tile->header->flags & kNavTileHighestDetailHeight) != 0;
    bool found = false;
    float best = -FLT_MAX;
    for (int j = 0; j < detail.triCount; ++j)
    {
        // Each triangle takes four values, of which the first three are vertex indices.
        const std::uint16_t* t = &tile->detailTris[(static_cast<std::size_t>(detail.triBase) + j) * 4];
        const float* v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = t[k] < poly->vertCount
                       ? &tile->verts[poly->verts[t[k]] * 3]
                       : &tile->detailVerts[(static_cast<std::size_t>(detail.vertBase) + (t[k] - poly->vertCount)) * 3];
        float h;
        if (ClosestHeightPointTriangle(pos, v[0], v[1], v[2], h))
        {
            // Without the flag, the first triangle under the point decides. With it, all are tried
            // and the highest surface wins, which matters where triangles overlap in xz.
            if (!highest)
            {
                if (height != nullptr)
                    *height = h;
                return kNavSuccess;
            }
            found = true;
            best = h > best ? h : best;
        }
    }
    if (!found)
        return kNavFailure | kNavInvalidParam;
    if (height != nullptr)
        *height = best;
    return kNavSuccess;
}

NavStatus NavMeshQuery::GetPolyHeightFromPolygon(const MeshTileSlot* tile, const NavMeshPoly* poly, const float* pos,
                                                 float* height) const
{
    if (height == nullptr)
        return kNavFailure | kNavInvalidParam;
    const float* v0 = &tile->verts[poly->verts[0] * 3];
    // Splits the polygon into a fan around vertex 0: five vertices give (0, 1, 2), (0, 2, 3) and
    // (0, 3, 4).
    for (int i = 2; i < poly->vertCount; ++i)
    {
        float h;
        if (ClosestHeightPointTriangle(pos, v0, &tile->verts[poly->verts[i - 1] * 3], &tile->verts[poly->verts[i] * 3], h))
        {
            *height = h;
            return kNavSuccess;
        }
    }
    return kNavFailure;
}

// A ref that does not resolve counts as not passing, as does a null filter or a missing mesh.
bool NavMeshQuery::PassesFilter(PolyRef ref, const QueryFilter* filter) const
{
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (m_Mesh == nullptr || filter == nullptr || NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return false;
    return filter->PassFilter(ref, tile, poly);
}

std::uint32_t NavMeshQuery::GetPolyFlags(PolyRef ref) const
{
    const NavMeshPoly* poly = nullptr;
    // A ref that does not resolve gives 0xFFFF and not 0, so a test for one of the low sixteen
    // bits succeeds on it.
    if (m_Mesh == nullptr || NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, nullptr, &poly)))
        return 0xFFFF;
    return poly->flags;
}

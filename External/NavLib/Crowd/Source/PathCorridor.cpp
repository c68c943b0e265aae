/*
 * Keeps an agent's polygon path joined to a moving position at one end and a moving target at the
 * other, and gathers the walls near the agent. A move slides a point along the surface, then a
 * merge function splices the polygons it crossed into the head or tail of the path, in place and
 * within the buffer's capacity. The shortcut steps reuse that splice after a raycast or a brief
 * search. Init must succeed and Reset or SetCorridor supply a non-empty path before a move, since
 * the moves read its first or last polygon.
 */
#include "External/NavLib/Crowd/Source/PathCorridor.h"

#include <cfloat>
#include <cstring>
#include <utility>

#include "External/NavLib/Mesh/Source/NavAlloc.h"
#include "External/NavLib/Mesh/Source/NavMath.h"

namespace
{
// Apart from kTopologyIterations, each limit sizes a stack array and is also passed to the query
// that fills it, so both must stay in step.
constexpr int kMaxVisited = 16;
constexpr int kMaxCrossed = 32;
constexpr int kMaxTopologyResult = 8;
constexpr int kTopologyIterations = 8;
constexpr int kMaxNeighbourhood = 16;
constexpr int kMaxPolySegments = 18;

// The last path entry that is also visited, with its smallest visited index; false when none.
bool FindLastShared(const PolyRef* path, int count, const PolyRef* visited, int visitedCount, int& pathIndex,
                    int& visitedIndex)
{
    for (int i = count - 1; i >= 0; --i)
        for (int j = 0; j < visitedCount; ++j)
            if (path[i] == visited[j])
            {
                pathIndex = i;
                visitedIndex = j;
                return true;
            }
    return false;
}
} // namespace

// Keeps the path up to its first entry that was also visited and replaces the rest with what was
// visited after it. Path A B C with visited C D E becomes A B C D E; with visited C B the match is
// B, nothing follows it, and the path shrinks to A B.
int MergeCorridorEnd(PolyRef* path, int count, int capacity, const PolyRef* visited, int visitedCount)
{
    int pathIndex = -1, visitedIndex = -1;
    for (int i = 0; i < count && pathIndex < 0; ++i)
        for (int j = 0; j < visitedCount; ++j)
            if (path[i] == visited[j])
            {
                pathIndex = i;
                visitedIndex = j;
                break;
            }
    if (pathIndex < 0)
        return count;
    const int first = pathIndex + 1;
    const int from = visitedIndex + 1;
    int n = visitedCount - from;
    if (n > capacity - first)
        n = capacity - first;
    if (n > 0)
        std::memcpy(path + first, visited + from, sizeof(PolyRef) * static_cast<std::size_t>(n));
    return first + (n > 0 ? n : 0);
}

// Replaces everything before the last shared polygon with the visited polygons that lead to it, in
// visiting order. Path A B C D E with visited A D meets at D and becomes A D E.
int MergeCorridorStartShortcut(PolyRef* path, int count, int capacity, const PolyRef* visited, int visitedCount)
{
    int pathIndex = -1, visitedIndex = -1;
    if (!FindLastShared(path, count, visited, visitedCount, pathIndex, visitedIndex) || visitedIndex <= 0)
        return count;
    // The visited head never writes past the capacity.
    const int required = visitedIndex < capacity ? visitedIndex : capacity;
    int size = count - pathIndex;
    if (size < 0)
        size = 0;
    if (required + size > capacity)
        size = capacity - required;
    // The kept tail moves before the head is written, as the head may cover the slots it is read
    // from.
    if (size > 0)
        std::memmove(path + required, path + pathIndex, sizeof(PolyRef) * static_cast<std::size_t>(size));
    for (int i = 0; i < required; ++i)
        path[i] = visited[i];
    return required + size;
}

// The visited list runs from the old polygon to the new one, so it is copied backwards to put the
// new one first. Path A B C with visited A X becomes X A B C, while visited A B meets at B and
// gives B C.
int MergeCorridorStartMoved(PolyRef* path, int count, int capacity, const PolyRef* visited, int visitedCount)
{
    int pathIndex = -1, visitedIndex = -1;
    if (!FindLastShared(path, count, visited, visitedCount, pathIndex, visitedIndex))
        return count;
    int required = visitedCount - visitedIndex;
    if (required > capacity)
        required = capacity;
    // The shared polygon comes back as the last entry of the reversed visited part, so the kept
    // tail starts one past it.
    const int origin = pathIndex + 1 < count ? pathIndex + 1 : count;
    int size = count - origin;
    if (size < 0)
        size = 0;
    if (required + size > capacity)
        size = capacity - required;
    if (size > 0)
        std::memmove(path + required, path + origin, sizeof(PolyRef) * static_cast<std::size_t>(size));
    for (int i = 0; i < required; ++i)
        path[i] = visited[visitedCount - 1 - i];
    return required + size;
}

PathCorridor::~PathCorridor()
{
    NavFree(m_Path);
}

// Both move operations rest on this exchange, so a field added to the class must be swapped here
// too.
void PathCorridor::Swap(PathCorridor& other) noexcept
{
    std::swap(m_Pos, other.m_Pos);
    std::swap(m_Target, other.m_Target);
    std::swap(m_Mesh, other.m_Mesh);
    std::swap(m_Path, other.m_Path);
    std::swap(m_PathCount, other.m_PathCount);
    std::swap(m_MaxPath, other.m_MaxPath);
    std::swap(m_Flags, other.m_Flags);
    std::swap(m_Stamp, other.m_Stamp);
}

void PathCorridor::Release()
{
    NavFree(m_Path);
    m_Path = nullptr;
    m_PathCount = 0;
    m_MaxPath = 0;
}

// A failed call leaves no path and a capacity of 0, whatever was held before. After a successful
// one the path is still empty.
bool PathCorridor::Init(const TiledNavMesh* mesh, int maxPath)
{
    NavFree(m_Path);
    m_Path = nullptr;
    m_Mesh = mesh;
    m_MaxPath = 0;
    m_PathCount = 0;
    if (mesh == nullptr || maxPath <= 0)
        return false;
    m_Path = static_cast<PolyRef*>(NavAlloc(sizeof(PolyRef) * static_cast<std::size_t>(maxPath)));
    if (m_Path == nullptr)
        return false;
    m_MaxPath = maxPath;
    m_Flags = kValid;
    m_Stamp = mesh->GetChangeCounter();
    return true;
}

void PathCorridor::Reset(PolyRef ref, const float* pos)
{
    VectorCopy(m_Pos, pos);
    VectorCopy(m_Target, pos);
    if (m_MaxPath > 0)
    {
        m_Path[0] = ref;
        m_PathCount = 1;
    }
    m_Flags = kValid;
    m_Stamp = m_Mesh->GetChangeCounter();
}

// Leaves m_Pos and the stamp alone. A path longer than the buffer loses its far end, and the flags
// are replaced whole, so an earlier partial mark does not linger.
void PathCorridor::SetCorridor(const float* target, const PolyRef* path, int count, bool partial)
{
    VectorCopy(m_Target, target);
    if (count > m_MaxPath)
        count = m_MaxPath;
    if (count > 0)
        std::memmove(m_Path, path, sizeof(PolyRef) * static_cast<std::size_t>(count));
    m_PathCount = count > 0 ? count : 0;
    m_Flags = static_cast<std::uint8_t>(kValid | (partial ? kPartial : 0));
}

int PathCorridor::FindCorners(float* cornerVerts, std::uint8_t* cornerFlags, PolyRef* cornerPolys, int maxCorners,
                              const NavMeshQuery* query, const QueryFilter*) const
{
    int n = 0;
    query->FindStraightPath(m_Pos, m_Target, m_Path, m_PathCount, cornerVerts, cornerFlags, cornerPolys, &n,
                            maxCorners);
    // Corners the agent already stands on are dropped, unless they start an off-mesh connection.
    while (n > 0)
    {
        if ((cornerFlags[0] & kStraightPathOffMeshConnection) || Dist2DSqr(&cornerVerts[0], m_Pos) > 0.0001f)
            break;
        --n;
        if (n > 0)
        {
            std::memmove(cornerFlags, cornerFlags + 1, static_cast<std::size_t>(n));
            std::memmove(cornerPolys, cornerPolys + 1, sizeof(PolyRef) * static_cast<std::size_t>(n));
            std::memmove(cornerVerts, cornerVerts + 3, sizeof(float) * 3 * static_cast<std::size_t>(n));
        }
    }
    // The first off-mesh corner is kept as the last one returned, since the corners after it lie
    // beyond the connection.
    for (int i = 0; i < n; ++i)
        if (cornerFlags[i] & kStraightPathOffMeshConnection)
        {
            n = i + 1;
            break;
        }
    return n;
}

void PathCorridor::OptimizePathVisibility(const float* next, float range, const NavMeshQuery* query,
                                          const QueryFilter* filter)
{
    float d = Dist2D(m_Pos, next);
    if (d < 0.01f)
        return;
    // The ray is stretched past a near corner to roughly the range, while a corner beyond the
    // range stays the end point. With range 30, a corner at 5 gives a factor of 30 / 5.01 and a
    // ray of about 29.9; one at 40 gives a factor of 1.
    d += 0.01f;
    float goal[3];
    float delta[3];
    VectorSub(delta, next, m_Pos);
    VectorMad(goal, m_Pos, delta, range / (d < range ? d : range));
    float t = 0.0f, hit[3], normal[3];
    PolyRef crossed[kMaxCrossed];
    int crossedCount = 0;
    query->RaycastWide(m_Path[0], m_Pos, goal, filter, filter->GetClearanceRadius(), &t, hit, normal, crossed,
                       &crossedCount, kMaxCrossed);
    if (crossedCount > 1 && t > 0.99f)
        m_PathCount = MergeCorridorStartShortcut(m_Path, m_PathCount, m_MaxPath, crossed, crossedCount);
}

// Searches a few steps toward the path's end, then finalizes against the current path for a
// partial route of at most 8 polygons, which is spliced into the head. With fewer than three
// polygons there is nothing in between to improve.
bool PathCorridor::OptimizePathTopology(NavMeshQuery* query, const QueryFilter* filter)
{
    if (m_PathCount < 3)
        return false;
    query->InitSlicedFindPath(m_Path[0], m_Path[m_PathCount - 1], m_Pos, m_Target, filter);
    const NavStatus status = query->UpdateSlicedFindPath(kTopologyIterations, nullptr);
    if (!NavStatusSucceeded(status))
        return false;
    PolyRef result[kMaxTopologyResult];
    int count = 0;
    const NavStatus done = query->FinalizeSlicedFindPathPartial(m_Path, m_PathCount, result, &count, kMaxTopologyResult);
    if (!NavStatusSucceeded(done) || count == 0)
        return false;
    m_PathCount = MergeCorridorStartShortcut(m_Path, m_PathCount, m_MaxPath, result, count);
    return true;
}

// For path A O B with O as the connection, the loop stops with previous A, current O and i at 2,
// so the path becomes B, refs holds A and O, and m_Pos jumps to the end point.
bool PathCorridor::MoveOverOffMeshConnection(PolyRef offMeshRef, PolyRef* refs, float* startPos, float* endPos,
                                             const NavMeshQuery* query)
{
    if (m_PathCount <= 0)
        return false;
    PolyRef previous = 0;
    PolyRef current = m_Path[0];
    int i = 0;
    while (i < m_PathCount && current != offMeshRef)
    {
        previous = current;
        current = m_Path[i];
        ++i;
    }
    // Catches both a connection that is not on the path and one that is its last entry, with no
    // polygon after it.
    if (i == m_PathCount)
        return false;
    // Everything up to and including the connection leaves the path.
    if (i > 0)
        std::memmove(m_Path, m_Path + i, sizeof(PolyRef) * static_cast<std::size_t>(m_PathCount - i));
    m_PathCount -= i;
    refs[0] = previous;
    refs[1] = current;
    const TiledNavMesh* mesh = query->GetAttachedNavMesh();
    if (mesh != nullptr && NavStatusSucceeded(mesh->GetOffMeshConnectionPolyEndPoints(refs[0], refs[1], startPos, endPos)))
    {
        VectorCopy(m_Pos, endPos);
        return true;
    }
    return false;
}

// Only x and z are compared, so a change in height alone moves nothing.
void PathCorridor::MovePosition(const float* newPos, NavMeshQuery* query, const QueryFilter* filter)
{
    if (newPos[0] == m_Pos[0] && newPos[2] == m_Pos[2])
        return;
    float result[3];
    PolyRef visited[kMaxVisited];
    int visitedCount = 0;
    const NavStatus status =
        query->MoveAlongSurface(m_Path[0], m_Pos, newPos, filter, result, visited, &visitedCount, kMaxVisited);
    if (!NavStatusSucceeded(status))
        return;
    // The merge must precede the height lookup, because it puts the polygon under the new position
    // at m_Path[0]. If the lookup fails, the old height stays.
    m_PathCount = MergeCorridorStartMoved(m_Path, m_PathCount, m_MaxPath, visited, visitedCount);
    float height = m_Pos[1];
    float surface = 0.0f;
    if (NavStatusSucceeded(query->GetPolyHeight(m_Path[0], result, &surface)))
        height = surface;
    VectorSet(m_Pos, result[0], height, result[2]);
}

void PathCorridor::MoveTargetPosition(const float* newTarget, NavMeshQuery* query, const QueryFilter* filter)
{
    float result[3];
    PolyRef visited[kMaxVisited];
    int visitedCount = 0;
    const NavStatus status = query->MoveAlongSurface(m_Path[m_PathCount - 1], m_Target, newTarget, filter, result,
                                                     visited, &visitedCount, kMaxVisited);
    if (!NavStatusSucceeded(status))
        return;
    m_PathCount = MergeCorridorEnd(m_Path, m_PathCount, m_MaxPath, visited, visitedCount);
    VectorCopy(m_Target, result);
}

void PathCorridor::CollapseToTarget()
{
    VectorCopy(m_Pos, m_Target);
    if (m_PathCount > 0)
    {
        m_Path[0] = m_Path[m_PathCount - 1];
        m_PathCount = 1;
    }
}

void LocalBoundary::Reset()
{
    VectorSet(m_Center, FLT_MAX, FLT_MAX, FLT_MAX);
    m_SegmentCount = 0;
}

// Keeps the list sorted by rising distance. With all 8 slots used, a segment at least as far as
// the last is refused; one that belongs at index 3 shifts entries 3 to 6 up by one, which
// overwrites the old last entry.
void LocalBoundary::AddSegment(float distSqr, const float* segment, std::uint8_t wallFlag)
{
    Segment* slot = nullptr;
    if (m_SegmentCount == 0)
    {
        slot = &m_Segments[0];
    }
    else if (distSqr >= m_Segments[m_SegmentCount - 1].d)
    {
        if (m_SegmentCount >= kMaxSegments)
            return;
        slot = &m_Segments[m_SegmentCount];
    }
    else
    {
        int i = 0;
        while (i < m_SegmentCount && distSqr > m_Segments[i].d)
            ++i;
        const int target = i + 1;
        int n = m_SegmentCount - i;
        if (n > kMaxSegments - target)
            n = kMaxSegments - target;
        if (n > 0)
            std::memmove(&m_Segments[target], &m_Segments[i], sizeof(Segment) * static_cast<std::size_t>(n));
        slot = &m_Segments[i];
    }
    slot->d = distSqr;
    std::memcpy(slot->s, segment, sizeof(slot->s));
    slot->wall = wallFlag;
    if (m_SegmentCount < kMaxSegments)
        ++m_SegmentCount;
}

void LocalBoundary::Update(PolyRef ref, const float* pos, float collisionRange, NavMeshQuery* query,
                           const QueryFilter* filter)
{
    if (ref == 0)
    {
        Reset();
        return;
    }
    VectorCopy(m_Center, pos);
    PolyRef polys[kMaxNeighbourhood];
    int polyCount = 0;
    query->FindLocalNeighbourhood(ref, pos, collisionRange, filter, polys, nullptr, &polyCount, kMaxNeighbourhood);
    m_SegmentCount = 0;
    const float rangeSqr = collisionRange * collisionRange;
    float segments[kMaxPolySegments * 6];
    PolyRef segmentRefs[kMaxPolySegments];
    for (int j = 0; j < polyCount; ++j)
    {
        int count = 0;
        query->GetPolyWallSegments(polys[j], filter, segments, segmentRefs, &count, kMaxPolySegments);
        for (int k = 0; k < count; ++k)
        {
            const float* s = &segments[k * 6];
            // An edge with a reference leads to another polygon. If the filter lets the agent
            // through it is no obstacle; otherwise it is kept with wall flag 0, while an edge with
            // no neighbour gets 1.
            if (segmentRefs[k] != 0 && query->PassesFilter(segmentRefs[k], filter))
                continue;
            float t;
            const float distSqr = DistancePtSegSqr2D(pos, s, s + 3, t);
            if (distSqr > rangeSqr)
                continue;
            AddSegment(distSqr, s, segmentRefs[k] == 0 ? 1 : 0);
        }
    }
}

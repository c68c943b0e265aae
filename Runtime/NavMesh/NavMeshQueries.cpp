// The path and point queries of a navigation data asset, on its own query object.
#include "External/NavLib/Mesh/Source/NavMeshQuery.h"
#include "External/NavLib/Mesh/Source/TiledNavMesh.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshLayers.h"

#include <cmath>
#include <limits>

namespace
{
// Passed to a single UpdateSlicedFindPath call, so the sliced search runs within one function call
// instead of being spread over frames.
constexpr int kPathIterations = 65535;

// Hands a vector to the query as a float array, which relies on x, y and z lying next to each
// other in that order.
float* Data(Vector3f& v)
{
    return &v.x;
}
const float* Data(const Vector3f& v)
{
    return &v.x;
}

// With an infinite distance, a caller that compares distances without looking at the hit flag
// won't take a miss for a near result.
void SetNotFound(NavMeshHit& hit)
{
    const float inf = std::numeric_limits<float>::infinity();
    hit.position = Vector3f(inf, inf, inf);
    hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
    hit.distance = inf;
    hit.mask = 0;
    hit.hit = 0;
}
} // namespace

// Snaps both ends to the mesh, searches between the polygons found and returns the polygon count.
// Without a query object, or when either end finds no polygon, it returns 0 and leaves path
// untouched, old status included; a failed search also returns 0 but marks the path invalid.
int NavMesh::CalculatePolygonPath(const Vector3f& source, const Vector3f& target, const QueryFilter& filter,
                                  NavMeshPath& path) const
{
    if (m_Query == nullptr)
        return 0;
    PolyRef endRef = 0, startRef = 0;
    Vector3f endPoint = target, startPoint = source;
    m_Query->FindNearestPoly(Data(target), Data(m_QueryExtents), &filter, &endRef, Data(endPoint));
    m_Query->FindNearestPoly(Data(source), Data(m_QueryExtents), &filter, &startRef, Data(startPoint));
    if (startRef == 0 || endRef == 0)
        return 0;
    // The caller's filter is const, so the layer costs go into a copy. They replace the area costs
    // the caller set for these layers, while the snapping above used the filter as given.
    QueryFilter costed = filter;
    float costs[NavMeshLayers::kLayerCount];
    GetNavMeshLayerCosts(costs);
    for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
        costed.SetAreaCost(i, costs[i]);
    int count = 0;
    NavStatus status = m_Query->InitSlicedFindPath(startRef, endRef, Data(startPoint), Data(endPoint), &costed);
    if (!NavStatusFailed(status))
        status = m_Query->UpdateSlicedFindPath(kPathIterations, nullptr);
    if (!NavStatusFailed(status))
        status = m_Query->FinalizeSlicedFindPath(path.polygons, &count, NavMeshPath::kMaxPolygons);
    // Records the mesh's change counter, so that the path can later be compared with the mesh's
    // current state.
    path.stamp = m_Mesh->GetChangeCounter();
    path.polygonCount = NavStatusFailed(status) ? 0 : count;
    path.source = startPoint;
    path.target = endPoint;
    if (NavStatusFailed(status))
    {
        path.status = NavMeshPath::kPathInvalid;
        return 0;
    }
    // A path that ends on another polygon than the target's is partial: with count 3, polygons[2]
    // decides.
    path.status = count > 0 && path.polygons[count - 1] != endRef ? NavMeshPath::kPathPartial : NavMeshPath::kPathComplete;
    return count;
}

int NavMesh::CalculatePathCorners(const NavMeshPath& path, Vector3f* corners, int maxCorners) const
{
    if (m_Query == nullptr || path.polygonCount <= 0)
        return 0;
    int count = 0;
    // Needs room for at least one corner. Only a status of exactly kNavSuccess counts here; with
    // any other value the result is 0, even if corners were written.
    const NavStatus status = m_Query->FindStraightPath(Data(path.source), Data(path.target), path.polygons,
                                                       path.polygonCount, Data(corners[0]), nullptr, nullptr, &count,
                                                       maxCorners);
    return status == kNavSuccess ? count : 0;
}

bool NavMesh::SamplePosition(const Vector3f& source, NavMeshHit& hit, const QueryFilter& filter, float maxDistance) const
{
    if (m_Query == nullptr)
        return false;
    // The box reaches maxDistance along each axis, so its corners lie farther away than that. The
    // distance test below cuts it to a sphere: with maxDistance 2, a point offset by (1.5, 0, 1.5)
    // is in the box but about 2.12 away, and is rejected.
    const Vector3f extents(maxDistance, maxDistance, maxDistance);
    PolyRef ref = 0;
    Vector3f nearest = source;
    m_Query->FindNearestPoly(Data(source), Data(extents), &filter, &ref, Data(nearest));
    const float distance = Magnitude(nearest - source);
    if (ref != 0 && maxDistance >= distance)
    {
        hit.position = nearest;
        hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
        hit.distance = distance;
        hit.mask = static_cast<int>(m_Query->GetPolyFlags(ref));
        hit.hit = 1;
        return true;
    }
    SetNotFound(hit);
    return false;
}

// True means something blocked the way before the target. False means either a clear way, with hit
// filled in, or a query that could not run, with hit left as it was.
bool NavMesh::Raycast(const Vector3f& source, const Vector3f& target, NavMeshHit& hit, const QueryFilter& filter) const
{
    if (m_Query == nullptr)
        return false;
    PolyRef startRef = 0;
    Vector3f startPoint = source;
    if (m_Query->FindNearestPoly(Data(source), Data(m_QueryExtents), &filter, &startRef, Data(startPoint)) !=
            kNavSuccess ||
        startRef == 0)
        return false;
    float t = 0.0f;
    Vector3f normal(0.0f, 0.0f, 0.0f);
    std::uint32_t flags = 0;
    // A filter with a clearance radius sweeps a circle of that radius; otherwise a plain ray is
    // cast.
    const bool swept = filter.GetClearanceRadius() > 0.0f;
    NavStatus status;
    if (!swept)
    {
        float cost = 0.0f;
        status = m_Query->RaycastWithCost(startRef, Data(startPoint), Data(target), &filter, &t, Data(normal), &flags,
                                          &cost);
    }
    else
    {
        status = m_Query->SweepCircle(startRef, Data(startPoint), Data(target), filter.GetClearanceRadius(), &filter,
                                      &flags, Data(normal), &t);
    }
    if (NavStatusFailed(status))
        return false;
    // t is the fraction travelled from the snapped start: from (0, 0, 0) to (10, 0, 0), t = 0.25
    // puts the hit at (2.5, 0, 0). The distance is measured from the unsnapped source, so it
    // includes the snapping offset.
    if (t < 1.0f)
    {
        hit.mask = static_cast<int>(flags);
        hit.hit = 1;
        hit.position = startPoint + (target - startPoint) * t;
        hit.normal = normal;
        hit.distance = Magnitude(hit.position - source);
    }
    else
    {
        hit.mask = 0;
        hit.hit = 0;
        // On a clear way the position is the target as passed in, not a point snapped to the mesh.
        hit.position = target;
        hit.distance = Magnitude(target - source);
        hit.normal = swept ? Vector3f(0.0f, 0.0f, 0.0f) : normal;
    }
    return hit.hit != 0;
}

bool NavMesh::DistanceToEdge(const Vector3f& source, NavMeshHit& hit, const QueryFilter& filter) const
{
    if (m_Query == nullptr)
        return false;
    PolyRef startRef = 0;
    Vector3f startPoint = source;
    if (m_Query->FindNearestPoly(Data(source), Data(m_QueryExtents), &filter, &startRef, Data(startPoint)) !=
            kNavSuccess ||
        startRef == 0)
        return false;
    std::uint32_t flags = 0;
    // The query writes its normal and position straight into hit, and mask and distance are set
    // whatever the status, so read them only when hit.hit is 1.
    const NavStatus status =
        m_Query->FindClosestEdge(startRef, Data(startPoint), &filter, &flags, Data(hit.normal), Data(hit.position));
    hit.mask = static_cast<int>(flags);
    hit.distance = Magnitude(hit.position - source);
    hit.hit = status == kNavSuccess ? 1 : 0;
    return hit.hit != 0;
}

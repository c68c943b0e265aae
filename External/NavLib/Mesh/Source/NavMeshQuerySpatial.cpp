// The local searches and ray casts of the navigation query.

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "External/NavLib/Mesh/Source/NavMath.h"

namespace
{
// Capacity of the stack queues in MoveAlongSurface and FindLocalNeighbourhood. Once 48 nodes are
// waiting, further polygons are not queued and no status bit reports it, so the number limits how
// far those searches can spread.
constexpr int kLocalQueueSize = 48;
// Length of the path buffer PushAwayFromWalls hands to Raycast. A path that fills it is refused
// there, because a full buffer no longer proves that its last entry is the polygon holding the end
// point.
constexpr int kMaxRaycastPath = 32;
// Upper bound on the neighbours gathered for one tile-border edge in MoveAlongSurface; links past
// the eighth that pass the filter are ignored.
constexpr int kMaxEdgeNeighbours = 8;

// A null pointer counts as not finite, so callers cover the pointer check and the NaN or infinity
// check with one test. The null test has to stay first, as the others read through the pointer.
bool SpatialFinite3(const float* v)
{
    return v != nullptr && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Malformed meshes could hold a cycle of links; a valid walk visits each polygon at most once.
std::int64_t WalkLimit(const TiledNavMesh& mesh)
{
    return static_cast<std::int64_t>(mesh.GetTotalPolyCount()) + 1;
}

// One stretch of a polygon edge, measured in 255ths from the edge's first vertex to its second.
// The bounds are 16 bits wide because GetPolyWallSegments also stores end markers at -1 and 256,
// which a byte cannot hold. A zero ref belongs to such a marker.
struct PortalInterval
{
    PolyRef ref;
    std::int16_t tmin;
    std::int16_t tmax;
};

// Keeps the array ordered along the edge by placing the new stretch before the first one that
// starts at or after its end. With 0-51 and 102-153 stored, inserting 51-102 passes the first (102
// > 0), stops at the second (102 is not above 102) and lands at index 1. A full array drops the
// stretch silently.
void InsertInterval(PortalInterval* intervals, int& count, int max, std::int16_t tmin, std::int16_t tmax, PolyRef ref)
{
    if (count + 1 > max)
        return;
    int at = 0;
    while (at < count && tmax > intervals[at].tmin)
        ++at;
    if (count - at > 0)
        std::memmove(intervals + at + 1, intervals + at, sizeof(PortalInterval) * static_cast<std::size_t>(count - at));
    intervals[at] = {ref, tmin, tmax};
    ++count;
}
} // namespace

// Flattens the polygon's indexed vertices into consecutive x, y, z triples, the layout the 2D
// polygon helpers are given. The output needs room for three floats per vertex; callers here size
// it with kNavMaxVertsPerPoly.
int NavMeshQuery::GetPolyVerts(const MeshTileSlot* tile, const NavMeshPoly* poly, float* out) const
{
    for (int i = 0; i < poly->vertCount; ++i)
        VectorCopy(&out[i * 3], &tile->verts[poly->verts[i] * 3]);
    return poly->vertCount;
}

// Turns the link list into one slot per edge. An edge without a link stays 0, which EdgeSearch and
// RaycastWithCost treat as a wall. If several links share an edge, the one latest in the list
// remains. The output must hold vertCount entries.
void NavMeshQuery::GetPolyNeighbourRefs(const MeshTileSlot* tile, const NavMeshPoly* poly, PolyRef* out) const
{
    for (int i = 0; i < poly->vertCount; ++i)
        out[i] = 0;
    for (std::uint32_t i = poly->firstLink; i != kNavNullLink; i = tile->links[i].next)
    {
        const NavMeshLink& link = tile->links[i];
        // A link may name an edge number outside the polygon's own edges; it has no slot in the
        // output, so the test also keeps the write in bounds.
        if (link.edge < poly->vertCount)
            out[link.edge] = link.ref;
    }
}

bool NavMeshQuery::GetPolyEdge(PolyRef ref, int edge, float* a, float* b) const
{
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    // The lookup has to come first: poly is still null until it succeeds, and the last test reads
    // it. On failure a and b stay unwritten.
    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)) || edge < 0 || edge >= poly->vertCount)
        return false;
    VectorCopy(a, &tile->verts[poly->verts[edge] * 3]);
    // The modulo closes the loop: in a four-vertex polygon, edge 3 runs from vertex 3 back to
    // vertex 0.
    VectorCopy(b, &tile->verts[poly->verts[(edge + 1) % poly->vertCount] * 3]);
    return true;
}

// Walks the segment polygon by polygon. Each step clips it against the current polygon, then looks
// on the exit edge for a link that the filter admits and whose span contains the crossing; without
// one, that edge is a wall. At a wall t is the fraction travelled. When the end lies inside a
// polygon t becomes FLT_MAX, so callers compare it with 1. The start polygon is not filtered, and
// hitPos is written only at a wall. The out pointers other than t may be null.
NavStatus NavMeshQuery::Raycast(PolyRef startRef, const float* startPos, const float* endPos, const QueryFilter* filter,
                                float* t, float* hitPos, float* hitNormal, PolyRef* path, int* pathCount,
                                int maxPath) const
{
    *t = 0.0f;
    if (pathCount != nullptr)
        *pathCount = 0;
    if (m_Mesh == nullptr || filter == nullptr || !m_Mesh->IsValidPolyRef(startRef) || !SpatialFinite3(startPos) ||
        !SpatialFinite3(endPos))
        return kNavFailure | kNavInvalidParam;
    if (hitNormal != nullptr)
        VectorSet(hitNormal, 0.0f, 0.0f, 0.0f);
    NavStatus status = kNavSuccess;
    PolyRef currentRef = startRef;
    int n = 0;
    const std::int64_t limit = WalkLimit(*m_Mesh);
    for (std::int64_t steps = 0; currentRef != 0; ++steps)
    {
        // Reaching this bound means the links lead round in a circle, so the walk reports failure
        // instead of looping for ever.
        if (steps > limit)
            return kNavFailure | kNavInvalidParam;
        const MeshTileSlot* tile = nullptr;
        const NavMeshPoly* poly = nullptr;
        m_Mesh->GetTileAndPolyByRefUnsafe(currentRef, &tile, &poly);
        float verts[kNavMaxVertsPerPoly * 3];
        const int nv = GetPolyVerts(tile, poly, verts);
        float tmin, tmax;
        int entryEdge, exitEdge;
        if (!IntersectSegmentPoly2D(startPos, endPos, verts, nv, tmin, tmax, entryEdge, exitEdge))
        {
            if (exitEdge == -1)
                *t = FLT_MAX;
            if (pathCount != nullptr)
                *pathCount = n;
            return status;
        }
        // The exit fraction is only allowed to grow, so a polygon clipped to a slightly smaller
        // value through rounding cannot move the ray backwards.
        if (tmax > *t)
            *t = tmax;
        if (path != nullptr)
        {
            // A full path buffer sets a status bit but does not stop the walk, so t and the hit
            // still describe the whole ray while the path holds its first maxPath polygons.
            if (n < maxPath)
                path[n++] = currentRef;
            else
                status |= kNavBufferTooSmall;
        }
        if (exitEdge == -1)
        {
            *t = FLT_MAX;
            if (pathCount != nullptr)
                *pathCount = n;
            return status;
        }
        PolyRef nextRef = 0;
        const float* left = &verts[exitEdge * 3];
        const float* right = &verts[((exitEdge + 1) % nv) * 3];
        for (std::uint32_t i = poly->firstLink; i != kNavNullLink; i = tile->links[i].next)
        {
            const NavMeshLink& link = tile->links[i];
            if (link.edge != exitEdge)
                continue;
            const MeshTileSlot* nextTile = nullptr;
            const NavMeshPoly* nextPoly = nullptr;
            if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(link.ref, &nextTile, &nextPoly)))
                continue;
            if (nextPoly->GetType() == kNavPolyTypeOffMeshConnection || !filter->PassFilter(link.ref, nextTile, nextPoly))
                continue;
            // A link inside the tile, or one spanning the full 0 to 255 range, covers the whole
            // edge, so the crossing needs no comparison with a partial span.
            if (link.side == kNavSideInside || (link.bmin == 0 && link.bmax == 255))
            {
                nextRef = link.ref;
                break;
            }
            // Partial spans are compared along the one axis in which the tile border runs: z for
            // sides 0 and 4, x for sides 2 and 6. Other sides have no such axis, and their partial
            // links are passed over.
            const int axis = (link.side == 0 || link.side == 4) ? 2 : ((link.side == 2 || link.side == 6) ? 0 : -1);
            if (axis < 0)
                continue;
            // Converts the span from 255ths of the edge to a coordinate. With the edge running
            // from 0 to 10, bmin 51 and bmax 102 give 2 and 4, so a crossing at 3 takes this link
            // and one at 5 goes on to the next.
            float lmin = left[axis] + (right[axis] - left[axis]) * (link.bmin / 255.0f);
            float lmax = left[axis] + (right[axis] - left[axis]) * (link.bmax / 255.0f);
            // An edge that runs towards smaller coordinates yields the bounds reversed: from 10
            // down to 0, the same 51 and 102 give 8 and 6. Without the swap the range test below
            // could not succeed.
            if (lmin > lmax)
            {
                const float swap = lmin;
                lmin = lmax;
                lmax = swap;
            }
            const float crossing = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
            if (crossing >= lmin && crossing <= lmax)
            {
                nextRef = link.ref;
                break;
            }
        }
        if (nextRef == 0)
        {
            // A wall: its outward normal and the hit at the wall's own height.
            const float dx = right[0] - left[0];
            const float dz = right[2] - left[2];
            if (hitNormal != nullptr)
            {
                VectorSet(hitNormal, dz, 0.0f, -dx);
                if (VectorLengthSqr(hitNormal) > 0.0f)
                    VectorNormalize(hitNormal);
            }
            if (hitPos != nullptr)
            {
                VectorLerp(hitPos, startPos, endPos, *t);
                const float along = ClosestParamOnSegment2D(hitPos, left, right);
                hitPos[1] = left[1] + (right[1] - left[1]) * along;
            }
            if (pathCount != nullptr)
                *pathCount = n;
            return status;
        }
        currentRef = nextRef;
    }
    if (pathCount != nullptr)
        *pathCount = n;
    return status;
}

// Sweeps a wide body by casting parallel rays on both sides of the centre line, then a centre ray
// that is cut short at the nearest side hit. Path and status come from that centre ray. A radius
// that is zero or negative falls back to the plain Raycast, as does a zero-length move.
NavStatus NavMeshQuery::RaycastWide(PolyRef startRef, const float* startPos, const float* endPos,
                                    const QueryFilter* filter, float radius, float* t, float* hitPos,
                                    float* hitNormal, PolyRef* path, int* pathCount, int maxPath) const
{
    // Written as a negated comparison so that NaN enters the branch too; the inner test then
    // separates non-finite radii, which fail, from zero or negative ones, which need no side rays.
    if (!(radius > 0.0f) || !std::isfinite(radius))
    {
        if (!std::isfinite(radius))
            return kNavFailure | kNavInvalidParam;
        return Raycast(startRef, startPos, endPos, filter, t, hitPos, hitNormal, path, pathCount, maxPath);
    }
    if (m_Mesh == nullptr || m_Mesh->GetMaxTiles() <= 0 || m_Mesh->GetTile(0)->header == nullptr)
        return kNavFailure;
    if (!SpatialFinite3(startPos) || !SpatialFinite3(endPos))
        return kNavFailure | kNavInvalidParam;
    // The spacing between side rays is the walkable radius stored in the header of tile 0, which
    // is why an absent first tile was rejected above.
    const float step = m_Mesh->GetTile(0)->header->walkableRadius;
    float dir[3];
    VectorSub(dir, endPos, startPos);
    const float length = VectorLength(dir);
    // Side rays need a direction and a spacing; without them only the centre ray is cast.
    if (!(length > 0.0f) || !(step > 0.0f) || !std::isfinite(step))
        return Raycast(startRef, startPos, endPos, filter, t, hitPos, hitNormal, path, pathCount, maxPath);
    VectorScale(dir, dir, 1.0f / length);
    float side[3] = {dir[2], 0.0f, -dir[0]};
    if (VectorLengthSqr(side) > 0.0f)
        VectorNormalize(side);
    const float ratio = radius / step;
    // Rejects NaN and infinite ratios as well as large ones. It keeps the conversion to an integer
    // in range and limits the work to 4096 rays on each side.
    if (!(ratio < 4096.0f))
        return kNavFailure | kNavInvalidParam;
    // The count is rounded up unless the remainder is negligible. Radius 1.0 with step 0.4 gives 2
    // whole steps and 0.2 left over, hence 3 rays at offsets 0.4, 0.8 and 1.0, the last one
    // clamped to the radius.
    std::uint32_t rays = static_cast<std::uint32_t>(ratio);
    if (radius - static_cast<float>(rays) * step > 0.001f)
        ++rays;
    float bestT = FLT_MAX;
    float bestNormal[3] = {0.0f, 0.0f, 0.0f};
    float bestHeight = 0.0f;
    for (int sign = 0; sign < 2; ++sign)
    {
        const float s = sign == 0 ? 1.0f : -1.0f;
        for (std::uint32_t k = 1; k <= rays; ++k)
        {
            const float reach = std::fmin(radius, step * static_cast<float>(k)) * s;
            float from[3], to[3];
            VectorMad(from, startPos, side, reach);
            VectorMad(to, endPos, side, reach);
            // Side rays run one radius past the end point, since the front of the body reaches
            // that far ahead of its centre.
            VectorMad(to, to, dir, radius);
            float hitT = 0.0f, normal[3], hit[3];
            // Raycast writes the hit position only when it meets a wall, so it is preset here to
            // keep the height read below from using an unset value.
            VectorCopy(hit, from);
            const NavStatus status = Raycast(startRef, from, to, filter, &hitT, hit, normal, nullptr, nullptr, 0);
            if (NavStatusFailed(status))
                return status;
            if (hitT < 1.0f)
            {
                const float converted = (length * hitT - radius) / length;
                if (converted < bestT)
                {
                    bestT = converted;
                    VectorCopy(bestNormal, normal);
                    bestHeight = hit[1];
                }
            }
        }
    }
    float centreEnd[3];
    // bestT turns negative when a side ray is stopped less than one radius ahead. It is clamped
    // for the centre ray, which would otherwise run backwards from the start.
    if (bestT < 1.0f)
        VectorLerp(centreEnd, startPos, endPos, bestT > 0.0f ? bestT : 0.0f);
    else
        VectorCopy(centreEnd, endPos);
    float centreT = 0.0f;
    const NavStatus status =
        Raycast(startRef, startPos, centreEnd, filter, &centreT, hitPos, hitNormal, path, pathCount, maxPath);
    if (bestT < 1.0f)
    {
        // The reported x and z are those of the body's centre where it stops, not of the wall
        // point that was touched; only the height is taken from the side ray's hit.
        if (hitPos != nullptr)
            VectorSet(hitPos, centreEnd[0], bestHeight, centreEnd[2]);
        if (hitNormal != nullptr)
            VectorCopy(hitNormal, bestNormal);
    }
    *t = bestT;
    return status;
}

// Spreads outwards from the start polygon, cheapest node first, through edges within the current
// radius. A nearer wall shrinks that radius, which in turn prunes the remaining search. With no
// wall in range, distance equals maxRadius, the normal is zero and hitPos is left unwritten, so a
// caller that reads it must preset it.
NavStatus NavMeshQuery::FindDistanceToWall(PolyRef startRef, const float* center, float maxRadius,
                                           const QueryFilter* filter, float* distance, float* hitPos,
                                           float* hitNormal)
{
    if (m_Mesh == nullptr || filter == nullptr || !m_Mesh->IsValidPolyRef(startRef) || !SpatialFinite3(center) ||
        !std::isfinite(maxRadius))
        return kNavFailure | kNavInvalidParam;
    // The node pool and open list belong to the query object and are shared with EdgeSearch.
    // Starting a search wipes the nodes of the one before it, so two such searches cannot be
    // interleaved on one object.
    m_NodePool->Clear();
    m_OpenList->Clear();
    SearchNode* start = m_NodePool->GetNode(startRef);
    VectorCopy(start->pos, center);
    start->SetParent(0);
    start->cost = 0.0f;
    start->total = 0.0f;
    start->id = startRef;
    start->SetFlags(SearchNode::kOpen);
    m_OpenList->Push(start);
    float radiusSqr = maxRadius * maxRadius;
    float hit[3];
    VectorCopy(hit, center);
    bool found = false;
    NavStatus status = kNavSuccess;
    while (!m_OpenList->Empty())
    {
        SearchNode* best = m_OpenList->Pop();
        best->SetFlags(SearchNode::kClosed);
        const MeshTileSlot* tile = nullptr;
        const NavMeshPoly* poly = nullptr;
        m_Mesh->GetTileAndPolyByRefUnsafe(best->id, &tile, &poly);
        PolyRef parentRef = 0;
        if (const SearchNode* parent = m_NodePool->GetNodeAtIndex(best->GetParent()))
            parentRef = parent->id;
        const PolyRef base = m_Mesh->GetPolyRefBase(tile);
        for (int i = 0, j = poly->vertCount - 1; i < poly->vertCount; j = i++)
        {
            // The entry is a wall when 0, a tile-border edge when the external bit is set, and
            // otherwise the neighbour's index in this tile plus one: a value of 5 means polys[4].
            const std::uint16_t nei = poly->neis[j];
            if (nei & kNavExternalLink)
            {
                bool solid = true;
                for (std::uint32_t k = poly->firstLink; k != kNavNullLink; k = tile->links[k].next)
                {
                    const NavMeshLink& link = tile->links[k];
                    if (link.edge != j)
                        continue;
                    const MeshTileSlot* otherTile = nullptr;
                    const NavMeshPoly* otherPoly = nullptr;
                    if (link.ref != 0 && !NavStatusFailed(m_Mesh->GetTileAndPolyByRef(link.ref, &otherTile, &otherPoly)) &&
                        filter->PassFilter(link.ref, otherTile, otherPoly))
                        solid = false;
                    break;
                }
                if (!solid)
                    continue;
            }
            else if (nei != 0)
            {
                const int index = nei - 1;
                // An edge whose neighbour passes the filter is open and cannot be the nearest
                // wall. A neighbour the filter rejects makes the edge count as a wall, just like
                // the mesh boundary.
                if (filter->PassFilter(base | static_cast<PolyRef>(index), tile, &tile->polys[index]))
                    continue;
            }
            const float* vj = &tile->verts[poly->verts[j] * 3];
            const float* vi = &tile->verts[poly->verts[i] * 3];
            float along;
            const float d = DistancePtSegSqr2D(center, vj, vi, along);
            if (d > radiusSqr)
                continue;
            // Tightening the squared radius makes later edges, walls and portals alike, compete
            // against the nearest wall found so far.
            radiusSqr = d;
            VectorLerp(hit, vj, vi, along);
            found = true;
        }
        for (std::uint32_t k = poly->firstLink; k != kNavNullLink; k = tile->links[k].next)
        {
            const NavMeshLink& link = tile->links[k];
            const PolyRef neighbourRef = link.ref;
            if (neighbourRef == 0 || neighbourRef == parentRef)
                continue;
            const MeshTileSlot* neighbourTile = nullptr;
            const NavMeshPoly* neighbourPoly = nullptr;
            if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(neighbourRef, &neighbourTile, &neighbourPoly)))
                continue;
            if (neighbourPoly->GetType() == kNavPolyTypeOffMeshConnection || link.edge >= poly->vertCount)
                continue;
            const float* va = &tile->verts[poly->verts[link.edge] * 3];
            const float* vb = &tile->verts[poly->verts[(link.edge + 1) % poly->vertCount] * 3];
            float along;
            // The portal is measured against the shrunken radius: nothing is gained by crossing an
            // edge that already lies farther away than the best wall.
            if (DistancePtSegSqr2D(center, va, vb, along) > radiusSqr)
                continue;
            if (!filter->PassFilter(neighbourRef, neighbourTile, neighbourPoly))
                continue;
            SearchNode* node = m_NodePool->GetNode(neighbourRef);
            if (node == nullptr)
            {
                // A full pool is reported in the status but the search carries on with the nodes
                // it has, so the distance may then miss walls beyond the skipped polygons.
                status |= kNavOutOfNodes;
                continue;
            }
            if (node->GetFlags() & SearchNode::kClosed)
                continue;
            // No flags means the node is new to this search. Its position is fixed once, at the
            // shared edge's midpoint, so later routes to the same polygon are compared by their
            // totals to the same point.
            if (node->GetFlags() == 0)
                GetEdgeMidPoint(best->id, poly, tile, neighbourRef, neighbourPoly, neighbourTile, node->pos);
            const float total = best->total + VectorDist(best->pos, node->pos);
            if ((node->GetFlags() & SearchNode::kOpen) && total >= node->total)
                continue;
            node->id = neighbourRef;
            node->SetParent(m_NodePool->GetNodeIndex(best));
            node->total = total;
            // A node that is already in the open list has to be re-sorted after its total drops;
            // pushing it again would enter it twice.
            if (node->GetFlags() & SearchNode::kOpen)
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
    if (hitNormal != nullptr)
    {
        VectorSub(hitNormal, center, hit);
        hitNormal[1] = 0.0f;
        // A centre within 0.01 of the wall leaves the normal tiny and unnormalised.
        // PushAwayFromWalls recognises that by its length and picks another direction.
        if (VectorLengthSqr(hitNormal) > 0.0001f)
            VectorNormalize(hitNormal);
    }
    if (found && hitPos != nullptr)
        VectorCopy(hitPos, hit);
    if (distance != nullptr)
        *distance = std::sqrt(radiusSqr);
    return status;
}

// Moves a point away from the nearest wall until it has the filter's clearance radius, trying at
// most three times because leaving one wall can bring it near another. A step counts only if a ray
// reaches its target. On failure outRef and outPos are not written. The work is done on a local
// copy, so outPos may be the same array as pos.
NavStatus NavMeshQuery::PushAwayFromWalls(const float* pos, PolyRef ref, const QueryFilter* filter,
                                          const float* origin, PolyRef* outRef, float* outPos)
{
    if (filter == nullptr || !SpatialFinite3(pos) || !SpatialFinite3(origin))
        return kNavFailure | kNavInvalidParam;
    const float r = filter->GetClearanceRadius();
    float result[3];
    VectorCopy(result, pos);
    for (int pass = 0; pass < 3; ++pass)
    {
        float distance = 0.0f, wall[3], normal[3];
        VectorCopy(wall, result);
        const NavStatus status = FindDistanceToWall(ref, result, 2.0f * r, filter, &distance, wall, normal);
        if (NavStatusFailed(status))
            return status;
        if (distance >= r)
            break;
        // The point sits practically on the wall, so no direction can be taken from the two. The
        // direction from the original position to the wall point is used instead, which for a
        // point snapped onto the mesh from outside leads inwards.
        if (VectorLengthSqr(normal) < 0.001f)
        {
            VectorSub(normal, wall, origin);
            normal[1] = 0.0f;
            if (VectorLengthSqr(normal) > 0.0f)
                VectorNormalize(normal);
        }
        float target[3];
        // Steps slightly more than the clearance. With r = 0.5 and a straight wall 0.2 away, the
        // move of 0.55 ends 0.75 from it, so rounding cannot leave the point just short of the
        // limit.
        VectorMad(target, result, normal, 1.1f * r);
        float t = 0.0f;
        PolyRef path[kMaxRaycastPath];
        int count = 0;
        const NavStatus cast = Raycast(ref, result, target, filter, &t, nullptr, nullptr, path, &count, kMaxRaycastPath);
        // A value of t below 1 means something blocked the step. A count equal to the buffer size
        // may be a cut-off path, and an empty one gives no polygon for the new position, so both
        // are refused as well.
        if (NavStatusFailed(cast) || count >= kMaxRaycastPath || t < 1.0f || count == 0)
            return kNavFailure;
        VectorCopy(result, target);
        ref = path[count - 1];
    }
    *outRef = ref;
    VectorCopy(outPos, result);
    return kNavSuccess;
}

// Finds the nearest polygon, then applies the clearance push in place. If nothing is found, the
// ref stays 0 and the point becomes the centre, with the search's own status. If the push fails,
// the ref and point keep the unpushed result, although the status is a failure.
NavStatus NavMeshQuery::FindNearestPolyAwayFromWalls(const float* center, const float* extents,
                                                     const QueryFilter* filter, PolyRef* nearestRef,
                                                     float* nearestPoint)
{
    const NavStatus status = FindNearestPoly(center, extents, filter, nearestRef, nearestPoint);
    if (NavStatusFailed(status))
        return status;
    if (*nearestRef == 0)
    {
        VectorCopy(nearestPoint, center);
        return status;
    }
    if (filter->GetClearanceRadius() > 0.0f)
        return PushAwayFromWalls(nearestPoint, *nearestRef, filter, center, nearestRef, nearestPoint);
    return kNavSuccess;
}

// Breadth-first search over the polygons around the move. It ends at the first polygon containing
// the end point; otherwise the result is the point nearest to the end on the edges examined.
// visited lists the polygons from the start to the one that gave the result. The tiny node pool is
// cleared on entry, so nodes from an earlier local search are lost.
NavStatus NavMeshQuery::MoveAlongSurface(PolyRef startRef, const float* startPos, const float* endPos,
                                         const QueryFilter* filter, float* resultPos, PolyRef* visited,
                                         int* visitedCount, int maxVisited)
{
    *visitedCount = 0;
    if (m_Mesh == nullptr || filter == nullptr || !m_Mesh->IsValidPolyRef(startRef) || !SpatialFinite3(startPos) ||
        !SpatialFinite3(endPos))
        return kNavFailure | kNavInvalidParam;
    NavStatus status = kNavSuccess;
    m_TinyNodePool->Clear();
    SearchNode* queue[kLocalQueueSize];
    int queued = 0;
    SearchNode* start = m_TinyNodePool->GetNode(startRef);
    start->SetParent(0);
    start->total = 0.0f;
    start->id = startRef;
    start->SetFlags(SearchNode::kClosed);
    queue[queued++] = start;
    float bestPos[3];
    VectorCopy(bestPos, startPos);
    float bestDistance = FLT_MAX;
    SearchNode* bestNode = nullptr;
    float searchPos[3];
    // The search is confined to a circle around the middle of the move. From (0,0,0) to (4,0,0)
    // the centre is (2,0,0) and the radius 2.001; the added 0.001 keeps edges that touch the start
    // or end from being lost to rounding.
    VectorLerp(searchPos, startPos, endPos, 0.5f);
    const float searchRadius = VectorDist(startPos, endPos) * 0.5f + 0.001f;
    const float searchRadiusSqr = searchRadius * searchRadius;
    while (queued > 0)
    {
        SearchNode* current = queue[0];
        std::memmove(queue, queue + 1, sizeof(SearchNode*) * static_cast<std::size_t>(queued - 1));
        --queued;
        const MeshTileSlot* tile = nullptr;
        const NavMeshPoly* poly = nullptr;
        m_Mesh->GetTileAndPolyByRefUnsafe(current->id, &tile, &poly);
        float verts[kNavMaxVertsPerPoly * 3];
        const int nv = GetPolyVerts(tile, poly, verts);
        if (PointInConvexPolygon2D(endPos, verts, nv))
        {
            bestNode = current;
            VectorCopy(bestPos, endPos);
            break;
        }
        const PolyRef base = m_Mesh->GetPolyRefBase(tile);
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            PolyRef neighbours[kMaxEdgeNeighbours];
            int count = 0;
            if (poly->neis[j] & kNavExternalLink)
            {
                for (std::uint32_t k = poly->firstLink; k != kNavNullLink; k = tile->links[k].next)
                {
                    const NavMeshLink& link = tile->links[k];
                    if (link.edge != j || link.ref == 0)
                        continue;
                    const MeshTileSlot* otherTile = nullptr;
                    const NavMeshPoly* otherPoly = nullptr;
                    if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(link.ref, &otherTile, &otherPoly)))
                        continue;
                    if (filter->PassFilter(link.ref, otherTile, otherPoly) && count < kMaxEdgeNeighbours)
                        neighbours[count++] = link.ref;
                }
            }
            else if (poly->neis[j] != 0)
            {
                const int index = poly->neis[j] - 1;
                const PolyRef ref = base | static_cast<PolyRef>(index);
                if (filter->PassFilter(ref, tile, &tile->polys[index]))
                    neighbours[count++] = ref;
            }
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float along;
            // Open edges are measured as well as walls, so there is still a result when the search
            // cannot continue beyond an edge because of the radius, the pool or the queue.
            const float d = DistancePtSegSqr2D(endPos, vj, vi, along);
            if (d < bestDistance)
            {
                VectorLerp(bestPos, vj, vi, along);
                bestDistance = d;
                bestNode = current;
            }
            for (int k = 0; k < count; ++k)
            {
                SearchNode* node = m_TinyNodePool->GetNode(neighbours[k]);
                if (node == nullptr || (node->GetFlags() & SearchNode::kClosed))
                    continue;
                // A polygon refused here is not marked closed, so it can still be entered through
                // another of its edges that does reach into the circle.
                if (DistancePtSegSqr2D(searchPos, vj, vi, along) > searchRadiusSqr)
                    continue;
                if (queued < kLocalQueueSize)
                {
                    node->SetParent(m_TinyNodePool->GetNodeIndex(current));
                    // Closed is set on queueing, not on removal, so a polygon bordering several
                    // queued ones enters the queue once.
                    node->SetFlags(node->GetFlags() | SearchNode::kClosed);
                    queue[queued++] = node;
                }
            }
        }
    }
    int n = 0;
    if (bestNode != nullptr)
    {
        SearchNode* previous = nullptr;
        SearchNode* node = bestNode;
        // Parents lead from the best node back to the start. Reversing them in place gives the
        // forward order without a second buffer: S, A, B linked B to A to S becomes S to A to B.
        // If visited is too small, it therefore keeps the part nearest the start.
        while (node != nullptr)
        {
            SearchNode* next = m_TinyNodePool->GetNodeAtIndex(node->GetParent());
            node->SetParent(m_TinyNodePool->GetNodeIndex(previous));
            previous = node;
            node = next;
        }
        for (node = previous; node != nullptr; node = m_TinyNodePool->GetNodeAtIndex(node->GetParent()))
        {
            if (n >= maxVisited)
            {
                status |= kNavBufferTooSmall;
                break;
            }
            visited[n++] = node->id;
        }
    }
    VectorCopy(resultPos, bestPos);
    *visitedCount = n;
    return status;
}

// Collects polygons reachable from the start whose shared edges lie within the radius, leaving out
// those that overlap earlier results in the 2D plane. A second storey reached by a ramp is thus
// not listed on top of the floor below. The start comes first with parent 0, and the parents name
// the polygon each result was reached from.
NavStatus NavMeshQuery::FindLocalNeighbourhood(PolyRef startRef, const float* center, float radius,
                                               const QueryFilter* filter, PolyRef* resultRefs,
                                               PolyRef* resultParents, int* resultCount, int maxResult)
{
    *resultCount = 0;
    if (m_Mesh == nullptr || filter == nullptr || !m_Mesh->IsValidPolyRef(startRef) || !SpatialFinite3(center) ||
        !std::isfinite(radius))
        return kNavFailure | kNavInvalidParam;
    NavStatus status = kNavSuccess;
    m_TinyNodePool->Clear();
    SearchNode* queue[kLocalQueueSize];
    int queued = 0;
    SearchNode* start = m_TinyNodePool->GetNode(startRef);
    start->SetParent(0);
    start->id = startRef;
    start->SetFlags(SearchNode::kClosed);
    queue[queued++] = start;
    const float radiusSqr = radius * radius;
    int n = 0;
    if (n < maxResult)
    {
        resultRefs[n] = start->id;
        if (resultParents != nullptr)
            resultParents[n] = 0;
        ++n;
    }
    else
    {
        status |= kNavBufferTooSmall;
    }
    float ownVerts[kNavMaxVertsPerPoly * 3];
    float otherVerts[kNavMaxVertsPerPoly * 3];
    while (queued > 0)
    {
        SearchNode* current = queue[0];
        std::memmove(queue, queue + 1, sizeof(SearchNode*) * static_cast<std::size_t>(queued - 1));
        --queued;
        const MeshTileSlot* tile = nullptr;
        const NavMeshPoly* poly = nullptr;
        m_Mesh->GetTileAndPolyByRefUnsafe(current->id, &tile, &poly);
        for (std::uint32_t k = poly->firstLink; k != kNavNullLink; k = tile->links[k].next)
        {
            const PolyRef neighbourRef = tile->links[k].ref;
            if (neighbourRef == 0)
                continue;
            SearchNode* node = m_TinyNodePool->GetNode(neighbourRef);
            if (node == nullptr || (node->GetFlags() & SearchNode::kClosed))
                continue;
            const MeshTileSlot* neighbourTile = nullptr;
            const NavMeshPoly* neighbourPoly = nullptr;
            if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(neighbourRef, &neighbourTile, &neighbourPoly)))
                continue;
            if (neighbourPoly->GetType() == kNavPolyTypeOffMeshConnection ||
                !filter->PassFilter(neighbourRef, neighbourTile, neighbourPoly))
                continue;
            float va[3], vb[3];
            if (NavStatusFailed(GetPortalPoints(current->id, poly, tile, neighbourRef, neighbourPoly, neighbourTile, va, vb)))
                continue;
            float along;
            if (DistancePtSegSqr2D(center, va, vb, along) > radiusSqr)
                continue;
            // Marked before the overlap test, so a neighbour rejected for overlapping stays
            // rejected and is not tried again from another side.
            node->SetFlags(node->GetFlags() | SearchNode::kClosed);
            node->SetParent(m_TinyNodePool->GetNodeIndex(current));
            const int nOwn = GetPolyVerts(neighbourTile, neighbourPoly, ownVerts);
            bool overlap = false;
            for (int j = 0; j < n && !overlap; ++j)
            {
                const PolyRef pastRef = resultRefs[j];
                bool connected = false;
                // Results linked to the current polygon are exempt from the overlap test; they
                // meet it at an edge, and touching neighbours around it should not count as
                // stacked.
                for (std::uint32_t m = poly->firstLink; m != kNavNullLink; m = tile->links[m].next)
                    if (tile->links[m].ref == pastRef)
                    {
                        connected = true;
                        break;
                    }
                if (connected)
                    continue;
                const MeshTileSlot* pastTile = nullptr;
                const NavMeshPoly* pastPoly = nullptr;
                m_Mesh->GetTileAndPolyByRefUnsafe(pastRef, &pastTile, &pastPoly);
                const int nOther = GetPolyVerts(pastTile, pastPoly, otherVerts);
                overlap = OverlapPolyPoly2D(ownVerts, nOwn, otherVerts, nOther);
            }
            if (overlap)
                continue;
            if (n < maxResult)
            {
                resultRefs[n] = neighbourRef;
                if (resultParents != nullptr)
                    resultParents[n] = current->id;
                ++n;
            }
            else
            {
                // A full result array does not end the search: the polygon is still queued, and
                // the flag tells the caller that the list is incomplete.
                status |= kNavBufferTooSmall;
            }
            // With the queue full the polygon stays in the results but is not expanded, so
            // polygons reachable only through it are left out.
            if (queued < kLocalQueueSize)
                queue[queued++] = node;
        }
    }
    *resultCount = n;
    return status;
}

// Lists the polygon's walls as pairs of points, six floats per segment. If segmentRefs is given,
// open stretches are listed too with their neighbour's ref, and 0 marks a wall; without it only
// walls are stored. Border edges can be partly open, so their links are sorted into stretches and
// the gaps between them become walls.
NavStatus NavMeshQuery::GetPolyWallSegments(PolyRef ref, const QueryFilter* filter, float* segments,
                                            PolyRef* segmentRefs, int* segmentCount, int maxSegments) const
{
    *segmentCount = 0;
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (m_Mesh == nullptr || filter == nullptr || NavStatusFailed(m_Mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    int n = 0;
    constexpr int kMaxIntervals = 16;
    // The two extra places are kept for the end markers, so that 16 links on one edge cannot crowd
    // them out.
    PortalInterval intervals[kMaxIntervals + 2];
    const bool storePortals = segmentRefs != nullptr;
    NavStatus status = kNavSuccess;
    const PolyRef base = m_Mesh->GetPolyRefBase(tile);
    const auto emit = [&](const float* a, const float* b, PolyRef segmentRef) {
        if (n < maxSegments)
        {
            VectorCopy(&segments[n * 6], a);
            VectorCopy(&segments[n * 6 + 3], b);
            if (segmentRefs != nullptr)
                segmentRefs[n] = segmentRef;
            ++n;
        }
        else
        {
            status |= kNavBufferTooSmall;
        }
    };
    for (int i = 0, j = poly->vertCount - 1; i < poly->vertCount; j = i++)
    {
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float* vi = &tile->verts[poly->verts[i] * 3];
        if (poly->neis[j] & kNavExternalLink)
        {
            int count = 0;
            for (std::uint32_t k = poly->firstLink; k != kNavNullLink; k = tile->links[k].next)
            {
                const NavMeshLink& link = tile->links[k];
                if (link.edge != j || link.ref == 0)
                    continue;
                const MeshTileSlot* otherTile = nullptr;
                const NavMeshPoly* otherPoly = nullptr;
                if (NavStatusFailed(m_Mesh->GetTileAndPolyByRef(link.ref, &otherTile, &otherPoly)))
                    continue;
                if (filter->PassFilter(link.ref, otherTile, otherPoly))
                    InsertInterval(intervals, count, kMaxIntervals, static_cast<std::int16_t>(link.bmin),
                                   static_cast<std::int16_t>(link.bmax), link.ref);
            }
            // Markers ending at 0 and starting at 255 bound the edge, so the loop below finds gaps
            // at both ends with no special case. One link over 0-102 leaves a gap from 102 to 255,
            // emitted as a wall from 0.4 of the edge to its end. With no link at all, the gap is
            // the whole edge.
            InsertInterval(intervals, count, kMaxIntervals + 2, -1, 0, 0);
            InsertInterval(intervals, count, kMaxIntervals + 2, 255, 256, 0);
            for (int k = 1; k < count; ++k)
            {
                if (storePortals && intervals[k].ref != 0)
                {
                    float a[3], b[3];
                    VectorLerp(a, vj, vi, intervals[k].tmin / 255.0f);
                    VectorLerp(b, vj, vi, intervals[k].tmax / 255.0f);
                    emit(a, b, intervals[k].ref);
                }
                const int gapMin = intervals[k - 1].tmax;
                const int gapMax = intervals[k].tmin;
                if (gapMin != gapMax)
                {
                    float a[3], b[3];
                    VectorLerp(a, vj, vi, static_cast<float>(gapMin) / 255.0f);
                    VectorLerp(b, vj, vi, static_cast<float>(gapMax) / 255.0f);
                    emit(a, b, 0);
                }
            }
        }
        else
        {
            PolyRef neighbour = 0;
            if (poly->neis[j] != 0)
            {
                const int index = poly->neis[j] - 1;
                const PolyRef candidate = base | static_cast<PolyRef>(index);
                if (filter->PassFilter(candidate, tile, &tile->polys[index]))
                    neighbour = candidate;
            }
            if (neighbour != 0 && !storePortals)
                continue;
            emit(vj, vi, neighbour);
        }
    }
    *segmentCount = n;
    return status;
}

namespace
{
// EdgeSearch does not need node positions, so it keeps the number of the crossed edge in the bits
// of pos[0]. The bytes are copied rather than converted: -1, for instance, has the bit pattern of
// a NaN. Such a value must not be used as a coordinate.
int NodeEdge(const SearchNode& node)
{
    int edge;
    std::memcpy(&edge, &node.pos[0], sizeof(edge));
    return edge;
}

void SetNodeEdge(SearchNode& node, int edge)
{
    std::memcpy(&node.pos[0], &edge, sizeof(edge));
}
} // namespace

// Offers a polygon to EdgeSearch's open list at a given cost, through the given edge of its
// parent. A closed node or one already as cheap stays as it is; a dearer one takes the new cost,
// parent and edge together. Ref 0 is accepted: all walls share that one node, which so remembers
// the cheapest wall edge. With the pool full, nothing is added.
void NavMeshQuery::Relax(PolyRef ref, float cost, SearchNode* parent, int edge)
{
    if (SearchNode* node = m_NodePool->FindNode(ref))
    {
        if ((node->GetFlags() & SearchNode::kClosed) || node->total <= cost)
            return;
        node->total = cost;
        node->SetParent(m_NodePool->GetNodeIndex(parent));
        SetNodeEdge(*node, edge);
        if (node->GetFlags() & SearchNode::kOpen)
            m_OpenList->Modify(node);
        return;
    }
    SearchNode* node = m_NodePool->GetNode(ref);
    if (node == nullptr)
        return;
    node->total = cost;
    node->SetParent(m_NodePool->GetNodeIndex(parent));
    SetNodeEdge(*node, edge);
    node->SetFlags(SearchNode::kOpen);
    m_OpenList->Push(node);
}

// Best-first search in which a node's total is the cost of its entry edge alone, not a sum along
// the route. It stops at the first node popped that is a wall (ref 0) or a polygon the filter
// rejects, and returns the edge leading to it in a and b. If the list runs dry, it returns success
// with a null stopNode.
template <class EdgeCost>
NavStatus NavMeshQuery::EdgeSearch(PolyRef startRef, const QueryFilter* filter, EdgeCost edgeCost,
                                   std::uint32_t* outFlags, SearchNode** stopNode, float* a, float* b)
{
    *stopNode = nullptr;
    if (m_Mesh == nullptr || filter == nullptr || !m_Mesh->IsValidPolyRef(startRef))
        return kNavFailure;
    m_NodePool->Clear();
    m_OpenList->Clear();
    SearchNode* start = m_NodePool->GetNode(startRef);
    start->total = 0.0f;
    start->cost = 0.0f;
    start->SetParent(0);
    SetNodeEdge(*start, -1);
    start->SetFlags(SearchNode::kOpen);
    m_OpenList->Push(start);
    std::uint32_t flags = 0;
    while (!m_OpenList->Empty())
    {
        SearchNode* current = m_OpenList->Pop();
        current->SetFlags(SearchNode::kClosed);
        if (current->id == 0)
        {
            *stopNode = current;
            break;
        }
        const MeshTileSlot* tile = nullptr;
        const NavMeshPoly* poly = nullptr;
        m_Mesh->GetTileAndPolyByRefUnsafe(current->id, &tile, &poly);
        // The filter is applied when a polygon is popped, not when it is offered, so a blocked
        // polygon competes by cost with real walls and its flags can be reported. For a wall the
        // flags stay 0.
        if (!filter->PassFilter(current->id, tile, poly))
        {
            flags = poly->flags;
            *stopNode = current;
            break;
        }
        PolyRef neighbours[kNavMaxVertsPerPoly];
        GetPolyNeighbourRefs(tile, poly, neighbours);
        for (int i = 0, j = poly->vertCount - 1; i < poly->vertCount; j = i++)
        {
            const PolyRef d = neighbours[j];
            if (const SearchNode* existing = m_NodePool->FindNode(d))
                if (existing->GetFlags() & SearchNode::kClosed)
                    continue;
            float cost;
            if (edgeCost(&tile->verts[poly->verts[j] * 3], &tile->verts[poly->verts[i] * 3], cost))
                Relax(d, cost, current, j);
        }
    }
    if (*stopNode == nullptr)
        return kNavSuccess;
    // The stop node stores only an edge number, which has meaning within its parent polygon. A
    // start polygon rejected by the filter has no parent and edge -1, so that case ends in
    // failure.
    const SearchNode* parent = m_NodePool->GetNodeAtIndex((*stopNode)->GetParent());
    if (parent == nullptr || !GetPolyEdge(parent->id, NodeEdge(**stopNode), a, b))
        return kNavFailure;
    if (outFlags != nullptr)
        *outFlags = flags;
    return kNavSuccess;
}

// Lets EdgeSearch cross edges in order of their distance from the centre. Suppose a portal lies at
// distance 1 and a wall at 3: the portal is crossed first, and a wall at 2 behind it is then
// popped before the one at 3. When no edge stops the search, the status is success and the outputs
// are left as they were.
NavStatus NavMeshQuery::FindClosestEdge(PolyRef startRef, const float* center, const QueryFilter* filter,
                                        std::uint32_t* outFlags, float* outNormal, float* outPoint)
{
    if (!SpatialFinite3(center))
        return kNavFailure | kNavInvalidParam;
    SearchNode* stop = nullptr;
    float a[3], b[3];
    const auto cost = [center](const float* va, const float* vb, float& out) {
        float point[3];
        VectorLerp(point, va, vb, ClosestParamOnSegment2D(center, va, vb));
        out = VectorDist(center, point);
        return true;
    };
    const NavStatus status = EdgeSearch(startRef, filter, cost, outFlags, &stop, a, b);
    if (NavStatusFailed(status) || stop == nullptr)
        return status;
    if (outPoint != nullptr)
        VectorLerp(outPoint, a, b, ClosestParamOnSegment2D(center, a, b));
    if (outNormal != nullptr)
    {
        VectorSet(outNormal, b[2] - a[2], 0.0f, a[0] - b[0]);
        if (VectorLengthSqr(outNormal) > 0.0f)
            VectorNormalize(outNormal);
    }
    return kNavSuccess;
}

// Uses EdgeSearch with the moment of contact as the cost, so the search passes only through edges
// the moving circle touches and stops at the earliest one that is a wall or leads to a blocked
// polygon. With no contact, outT is 1 and the normal is not written.
NavStatus NavMeshQuery::SweepCircle(PolyRef startRef, const float* startPos, const float* endPos, float radius,
                                    const QueryFilter* filter, std::uint32_t* outFlags, float* outNormal, float* outT)
{
    if (!SpatialFinite3(startPos) || !SpatialFinite3(endPos) || !std::isfinite(radius))
        return kNavFailure | kNavInvalidParam;
    if (outT != nullptr)
        *outT = 1.0f;
    SearchNode* stop = nullptr;
    float a[3], b[3];
    const auto cost = [startPos, endPos, radius](const float* va, const float* vb, float& out) {
        // Edges seen from their outer side are ignored; the sign is that of the start's offset
        // from va, measured along the normal computed below.
        if ((startPos[0] - va[0]) * (vb[2] - va[2]) - (vb[0] - va[0]) * (startPos[2] - va[2]) < 0.0f)
            return false;
        float h;
        // The second test also throws out NaN, which would break the ordering of the open list,
        // and contacts at or beyond the end of the move.
        if (!SweptCircleSegmentContact(va, vb, startPos, endPos, radius, h) || !(h >= 0.0f && h < 1.0f))
            return false;
        out = h;
        return true;
    };
    const NavStatus status = EdgeSearch(startRef, filter, cost, outFlags, &stop, a, b);
    if (NavStatusFailed(status) || stop == nullptr)
        return status;
    if (outNormal != nullptr)
    {
        // Uses the same expression as the side test in the cost function, so the normal points to
        // the side of the edge on which the sweep began. FindClosestEdge builds its normal the
        // same way.
        VectorSet(outNormal, b[2] - a[2], 0.0f, a[0] - b[0]);
        if (VectorLengthSqr(outNormal) > 0.0f)
            VectorNormalize(outNormal);
    }
    // The total is the contact fraction itself, because EdgeSearch stores edge costs without
    // adding them up.
    if (outT != nullptr)
        *outT = stop->total;
    return kNavSuccess;
}

// Walks the ray in the xz plane, adding up the length inside each polygon times its area cost. It
// ends at the target with t = 1 and a zero normal, at a wall, or on entering a polygon the filter
// rejects, whose flags are reported. Unlike Raycast, it filters the start polygon as well; a
// rejected start leaves t, cost and normal at zero.
NavStatus NavMeshQuery::RaycastWithCost(PolyRef startRef, const float* startPos, const float* endPos,
                                        const QueryFilter* filter, float* t, float* hitNormal,
                                        std::uint32_t* blockingFlags, float* cost) const
{
    *t = 0.0f;
    *cost = 0.0f;
    *blockingFlags = 0;
    if (m_Mesh == nullptr || filter == nullptr || !m_Mesh->IsValidPolyRef(startRef) || !SpatialFinite3(startPos) ||
        !SpatialFinite3(endPos))
        return kNavFailure | kNavInvalidParam;
    VectorSet(hitNormal, 0.0f, 0.0f, 0.0f);
    const float d[3] = {endPos[0] - startPos[0], 0.0f, endPos[2] - startPos[2]};
    const float lengthSqr = d[0] * d[0] + d[2] * d[2];
    const float length = NavSqrt(lengthSqr);
    PolyRef currentRef = startRef;
    const std::int64_t limit = WalkLimit(*m_Mesh);
    for (std::int64_t steps = 0; currentRef != 0; ++steps)
    {
        if (steps > limit)
            return kNavFailure | kNavInvalidParam;
        const MeshTileSlot* tile = nullptr;
        const NavMeshPoly* poly = nullptr;
        m_Mesh->GetTileAndPolyByRefUnsafe(currentRef, &tile, &poly);
        if (!filter->PassFilter(currentRef, tile, poly))
        {
            *blockingFlags = poly->flags;
            break;
        }
        PolyRef neighbours[kNavMaxVertsPerPoly];
        GetPolyNeighbourRefs(tile, poly, neighbours);
        float best = 1.0f;
        bool exitFound = false;
        PolyRef next = 0;
        float normal[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0, j = poly->vertCount - 1; i < poly->vertCount; j = i++)
        {
            float prev[3], nextVertex[3];
            VectorSub(prev, &tile->verts[poly->verts[j] * 3], startPos);
            VectorSub(nextVertex, &tile->verts[poly->verts[i] * 3], startPos);
            // The sign tells on which side of the ray the vertex lies. Going round the polygon, a
            // change from positive to negative marks an edge through which the ray leaves.
            const float sPrev = -d[2] * prev[0] + d[0] * prev[2];
            const float sNext = -d[2] * nextVertex[0] + d[0] * nextVertex[2];
            // Either form guarantees that sPrev - sNext exceeds 0.0001, so the division below
            // stays well away from zero, while a vertex lying exactly on the ray still counts.
            const bool exits = (sPrev > 0.0001f && sNext <= 0.0f) || (sPrev >= 0.0f && sNext < -0.0001f);
            if (!exits || lengthSqr <= 0.0f)
                continue;
            const float dotPrev = prev[0] * d[0] + prev[2] * d[2];
            const float dotNext = nextVertex[0] * d[0] + nextVertex[2] * d[2];
            // Interpolates to the point of the edge that lies on the ray and expresses it as a
            // fraction of the ray. From (1,0,1) to (-3,0,1) with an edge from (0,0,0) to (0,0,2):
            // s is 4 and -4, both dot products are 4, so 32 / 8 / 16 = 0.25, one unit out of four.
            const float w = (sPrev * dotNext - sNext * dotPrev) / (sPrev - sNext) / lengthSqr;
            // The earliest exit wins. On a tie, as when the ray passes through a vertex, a linked
            // edge replaces a wall, so the ray is not stopped at a corner it could pass.
            if (!exitFound || w < best || (w == best && next == 0))
            {
                best = w;
                next = neighbours[j];
                VectorSet(normal, nextVertex[2] - prev[2], 0.0f, prev[0] - nextVertex[0]);
                exitFound = true;
            }
        }
        // No exit, as with a zero-length ray, is treated as having reached the end in this
        // polygon. For a ray of length 10 with exits at 0.3 and then 1.4, the first polygon is
        // charged for 3 units and the second for 7.
        const float w = exitFound ? best : 1.0f;
        // The last polygon's exit lies past the end; only the part up to the end is walked.
        *cost += length * ((w < 1.0f ? w : 1.0f) - *t) * filter->GetAreaCost(poly->GetArea());
        if (w > 0.9999f)
        {
            *t = 1.0f;
            VectorSet(hitNormal, 0.0f, 0.0f, 0.0f);
            return kNavSuccess;
        }
        *t = w > 0.0f ? w : 0.0f;
        // The normal of the edge just crossed is kept until the next step, because whether that
        // edge blocks the ray is known only when the next polygon is missing or fails the filter.
        VectorCopy(hitNormal, normal);
        currentRef = next;
    }
    if (VectorLengthSqr(hitNormal) > 0.0f)
        VectorNormalize(hitNormal);
    return kNavSuccess;
}

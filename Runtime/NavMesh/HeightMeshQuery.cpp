/*
 * Finds the ground height under a position on the navigation mesh. GetHeight lifts the position by
 * the probe offset, asks SampleDetail for the polygon's own surface and SampleHeightmaps for the
 * recorded terrains, and keeps the answer nearer to the lifted probe. Init stores the query, the
 * heightmap list and the offset; the two pointers are borrowed and must stay valid while heights
 * are asked for. Until they are set both samplers find nothing.
 */
#include "Runtime/NavMesh/HeightMeshQuery.h"

#include "External/NavLib/Mesh/Source/NavMath.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/Terrain/TerrainData.h"

#include <cmath>
#include <limits>

void HeightMeshQuery::Init(const NavMeshQuery* query, const std::vector<HeightmapData>* heightmaps, float walkableClimb)
{
    m_Query = query;
    m_Heightmaps = heightmaps;
    // The extra 5% keeps ground that is a full climb higher than the position below the probe: a
    // climb of 0.4 lifts it by 0.42.
    m_ProbeOffset = walkableClimb * 1.05f;
}

bool HeightMeshQuery::SampleDetail(PolyRef ref, const float* probe, float* height) const
{
    const TiledNavMesh* mesh = m_Query != nullptr ? m_Query->GetAttachedNavMesh() : nullptr;
    const MeshTileSlot* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (mesh == nullptr || NavStatusFailed(mesh->GetTileAndPolyByRef(ref, &tile, &poly)))
        return false;
    if (poly->GetType() == kNavPolyTypeOffMeshConnection)
    {
        const float* start = &tile->verts[poly->verts[0] * 3];
        const float* end = &tile->verts[poly->verts[1] * 3];
        // On a link the height is blended between the end points by distance: 1 away from a start
        // at height 0 and 3 away from an end at height 4 gives 0 + 4 * 1/4 = 1.
        const float toStart = VectorDist(probe, start);
        const float toEnd = VectorDist(probe, end);
        const float total = toStart + toEnd;
        *height = start[1] + (end[1] - start[1]) * (total > 0.0f ? toStart / total : 0.0f);
        return true;
    }
    const std::int64_t index = poly - tile->polys;
    if (index < 0 || index >= tile->header->detailMeshCount)
        return false;
    const NavMeshDetailMesh& detail = tile->detailMeshes[index];
    float best = std::numeric_limits<float>::infinity();
    bool found = false;
    for (int j = 0; j < detail.triCount; ++j)
    {
        const std::uint16_t* t = &tile->detailTris[(static_cast<std::size_t>(detail.triBase) + j) * 4];
        // Indices below vertCount name the polygon's own corners, the others its extra detail
        // vertices: with 4 corners, index 5 is detail vertex vertBase + 1.
        const float* v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = t[k] < poly->vertCount
                       ? &tile->verts[poly->verts[t[k]] * 3]
                       : &tile->detailVerts[(static_cast<std::size_t>(detail.vertBase) + (t[k] - poly->vertCount)) * 3];
        float h = 0.0f;
        if (!ClosestHeightPointTriangle(probe, v[0], v[1], v[2], h))
            continue;
        // The first of equally near triangles is kept.
        if (!found || std::fabs(probe[1] - h) < std::fabs(probe[1] - best))
        {
            best = h;
            found = true;
        }
    }
    if (found)
        *height = best;
    return found;
}

bool HeightMeshQuery::SampleHeightmaps(const float* probe, float* height) const
{
    if (m_Heightmaps == nullptr)
        return false;
    float best = -std::numeric_limits<float>::infinity();
    bool found = false;
    for (const HeightmapData& entry : *m_Heightmaps)
    {
        const TerrainData* terrain = entry.terrainData.Resolve();
        if (terrain == nullptr)
            continue;
        const Heightmap& heightmap = terrain->GetHeightmap();
        const Vector3f size = heightmap.GetSize();
        // A terrain without extent on an axis would make every coordinate NaN.
        if (!(size.x > 0.0f) || !(size.z > 0.0f))
            continue;
        const float u = (probe[0] - entry.position.x) * (1.0f / size.x);
        const float v = (probe[2] - entry.position.z) * (1.0f / size.z);
        if (!std::isfinite(u) || !std::isfinite(v) || u > 1.0f || u < 0.0f || v > 1.0f || v < 0.0f)
            continue;
        const float h = entry.position.y + heightmap.GetInterpolatedHeight(u, v);
        // Terrain at or above the probe is ignored, so a surface overhead cannot pull the agent
        // up; of those below, the highest wins.
        if (h < probe[1] && h > best)
        {
            best = h;
            found = true;
        }
    }
    if (found)
        *height = best;
    return found;
}

NavStatus HeightMeshQuery::GetHeight(PolyRef ref, const float* pos, float* outHeight) const
{
    const float probe[3] = {pos[0], pos[1] + m_ProbeOffset, pos[2]};
    float detail = 0.0f, terrain = 0.0f;
    const bool hasDetail = SampleDetail(ref, probe, &detail);
    const bool hasTerrain = SampleHeightmaps(probe, &terrain);
    if (!hasDetail && !hasTerrain)
    {
        *outHeight = pos[1];
        return kNavFailure;
    }
    // With the probe at 5, detail at 4.5 and terrain at 4.8, the terrain is taken; it also wins a
    // tie.
    if (hasDetail && hasTerrain)
        *outHeight = std::fabs(probe[1] - detail) < std::fabs(probe[1] - terrain) ? detail : terrain;
    else
        *outHeight = hasDetail ? detail : terrain;
    return kNavSuccess;
}

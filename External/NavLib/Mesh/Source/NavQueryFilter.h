/*
 * Decides whether a search may use a polygon and prices walking over it as straight distance times
 * a multiplier for its area. PassFilter screens by the polygon's flag word. GetTraversalCost is
 * the pricing entry: it lets a connection's own override win and otherwise falls back to GetCost.
 */
#pragma once

#include <cstdint>

#include "External/NavLib/Mesh/Source/NavMath.h"
#include "External/NavLib/Mesh/Source/NavMeshTypes.h"

// Which polygons a query may use and what walking over them costs.
class QueryFilter
{
public:
    QueryFilter()
    {
        for (float& cost : m_AreaCost)
            cost = 1.0f;
    }
    explicit QueryFilter(std::uint32_t includeFlags) : QueryFilter() { m_IncludeFlags = includeFlags; }

    // An off-mesh connection also needs to be active.
    bool PassFilter(PolyRef, const MeshTileSlot*, const NavMeshPoly* poly) const
    {
        // One shared include bit is enough to pass, and one shared exclude bit is enough to fail:
        // flags 0x5 pass include 0x4, but not once exclude holds 0x1. A polygon with flags 0 never
        // passes, even with the default masks.
        if ((poly->flags & m_IncludeFlags) == 0 || (poly->flags & m_ExcludeFlags) != 0)
            return false;
        return poly->GetType() != kNavPolyTypeOffMeshConnection || (OffMeshStateFlags(*poly) & kOffMeshActive) != 0;
    }
    float GetCost(const float* pa, const float* pb, const NavMeshPoly* poly) const
    {
        // The area is a 6-bit value but the table has 32 entries; CheckTileData refuses tiles with
        // areas of 32 or more.
        return VectorDist(pa, pb) * m_AreaCost[poly->GetArea()];
    }

    float GetAreaCost(int area) const { return m_AreaCost[area]; }
    void SetAreaCost(int area, float cost) { m_AreaCost[area] = cost; }
    std::uint32_t GetIncludeFlags() const { return m_IncludeFlags; }
    void SetIncludeFlags(std::uint32_t flags) { m_IncludeFlags = flags; }
    std::uint32_t GetExcludeFlags() const { return m_ExcludeFlags; }
    void SetExcludeFlags(std::uint32_t flags) { m_ExcludeFlags = flags; }
    float GetClearanceRadius() const { return m_ClearanceRadius; }
    void SetClearanceRadius(float radius) { m_ClearanceRadius = radius; }

private:
    float m_AreaCost[kNavMaxAreas];
    std::uint32_t m_IncludeFlags = 0xFFFFFFFFu;
    std::uint32_t m_ExcludeFlags = 0;
    float m_ClearanceRadius = 0.0f;
};

// An active cost override of an off-mesh connection replaces the filter's cost.
inline float GetTraversalCost(const float* pa, const float* pb, const MeshTileSlot* tile, const NavMeshPoly* poly,
                              const QueryFilter& filter)
{
    if (poly->GetType() == kNavPolyTypeOffMeshConnection && (OffMeshStateFlags(*poly) & kOffMeshCostOverride))
    {
        // Record n belongs to polygon offMeshBase + n, so base 40 and polygon 42 give record 2. An
        // index outside the records falls through to the filter's cost.
        const std::int64_t index = (poly - tile->polys) - static_cast<std::int64_t>(tile->header->offMeshBase);
        if (index >= 0 && index < tile->header->offMeshConCount)
            return tile->offMeshCons[index].costOverride * VectorDist(pa, pb);
    }
    return filter.GetCost(pa, pb, poly);
}

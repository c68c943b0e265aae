/*
 * Finds which triangles of an index list share an edge. Init copies the list into triangle records
 * with border links and three edge records per triangle, then sorts the edges so that equal ones
 * lie side by side and links each pair both ways. The edge records serve only during Init; the
 * triangles and links stay until Release or the next Init and feed the look-ups, which do no
 * bounds checks.
 */
#include "Runtime/Geometry/TriangleAdjacency.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Geometry/RadixSorter.h"

#include <algorithm>

namespace
{
// Raw storage without constructor calls; null when memory runs out, so callers must test the
// result.
template <class T>
T* AllocateArray(size_t count)
{
    return static_cast<T*>(AllocateWithLabel(sizeof(T) * count, 16, kMemGeometry,
                                             kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}
} // namespace

TriangleAdjacency::TriangleAdjacency() : m_EdgeCount(0), m_TriangleCount(0), m_Triangles(nullptr), m_Edges(nullptr)
{
}

TriangleAdjacency::~TriangleAdjacency()
{
    Release();
}

void TriangleAdjacency::FreeEdges()
{
    FreeWithLabel(m_Edges, kMemGeometry);
    m_Edges = nullptr;
}

void TriangleAdjacency::Release()
{
    FreeEdges();
    FreeWithLabel(m_Triangles, kMemGeometry);
    m_Triangles = nullptr;
    m_TriangleCount = 0;
    m_EdgeCount = 0;
}

bool TriangleAdjacency::Init(const uint32_t* indices, uint32_t triangleCount)
{
    return InitFrom(indices, triangleCount);
}

bool TriangleAdjacency::Init(const uint16_t* indices, uint32_t triangleCount)
{
    return InitFrom(indices, triangleCount);
}

template <class Index>
bool TriangleAdjacency::InitFrom(const Index* indices, uint32_t triangleCount)
{
    // Clears the counters as well as the old arrays: AddTriangle uses them as write positions, so
    // they must start at zero. An empty list then succeeds without arrays.
    Release();
    if (triangleCount > kMaxAdjacencyTriangles || (triangleCount > 0 && !indices))
        return false;
    if (triangleCount > 0)
    {
        m_Triangles = AllocateArray<AdjacentTriangle>(triangleCount);
        m_Edges = AllocateArray<TriangleEdge>(size_t(triangleCount) * 3);
        if (!m_Triangles || !m_Edges)
        {
            Release();
            return false;
        }
    }
    for (uint32_t t = 0; t < triangleCount; ++t)
        AddTriangle(indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]);
    const bool built = Build();
    FreeEdges();
    // A failed Build may already have linked some triangles, so the whole result is dropped.
    if (!built)
        Release();
    return built;
}

// Each edge is stored smaller vertex first, so 5-2 in one triangle and 2-5 in its neighbour
// compare equal.
void TriangleAdjacency::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t t = m_TriangleCount++;
    m_Triangles[t] = AdjacentTriangle{a, b, c, {kBorderLink, kBorderLink, kBorderLink}};
    m_Edges[m_EdgeCount++] = TriangleEdge{std::min(a, b), std::max(a, b), t};
    m_Edges[m_EdgeCount++] = TriangleEdge{std::min(a, c), std::max(a, c), t};
    m_Edges[m_EdgeCount++] = TriangleEdge{std::min(b, c), std::max(b, c), t};
}

bool TriangleAdjacency::Build()
{
    const uint32_t count = m_EdgeCount;
    if (count == 0)
        return true;
    uint32_t* keys = AllocateArray<uint32_t>(count);
    if (!keys)
        return false;

    // Three refining passes: by triangle, then smaller vertex, then larger vertex.
    RadixSorter sorter;
    const uint32_t TriangleEdge::*fields[3] = {&TriangleEdge::triangle, &TriangleEdge::smaller, &TriangleEdge::larger};
    const uint32_t* ranks = nullptr;
    for (const uint32_t TriangleEdge::*field : fields)
    {
        // Keys go in edge order on each pass because ranks index m_Edges; equal edges end up
        // adjacent only if each sort keeps the previous pass's order among equal keys.
        for (uint32_t i = 0; i < count; ++i)
            keys[i] = m_Edges[i].*field;
        ranks = sorter.Sort(keys, count, true).GetRanks();
        if (!ranks)
            break;
    }
    FreeWithLabel(keys, kMemGeometry);
    if (!ranks)
        return false;

    // Walk runs of equal edges: two triangles are neighbours, one is a border, three is not a
    // manifold.
    uint32_t group[2] = {0, 0};
    uint32_t groupSize = 0;
    const TriangleEdge* previous = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TriangleEdge& edge = m_Edges[ranks[i]];
        if (previous && (edge.smaller != previous->smaller || edge.larger != previous->larger))
        {
            // A run is linked once a different edge follows, the last one after the loop. A run of
            // one needs no work, as AddTriangle has preset its link to the border value.
            if (groupSize == 2 && !LinkTriangles(group[0], group[1], previous->smaller, previous->larger))
                return false;
            groupSize = 0;
        }
        if (groupSize == 2)
            return false;
        group[groupSize++] = edge.triangle;
        previous = &edge;
    }
    if (groupSize == 2 && !LinkTriangles(group[0], group[1], previous->smaller, previous->larger))
        return false;
    return true;
}

// Writes both directions, each link carrying the other triangle's edge number. If edge 0 of
// triangle 4 meets edge 2 of triangle 5, triangle 4 stores 5 | 2 << 30 = 0x80000005 and triangle 5
// stores 4. Edge numbers stop at 2, so no real link equals kBorderLink.
bool TriangleAdjacency::LinkTriangles(uint32_t t0, uint32_t t1, uint32_t v0, uint32_t v1)
{
    const uint8_t edge0 = FindEdge(t0, v0, v1);
    const uint8_t edge1 = FindEdge(t1, v0, v1);
    if (edge0 == kNoEdge || edge1 == kNoEdge)
        return false;
    m_Triangles[t0].links[edge0] = t1 | (uint32_t(edge1) << kLinkEdgeShift);
    m_Triangles[t1].links[edge1] = t0 | (uint32_t(edge0) << kLinkEdgeShift);
    return true;
}

uint8_t TriangleAdjacency::FindEdge(uint32_t t, uint32_t v0, uint32_t v1) const
{
    const AdjacentTriangle& tri = m_Triangles[t];
    auto same = [](uint32_t p, uint32_t q, uint32_t x, uint32_t y) { return (p == x && q == y) || (p == y && q == x); };
    if (same(tri.a, tri.b, v0, v1))
        return 0;
    if (same(tri.a, tri.c, v0, v1))
        return 1;
    if (same(tri.b, tri.c, v0, v1))
        return 2;
    return kNoEdge;
}

// Edge 1 is tested as c -> a to follow the winding: in triangle (7, 8, 9), 9 -> 7 gives 1 and 7 ->
// 9 gives kNoEdge.
uint8_t TriangleAdjacency::FindDirectedEdge(uint32_t t, uint32_t v0, uint32_t v1) const
{
    const AdjacentTriangle& tri = m_Triangles[t];
    if (tri.a == v0 && tri.b == v1)
        return 0;
    if (tri.c == v0 && tri.a == v1)
        return 1;
    if (tri.b == v0 && tri.c == v1)
        return 2;
    return kNoEdge;
}

uint32_t TriangleAdjacency::OppositeVertex(uint32_t t, uint32_t v0, uint32_t v1) const
{
    const AdjacentTriangle& tri = m_Triangles[t];
    if (tri.a != v0 && tri.a != v1)
        return tri.a;
    if (tri.b != v0 && tri.b != v1)
        return tri.b;
    return tri.c;
}

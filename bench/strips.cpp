/*
 * Times the linking of triangles across shared edges in two ways, and strip building on two
 * opposite kinds of index list. LinkWithComparisonSort lists three edges per triangle with the
 * smaller vertex first, sorts them so that equal edges lie together, and links each pair; its time
 * is set against TriangleAdjacency::Init on the same grid. BuildStrips is the loop both strip
 * benchmarks share, fed by MakeGrid or MakeDisjoint.
 */
#include "Runtime/Geometry/TriangleAdjacency.h"
#include "Runtime/Geometry/TriangleStripBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

// Adjacency by three radix passes against the same links built with a comparison sort of the
// edges, on a 20,000-triangle grid; the counter radix_over_sort should stay at or below 1.
// Strip building is timed on that grid and on 20,000 triangles that share no edge, where every
// triangle is a strip of its own.

namespace
{
using Clock = std::chrono::steady_clock;

constexpr uint32_t kGridSide = 100; // 100 x 100 quads: 20,000 triangles

std::vector<uint32_t> MakeGrid()
{
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < kGridSide; ++y)
        for (uint32_t x = 0; x < kGridSide; ++x)
        {
            // A row has 101 vertices. The first quad has corners 0, 1, 101 and 102 and becomes the
            // triangles 0, 1, 102 and 0, 102, 101, which share the diagonal 0 to 102.
            const uint32_t v00 = y * (kGridSide + 1) + x, v10 = v00 + 1, v01 = v00 + kGridSide + 1, v11 = v01 + 1;
            indices.insert(indices.end(), {v00, v10, v11, v00, v11, v01});
        }
    return indices;
}

std::vector<uint32_t> MakeDisjoint()
{
    // 60,000 indices, each naming a vertex of its own, so no two triangles have a vertex in
    // common.
    std::vector<uint32_t> indices(3 * kGridSide * kGridSide * 2);
    for (uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    return indices;
}

// Numbers the edges a-b, a-c and b-c as 0, 1 and 2, in either direction, and gives kNoEdge for two
// vertices that form no edge of the triangle. The number is also the index into links.
uint8_t EdgeOf(const AdjacentTriangle& t, uint32_t v0, uint32_t v1)
{
    auto same = [&](uint32_t p, uint32_t q) { return (p == v0 && q == v1) || (p == v1 && q == v0); };
    return same(t.a, t.b) ? 0 : same(t.a, t.c) ? 1 : same(t.b, t.c) ? 2 : kNoEdge;
}

// The baseline: the links the adjacency builds, from std::sort of the edges.
bool LinkWithComparisonSort(const std::vector<uint32_t>& indices, std::vector<AdjacentTriangle>& triangles)
{
    const uint32_t count = uint32_t(indices.size() / 3);
    triangles.resize(count);
    std::vector<TriangleEdge> edges;
    edges.reserve(3 * count);
    for (uint32_t t = 0; t < count; ++t)
    {
        const uint32_t a = indices[3 * t], b = indices[3 * t + 1], c = indices[3 * t + 2];
        // Every link starts as a border. Only edges found in pairs are overwritten below, so an
        // edge with one triangle stays a border.
        triangles[t] = AdjacentTriangle{a, b, c, {kBorderLink, kBorderLink, kBorderLink}};
        // Neighbours may walk a shared edge in opposite directions. Ordering the two vertices
        // makes both entries equal.
        edges.push_back({std::min(a, b), std::max(a, b), t});
        edges.push_back({std::min(a, c), std::max(a, c), t});
        edges.push_back({std::min(b, c), std::max(b, c), t});
    }
    // Equal edges end up next to each other, and the triangle number breaks the tie, so the order
    // does not depend on the sort.
    std::sort(edges.begin(), edges.end(), [](const TriangleEdge& l, const TriangleEdge& r) {
        if (l.larger != r.larger)
            return l.larger < r.larger;
        if (l.smaller != r.smaller)
            return l.smaller < r.smaller;
        return l.triangle < r.triangle;
    });
    for (size_t i = 0; i < edges.size();)
    {
        size_t j = i + 1;
        while (j < edges.size() && edges[j].smaller == edges[i].smaller && edges[j].larger == edges[i].larger)
            ++j;
        // A link has room for one neighbour, so an edge with three or more triangles ends the
        // build. The links set up to then stay in the output.
        if (j - i > 2)
            return false;
        if (j - i == 2)
        {
            const uint32_t t0 = edges[i].triangle, t1 = edges[i + 1].triangle;
            const uint8_t e0 = EdgeOf(triangles[t0], edges[i].smaller, edges[i].larger);
            const uint8_t e1 = EdgeOf(triangles[t1], edges[i].smaller, edges[i].larger);
            // A link packs the neighbour's number in the low bits and the neighbour's edge above
            // kLinkEdgeShift. For the first quad the diagonal is edge 1 of triangle 0 and edge 0
            // of triangle 1, so links[1] of the first holds 1 with edge 0, and links[0] of the
            // second holds 0 with edge 1.
            triangles[t0].links[e0] = t1 | (uint32_t(e1) << kLinkEdgeShift);
            triangles[t1].links[e1] = t0 | (uint32_t(e0) << kLinkEdgeShift);
        }
        i = j;
    }
    return true;
}

// Both builds timed in every iteration, so drift between runs does not enter the ratio.
void BM_AdjacencyRadixOverSort(benchmark::State& state)
{
    const std::vector<uint32_t> grid = MakeGrid();
    const uint32_t count = uint32_t(grid.size() / 3);
    Clock::duration radix{};
    Clock::duration sort{};
    // Lives outside the loop, so its storage is reused after the first iteration.
    std::vector<AdjacentTriangle> baseline;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        TriangleAdjacency adjacency;
        benchmark::DoNotOptimize(adjacency.Init(grid.data(), count));
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(LinkWithComparisonSort(grid, baseline));
        sort += Clock::now() - middle;
        radix += middle - start;
    }
    // Below 1 the radix build is the faster one.
    state.counters["radix_over_sort"] =
        sort.count() > 0 ? static_cast<double>(radix.count()) / static_cast<double>(sort.count()) : 0.0;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AdjacencyRadixOverSort)->Unit(benchmark::kMillisecond);

void BuildStrips(benchmark::State& state, const std::vector<uint32_t>& indices)
{
    // Borrows the caller's indices, which have to outlive the loop.
    const StripBuilderInput input = {uint32_t(indices.size() / 3), indices.data(), nullptr};
    for (auto _ : state)
    {
        TriangleStripBuilder builder;
        StripBuilderResult result = {};
        // Build runs only when Init has accepted the input.
        const bool built = builder.Init(input) && builder.Build(result);
        benchmark::DoNotOptimize(built);
        benchmark::DoNotOptimize(result.stripVertices);
    }
    state.SetItemsProcessed(state.iterations() * input.triangleCount);
}

void BM_BuildStripGrid(benchmark::State& state)
{
    BuildStrips(state, MakeGrid());
}
BENCHMARK(BM_BuildStripGrid)->Unit(benchmark::kMillisecond);

void BM_BuildStripDisjoint(benchmark::State& state)
{
    BuildStrips(state, MakeDisjoint());
}
BENCHMARK(BM_BuildStripDisjoint)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

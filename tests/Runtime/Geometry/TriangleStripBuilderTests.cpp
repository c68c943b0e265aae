/*
 * Builds triangle strips from index lists and checks that they describe the same triangles with
 * the same winding. BuildStrip runs the builder's Init and then Build. The strip is turned back
 * into single triangles by the mesh code's own conversion, and both sides are rotated to a common
 * form and sorted, so neither triangle order nor starting corner matters. A few small inputs also
 * fix the exact strip. The last test looks at the adjacency of neighbouring triangles directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Geometry/TriangleAdjacency.h"
#include "Runtime/Geometry/TriangleStripBuilder.h"

namespace
{
using Triangle = std::array<uint32_t, 3>;

// Rotated so the smallest index comes first: equal exactly when the windings agree.
Triangle Canonical(Triangle t)
{
    // Rotation keeps the winding: 2 0 1 becomes 0 1 2, but 1 0 2 becomes 0 2 1 and stays
    // different.
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

bool IsDegenerate(const Triangle& t)
{
    return t[0] == t[1] || t[0] == t[2] || t[1] == t[2];
}

// Sorting keeps duplicates, so a triangle that appears twice on one side has to appear twice on
// the other.
std::vector<Triangle> SortedCanonical(std::vector<Triangle> triangles, bool dropDegenerate)
{
    std::vector<Triangle> out;
    for (const Triangle& t : triangles)
        if (!dropDegenerate || !IsDegenerate(t))
            out.push_back(Canonical(t));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Triangle> TrianglesOf(const std::vector<uint32_t>& indices)
{
    std::vector<Triangle> triangles;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        triangles.push_back({indices[i], indices[i + 1], indices[i + 2]});
    return triangles;
}

// The strip's triangles as the strip conversion reads them.
std::vector<Triangle> Destripified(const std::vector<uint32_t>& strip)
{
    // The conversion reads 16-bit indices, so test meshes must keep their vertex numbers below
    // 65536.
    std::vector<uint16_t> strip16(strip.begin(), strip.end());
    // Each counted triangle takes three entries, and the buffer has to have its full size before
    // the conversion writes to it.
    std::vector<int> out(3 * CountTrianglesInStrip(strip16.data(), strip16.size()));
    DestripifyToInt(strip16.data(), strip16.size(), out.data());
    std::vector<uint32_t> indices(out.begin(), out.end());
    return TrianglesOf(indices);
}

// Keeps a failure of Init apart from a failure of Build, since some inputs are expected to be
// rejected by the first.
struct Built
{
    bool initialised = false;
    bool built = false;
    uint32_t stripCount = 0;
    std::vector<uint32_t> strip;
};

Built BuildStrip(const std::vector<uint32_t>& indices)
{
    Built out;
    TriangleStripBuilder builder;
    // The index count must be a multiple of three; a remainder would be dropped by the division.
    const StripBuilderInput input = {uint32_t(indices.size() / 3), indices.data(), nullptr};
    out.initialised = builder.Init(input);
    if (!out.initialised)
        return out;
    StripBuilderResult result = {};
    out.built = builder.Build(result);
    if (!out.built)
        return out;
    out.stripCount = result.stripCount;
    // The vertices are copied while the builder still exists, so the result does not depend on its
    // memory. Only the first strip is taken, which is why the callers check that stripCount is 1.
    out.strip.assign(result.stripVertices, result.stripVertices + result.stripLengths[0]);
    return out;
}

// Every input triangle once with its own winding, and nothing else.
void ExpectSameTriangles(const std::vector<uint32_t>& indices, const std::vector<uint32_t>& strip,
                         const std::string& what)
{
    // Degenerate triangles are dropped from the input side only. If the conversion returned one
    // from the strip, the lists would differ.
    EXPECT_EQ(SortedCanonical(Destripified(strip), false), SortedCanonical(TrianglesOf(indices), true)) << what;
}

// Quads of a w x h grid, each split along one of its diagonals, with some quads left out.
std::vector<uint32_t> Grid(uint32_t w, uint32_t h, uint32_t holeEvery, bool alternateDiagonals)
{
    std::vector<uint32_t> indices;
    uint32_t quad = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x, ++quad)
        {
            // With holeEvery = 4, quads 3, 7, 11 and so on are left out; 0 leaves out none and
            // also guards the modulo. The quad counter advances in the loop header, so skipped
            // quads are counted too.
            if (holeEvery && quad % holeEvery == holeEvery - 1)
                continue;
            // A row has w + 1 vertices. For w = 2 the first quad gets v00 = 0, v10 = 1, v01 = 3
            // and v11 = 4.
            const uint32_t v00 = y * (w + 1) + x, v10 = v00 + 1, v01 = v00 + w + 1, v11 = v01 + 1;
            // The first form splits along v10-v01, the second along v00-v11. Both wind the same
            // way, so neighbouring quads stay consistent.
            if (alternateDiagonals && (x + y) % 2)
                indices.insert(indices.end(), {v00, v10, v01, v10, v11, v01});
            else
                indices.insert(indices.end(), {v00, v10, v11, v00, v11, v01});
        }
    return indices;
}

// Vertex 0 is the hub and 1 to rim lie around it. An open fan has rim - 1 triangles; closing it
// adds the one from the last rim vertex back to the first.
std::vector<uint32_t> Fan(uint32_t rim, bool closed)
{
    std::vector<uint32_t> indices;
    for (uint32_t i = 1; i < rim; ++i)
        indices.insert(indices.end(), {0, i, i + 1});
    if (closed)
        indices.insert(indices.end(), {0, rim, 1});
    return indices;
}
} // namespace

TEST(TriangleStripBuilder, BuildsTheExpectedStrips)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> indices;
        bool initialises;
        std::vector<uint32_t> strip; // empty: only the triangles are checked
    };
    // In the disjoint pair, 2 0 1 and 5 3 4 are joined by 1 5 5, which yields only degenerate
    // triangles. The extra 5 matters: it makes the second strip start at position 6. At an odd
    // position its winding would be flipped. Three triangles on one edge are refused by Init.
    const Case cases[] = {
        {"one triangle", {0, 1, 2}, true, {2, 0, 1}},
        // The third candidate, 0 1 2 3, is as long; the first one wins.
        {"shared edge", {0, 1, 2, 2, 1, 3}, true, {3, 2, 1, 0}},
        {"disjoint pair", {0, 1, 2, 3, 4, 5}, true, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        {"three on one edge", {0, 1, 2, 1, 0, 3, 0, 1, 4}, false, {}},
        // The winding check stops the walk: two strips, 2 0 1 and 3 1 2, joined.
        {"opposite windings", {0, 1, 2, 1, 2, 3}, true, {2, 0, 1, 1, 3, 3, 3, 1, 2}},
        {"2 x 2 quad grid", Grid(2, 2, 0, false), true, {}},
    };
    for (const Case& c : cases)
    {
        const Built built = BuildStrip(c.indices);
        // A refused input has no strip to look at, so the loop moves on once the refusal itself
        // has been checked.
        EXPECT_EQ(built.initialised, c.initialises) << c.name;
        if (!c.initialises)
            continue;
        ASSERT_TRUE(built.built) << c.name;
        EXPECT_EQ(built.stripCount, 1u) << c.name;
        if (!c.strip.empty())
        {
            EXPECT_EQ(built.strip, c.strip) << c.name;
        }
        ExpectSameTriangles(c.indices, built.strip, c.name);
    }
}

TEST(TriangleStripBuilder, SixteenBitIndicesWinOverThirtyTwoBitOnes)
{
    const std::vector<uint16_t> indices16 = {0, 1, 2, 2, 1, 3};
    // These describe two unrelated triangles, so the strip 3 2 1 0 can only come from the 16-bit
    // indices.
    const std::vector<uint32_t> indices32 = {7, 8, 9, 10, 11, 12};
    TriangleStripBuilder builder;
    ASSERT_TRUE(builder.Init(StripBuilderInput{2, indices32.data(), indices16.data()}));
    StripBuilderResult result = {};
    ASSERT_TRUE(builder.Build(result));
    ASSERT_EQ(result.stripCount, 1u);
    EXPECT_EQ(std::vector<uint32_t>(result.stripVertices, result.stripVertices + result.stripLengths[0]),
              (std::vector<uint32_t>{3, 2, 1, 0}));
    // A second input on the same builder replaces the first.
    ASSERT_TRUE(builder.Init(StripBuilderInput{1, indices32.data(), nullptr}));
    // Only the first triangle, 7 8 9, is given this time. It comes out as 9 7 8, the same rotation
    // that turns 0 1 2 into 2 0 1.
    ASSERT_TRUE(builder.Build(result));
    EXPECT_EQ(std::vector<uint32_t>(result.stripVertices, result.stripVertices + result.stripLengths[0]),
              (std::vector<uint32_t>{9, 7, 8}));
}

TEST(TriangleStripBuilder, BuildWithoutAnAdjacencyFails)
{
    TriangleStripBuilder builder;
    StripBuilderResult result = {};
    EXPECT_FALSE(builder.Build(result));
    // Edge 0-1 belongs to three triangles. Init refuses it, and Build must then fail just as it
    // does on a fresh builder.
    const std::vector<uint32_t> nonManifold = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    EXPECT_FALSE(builder.Init(StripBuilderInput{3, nonManifold.data(), nullptr}));
    EXPECT_FALSE(builder.Build(result));
}

TEST(TriangleStripBuilder, ManifoldMeshesKeepEveryTriangleAndItsWinding)
{
    struct Mesh
    {
        std::string name;
        std::vector<uint32_t> indices;
    };
    std::vector<Mesh> meshes = {
        {"grid 8x8", Grid(8, 8, 0, false)},
        {"grid 7x5 alternating", Grid(7, 5, 0, true)},
        {"grid with holes", Grid(9, 6, 4, false)},
        {"alternating grid with holes", Grid(6, 6, 3, true)},
        {"strip of quads", Grid(20, 1, 0, false)},
        {"strip of quads with holes", Grid(20, 1, 5, true)},
        {"open fan", Fan(12, false)},
        {"closed fan", Fan(9, true)},
        {"tetrahedron", {0, 1, 2, 0, 3, 1, 1, 3, 2, 0, 2, 3}},
    };
    // A cube of two triangles per face, closed.
    std::vector<uint32_t> cube;
    // Every edge is walked in opposite directions by its two faces, such as 0 to 3 in the first
    // and 3 to 0 in the last. The winding is therefore consistent and no edge is a border.
    const uint32_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : faces)
        cube.insert(cube.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    meshes.push_back({"cube", cube});

    for (const Mesh& mesh : meshes)
    {
        const Built built = BuildStrip(mesh.indices);
        ASSERT_TRUE(built.initialised) << mesh.name;
        ASSERT_TRUE(built.built) << mesh.name;
        // Even a mesh that needs several runs comes back as one strip, because the runs are joined
        // by degenerate triangles.
        EXPECT_EQ(built.stripCount, 1u) << mesh.name;
        ExpectSameTriangles(mesh.indices, built.strip, mesh.name);
    }
}

TEST(TriangleStripBuilder, DegenerateTrianglesStayOutOfTheStrip)
{
    std::vector<std::vector<uint32_t>> inputs = {
        {0, 0, 1},
        {0, 0, 0},
        {0, 1, 1, 2, 3, 4},
        {5, 5, 6, 5, 6, 6},
        {0, 1, 2, 2, 1, 1},
    };
    std::vector<uint32_t> grid = Grid(4, 4, 0, true);
    // A 4 x 4 grid uses vertices 0 to 24, so these three degenerate triangles touch none of its
    // edges.
    grid.insert(grid.end(), {30, 30, 31, 40, 41, 40, 50, 50, 50});
    inputs.push_back(grid);

    // Triangles drawn from few vertices: many edges repeat, some triangles twice or degenerate.
    std::mt19937 random(12345);
    for (int i = 0; i < 300; ++i)
    {
        std::vector<uint32_t> soup;
        // 3 to 8 vertices shared by 1 to 8 triangles. So few vertices make repeated edges and
        // repeated corners likely.
        const uint32_t vertices = 3 + random() % 6;
        const uint32_t triangles = 1 + random() % 8;
        for (uint32_t k = 0; k < 3 * triangles; ++k)
            soup.push_back(random() % vertices);
        inputs.push_back(soup);
    }

    int built = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const Built result = BuildStrip(inputs[i]);
        // Random triangles often put too many on one edge, and a refusal by Init is a valid
        // outcome there.
        if (!result.initialised)
            continue;
        ASSERT_TRUE(result.built) << i;
        // This holds even for an input such as 0 0 0, where no triangle is left to draw.
        EXPECT_EQ(result.stripCount, 1u) << i;
        ExpectSameTriangles(inputs[i], result.strip, "input " + std::to_string(i));
        ++built;
    }
    // Guards against a run in which nearly everything was refused. The fixed inputs number six, so
    // at least five random ones must have been built as well.
    EXPECT_GT(built, 10);
}

TEST(TriangleAdjacency, LinksNameTheNeighbourAndItsEdge)
{
    const std::vector<uint32_t> indices = {0, 1, 2, 2, 1, 3};
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.Init(indices.data(), 2));
    ASSERT_EQ(adjacency.GetTriangleCount(), 2u);
    // Edge 1-2 is b-c (2) of the first triangle and a-b (0) of the second.
    const AdjacentTriangle& first = adjacency.GetTriangle(0);
    const AdjacentTriangle& second = adjacency.GetTriangle(1);
    EXPECT_EQ(first.links[0], kBorderLink);
    EXPECT_EQ(first.links[1], kBorderLink);
    // A link packs the neighbour's index in the low bits and, shifted up, the number of the shared
    // edge as the neighbour counts it. Triangle 0 thus stores edge 0 of triangle 1, and triangle 1
    // stores edge 2 of triangle 0.
    EXPECT_EQ(first.links[2], 1u | (0u << kLinkEdgeShift));
    EXPECT_EQ(second.links[0], 0u | (2u << kLinkEdgeShift));
    EXPECT_EQ(second.links[1], kBorderLink);
    EXPECT_EQ(second.links[2], kBorderLink);
    // The direction counts: triangle 1 runs from 2 to 1 along its edge 0, so the search for 1 to 2
    // finds nothing.
    EXPECT_EQ(adjacency.FindDirectedEdge(1, 2, 1), 0);
    EXPECT_EQ(adjacency.FindDirectedEdge(1, 1, 2), kNoEdge);

    // A non-manifold edge keeps nothing.
    const std::vector<uint16_t> fin = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    EXPECT_FALSE(adjacency.Init(fin.data(), 3));
    // The count was 2 after the first Init, so the failed one has cleared the old triangles as
    // well.
    EXPECT_EQ(adjacency.GetTriangleCount(), 0u);
}

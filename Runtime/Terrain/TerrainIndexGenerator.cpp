/*
 * Builds the index lists for a terrain patch of 16 by 16 cells whose sides may border coarser
 * neighbours. GetPatchIndexStrip takes a mask of the sides that keep full detail, has
 * BuildPatchTriangles list the triangles for it, turns them into a strip and caches the result. A
 * patch is put together from edge bands, corner pieces and plain quads, which together cover each
 * cell once and share one winding.
 */
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include "Runtime/Filters/Mesh/TriangleStrips.h"

#include <memory>
#include <utility>

namespace
{
constexpr int kSide = 16;
// A set bit keeps each vertex on that side; a clear bit drops the odd ones, so the side meets a
// neighbour of half the resolution without cracks.
constexpr unsigned kLeft = 1;    // u = 0
constexpr unsigned kRight = 2;   // u = 16
constexpr unsigned kTop = 4;     // w = 16
constexpr unsigned kBottom = 8;  // w = 0

// Numbers the 17 by 17 vertices with w running fastest: (1, 0) is 17 and (16, 16) is 288, which
// fits the 16-bit strip.
int Vertex(int u, int w)
{
    return u * (kSide + 1) + w;
}

void AddTriangle(int* indices, unsigned& count, int a, int b, int c)
{
    indices[count++] = a;
    indices[count++] = b;
    indices[count++] = c;
}

// The built flag is separate from the indices so that a failed attempt is remembered too.
struct CachedStrip
{
    std::unique_ptr<std::uint16_t[]> indices;
    unsigned count = 0;
    bool built = false;
};

// Freed when the program ends.
CachedStrip s_Strips[16];
} // namespace

void TerrainIndexGenerator::AddQuad(int* indices, unsigned& count, int u, int w)
{
    AddTriangle(indices, count, Vertex(u, w), Vertex(u, w + 1), Vertex(u + 1, w + 1));
    AddTriangle(indices, count, Vertex(u, w), Vertex(u + 1, w + 1), Vertex(u + 1, w));
}

// Fills the one-cell band along a coarse side, three triangles per two cells. On the left with s =
// 2 they are (19, 2, 20), (2, 4, 20) and (4, 21, 20): edge vertex 3 is left out while inner vertex
// 20 is used. The band runs from 2 to 14, and the corner pieces take the two cells at either end.
void TerrainIndexGenerator::AddEdgeTriangles(int* indices, unsigned& count, unsigned side)
{
    for (int s = 2; s <= 12; s += 2)
    {
        switch (side)
        {
        case kLeft:
        {
            const auto e = [](int p) { return Vertex(0, p); };
            const auto i = [](int p) { return Vertex(1, p); };
            AddTriangle(indices, count, i(s), e(s), i(s + 1));
            AddTriangle(indices, count, e(s), e(s + 2), i(s + 1));
            AddTriangle(indices, count, e(s + 2), i(s + 2), i(s + 1));
            break;
        }
        case kRight:
        {
            const auto e = [](int p) { return Vertex(kSide, p); };
            const auto i = [](int p) { return Vertex(kSide - 1, p); };
            AddTriangle(indices, count, i(s), i(s + 1), e(s));
            AddTriangle(indices, count, e(s), i(s + 1), e(s + 2));
            AddTriangle(indices, count, e(s + 2), i(s + 1), i(s + 2));
            break;
        }
        case kTop:
        {
            const auto e = [](int p) { return Vertex(p, kSide); };
            const auto i = [](int p) { return Vertex(p, kSide - 1); };
            AddTriangle(indices, count, e(s), i(s + 1), i(s));
            AddTriangle(indices, count, i(s + 1), e(s), e(s + 2));
            AddTriangle(indices, count, e(s + 2), i(s + 2), i(s + 1));
            break;
        }
        default:
        {
            const auto e = [](int p) { return Vertex(p, 0); };
            const auto i = [](int p) { return Vertex(p, 1); };
            AddTriangle(indices, count, e(s), i(s), i(s + 1));
            AddTriangle(indices, count, i(s + 1), e(s + 2), e(s));
            AddTriangle(indices, count, e(s + 2), i(s + 1), i(s + 2));
            break;
        }
        }
    }
}

void TerrainIndexGenerator::FlipTriangle(int* triangle)
{
    // Swapping two vertices reverses the winding.
    std::swap(triangle[0], triangle[1]);
}

// Joins the bands at a corner where at least one side is coarse. A plain side keeps its odd vertex
// next to the corner, a coarse one skips it. With both coarse, corner 2 uses edge vertices (0, 0),
// (0, 2) and (2, 0) but not (0, 1) or (1, 0).
void TerrainIndexGenerator::AddCornerTriangles(int* indices, unsigned& count, unsigned mask, int corner)
{
    // Corners 0 (0, 16), 1 (16, 16), 2 (0, 0), 3 (16, 0) with the bits of their u and w sides.
    static constexpr int kU[4] = {0, kSide, 0, kSide};
    static constexpr int kW[4] = {kSide, kSide, 0, 0};
    static constexpr unsigned kUBit[4] = {kLeft, kRight, kLeft, kRight};
    static constexpr unsigned kWBit[4] = {kTop, kTop, kBottom, kBottom};
    const int U = kU[corner];
    const int W = kW[corner];
    const int du = U == 0 ? 1 : -1;
    const int dw = W == 0 ? 1 : -1;
    const int u1 = U + du, u2 = U + 2 * du;
    const int w1 = W + dw, w2 = W + 2 * dw;
    const bool uPlain = (mask & kUBit[corner]) != 0;
    const bool wPlain = (mask & kWBit[corner]) != 0;
    const unsigned first = count;
    if (uPlain)
    {
        AddTriangle(indices, count, Vertex(u1, w1), Vertex(U, W), Vertex(U, w1));
        AddTriangle(indices, count, Vertex(u2, W), Vertex(u1, w1), Vertex(u2, w1));
        AddTriangle(indices, count, Vertex(u1, w1), Vertex(u2, W), Vertex(U, W));
    }
    else if (wPlain)
    {
        AddTriangle(indices, count, Vertex(u1, w2), Vertex(u1, w1), Vertex(U, w2));
        AddTriangle(indices, count, Vertex(u1, w1), Vertex(U, W), Vertex(U, w2));
        AddTriangle(indices, count, Vertex(U, W), Vertex(u1, w1), Vertex(u1, W));
    }
    else
    {
        AddTriangle(indices, count, Vertex(u1, w1), Vertex(U, w2), Vertex(u1, w2));
        AddTriangle(indices, count, Vertex(u2, W), Vertex(u1, w1), Vertex(u2, w1));
        AddTriangle(indices, count, Vertex(u1, w1), Vertex(U, W), Vertex(U, w2));
        AddTriangle(indices, count, Vertex(u1, w1), Vertex(u2, W), Vertex(U, W));
    }
    // The triangles are written for corners 1 and 2, where du and dw have equal signs. At 0 and 3
    // the signs differ, which mirrors the shape and would turn the faces over.
    if (corner == 0 || corner == 3)
        for (unsigned t = first; t < count; t += 3)
            FlipTriangle(indices + t);
}

// The caller owns the array and frees it with delete[]. count is in indices, not triangles, and
// nothing checks it against the array size: the largest case, mask 15, writes 256 quads of 6
// indices, 1536.
int* TerrainIndexGenerator::BuildPatchTriangles(unsigned mask, unsigned& count)
{
    int* indices = new int[kMaxTriangleIndices];
    count = 0;
    int minU = 0, maxU = kSide, minW = 0, maxW = kSide;
    if ((mask & kLeft) == 0)
    {
        AddEdgeTriangles(indices, count, kLeft);
        minU = 1;
    }
    if ((mask & kRight) == 0)
    {
        AddEdgeTriangles(indices, count, kRight);
        maxU = kSide - 1;
    }
    if ((mask & kTop) == 0)
    {
        AddEdgeTriangles(indices, count, kTop);
        maxW = kSide - 1;
    }
    if ((mask & kBottom) == 0)
    {
        AddEdgeTriangles(indices, count, kBottom);
        minW = 1;
    }
    static constexpr unsigned kCornerSides[4] = {kLeft | kTop, kRight | kTop, kLeft | kBottom, kRight | kBottom};
    // A corner between two plain sides is left to the quad loop below.
    for (int corner = 0; corner < 4; ++corner)
        if ((mask & kCornerSides[corner]) != kCornerSides[corner])
            AddCornerTriangles(indices, count, mask, corner);
    for (int w = minW; w < maxW; ++w)
        for (int u = minU; u < maxU; ++u)
            AddQuad(indices, count, u, w);
    return indices;
}

// The strip belongs to the cache and must not be freed by the caller. Mask bits above the lowest
// four are ignored.
const std::uint16_t* TerrainIndexGenerator::GetPatchIndexStrip(unsigned mask, unsigned& count)
{
    CachedStrip& entry = s_Strips[mask & 15u];
    if (!entry.built)
    {
        // Set before the attempt, so when no single strip results, later calls return null and a
        // count of 0 without trying again.
        entry.built = true;
        unsigned triangleCount = 0;
        std::unique_ptr<int[]> triangles(BuildPatchTriangles(mask & 15u, triangleCount));
        GeometryIntList strip{LabelledAllocator<int>(kMemGeometryTemp)};
        if (StripifyTriangles(triangles.get(), triangleCount, strip) == 1)
        {
            entry.count = static_cast<unsigned>(strip.size());
            entry.indices = std::make_unique<std::uint16_t[]>(entry.count);
            for (unsigned i = 0; i < entry.count; ++i)
                entry.indices[i] = static_cast<std::uint16_t>(strip[i]);
        }
    }
    count = entry.count;
    return entry.indices.get();
}

#pragma once

#include <cstdint>

// Index strips of a terrain patch: 17 x 17 vertices, vertex (u, w) at u * 17 + w. Each side of
// the edge mask that is clear is stitched to a coarser neighbour, skipping its odd vertices:
// bit 1 u = 0, bit 2 u = 16, bit 4 w = 16, bit 8 w = 0. The 16 strips are built on first use and
// kept until the program ends.
class TerrainIndexGenerator
{
public:
    static constexpr int kMaxTriangleIndices = 1734;

    // Of mask & 15; owned by the generator. An empty list (count 0) when the triangles would not
    // join into a single strip.
    static const std::uint16_t* GetPatchIndexStrip(unsigned mask, unsigned& count);
    // Three indices per triangle, a new array of up to kMaxTriangleIndices the caller deletes[].
    static int* BuildPatchTriangles(unsigned mask, unsigned& count);

private:
    static void AddQuad(int* indices, unsigned& count, int u, int w);
    static void AddEdgeTriangles(int* indices, unsigned& count, unsigned side);
    static void AddCornerTriangles(int* indices, unsigned& count, unsigned mask, int corner);
    static void FlipTriangle(int* triangle);
};

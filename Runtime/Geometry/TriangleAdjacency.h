#pragma once

#include <cstdint>

// A link names the neighbour across one edge: its triangle index in the low 30 bits and the
// neighbour's own number for that edge in the top two; all ones for a border edge.
constexpr uint32_t kBorderLink = 0xffffffffu;
constexpr uint32_t kLinkTriangleMask = 0x3fffffffu;
constexpr int kLinkEdgeShift = 30;
// What the edge look-ups answer for an edge the triangle does not have.
constexpr uint8_t kNoEdge = 255;
// Links address triangles in 30 bits.
constexpr uint32_t kMaxAdjacencyTriangles = kLinkTriangleMask;

// Edges are numbered 0: a-b, 1: a-c, 2: b-c.
struct AdjacentTriangle
{
    uint32_t a, b, c;
    uint32_t links[3];
};

struct TriangleEdge
{
    uint32_t smaller;
    uint32_t larger;
    uint32_t triangle;
};

// Edge adjacency of a triangle list. Only manifold lists have one: an edge used by three or more
// triangles makes Init fail.
class TriangleAdjacency
{
public:
    TriangleAdjacency();
    ~TriangleAdjacency();
    TriangleAdjacency(const TriangleAdjacency&) = delete;
    TriangleAdjacency& operator=(const TriangleAdjacency&) = delete;

    // False (and nothing kept) for a non-manifold list, too many triangles or no memory.
    bool Init(const uint32_t* indices, uint32_t triangleCount);
    bool Init(const uint16_t* indices, uint32_t triangleCount);
    void Release();

    uint32_t GetTriangleCount() const { return m_TriangleCount; }
    const AdjacentTriangle& GetTriangle(uint32_t t) const { return m_Triangles[t]; }

    // Edge number of the undirected edge (v0, v1) in triangle t, or kNoEdge.
    uint8_t FindEdge(uint32_t t, uint32_t v0, uint32_t v1) const;
    // Edge number of v0 -> v1 along the triangle's own winding a -> b -> c -> a, or kNoEdge.
    uint8_t FindDirectedEdge(uint32_t t, uint32_t v0, uint32_t v1) const;
    // The vertex of t that is neither v0 nor v1 (c when every vertex is one of them).
    uint32_t OppositeVertex(uint32_t t, uint32_t v0, uint32_t v1) const;

private:
    template <class Index>
    bool InitFrom(const Index* indices, uint32_t triangleCount);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    bool Build();
    bool LinkTriangles(uint32_t t0, uint32_t t1, uint32_t v0, uint32_t v1);
    void FreeEdges();

    uint32_t m_EdgeCount;
    uint32_t m_TriangleCount;
    AdjacentTriangle* m_Triangles;
    TriangleEdge* m_Edges;
};

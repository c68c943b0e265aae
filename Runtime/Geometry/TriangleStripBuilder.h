#pragma once

#include "Runtime/Geometry/GrowableBuffer.h"
#include "Runtime/Geometry/TriangleAdjacency.h"

#include <cstdint>

// Three indices per triangle; the 16-bit indices are used when given, else the 32-bit ones.
struct StripBuilderInput
{
    uint32_t triangleCount;
    const uint32_t* indices;
    const uint16_t* indices16;
};

// Owned by the builder until it is released or initialised again.
struct StripBuilderResult
{
    uint32_t stripCount;
    const uint32_t* stripLengths;
    const uint32_t* stripVertices;
};

// Turns a manifold triangle list into one strip with the input's winding: strips are grown
// greedily from the least connected triangles, the longest of three candidates kept for each
// start, and all strips joined with repeated vertices.
class TriangleStripBuilder
{
public:
    TriangleStripBuilder();
    ~TriangleStripBuilder();
    TriangleStripBuilder(const TriangleStripBuilder&) = delete;
    TriangleStripBuilder& operator=(const TriangleStripBuilder&) = delete;

    // False when the list has no adjacency (an edge on three or more triangles) or no memory.
    bool Init(const StripBuilderInput& input);
    // False without an adjacency or when memory runs out. A join that runs out of memory leaves
    // the separate strips in the result (count above 1).
    bool Build(StripBuilderResult& result);
    void Release();

private:
    // Work space of one candidate strip.
    struct Candidate
    {
        uint32_t* vertices;
        uint32_t* triangles;
    };

    uint32_t BuildBestStripFrom(uint32_t start, Candidate& current, Candidate& best);
    uint32_t WalkStrip(uint32_t t, uint32_t a, uint32_t b, uint32_t* vertices, uint32_t* triangles, int parity);
    bool JoinStrips(StripBuilderResult& result);
    void FreeBuildState();

    TriangleAdjacency m_Adjacency;
    bool m_HasAdjacency;
    uint8_t* m_InStrip;
    GrowableBuffer m_StripLengths;
    GrowableBuffer m_StripVertices;
    uint32_t m_StripCount;
    uint32_t m_JoinedLength;
    GrowableBuffer m_JoinedStrip;
};

#pragma once

#include <cstdint>

// Samples of a height field, row by row: each a 16-bit height, then the material index and
// tessellation flag packed in the remaining 16 bits.
struct NxHeightFieldDesc
{
    uint32_t nbRows = 0;
    uint32_t nbColumns = 0;
    const void* samples = nullptr;
    uint32_t sampleStride = 4;
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    uint32_t flags = 0;

    bool isValid() const { return nbRows >= 2 && nbColumns >= 2 && samples != nullptr && sampleStride >= 4; }
};

// Cooked collision data, shared by the shapes made from it.
class NxTriangleMesh
{
public:
    virtual ~NxTriangleMesh() = default;
    virtual uint32_t getReferenceCount() const = 0;
};

class NxConvexMesh
{
public:
    virtual ~NxConvexMesh() = default;
    virtual uint32_t getReferenceCount() const = 0;
};

class NxHeightField
{
public:
    virtual ~NxHeightField() = default;
    virtual uint32_t getNbRows() const = 0;
    virtual uint32_t getNbColumns() const = 0;
};

// Points and triangles given as they lie in memory.
struct NxSimpleTriangleMesh
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;

    bool isValid() const
    {
        return numVertices > 0 && numTriangles > 0 && points != nullptr && triangles != nullptr &&
               pointStrideBytes >= 12 && triangleStrideBytes >= 12;
    }
};

// The shape a fast body sweeps for continuous collision.
class NxCCDSkeleton
{
public:
    virtual ~NxCCDSkeleton() = default;
    virtual uint32_t getReferenceCount() const = 0;
};

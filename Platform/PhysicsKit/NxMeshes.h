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

// Cooked collision data, shared by the shapes made from it; the reference count is the number
// of shapes using it.
class NxTriangleMesh
{
public:
    virtual ~NxTriangleMesh() = default;
    virtual uint32_t getReferenceCount() const = 0;
    virtual uint32_t getCount(uint32_t submeshIndex, int internalArray) const = 0;
};

class NxConvexMesh
{
public:
    virtual ~NxConvexMesh() = default;
    virtual uint32_t getReferenceCount() const = 0;
    virtual uint32_t getCount(uint32_t submeshIndex, int internalArray) const = 0;
};

// The arrays getCount counts.
enum NxInternalArray
{
    NX_ARRAY_TRIANGLES = 0,
    NX_ARRAY_VERTICES = 1,
};

enum NxMeshFlags
{
    // Every triangle's winding is reversed.
    NX_MF_FLIPNORMALS = 1,
    NX_MF_16_BIT_INDICES = 2,
};

enum NxConvexFlags
{
    NX_CF_FLIPNORMALS = 1,
    NX_CF_16_BIT_INDICES = 2,
    // The hull of the points is computed at cook time; the triangles are ignored.
    NX_CF_COMPUTE_CONVEX = 4,
};

// One grid point of a height field: the signed height, then the 7-bit materials of the cell's
// two triangles; the first one's top bit is the tessellation flag.
struct NxHeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0 = 0;
    uint8_t materialIndex1 = 0;
};
static_assert(sizeof(NxHeightFieldSample) == 4, "height field samples are 32-bit words");
constexpr uint8_t kNxHeightFieldTessFlag = 128;

// Grid points by row, then column; each row is a world x, each column a world z.
class NxHeightField
{
public:
    virtual ~NxHeightField() = default;
    virtual uint32_t getNbRows() const = 0;
    virtual uint32_t getNbColumns() const = 0;
    // Replaces every sample; false, with a report, for an invalid descriptor.
    virtual bool loadFromDesc(const NxHeightFieldDesc& desc) = 0;
    // Overwrites the block of rowCount x columnCount samples at (firstRow, firstColumn), rows
    // strideBytes apart in the source, and refreshes every shape on the field; false, with a
    // report, for a block outside the grid.
    virtual bool replaceSamples(uint32_t firstRow, uint32_t firstColumn, uint32_t rowCount, uint32_t columnCount,
                                uint32_t strideBytes, const void* samples) = 0;
    // A zero sample outside the grid.
    virtual NxHeightFieldSample getSample(uint32_t row, uint32_t column) const = 0;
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

// Cooking input: points and triangles (32-bit indices unless NX_MF_16_BIT_INDICES).
struct NxTriangleMeshDesc : NxSimpleTriangleMesh
{
    bool isValid() const
    {
        const uint32_t indexBytes = (flags & NX_MF_16_BIT_INDICES) != 0 ? 2 : 4;
        return numVertices > 0 && numTriangles > 0 && points != nullptr && triangles != nullptr &&
               pointStrideBytes >= 12 && triangleStrideBytes >= 3 * indexBytes;
    }
};

struct NxConvexMeshDesc : NxSimpleTriangleMesh
{
    bool isValid() const
    {
        if (numVertices < 3 || points == nullptr || pointStrideBytes < 12)
            return false;
        return (flags & NX_CF_COMPUTE_CONVEX) != 0 || (numTriangles > 0 && triangles != nullptr);
    }
};

// The shape a fast body sweeps for continuous collision.
class NxCCDSkeleton
{
public:
    virtual ~NxCCDSkeleton() = default;
    virtual uint32_t getReferenceCount() const = 0;
};

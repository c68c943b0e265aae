#pragma once

#include <cstdint>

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

// The shape a fast body sweeps for continuous collision.
class NxCCDSkeleton
{
public:
    virtual ~NxCCDSkeleton() = default;
    virtual uint32_t getReferenceCount() const = 0;
};

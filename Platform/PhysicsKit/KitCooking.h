#pragma once

#include "Platform/PhysicsKit/KitStore.h"
#include "Platform/PhysicsKit/NxCloth.h"
#include "Platform/PhysicsKit/NxMeshes.h"

#include <cstdint>
#include <vector>

// Our cooked format, written and read by both kits. Each record: magic, version, vertex count,
// triangle (or face) count, flags, then the data, then the magic again as an end mark.
//   triangle mesh: positions (3 floats each), triangles (3 uint32 each, in the order given)
//   convex mesh:   hull points (3 floats each), faces (a uint32 count, then that many indices)
//   cloth mesh:    positions, triangles, then the edge count and the edges (2 uint32 each, the
//                  smaller index first), then the bending-pair count and the pairs (the two
//                  vertices opposite each edge two triangles share); flags keep the tearable bit
// Cooking is a pure function of its input into the stream: any thread may cook.
constexpr uint32_t kCookedTriangleMeshMagic = 0x4D54544Bu; // "KTTM"
constexpr uint32_t kCookedConvexMeshMagic = 0x58435444u;   // "KTCX" with its own last byte
constexpr uint32_t kCookedClothMeshMagic = 0x4C43544Bu;   // "KTCL"
constexpr uint32_t kCookedMeshVersion = 1;

struct CookedTriangleMesh
{
    std::vector<float> points;
    std::vector<uint32_t> triangles;
    uint32_t flags = 0;

    uint32_t VertexCount() const { return static_cast<uint32_t>(points.size() / 3); }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(triangles.size() / 3); }
};

struct CookedConvexMesh
{
    std::vector<float> points;
    // Per face: the vertex count, then the indices of the face's points.
    std::vector<uint32_t> faces;
    uint32_t faceCount = 0;
    uint32_t flags = 0;

    uint32_t VertexCount() const { return static_cast<uint32_t>(points.size() / 3); }
};

// False, with a report, for an invalid descriptor or an index past the points (16-bit input is
// widened; NX_MF_FLIPNORMALS reverses every triangle's winding).
bool CookTriangleMeshInto(const NxTriangleMeshDesc& desc, NxStream& stream, const KitReporter& reporter);
// With NX_CF_COMPUTE_CONVEX the hull of the points is computed here; without it the points and
// triangles are taken as the hull.
bool CookConvexMeshInto(const NxConvexMeshDesc& desc, NxStream& stream, const KitReporter& reporter);

struct CookedClothMesh
{
    std::vector<float> points;
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> edges;
    std::vector<uint32_t> bendingPairs;
    uint32_t flags = 0;

    uint32_t VertexCount() const { return static_cast<uint32_t>(points.size() / 3); }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(triangles.size() / 3); }
    bool IsTearable() const { return (flags & NX_CLOTH_MESH_TEARABLE) != 0; }
};

// The edges and bending pairs of a triangle list (as the cloth cooking stores them).
void BuildClothTopology(const std::vector<uint32_t>& triangles, std::vector<uint32_t>& edges,
                        std::vector<uint32_t>& bendingPairs);
bool CookClothMeshInto(const NxClothMeshDesc& desc, NxStream& stream, const KitReporter& reporter);

// Null-safe parsers: false, with a report (code 1), for a wrong magic or version, counts the
// stream cannot hold, an index past the points or a missing end mark.
bool ReadCookedTriangleMesh(const NxStream& stream, CookedTriangleMesh& out, const KitReporter& reporter);
bool ReadCookedConvexMesh(const NxStream& stream, CookedConvexMesh& out, const KitReporter& reporter);
bool ReadCookedClothMesh(const NxStream& stream, CookedClothMesh& out, const KitReporter& reporter);

// The volume enclosed by the convex mesh's faces (0 for a flat or empty hull).
float ConvexMeshVolume(const CookedConvexMesh& mesh);

/*
 * Turns mesh descriptors into the kit's cooked streams and reads those streams back. A stream
 * holds a five-dword header, the points, the index lists and the magic once more as an end mark,
 * and each reader takes the fields in exactly the order its cook function wrote them. Cooking
 * checks its input before the first write, so a refusal leaves the stream untouched; reading fills
 * a local mesh and moves it to the caller only after the last check. Refusals go through the
 * reporter. The volume and cloth topology helpers work on the plain index lists.
 */
#include "Platform/PhysicsKit/KitCooking.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace
{
// Streams that cannot tell their size still get no allocation past this many elements.
constexpr uint64_t kMostElementsOfUnsizedStream = 1u << 24;

// The stride is in bytes, so points may sit inside larger vertices. Callers copy the three floats
// out with memcpy instead of reading through the pointer.
const float* PointAt(const void* points, uint32_t stride, uint32_t index)
{
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(points) + static_cast<size_t>(stride) * index);
}

// The memcpy allows for strides that leave an index unaligned. With 16-bit indices and a stride of
// 6, corner 1 of triangle 2 is read at byte 14.
uint32_t IndexAt(const void* triangles, uint32_t stride, bool sixteenBit, uint32_t triangle, int corner)
{
    const uint8_t* base = static_cast<const uint8_t*>(triangles) + static_cast<size_t>(stride) * triangle;
    if (sixteenBit)
    {
        uint16_t value;
        std::memcpy(&value, base + 2 * corner, 2);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, base + 4 * corner, 4);
    return value;
}

// The last two fields depend on the mesh: a convex mesh passes its face count as triangles and the
// length of its face list as flags. Any change of layout has to be matched in ReadHeader.
void WriteHeader(NxStream& stream, uint32_t magic, uint32_t vertices, uint32_t triangles, uint32_t flags)
{
    stream.storeDword(magic);
    stream.storeDword(kCookedMeshVersion);
    stream.storeDword(vertices);
    stream.storeDword(triangles);
    stream.storeDword(flags);
}

// The floats go out as they lie in memory; the count is not written here because the header
// already gives it.
void WritePoints(NxStream& stream, const std::vector<float>& points)
{
    if (!points.empty())
        stream.storeBuffer(points.data(), static_cast<uint32_t>(points.size() * sizeof(float)));
}

// The trees and hulls built on cooked data need finite points.
bool AllFinite(const std::vector<float>& values)
{
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// Returns false so that a caller can report and leave in one statement.
bool Refuse(const KitReporter& reporter, const char* message)
{
    KIT_REPORT(reporter, NXE_INVALID_PARAMETER, message);
    return false;
}

// second is the triangle count, or the face count of a convex mesh, whose flags field holds the
// length of the face list.
struct Header
{
    uint32_t vertices = 0;
    uint32_t second = 0;
    uint32_t flags = 0;
};

bool ReadHeader(const NxStream& stream, uint32_t magic, Header& out, const KitReporter& reporter, const char* what)
{
    if (stream.readDword() != magic)
        return Refuse(reporter, what);
    // The version is checked before the counts are read, because another version may lay them out
    // differently.
    if (stream.readDword() != kCookedMeshVersion)
        return Refuse(reporter, what);
    out.vertices = stream.readDword();
    out.second = stream.readDword();
    out.flags = stream.readDword();
    return true;
}

// Whether count elements of the size fit what is left of the stream.
bool Fits(const NxStream& stream, uint64_t count, uint64_t elementBytes)
{
    const uint32_t remaining = stream.getRemainingBytes();
    // All bits set means the stream does not know its size, so only the fixed cap applies.
    if (remaining == 0xffffffffu)
        return count <= kMostElementsOfUnsizedStream;
    // Multiplied in 64 bits: the largest request, three 4-byte values for each of 2^32 - 1
    // vertices, is about 5.2e10 and would wrap in 32.
    return count * elementBytes <= remaining;
}

template <class T>
bool ReadArray(const NxStream& stream, std::vector<T>& out, uint64_t count)
{
    // Tested before the allocation, so a corrupt count is refused instead of asking for gigabytes.
    if (!Fits(stream, count, sizeof(T)))
        return false;
    out.assign(static_cast<size_t>(count), T());
    // The byte count fits 32 bits: it is either within the remaining size, itself 32 bits wide, or
    // at most 2^24 elements of 4 bytes.
    if (count != 0)
        stream.readBuffer(out.data(), static_cast<uint32_t>(count * sizeof(T)));
    return true;
}
} // namespace

bool CookTriangleMeshInto(const NxTriangleMeshDesc& desc, NxStream& stream, const KitReporter& reporter)
{
    if (!desc.isValid())
        return Refuse(reporter, "CookTriangleMesh: invalid descriptor");
    const bool sixteenBit = (desc.flags & NX_MF_16_BIT_INDICES) != 0;
    const bool flip = (desc.flags & NX_MF_FLIPNORMALS) != 0;
    // Widened to size_t before multiplying by three, so a large triangle count does not wrap in 32
    // bits.
    std::vector<uint32_t> triangles(static_cast<size_t>(desc.numTriangles) * 3);
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
    {
        for (int corner = 0; corner < 3; ++corner)
        {
            const uint32_t index = IndexAt(desc.triangles, desc.triangleStrideBytes, sixteenBit, t, corner);
            if (index >= desc.numVertices)
                return Refuse(reporter, "CookTriangleMesh: a triangle index is past the last vertex");
            triangles[3 * t + corner] = index;
        }
        // Swapping two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1), and the normal
        // points the other way.
        if (flip)
            std::swap(triangles[3 * t + 1], triangles[3 * t + 2]);
    }
    std::vector<float> points(static_cast<size_t>(desc.numVertices) * 3);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
        std::memcpy(&points[3 * i], PointAt(desc.points, desc.pointStrideBytes, i), 3 * sizeof(float));
    if (!AllFinite(points))
        return Refuse(reporter, "CookTriangleMesh: a point is not finite");

    // The flags are kept as a record; the indices are already widened and flipped.
    WriteHeader(stream, kCookedTriangleMeshMagic, desc.numVertices, desc.numTriangles, desc.flags);
    WritePoints(stream, points);
    stream.storeBuffer(triangles.data(), static_cast<uint32_t>(triangles.size() * sizeof(uint32_t)));
    // The end mark lets the reader notice a stream that was cut or whose counts do not match its
    // contents.
    stream.storeDword(kCookedTriangleMeshMagic);
    return true;
}

// Writes faces as one list in which each face is its corner count followed by its corners, so a
// triangle 4, 7, 9 is stored as 3, 4, 7, 9. The faces come either from a computed hull or from the
// descriptor's triangles.
bool CookConvexMeshInto(const NxConvexMeshDesc& desc, NxStream& stream, const KitReporter& reporter)
{
    if (!desc.isValid())
        return Refuse(reporter, "CookConvexMesh: invalid descriptor");
    std::vector<float> input(static_cast<size_t>(desc.numVertices) * 3);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
        std::memcpy(&input[3 * i], PointAt(desc.points, desc.pointStrideBytes, i), 3 * sizeof(float));
    if (!AllFinite(input))
        return Refuse(reporter, "CookConvexMesh: a point is not finite");

    std::vector<float> points;
    std::vector<uint32_t> faces;
    uint32_t faceCount = 0;
    // The hull replaces the descriptor's triangles and brings its own vertices. Points inside it
    // disappear, so cooked indices need not match the descriptor's.
    if (desc.flags & NX_CF_COMPUTE_CONVEX)
    {
        btConvexHullComputer hull;
        // The two zeros are the shrink amount and its clamp: the hull keeps its full size.
        hull.compute(input.data(), 3 * sizeof(float), static_cast<int>(desc.numVertices), 0.0f, 0.0f);
        if (hull.vertices.size() < 4 || hull.faces.size() == 0)
            return Refuse(reporter, "CookConvexMesh: the points span no volume");
        for (int i = 0; i < hull.vertices.size(); ++i)
            points.insert(points.end(), {static_cast<float>(hull.vertices[i].x()), static_cast<float>(hull.vertices[i].y()),
                                         static_cast<float>(hull.vertices[i].z())});
        for (int f = 0; f < hull.faces.size(); ++f)
        {
            std::vector<uint32_t> corners;
            // Bullet names a face by one of its edges. Following the next edge of the face until
            // the first returns gives one corner per edge; the size test ends the walk once there
            // are more corners than the hull has vertices.
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const btConvexHullComputer::Edge* edge = first;
            do
            {
                corners.push_back(static_cast<uint32_t>(edge->getSourceVertex()));
                edge = edge->getNextEdgeOfFace();
            } while (edge != first && corners.size() <= static_cast<size_t>(hull.vertices.size()));
            faces.push_back(static_cast<uint32_t>(corners.size()));
            faces.insert(faces.end(), corners.begin(), corners.end());
            ++faceCount;
        }
    }
    else
    {
        const bool sixteenBit = (desc.flags & NX_CF_16_BIT_INDICES) != 0;
        // The points are kept as given, unused ones included, so that the descriptor's indices
        // stay right.
        points = input;
        for (uint32_t t = 0; t < desc.numTriangles; ++t)
        {
            faces.push_back(3);
            for (int corner = 0; corner < 3; ++corner)
            {
                const uint32_t index = IndexAt(desc.triangles, desc.triangleStrideBytes, sixteenBit, t, corner);
                if (index >= desc.numVertices)
                    return Refuse(reporter, "CookConvexMesh: a triangle index is past the last vertex");
                faces.push_back(index);
            }
            // The last two entries are corners of the triangle just added; the count in front of
            // them is not touched.
            if (desc.flags & NX_CF_FLIPNORMALS)
                std::swap(faces[faces.size() - 1], faces[faces.size() - 2]);
            ++faceCount;
        }
    }
    // The list length has to be stored because faces differ in size. A cube of six quads has 8
    // points, 6 faces and a list of 6 * 5 = 30 entries.
    WriteHeader(stream, kCookedConvexMeshMagic, static_cast<uint32_t>(points.size() / 3), faceCount,
                static_cast<uint32_t>(faces.size()));
    WritePoints(stream, points);
    stream.storeBuffer(faces.data(), static_cast<uint32_t>(faces.size() * sizeof(uint32_t)));
    stream.storeDword(kCookedConvexMeshMagic);
    return true;
}

// On failure out keeps its old contents, but the stream has been read up to the point of refusal.
bool ReadCookedTriangleMesh(const NxStream& stream, CookedTriangleMesh& out, const KitReporter& reporter)
{
    constexpr const char* kRefused = "NxPhysicsSDK::createTriangleMesh: not a cooked triangle mesh";
    Header header;
    if (!ReadHeader(stream, kCookedTriangleMeshMagic, header, reporter, kRefused))
        return false;
    CookedTriangleMesh mesh;
    mesh.flags = header.flags;
    if (!ReadArray(stream, mesh.points, uint64_t(header.vertices) * 3) ||
        !ReadArray(stream, mesh.triangles, uint64_t(header.second) * 3))
        return Refuse(reporter, "NxPhysicsSDK::createTriangleMesh: the counts exceed the stream");
    // Later code can index the points without a check of its own, so a bad index has to be stopped
    // here.
    for (uint32_t index : mesh.triangles)
        if (index >= header.vertices)
            return Refuse(reporter, "NxPhysicsSDK::createTriangleMesh: a triangle index is past the last vertex");
    if (!AllFinite(mesh.points))
        return Refuse(reporter, "NxPhysicsSDK::createTriangleMesh: a point is not finite");
    if (stream.readDword() != kCookedTriangleMeshMagic)
        return Refuse(reporter, "NxPhysicsSDK::createTriangleMesh: the stream is cut short");
    out = std::move(mesh);
    return true;
}

bool ReadCookedConvexMesh(const NxStream& stream, CookedConvexMesh& out, const KitReporter& reporter)
{
    constexpr const char* kRefused = "NxPhysicsSDK::createConvexMesh: not a cooked convex mesh";
    Header header;
    if (!ReadHeader(stream, kCookedConvexMeshMagic, header, reporter, kRefused))
        return false;
    CookedConvexMesh mesh;
    // For this magic the header's last field is the length of the face list, not a set of flags.
    mesh.faceCount = header.second;
    if (!ReadArray(stream, mesh.points, uint64_t(header.vertices) * 3) ||
        !ReadArray(stream, mesh.faces, header.flags))
        return Refuse(reporter, "NxPhysicsSDK::createConvexMesh: the counts exceed the stream");
    // Walk the faces: each count must fit and each index must name a point.
    size_t at = 0;
    for (uint32_t f = 0; f < mesh.faceCount; ++f)
    {
        // The first test keeps the subtraction from wrapping, and comparing with what is left
        // avoids a sum that a huge count could overflow. With 8 entries and the count at 4, up to
        // 3 corners fit.
        if (at >= mesh.faces.size() || mesh.faces[at] > mesh.faces.size() - at - 1)
            return Refuse(reporter, "NxPhysicsSDK::createConvexMesh: the faces exceed the stream");
        const uint32_t corners = mesh.faces[at++];
        for (uint32_t c = 0; c < corners; ++c)
            if (mesh.faces[at++] >= header.vertices)
                return Refuse(reporter, "NxPhysicsSDK::createConvexMesh: a face index is past the last point");
    }
    // The walk must end exactly at the end of the list; entries left over mean that the face count
    // and the list disagree.
    if (at != mesh.faces.size() || header.vertices == 0 || !AllFinite(mesh.points))
        return Refuse(reporter, kRefused);
    if (stream.readDword() != kCookedConvexMeshMagic)
        return Refuse(reporter, "NxPhysicsSDK::createConvexMesh: the stream is cut short");
    out = std::move(mesh);
    return true;
}

// Expects a mesh whose faces passed the reader's walk, since corner indices are not checked here,
// and whose faces are all wound the same way, since the parts carry a sign. An empty mesh has
// volume 0.
float ConvexMeshVolume(const CookedConvexMesh& mesh)
{
    // Signed tetrahedra from the first point over every face fan.
    if (mesh.points.empty())
        return 0.0f;
    auto point = [&](uint32_t i) { return &mesh.points[3 * static_cast<size_t>(i)]; };
    const float* origin = point(0);
    double volume = 0.0;
    size_t at = 0;
    for (uint32_t f = 0; f < mesh.faceCount && at < mesh.faces.size(); ++f)
    {
        const uint32_t corners = mesh.faces[at];
        const uint32_t* face = &mesh.faces[at + 1];
        // Written as c + 1 < corners so that a count of 0 does not wrap; a face with fewer than
        // three corners adds nothing.
        for (uint32_t c = 1; c + 1 < corners; ++c)
        {
            const float* a = point(face[0]);
            const float* b = point(face[c]);
            const float* d = point(face[c + 1]);
            const double ax = a[0] - origin[0], ay = a[1] - origin[1], az = a[2] - origin[2];
            const double bx = b[0] - origin[0], by = b[1] - origin[1], bz = b[2] - origin[2];
            const double dx = d[0] - origin[0], dy = d[1] - origin[1], dz = d[2] - origin[2];
            // The triple product is six times the signed volume of one tetrahedron. For the
            // corners (0,0,0), (1,0,0), (0,1,0), (0,0,1), the three faces through the first point
            // add 0 and the fourth adds 1 or -1, which gives 1/6 in the end.
            volume += ax * (by * dz - bz * dy) - ay * (bx * dz - bz * dx) + az * (bx * dy - by * dx);
        }
        at += corners + 1;
    }
    // The sign only tells whether the faces are wound inwards or outwards, so it is dropped.
    return static_cast<float>(std::fabs(volume) / 6.0);
}

// Lists each edge once, and for each edge shared by two triangles the pair of vertices facing each
// other across it. Triangles (0, 1, 2) and (2, 1, 3) give the five edges 01, 12, 02, 13, 23 and
// the bending pair 0, 3.
void BuildClothTopology(const std::vector<uint32_t>& triangles, std::vector<uint32_t>& edges,
                        std::vector<uint32_t>& bendingPairs)
{
    edges.clear();
    bendingPairs.clear();
    // Edge (smaller, larger) -> the vertex opposite it in the first triangle that has it.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> seen;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        for (int corner = 0; corner < 3; ++corner)
        {
            const uint32_t a = triangles[t + corner];
            const uint32_t b = triangles[t + (corner + 1) % 3];
            const uint32_t opposite = triangles[t + (corner + 2) % 3];
            // Ordered by size because neighbouring triangles usually run along their shared edge
            // in opposite directions.
            const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
            const auto [found, inserted] = seen.emplace(key, opposite);
            if (inserted)
            {
                edges.push_back(key.first);
                edges.push_back(key.second);
            }
            else if (found->second != opposite)
            {
                // The map keeps the first triangle's opposite vertex, so a third triangle on the
                // same edge is paired with the first and not with the second. A repeated triangle
                // has the same opposite vertex and adds no pair.
                bendingPairs.push_back(found->second);
                bendingPairs.push_back(opposite);
            }
        }
    }
}

bool CookClothMeshInto(const NxClothMeshDesc& desc, NxStream& stream, const KitReporter& reporter)
{
    if (!desc.isValid())
        return Refuse(reporter, "CookClothMesh: invalid descriptor");
    const bool sixteenBit = (desc.flags & NX_MF_16_BIT_INDICES) != 0;
    std::vector<uint32_t> triangles(static_cast<size_t>(desc.numTriangles) * 3);
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
        for (int corner = 0; corner < 3; ++corner)
        {
            const uint32_t index = IndexAt(desc.triangles, desc.triangleStrideBytes, sixteenBit, t, corner);
            if (index >= desc.numVertices)
                return Refuse(reporter, "CookClothMesh: a triangle index is past the last vertex");
            triangles[3 * t + corner] = index;
        }
    std::vector<float> points(static_cast<size_t>(desc.numVertices) * 3);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
        std::memcpy(&points[3 * i], PointAt(desc.points, desc.pointStrideBytes, i), 3 * sizeof(float));
    if (!AllFinite(points))
        return Refuse(reporter, "CookClothMesh: a point is not finite");
    std::vector<uint32_t> edges, bendingPairs;
    // Worked out while cooking and stored, so that the reader gets the edges and pairs without
    // searching the triangles again.
    BuildClothTopology(triangles, edges, bendingPairs);

    // Only the tearable flag is kept. The index width no longer matters, as the indices are stored
    // with 32 bits.
    WriteHeader(stream, kCookedClothMeshMagic, desc.numVertices, desc.numTriangles,
                desc.flags & NX_CLOTH_MESH_TEARABLE);
    WritePoints(stream, points);
    stream.storeBuffer(triangles.data(), static_cast<uint32_t>(triangles.size() * sizeof(uint32_t)));
    // Neither length follows from the header, so each list has its own pair count in front. A
    // single triangle has no bending pairs and stores just the 0. The reader expects edges first.
    for (const std::vector<uint32_t>* pairs : {&edges, &bendingPairs})
    {
        stream.storeDword(static_cast<uint32_t>(pairs->size() / 2));
        if (!pairs->empty())
            stream.storeBuffer(pairs->data(), static_cast<uint32_t>(pairs->size() * sizeof(uint32_t)));
    }
    stream.storeDword(kCookedClothMeshMagic);
    return true;
}

bool ReadCookedClothMesh(const NxStream& stream, CookedClothMesh& out, const KitReporter& reporter)
{
    constexpr const char* kRefused = "NxPhysicsSDK::createClothMesh: not a cooked cloth mesh";
    Header header;
    if (!ReadHeader(stream, kCookedClothMeshMagic, header, reporter, kRefused))
        return false;
    CookedClothMesh mesh;
    mesh.flags = header.flags;
    // Unlike the triangle mesh reader, this one refuses a mesh without vertices or triangles,
    // before any array is read.
    if (header.vertices == 0 || header.second == 0)
        return Refuse(reporter, kRefused);
    if (!ReadArray(stream, mesh.points, uint64_t(header.vertices) * 3) ||
        !ReadArray(stream, mesh.triangles, uint64_t(header.second) * 3))
        return Refuse(reporter, "NxPhysicsSDK::createClothMesh: the counts exceed the stream");
    for (std::vector<uint32_t>* pairs : {&mesh.edges, &mesh.bendingPairs})
    {
        // Counts pairs, not indices. The doubling is done in 64 bits, so 0x80000000 does not turn
        // into an empty list.
        const uint32_t count = stream.readDword();
        if (!ReadArray(stream, *pairs, uint64_t(count) * 2))
            return Refuse(reporter, "NxPhysicsSDK::createClothMesh: the counts exceed the stream");
    }
    // All three lists index the same points, so one check covers them. It waits until they are
    // read and leaves the stream just before the end mark.
    for (const std::vector<uint32_t>* list : {&mesh.triangles, &mesh.edges, &mesh.bendingPairs})
        for (uint32_t index : *list)
            if (index >= header.vertices)
                return Refuse(reporter, "NxPhysicsSDK::createClothMesh: an index is past the last vertex");
    if (!AllFinite(mesh.points))
        return Refuse(reporter, "NxPhysicsSDK::createClothMesh: a point is not finite");
    if (stream.readDword() != kCookedClothMeshMagic)
        return Refuse(reporter, "NxPhysicsSDK::createClothMesh: the stream is cut short");
    out = std::move(mesh);
    return true;
}

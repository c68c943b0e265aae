/*
 * Turns cooked triangle and convex data into Bullet collision shapes and hands them out as kit
 * meshes owned by the SDK. The create calls read a stream into a cooked struct, move it into a new
 * mesh object and keep that in the SDK's list. The release calls look the mesh up in that list and
 * destroy it only when its user count is zero. A triangle mesh's Bullet shape reads the cooked
 * arrays in place, so data, index array and shape must live and die together.
 */
#include "Platform/PhysicsKit/Bullet/BulletMeshes.h"

#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

namespace
{
// Hulls keep close to their cooked size: Bullet grows a hull by its margin.
constexpr float kHullMargin = 0.01f;
} // namespace

BulletTriangleMesh::BulletTriangleMesh(CookedTriangleMesh data) : m_Data(std::move(data))
{
    // Bullet keeps these raw pointers and copies nothing, so the vectors in m_Data must not be
    // resized or replaced afterwards. The members' order destroys the shape first, then the array,
    // then the data.
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(m_Data.TriangleCount());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Data.triangles.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = static_cast<int>(m_Data.VertexCount());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Data.points.data());
    part.m_vertexStride = 3 * sizeof(float);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    m_Array = std::make_unique<btTriangleIndexVertexArray>();
    m_Array->addIndexedMesh(part, PHY_INTEGER);
    // The tree is built once, here.
    m_Shape = std::make_unique<btBvhTriangleMeshShape>(m_Array.get(), true, true);
}

BulletTriangleMesh::~BulletTriangleMesh() = default;

uint32_t BulletTriangleMesh::getCount(uint32_t, int internalArray) const
{
    // Any array id other than NX_ARRAY_TRIANGLES answers the vertex count, and the submesh index
    // is ignored.
    return internalArray == NX_ARRAY_TRIANGLES ? m_Data.TriangleCount() : m_Data.VertexCount();
}

bool BulletTriangleMesh::GetTriangle(int index, NxVec3 out[3]) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_Data.TriangleCount())
        return false;
    for (int corner = 0; corner < 3; ++corner)
    {
        // Triangle 2, corner 1 reads triangles[7]; if that holds 5, the point starts at
        // points[15].
        const float* p = &m_Data.points[3 * static_cast<size_t>(m_Data.triangles[3 * static_cast<size_t>(index) + corner])];
        out[corner] = NxVec3(p[0], p[1], p[2]);
    }
    return true;
}

BulletConvexMesh::BulletConvexMesh(CookedConvexMesh data) : m_Data(std::move(data)), m_Volume(ConvexMeshVolume(m_Data))
{
    // Unlike the triangle shape, the hull copies its points.
    m_Shape = std::make_unique<btConvexHullShape>(m_Data.points.data(), static_cast<int>(m_Data.VertexCount()),
                                                  static_cast<int>(3 * sizeof(float)));
    m_Shape->setMargin(kHullMargin);
}

BulletConvexMesh::~BulletConvexMesh() = default;

uint32_t BulletConvexMesh::getCount(uint32_t, int internalArray) const
{
    return internalArray == NX_ARRAY_TRIANGLES ? m_Data.faceCount : m_Data.VertexCount();
}

namespace
{
template <class Mesh>
void ReleaseMesh(std::vector<std::unique_ptr<Mesh>>& meshes, Mesh* mesh, const KitReporter& reporter, const char* call)
{
    // A mesh of another type arrives as null from the callers' dynamic_cast. The list holds no
    // null entries, so it ends in the "not a mesh" report.
    auto found = std::find_if(meshes.begin(), meshes.end(), [&](const auto& m) { return m.get() == mesh; });
    if (found == meshes.end())
    {
        KIT_REPORT(reporter, NXE_INVALID_OPERATION, (std::string(call) + ": not a mesh of this SDK").c_str());
        return;
    }
    // Shapes wrap the mesh's Bullet shape, so erasing it while users remain would leave them with
    // a dangling reference.
    if ((*found)->getReferenceCount() != 0)
    {
        KIT_REPORT(reporter, NXE_INVALID_OPERATION, (std::string(call) + ": shapes still use the mesh").c_str());
        return;
    }
    meshes.erase(found);
}
} // namespace

NxTriangleMesh* BulletPhysicsSDK::createTriangleMesh(const NxStream& stream)
{
    CookedTriangleMesh data;
    if (!ReadCookedTriangleMesh(stream, data, m_Reporter))
        return nullptr;
    m_TriangleMeshes.push_back(std::make_unique<BulletTriangleMesh>(std::move(data)));
    return m_TriangleMeshes.back().get();
}

void BulletPhysicsSDK::releaseTriangleMesh(NxTriangleMesh& mesh)
{
    ReleaseMesh(m_TriangleMeshes, dynamic_cast<BulletTriangleMesh*>(&mesh), m_Reporter,
                "NxPhysicsSDK::releaseTriangleMesh");
}

NxConvexMesh* BulletPhysicsSDK::createConvexMesh(const NxStream& stream)
{
    CookedConvexMesh data;
    if (!ReadCookedConvexMesh(stream, data, m_Reporter))
        return nullptr;
    m_ConvexMeshes.push_back(std::make_unique<BulletConvexMesh>(std::move(data)));
    return m_ConvexMeshes.back().get();
}

void BulletPhysicsSDK::releaseConvexMesh(NxConvexMesh& mesh)
{
    ReleaseMesh(m_ConvexMeshes, dynamic_cast<BulletConvexMesh*>(&mesh), m_Reporter, "NxPhysicsSDK::releaseConvexMesh");
}

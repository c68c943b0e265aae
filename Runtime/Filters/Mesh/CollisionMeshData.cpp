#include "Runtime/Filters/Mesh/CollisionMeshData.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexWelding.h"
#include "Runtime/Math/Matrix4x4f.h"

namespace
{
bool IsScaled(TransformType type)
{
    return (type & (UniformScaleTransform | NonUniformScaleTransform)) != 0;
}

CollisionKitMesh CreateFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, TransformType type)
{
    CollisionKitMesh result;
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return result;
    MemoryStream stream(nullptr, 0);
    if (!CollisionMeshData::CookCollisionMesh(mesh, convex, scale, type, stream))
        return result;
    if (convex)
        result.convex = sdk->createConvexMesh(stream);
    else
        result.triangle = sdk->createTriangleMesh(stream);
    return result;
}

Matrix4x4f Identity()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}
} // namespace

bool CollisionMeshData::ExtractCollisionTriangles(const Mesh& mesh, std::vector<Vector3f>& positions,
                                                  std::vector<uint16_t>& triangles, std::vector<uint16_t>* vertexMap)
{
    positions.assign(mesh.GetVertexCount(), Vector3f(0.0f, 0.0f, 0.0f));
    if (!positions.empty())
        mesh.GetVertices(&positions[0].x);
    GeometryIntList all{LabelledAllocator<int>(kMemGeometryTemp)};
    mesh.GetTriangles(all);
    if (all.empty() || positions.empty())
        return false;
    // Indices past 16 bits or past the vertices cannot be cooked: refuse rather than wrap.
    triangles.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (all[i] < 0 || all[i] > 0xffff || static_cast<size_t>(all[i]) >= positions.size())
            return false;
        triangles[i] = static_cast<uint16_t>(all[i]);
    }
    // Welding keeps the triangle order, so triangle indices still match the mesh's list.
    std::vector<uint16_t> remap;
    if (!WeldVertices(positions, triangles, remap) && remap.size() != mesh.GetVertexCount())
        return false;
    if (vertexMap != nullptr)
        *vertexMap = std::move(remap);
    return true;
}

bool CollisionMeshData::CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, TransformType type,
                                          MemoryStream& out)
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> triangles;
    if (!ExtractCollisionTriangles(mesh, positions, triangles))
        return false;
    if (IsScaled(type))
        for (Vector3f& p : positions)
            p = scale.MultiplyPoint3(p);
    if (convex)
    {
        NxConvexMeshDesc desc;
        desc.numVertices = static_cast<uint32_t>(positions.size());
        desc.numTriangles = static_cast<uint32_t>(triangles.size() / 3);
        desc.pointStrideBytes = sizeof(Vector3f);
        desc.triangleStrideBytes = 3 * sizeof(uint16_t);
        desc.points = positions.data();
        desc.triangles = triangles.data();
        desc.flags = NX_CF_COMPUTE_CONVEX | NX_CF_16_BIT_INDICES;
        return NxCookConvexMesh(desc, out);
    }
    NxTriangleMeshDesc desc;
    desc.numVertices = static_cast<uint32_t>(positions.size());
    desc.numTriangles = static_cast<uint32_t>(triangles.size() / 3);
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = 3 * sizeof(uint16_t);
    desc.points = positions.data();
    desc.triangles = triangles.data();
    desc.flags = NX_MF_16_BIT_INDICES;
    if (type & OddNegativeScaleTransform)
        desc.flags |= NX_MF_FLIPNORMALS;
    return NxCookTriangleMesh(desc, out);
}

void CollisionMeshData::ForgetMeshesOfAnotherSDK()
{
    // A released SDK took its meshes along; a new one knows nothing of them.
    if ((m_Convex != nullptr || m_Triangle != nullptr) && m_SDK != GetPhysicsSDK())
    {
        m_Convex = nullptr;
        m_Triangle = nullptr;
        m_Dirty = false;
    }
}

NxConvexMesh* CollisionMeshData::GetConvexMesh(const Mesh& mesh)
{
    ForgetMeshesOfAnotherSDK();
    if (m_Convex == nullptr)
    {
        m_Convex = CreateFromMesh(mesh, true, Identity(), NoScaleTransform).convex;
        if (m_Convex != nullptr)
            m_SDK = GetPhysicsSDK();
    }
    return m_Convex;
}

NxTriangleMesh* CollisionMeshData::GetTriangleMesh(const Mesh& mesh)
{
    ForgetMeshesOfAnotherSDK();
    if (m_Triangle == nullptr)
    {
        m_Triangle = CreateFromMesh(mesh, false, Identity(), NoScaleTransform).triangle;
        if (m_Triangle != nullptr)
            m_SDK = GetPhysicsSDK();
    }
    return m_Triangle;
}

void CollisionMeshData::Release()
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk != nullptr && sdk == m_SDK)
    {
        if (m_Convex != nullptr)
            sdk->releaseConvexMesh(*m_Convex);
        if (m_Triangle != nullptr)
            sdk->releaseTriangleMesh(*m_Triangle);
    }
    m_Convex = nullptr;
    m_Triangle = nullptr;
    m_SDK = nullptr;
    m_Dirty = false;
}

CollisionKitMesh CreateCollisionKitMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, TransformType type)
{
    return CreateFromMesh(mesh, convex, scale, type);
}

void ReleaseCollisionKitMesh(const CollisionKitMesh& kitMesh)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    if (kitMesh.convex != nullptr)
        sdk->releaseConvexMesh(*kitMesh.convex);
    if (kitMesh.triangle != nullptr)
        sdk->releaseTriangleMesh(*kitMesh.triangle);
}

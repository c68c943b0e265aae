/*
 * Turns mesh geometry into physics kit meshes and keeps one unscaled convex and one unscaled
 * triangle mesh for sharing. Geometry is extracted and welded, cooked into a memory stream, and
 * the SDK then creates the kit mesh from that stream. The shared meshes are either cooked on first
 * request or cooked ahead into streams, which the after-load step or the first request turns into
 * kit meshes. One SDK pointer records the maker of both shared meshes, so meshes of an earlier SDK
 * must be forgotten before a new one is created.
 */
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

Matrix4x4f Identity()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

std::unique_ptr<MemoryStream> CookIntoNewStream(const Mesh& mesh, bool convex)
{
    auto stream = std::make_unique<MemoryStream>(nullptr, 0);
    // Kept even when cooking fails: creating a kit mesh from it then fails in turn.
    CookCollisionMesh(mesh, convex, Identity(), NoScaleTransform, *stream);
    return stream;
}
} // namespace

// On false the output vectors may be partly filled, so callers must not use them.
bool ExtractCollisionTriangles(const Mesh& mesh, std::vector<Vector3f>& positions, std::vector<uint16_t>& indices,
                               std::vector<uint16_t>& remap)
{
    positions.clear();
    indices.clear();
    remap.clear();
    if (mesh.GetVertexCount() == 0)
        return false;
    // GetVertices writes through a raw pointer, so the vector is sized first; the early return
    // above keeps positions[0] valid.
    positions.assign(mesh.GetVertexCount(), Vector3f(0.0f, 0.0f, 0.0f));
    mesh.GetVertices(&positions[0].x);
    // Every sub-mesh in order; strips arrive as triangle lists.
    GeometryIntList all{LabelledAllocator<int>(kMemGeometryTemp)};
    mesh.GetTriangles(all);
    // Indices past 16 bits or past the vertices cannot be cooked: refuse rather than wrap.
    indices.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Without this test index 65536 would wrap to 0 and silently join the wrong vertex. With 4
        // vertices, index 4 is refused as well.
        if (all[i] < 0 || all[i] > 0xffff || static_cast<size_t>(all[i]) >= positions.size())
            return false;
        indices[i] = static_cast<uint16_t>(all[i]);
    }
    // False from welding only means nothing merged or nothing could be: the input stands as it is.
    WeldVertices(positions, indices, remap);
    return true;
}

bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, TransformType type,
                       MemoryStream& stream)
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> remap;
    if (!ExtractCollisionTriangles(mesh, positions, indices, remap))
        return false;
    // Scale only: the collider's pose carries rotation and translation.
    if (IsScaled(type))
        TransformPoints3x3(matrix, positions.data(), positions.data(), positions.size());
    // The kit wants more than one triangle; the same one twice is enough.
    if (indices.size() == 3)
        indices.insert(indices.end(), {indices[0], indices[1], indices[2]});
    // Only the points reach the kit here, so neither the triangles nor the mirroring bit affects
    // the hull. Bad indices have still made the extraction above fail.
    if (convex)
    {
        NxConvexMeshDesc desc;
        desc.numVertices = static_cast<uint32_t>(positions.size());
        desc.pointStrideBytes = sizeof(Vector3f);
        desc.points = positions.data();
        desc.flags = NX_CF_COMPUTE_CONVEX;
        return NxCookConvexMesh(desc, stream);
    }
    NxTriangleMeshDesc desc;
    desc.numVertices = static_cast<uint32_t>(positions.size());
    // A lone triangle, doubled above to six indices, counts as 2 here.
    desc.numTriangles = static_cast<uint32_t>(indices.size() / 3);
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = 3 * sizeof(uint16_t);
    desc.points = positions.data();
    desc.triangles = indices.data();
    desc.flags = NX_MF_16_BIT_INDICES;
    // A mirroring scale reverses the winding of the transformed triangles, so the kit is asked to
    // flip them back.
    if (type & OddNegativeScaleTransform)
        desc.flags |= NX_MF_FLIPNORMALS;
    return NxCookTriangleMesh(desc, stream);
}

CollisionKitMesh CreateCollisionKitMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, TransformType type)
{
    CollisionKitMesh result;
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    // Checked before cooking, since without an SDK the cooked stream could not be used.
    if (sdk == nullptr)
        return result;
    MemoryStream stream(nullptr, 0);
    if (!CookCollisionMesh(mesh, convex, matrix, type, stream))
        return result;
    if (convex)
        result.convex = sdk->createConvexMesh(stream);
    else
        result.triangle = sdk->createTriangleMesh(stream);
    return result;
}

// The mesh must come from the current SDK, as nothing here records which one made it.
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

CollisionMeshData::CollisionMeshData() = default;

CollisionMeshData::~CollisionMeshData()
{
    Release();
}

// Must run before a new mesh is created: m_SDK covers both pointers, so overwriting it while an
// old mesh is held would make Release hand that mesh to the wrong SDK. Waiting streams stay, as
// cooked bytes belong to no SDK.
void CollisionMeshData::ForgetMeshesOfAnotherSDK()
{
    // A released SDK took its meshes along; a new one knows nothing of them.
    if ((m_Convex != nullptr || m_Triangle != nullptr) && m_SDK != GetPhysicsSDK())
    {
        m_Convex = nullptr;
        m_Triangle = nullptr;
        // The next kit mesh no longer has anything to do with the forgotten ones, so their stale
        // mark goes too.
        m_Dirty = false;
    }
}

void CollisionMeshData::CreatePendingTriangleMesh()
{
    // Taking the stream out first means it is used up on every path, even without an SDK or when
    // creation fails. A later request then cooks from the mesh instead.
    std::unique_ptr<MemoryStream> stream = std::move(m_TriangleStream);
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (stream == nullptr || sdk == nullptr || m_Triangle != nullptr)
        return;
    m_Triangle = sdk->createTriangleMesh(*stream);
    if (m_Triangle != nullptr)
        m_SDK = sdk;
}

void CollisionMeshData::CreatePendingConvexMesh()
{
    std::unique_ptr<MemoryStream> stream = std::move(m_ConvexStream);
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (stream == nullptr || sdk == nullptr || m_Convex != nullptr)
        return;
    m_Convex = sdk->createConvexMesh(*stream);
    if (m_Convex != nullptr)
        m_SDK = sdk;
}

// Tries the held mesh, then a waiting stream, then fresh cooking. It does not look at the dirty
// mark, so a caller that needs current geometry must check IsDirty itself.
NxConvexMesh* CollisionMeshData::GetConvexMesh(const Mesh& mesh)
{
    ForgetMeshesOfAnotherSDK();
    CreatePendingConvexMesh();
    if (m_Convex == nullptr)
    {
        m_Convex = CreateCollisionKitMesh(mesh, true, Identity(), NoScaleTransform).convex;
        if (m_Convex != nullptr)
            m_SDK = GetPhysicsSDK();
    }
    return m_Convex;
}

NxTriangleMesh* CollisionMeshData::GetTriangleMesh(const Mesh& mesh)
{
    ForgetMeshesOfAnotherSDK();
    CreatePendingTriangleMesh();
    if (m_Triangle == nullptr)
    {
        // Only a successful creation records the SDK; a null result leaves the next call free to
        // try again.
        m_Triangle = CreateCollisionKitMesh(mesh, false, Identity(), NoScaleTransform).triangle;
        if (m_Triangle != nullptr)
            m_SDK = GetPhysicsSDK();
    }
    return m_Triangle;
}

void CollisionMeshData::CookOnLoadingThread(const Mesh& mesh)
{
    // The bits are independent: usage 6 fills both streams, and usage 0 leaves cooking to the
    // first request. No SDK is touched on this path.
    const int usage = mesh.GetMeshUsageFlags();
    if (usage & 4)
        m_TriangleStream = CookIntoNewStream(mesh, false);
    if (usage & 2)
        m_ConvexStream = CookIntoNewStream(mesh, true);
}

void CollisionMeshData::AfterLoad(int mode)
{
    // Waiting streams count as collision data, so this test comes before they are used up below.
    // Mode 3 creates the meshes without marking them, while mode 0 only marks what is already
    // held.
    if (HasAnyMember() && (mode & 1) == 0)
        m_Dirty = true;
    if (mode & 2)
    {
        ForgetMeshesOfAnotherSDK();
        CreatePendingTriangleMesh();
        CreatePendingConvexMesh();
    }
}

void CollisionMeshData::Release()
{
    m_TriangleStream.reset();
    m_ConvexStream.reset();
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    // Meshes made by an SDK that is no longer current are dropped without a release call, as their
    // pointers mean nothing to the present one. Clearing all pointers afterwards makes a second
    // call, such as the destructor's, harmless.
    if (sdk != nullptr && sdk == m_SDK)
    {
        if (m_Triangle != nullptr)
            sdk->releaseTriangleMesh(*m_Triangle);
        if (m_Convex != nullptr)
            sdk->releaseConvexMesh(*m_Convex);
    }
    m_Triangle = nullptr;
    m_Convex = nullptr;
    m_SDK = nullptr;
}

#pragma once

#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <memory>
#include <vector>

class Matrix4x4f;
class MemoryStream;
class Mesh;
class NxConvexMesh;
class NxPhysicsSDK;
class NxTriangleMesh;

// A kit mesh of either kind; at most one is set.
struct CollisionKitMesh
{
    NxConvexMesh* convex = nullptr;
    NxTriangleMesh* triangle = nullptr;

    bool IsNull() const { return convex == nullptr && triangle == nullptr; }
};

// The collision meshes a mesh shares with its unscaled colliders, made from the untransformed
// geometry: cooked while loading when the asset asks for them, else on first request. Once the
// geometry changes under them they are stale for good, and colliders cook private copies.
class CollisionMeshData
{
public:
    CollisionMeshData();
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;
    ~CollisionMeshData();

    // Null when cooking fails (it is tried again at the next request). A mesh cooked on the
    // loading thread whose after-load step has not run yet is made from that cooking here.
    NxConvexMesh* GetConvexMesh(const Mesh& mesh);
    NxTriangleMesh* GetTriangleMesh(const Mesh& mesh);

    // Marks the shared meshes as no longer matching the geometry; nothing when there are none.
    void SetDirty()
    {
        if (HasAnyMember())
            m_Dirty = true;
    }
    // Cooks what the mesh's usage flags ask for into memory streams: bit 4 the triangle mesh,
    // bit 2 the convex mesh. Pure cooking: safe on the loading thread for a mesh nobody sees yet.
    void CookOnLoadingThread(const Mesh& mesh);
    // Main thread: a mesh not read from disk (mode bit 1 clear) that already holds collision data
    // is marked dirty; after a loading-thread read (mode bit 2) the cooked streams become kit
    // meshes, the triangle mesh first.
    void AfterLoad(int mode);
    // Gives the kit meshes back to the SDK that made them, the triangle mesh first (a released
    // SDK took them along); streams still waiting for the after-load step are deleted here.
    void Release();
    bool IsDirty() const { return m_Dirty; }
    bool HasPendingStreams() const { return m_ConvexStream != nullptr || m_TriangleStream != nullptr; }

private:
    bool HasAnyMember() const
    {
        return m_Convex != nullptr || m_ConvexStream != nullptr || m_Triangle != nullptr || m_TriangleStream != nullptr;
    }
    void ForgetMeshesOfAnotherSDK();
    void CreatePendingTriangleMesh();
    void CreatePendingConvexMesh();

    // Each member is either a kit mesh or, between the loading thread and the after-load step,
    // the stream holding it cooked; the two are kept apart so that neither is taken for the other.
    NxConvexMesh* m_Convex = nullptr;
    std::unique_ptr<MemoryStream> m_ConvexStream;
    NxTriangleMesh* m_Triangle = nullptr;
    std::unique_ptr<MemoryStream> m_TriangleStream;
    bool m_Dirty = false;
    NxPhysicsSDK* m_SDK = nullptr;
};

// The positions and every sub-mesh's triangles in order (strips as triangle lists), vertices of
// equal position welded into one. False for a mesh without vertices, and for indices that
// 16 bits or the vertices cannot hold.
bool ExtractCollisionTriangles(const Mesh& mesh, std::vector<Vector3f>& positions, std::vector<uint16_t>& indices,
                               std::vector<uint16_t>& remap);
// Cooks the mesh into the stream: positions times the matrix's 3x3 part when the type bits say
// scaled; a single triangle is given twice. Convex: the points, the hull computed by the kit.
// Triangle: 16-bit indices, winding flipped for a mirroring type. The kit's cooking result.
bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, TransformType type,
                       MemoryStream& stream);
// A new kit mesh cooked from the mesh, owned by the caller; null on failure (nothing logged).
CollisionKitMesh CreateCollisionKitMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, TransformType type);
// Gives a kit mesh back to the physics SDK.
void ReleaseCollisionKitMesh(const CollisionKitMesh& kitMesh);

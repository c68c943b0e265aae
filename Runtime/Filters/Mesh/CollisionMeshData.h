#pragma once

#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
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

// The collision meshes a mesh shares with its unscaled colliders: cooked on first request from
// the unscaled vertices and owned here. Once the geometry changes under them they are stale, and
// colliders cook private copies instead.
class CollisionMeshData
{
public:
    CollisionMeshData() = default;
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;
    ~CollisionMeshData() { Release(); }

    // Null when cooking fails (it is tried again at the next request).
    NxConvexMesh* GetConvexMesh(const Mesh& mesh);
    NxTriangleMesh* GetTriangleMesh(const Mesh& mesh);

    // Marks cooked meshes as no longer matching the geometry; nothing when none are cooked.
    void SetDirty()
    {
        if (m_Convex != nullptr || m_Triangle != nullptr)
            m_Dirty = true;
    }
    void CookOnLoadingThread(Mesh&) {}
    void AfterLoad(int) {}
    // Gives the shared meshes back to the SDK that made them (a released SDK took them along).
    void Release();
    bool IsDirty() const { return m_Dirty; }

    // The positions and the whole triangle list, vertices of equal position welded into one. False
    // without triangles or when the welded mesh cannot be numbered with 16-bit indices. The vertex
    // map, when asked for, gives each mesh vertex its welded vertex.
    static bool ExtractCollisionTriangles(const Mesh& mesh, std::vector<Vector3f>& positions,
                                          std::vector<uint16_t>& triangles,
                                          std::vector<uint16_t>* vertexMap = nullptr);
    // The mesh's vertices (times the scale matrix when the type bits say scaled) cooked into the
    // stream: triangles with 16-bit indices, winding flipped for bit 8; convex: the points with
    // the hull computed by the kit.
    static bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, TransformType type,
                                  MemoryStream& out);

private:
    void ForgetMeshesOfAnotherSDK();

    NxConvexMesh* m_Convex = nullptr;
    NxTriangleMesh* m_Triangle = nullptr;
    NxPhysicsSDK* m_SDK = nullptr;
    bool m_Dirty = false;
};

// A new kit mesh cooked from the mesh, owned by the caller; null on failure.
CollisionKitMesh CreateCollisionKitMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, TransformType type);
// Gives a kit mesh back to the physics SDK.
void ReleaseCollisionKitMesh(const CollisionKitMesh& kitMesh);

#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;

// A kit shape made from a mesh asset: a triangle-mesh shape, or a convex one. Unscaled colliders
// use the mesh's shared cooked data; scaled ones (or a mesh whose collision data went stale) cook
// a private, pre-scaled copy that they own. No CCD skeleton.
class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider, 64)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode);
    ~MeshCollider() override;

    static void InitializeClass();

    void AfterLoad(int mode) override;
    void ResetDefaults() override;

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void Recreate() override;
    void TransformChanged(int mask) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stored whenever it differs from m_Mesh; the shape is rebuilt (when active) whenever it
    // differs from the mesh of the last creation.
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool value);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool value);
    void CreateShapeFromKitMesh(const CollisionKitMesh& kitMesh, Rigidbody* ignore);

    int GetUsedMeshID() const { return m_UsedMeshID; }
    bool UsesSharedMeshData() const { return m_UsesSharedMeshData; }
    // The kit mesh of the current shape (none without a shape).
    CollisionKitMesh GetShapeKitMesh() const;

private:
    bool m_SmoothSphereCollisions;
    bool m_Convex;
    PPtr<Mesh> m_Mesh;
    int m_UsedMeshID;
    bool m_UsesSharedMeshData;
    LinkedListElement<Tovak::Component> m_MeshUserNode;
};

void RegisterMeshColliderCallbacks();

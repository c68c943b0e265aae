/*
 * Builds a physics shape from a mesh and rebuilds it when the mesh, the scale or a setting
 * changes. Create drops the old shape, picks the mesh's shared cooked data or a private copy, and
 * hands it to CreateShapeFromKitMesh. m_UsesSharedMeshData records that choice, and Cleanup reads
 * it to decide whether the kit mesh is released too, so it must change only while there is no
 * shape. Recreate is the cheaper path: it makes a new shape around the kit mesh already in use.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Platform/PhysicsKit/NxMeshes.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
void OnDidModifyMeshDelete(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}
} // namespace

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode),
      m_SmoothSphereCollisions(false),
      m_Convex(false),
      m_UsedMeshID(0),
      m_UsesSharedMeshData(false),
      m_MeshUserNode(this)
{
}

MeshCollider::~MeshCollider()
{
    // A private kit mesh goes with the shape; the base destructor would only drop the shape.
    MeshCollider::Cleanup();
}

void MeshCollider::InitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnDidModifyMeshDelete, &OnDidModifyMeshDelete);
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    // Two bools precede the mesh reference, so the stream is realigned here. Reordering these
    // calls changes the stored layout.
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

void MeshCollider::ResetDefaults()
{
    Super::ResetDefaults();
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && m_Mesh.IsNull())
    {
        if (auto* filter = gameObject->QueryComponent<MeshFilter>())
        {
            const PPtr<Mesh> mesh = filter->GetSharedMesh();
            if (!mesh.IsNull())
            {
                m_Mesh = mesh;
                if (IsActive())
                    Create(nullptr);
            }
        }
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::Create(Rigidbody* ignore)
{
    // No transform, no shape: refused with its error when loaded.
    if (QueryColliderTransform() == nullptr)
        return;
    // This must come before m_UsesSharedMeshData is set below: Cleanup needs the old value to know
    // whether the old kit mesh is its own to release.
    if (m_Shape != nullptr)
        Cleanup();
    Mesh* mesh = m_Mesh.Resolve();
    if (mesh == nullptr)
    {
        m_UsedMeshID = 0;
        return;
    }
    m_UsedMeshID = mesh->GetInstanceID();
    uint32_t indexCount = 0;
    // The total decides, so submeshes with 0 and 36 indices pass as 36. Only a sum of zero, or no
    // vertices, leaves the collider without a shape.
    for (const SubMesh& subMesh : mesh->GetSubMeshes())
        indexCount += subMesh.indexCount;
    if (mesh->GetVertexCount() == 0 || indexCount == 0)
        return;

    Matrix4x4f scale;
    const TransformType type = GetTransform().GetWorldScaleMatrix(scale);
    const bool scaled = (type & (UniformScaleTransform | NonUniformScaleTransform)) != 0;
    CollisionKitMesh kitMesh;
    if (!scaled && !mesh->GetCollisionMeshData().IsDirty())
    {
        m_UsesSharedMeshData = true;
        if (m_Convex)
            kitMesh.convex = mesh->GetSharedNxConvexMesh();
        else
            kitMesh.triangle = mesh->GetSharedNxTriangleMesh();
    }
    else
    {
        m_UsesSharedMeshData = false;
        kitMesh = CreateCollisionKitMesh(*mesh, m_Convex, scale, type);
    }
    if (kitMesh.IsNull())
        return;
    mesh->AddObjectUser(m_MeshUserNode);
    CreateShapeFromKitMesh(kitMesh, ignore);
}

// Takes over a private kit mesh: either the new shape holds it until Cleanup, or it is released
// here when no shape results. Set m_UsesSharedMeshData before the call. The member that is filled
// must match m_Convex, otherwise neither branch creates a shape.
void MeshCollider::CreateShapeFromKitMesh(const CollisionKitMesh& kitMesh, Rigidbody* ignore)
{
    if (kitMesh.IsNull())
        return;
    const uint32_t meshFlags = m_SmoothSphereCollisions ? NX_MESH_SMOOTH_SPHERE_COLLISIONS : 0;
    if (m_Convex && kitMesh.convex != nullptr)
    {
        NxConvexShapeDesc desc;
        desc.meshData = kitMesh.convex;
        desc.meshFlags = meshFlags;
        FinalizeCreate(desc, true, ignore);
    }
    else if (!m_Convex && kitMesh.triangle != nullptr)
    {
        NxTriangleMeshShapeDesc desc;
        desc.meshData = kitMesh.triangle;
        desc.meshFlags = meshFlags;
        desc.meshPagingMode = 0;
        FinalizeCreate(desc, true, ignore);
    }
    // A private mesh no shape took would be lost.
    if (m_Shape == nullptr && !m_UsesSharedMeshData)
        ReleaseCollisionKitMesh(kitMesh);
}

CollisionKitMesh MeshCollider::GetShapeKitMesh() const
{
    CollisionKitMesh kitMesh;
    if (m_Shape == nullptr)
        return kitMesh;
    if (NxConvexShape* convex = m_Shape->isConvexMesh())
        kitMesh.convex = &convex->getConvexMesh();
    else if (NxTriangleMeshShape* triangles = m_Shape->isTriangleMesh())
        kitMesh.triangle = &triangles->getTriangleMesh();
    return kitMesh;
}

void MeshCollider::Cleanup()
{
    m_MeshUserNode.RemoveFromList();
    if (m_Shape == nullptr)
        return;
    // Fetched first because it is read from the shape, which the base cleanup drops. The release
    // waits until the shape has stopped using the mesh.
    const CollisionKitMesh kitMesh = GetShapeKitMesh();
    Collider::Cleanup();
    if (!m_UsesSharedMeshData)
        ReleaseCollisionKitMesh(kitMesh);
}

// Calls the base cleanup rather than this class's own, which would release a private kit mesh and
// unlink the collider from its mesh. Nothing is cooked, and m_UsesSharedMeshData stays valid
// because the kit mesh is the same one.
void MeshCollider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    const CollisionKitMesh kitMesh = GetShapeKitMesh();
    Collider::Cleanup();
    CreateShapeFromKitMesh(kitMesh, nullptr);
}

void MeshCollider::ScaleChanged()
{
    Create(nullptr);
}

void MeshCollider::TransformChanged(int mask)
{
    StandardTransformChanged(mask, kScaleChanged);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    if (mesh != m_Mesh)
        m_Mesh = mesh;
    // Compared with the mesh of the last creation, not with m_Mesh, because loading writes m_Mesh
    // directly. AfterLoad relies on this when it passes m_Mesh itself.
    if (mesh.GetInstanceID() == m_UsedMeshID)
        return;
    if (IsActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool value)
{
    m_Convex = value;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool value)
{
    m_SmoothSphereCollisions = value;
    if (m_Shape != nullptr)
        Create(nullptr);
}

// Loading changes the fields behind the shape's back, so each is compared with what the shape
// really uses: its kind, its smoothing flag, then its mesh. A mismatch goes through the setter for
// the sake of its rebuild, as the value is already stored.
void MeshCollider::AfterLoad(int mode)
{
    if (m_Shape != nullptr && m_Convex != (m_Shape->isConvexMesh() != nullptr))
        SetConvex(m_Convex);
    // Tested again because the rebuild above may have ended without a shape.
    if (m_Shape != nullptr)
    {
        uint32_t meshFlags = 0;
        if (NxConvexShape* convex = m_Shape->isConvexMesh())
        {
            NxConvexShapeDesc desc;
            convex->saveToDesc(desc);
            meshFlags = desc.meshFlags;
        }
        else if (NxTriangleMeshShape* triangles = m_Shape->isTriangleMesh())
        {
            NxTriangleMeshShapeDesc desc;
            triangles->saveToDesc(desc);
            meshFlags = desc.meshFlags;
        }
        if (m_SmoothSphereCollisions != ((meshFlags & NX_MESH_SMOOTH_SPHERE_COLLISIONS) != 0))
            SetSmoothSphereCollisions(m_SmoothSphereCollisions);
        SetSharedMesh(m_Mesh);
    }
    Super::AfterLoad(mode);
}

namespace
{
void RegisterMeshColliderClass()
{
    RegisterClassAfterBase<MeshCollider>(&RegisterColliderClass, false);
}
} // namespace

void RegisterMeshColliderCallbacks()
{
    RegisterClassCallbacks(MeshCollider::GetClassIDStatic(), &RegisterMeshColliderClass, &MeshCollider::InitializeClass,
                           nullptr);
}

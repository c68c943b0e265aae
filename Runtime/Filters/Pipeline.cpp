/*
 * Answers how large a game object is, in world or local space, and registers a component that
 * serializes nothing beyond its base. Both queries try the same sources in the same order: a
 * usable renderer, then the mesh filter's mesh. A disabled renderer therefore does not end the
 * search but hands it on to the mesh.
 */
#include "Runtime/Filters/Pipeline.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The renderer when it is enabled and its game object active.
Renderer* UsableRenderer(Tovak::GameObject& gameObject)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr || !renderer->IsActive() || !renderer->GetEnabled())
        return nullptr;
    return renderer;
}

// Null both when there is no filter and when its mesh reference yields none, so callers need a
// single test.
Mesh* FilterMesh(Tovak::GameObject& gameObject)
{
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    return filter != nullptr ? PPtrToMesh(filter->GetSharedMesh()) : nullptr;
}
} // namespace

Pipeline::Pipeline(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode) {}

Pipeline::~Pipeline() = default;

template <class TransferFunction>
void Pipeline::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(Pipeline)

bool GetGameObjectWorldBounds(Tovak::GameObject& gameObject, AABB& out)
{
    if (Renderer* renderer = UsableRenderer(gameObject))
    {
        renderer->GetWorldAABB(out);
        return true;
    }
    if (Mesh* mesh = FilterMesh(gameObject))
    {
        Matrix4x4f localToWorld;
        Transform* transform = gameObject.QueryComponent<Transform>();
        if (transform != nullptr)
            transform->GetLocalToWorldMatrix(localToWorld);
        // The result is an axis-aligned box around the transformed one, so a rotated mesh can get
        // a box larger than its geometry.
        out = TransformAABB(mesh->GetBounds(), localToWorld);
        return true;
    }
    out = AABB::zero;
    return false;
}

AABB GetGameObjectWorldBounds(Tovak::GameObject& gameObject)
{
    AABB bounds;
    // The return value is dropped here, so callers cannot tell an object without bounds from one
    // with a zero box at the origin.
    GetGameObjectWorldBounds(gameObject, bounds);
    return bounds;
}

bool GetGameObjectLocalBounds(Tovak::GameObject& gameObject, AABB& out)
{
    if (Renderer* renderer = UsableRenderer(gameObject))
    {
        // Has to come before GetTransformInfo, whose matrix and box are read together below.
        renderer->RefreshTransformInfo();
        Matrix4x4f worldToLocal;
        if (Transform* transform = gameObject.QueryComponent<Transform>())
            transform->GetWorldToLocalMatrix(worldToLocal);
        const TransformInfo& info = renderer->GetTransformInfo();
        Matrix4x4f rendererToLocal;
        // localAABB belongs to worldMatrix, not to the game object's transform: the matrix may
        // come from a batch root, and a non-uniform scale may already be in the box. Going through
        // world space settles both: a half-width of 1 under an x scale of 2, held as 2, comes back
        // as 1.
        MultiplyMatrices4x4(worldToLocal, info.worldMatrix, rendererToLocal);
        out = TransformAABB(info.localAABB, rendererToLocal);
        return true;
    }
    if (Mesh* mesh = FilterMesh(gameObject))
    {
        out = mesh->GetBounds();
        return true;
    }
    out = AABB::zero;
    return false;
}

void RegisterPipelineClass()
{
    RegisterClassAfterBase<Pipeline>(&RegisterComponentClass, false);
}

void RegisterPipelineCallbacks()
{
    RegisterClassCallbacks(Pipeline::GetClassIDStatic(), &RegisterPipelineClass, nullptr, nullptr);
}

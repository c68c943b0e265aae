#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <cstdint>

class ChannelAssigns;
class Mesh;

// The pre-scaled copy a non-uniformly scaled renderer draws instead of its mesh.
struct ScaledMeshData
{
    Matrix4x4f matrix; // the scale the copy was made with
    Mesh* mesh = nullptr;
};

// One queued draw of the batcher, as RenderMultiple reads it.
struct BatchInstance
{
    Matrix4x4f xform;
    Renderer* renderer = nullptr; // always a mesh renderer
    std::int32_t subsetIndex = 0;
    std::int32_t xformType = 0;
};

// Draws the mesh its game object's mesh filter hands it: from a hidden pre-scaled copy while the
// transform chain scales non-uniformly, and as static or dynamic batches through RenderMultiple.
class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23)
public:
    // Dynamic batches take meshes of at most this many vertices times the channels the pass reads,
    // and at most this many indices in all.
    static constexpr std::uint32_t kDynamicBatchMaxVertexChannels = 900;
    static constexpr std::uint32_t kDynamicBatchMaxIndices = 32000;

    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void UpdateLocalAABB() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetStaticBatchIndex() const override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_SharedMesh; }
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // The mesh to draw (the scaled copy while one is needed), or null.
    Mesh* GetMeshUsedForRendering();
    // The scaled copy, or null while there is none.
    Mesh* GetScaledMesh() const { return m_ScaledMeshData != nullptr ? m_ScaledMeshData->mesh : nullptr; }

    // Draws queued instances that share one channel set, grouped into static batches, dynamic
    // batches or single draws.
    static void RenderMultiple(const BatchInstance* instances, std::size_t count, const ChannelAssigns& channels);

    // Message handlers.
    void TransformChanged(int changeFlags);
    void DidDeleteMesh() { m_CachedMesh = nullptr; }
    void DidModifyMeshBounds();
    void DidModifyMesh();

private:
    void DestroyScaledMesh();

    LinkedListElement<Tovak::Component> m_MeshNode;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_SharedMesh;
    ScaledMeshData* m_ScaledMeshData = nullptr;
    bool m_ScaledMeshDirty = true;
    bool m_MeshWasModified = false;
};

void RegisterMeshRendererClass();
void InitializeMeshRendererClass();
void RegisterMeshRendererCallbacks();

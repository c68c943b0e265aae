#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Camera;
class Mesh;

// A renderer that lives for one frame: one sub-mesh of a mesh with one material under a fixed
// matrix, queued on one camera or on the scene, culled and drawn like any renderer, then deleted.
// Objects of exactly this class come from a fixed-size pool.
class IntermediateRenderer : public BaseRenderer
{
public:
    // Local bounds from the mesh (zero without one).
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Tovak::Material> material, int layer,
                         bool castShadows, bool receiveShadows, int subMeshIndex);
    IntermediateRenderer(const Matrix4x4f& matrix, const AABB& localBounds, Mesh* mesh,
                         PPtr<Tovak::Material> material, int layer, bool castShadows, bool receiveShadows,
                         int subMeshIndex);
    ~IntermediateRenderer() override;

    // Null when the pool cannot grow; creators check.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // The transform never changes.
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Tovak::Material> GetMaterial(int) const override { return m_Material; }
    virtual std::uint32_t GetLayerMask() const { return m_Layer < 32 ? 1u << m_Layer : 0u; }
    virtual void NoOpHook(int) {}

    // Called by the mesh for each of its intermediate users.
    virtual void OnMeshDestroyed() { m_Mesh = nullptr; }
    virtual void OnMeshBoundsChanged() {}

    // Copies a creator's property block in; the renderer then draws with it.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    LinkedListElement<IntermediateRenderer>& GetMeshNode() { return m_MeshNode; }
    // What scene culling tests: the embedded node and the world bounds.
    SceneNode& GetSceneNode() { return m_SceneNode; }
    const AABB& GetCullingAABB() const { return m_TransformInfo.worldAABB; }

private:
    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, Mesh* mesh, PPtr<Tovak::Material> material,
                    int layer, bool castShadows, bool receiveShadows, int subMeshIndex);

    SceneNode m_SceneNode;
    LinkedListElement<IntermediateRenderer> m_MeshNode;
    PPtr<Tovak::Material> m_Material;
    Mesh* m_Mesh = nullptr;
    MaterialPropertyBlock m_PropertyBlock;
    std::int32_t m_Layer = 0;
    std::int32_t m_SubMeshIndex = 0;
};

// Queues the renderer on the camera (drawn only by it) or, without one, on the scene (drawn by
// every camera); the list owns it until it is deleted after rendering.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
// Deletes the renderers from index first on and shrinks the list to first entries.
void DeleteIntermediateRenderersFrom(std::vector<IntermediateRenderer*>& list, std::size_t first);

// Chunks the renderer pool holds; for checks of its reuse.
std::size_t GetIntermediateRendererPoolChunkCount();

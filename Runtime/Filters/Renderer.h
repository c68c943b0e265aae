#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class Transform;
class Animation;
class LODGroup;

namespace Tovak
{
class Material;
}

// The component base of every renderer on a game object. Registration in the level's scene is
// deferred through one pending-update list that the player loop walks once per frame.
class Renderer : public Tovak::Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Tovak::Component, 25)
    DECLARE_OBJECT_SERIALIZE()
public:
    Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetForOwner() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(int mode) override;

    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    // Recomputes the local bounds while they are dirty; the kinds that have geometry do.
    virtual void UpdateLocalAABB() {}
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    // No range check: callers stay below the count.
    PPtr<Tovak::Material> GetMaterial(int index) const override { return m_Materials[static_cast<size_t>(index)]; }
    const void* GetMaterialStorage() const override { return m_Materials.data(); }
    int GetSubsetIndex(int materialIndex) const override;
    virtual void UpdateRenderer();
    void SetSceneHandle(int handle) override { m_SceneHandle = handle; }
    void SendWillRenderObject() override;

    bool ShouldBeInScene();
    // The animation component whose visibility culling listens to this renderer, or null.
    Animation* GetCullingAnimation() const { return m_CullingAnimation; }
    void SetCullingAnimation(Animation* animation) { m_CullingAnimation = animation; }
    bool IsVisibleInScene() const { return m_SceneHandle != -1 && m_IsVisibleInScene; }
    int GetSceneHandle() const { return m_SceneHandle; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible);

    void SetInPendingUpdateList(bool queued);
    bool IsInPendingUpdateList() const { return m_PendingUpdateNode.IsInList(); }
    static void UpdateAllPendingRenderers();
    void RemoveFromScene();
    void UpdateSceneInfo();
    void UpdateLODGroupInfo();
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    // Only the group's registration binds and unbinds.
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    void TransformChanged();
    void SetTransformDirty();
    void LayerChanged();
    Transform& GetBatchRootTransform();

    void SetMaterial(PPtr<Tovak::Material> material, int index) { m_Materials[static_cast<size_t>(index)] = material; }
    void SetMaterialCount(int count);
    Tovak::Material* GetMaterialInstance(int index, bool quiet);
    void SetSubsetIndex(int materialIndex, int subset);
    void SyncSubsetIndices();
    const std::vector<std::uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SetStaticBatchRoot(Transform* root);
    // By reference only: the root may be loaded or made later.
    void SetStaticBatchRoot(PPtr<Transform> root);
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }

    MaterialPropertyBlock& GetCustomProperties();
    void SetCustomProperties(const MaterialPropertyBlock& block);
    void ClearCustomProperties();

    void SetLightmapTilingOffset(const Vector4f& tilingOffset);
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool use) { m_UseLightProbes = use; }
    void SetLightProbeAnchor(Transform* anchor);
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    // Anchor position, else the given bounds' centre, else the finite world bounds' centre.
    Vector3f GetLightProbePosition(const AABB* culledBounds);
    int& GetLastLightProbeTetIndex() { return m_LastLightProbeTetIndex; }

protected:
    int m_SceneHandle = -1;
    LinkedListElement<Renderer> m_PendingUpdateNode;
    std::vector<PPtr<Tovak::Material>> m_Materials;
    std::vector<std::uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    Animation* m_CullingAnimation = nullptr;
    LODGroup* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_Visible = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    int m_LastLightProbeTetIndex = -1;
};

// The hidden transform statically batched renderers without a root draw with.
void CreateIdentityTransform();
void DestroyIdentityTransform();
Transform* GetIdentityTransform();

void RegisterRendererClass();
void InitializeRendererClass();
void RegisterRendererCallbacks();

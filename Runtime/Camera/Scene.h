#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Math/AABB.h"

#include <cstdint>
#include <vector>

class BaseRenderer;
class IntermediateRenderer;
class OcclusionPortal;
class Renderer;

namespace Tovak
{
// The level's registry of renderers that culling walks: flat parallel arrays of nodes, world
// bounds and visibility, indexed by the handle each registered renderer keeps.
class Scene : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(Scene, LevelGameManager, 29)
    DECLARE_OBJECT_SERIALIZE()
public:
    Scene(MemoryLabel label, ObjectCreationMode mode);
    ~Scene() override;

    void AfterLoad(int mode) override;

    // -1 while changes are locked.
    int AddRenderer(BaseRenderer& renderer);
    // The node's renderer, or null for an invalid handle. Deferred while changes are locked.
    BaseRenderer* RemoveRenderer(int handle);
    void ProcessPendingRemovals();
    void SetRendererAABB(int handle, const AABB& bounds);
    void SetRendererDirty(int handle);
    void UpdateDirtyBounds();
    void SetChangesLocked(bool locked);
    bool AreChangesLocked() const { return m_ChangeLock != 0; }

    void Cull(CullingParameters& parameters, SceneCullCallback callback, void* userData,
              std::vector<IntermediateRenderer*>* extraIntermediates);
    void BeginCameraCulling();
    void ReportBecameVisible();
    void ReportBecameInvisible();
    void ClearVisibility();

    // Owned until the end of the frame.
    void AddIntermediateRenderer(IntermediateRenderer* renderer) { m_IntermediateRenderers.push_back(renderer); }
    void ClearIntermediateRenderers();
    void RebuildOcclusion() {}

    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    SceneNode& GetNode(int handle) { return m_Nodes[static_cast<size_t>(handle)]; }
    const AABB& GetBounds(int handle) const { return m_Bounds[static_cast<size_t>(handle)]; }
    std::uint8_t GetVisibility(int handle) const { return m_Visibility[static_cast<size_t>(handle)]; }
    const std::vector<std::int32_t>& GetPendingRemovals() const { return m_PendingRemovals; }
    const std::vector<std::int32_t>& GetDirtyList() const { return m_DirtyList; }
    std::uint32_t GetQueryMode() const { return m_QueryMode; }
    bool NeedsOcclusionRebuild() const { return m_RebuildOcclusion; }

    static bool NodePassesFilters(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters);

private:
    void CullRenderers(CullingParameters& parameters, SceneCullCallback callback, void* userData);
    void CullIntermediateRenderers(CullingParameters& parameters, SceneCullCallback callback, void* userData,
                                   std::vector<IntermediateRenderer*>& list);
    // Node h removed now; no lock check.
    BaseRenderer* RemoveNode(int handle);

    std::vector<IntermediateRenderer*> m_IntermediateRenderers;
    std::vector<std::int32_t> m_PendingRemovals;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    std::vector<PPtr<OcclusionPortal>> m_PVSPortalsArray;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    std::vector<std::uint8_t> m_Visibility;
    std::vector<std::int32_t> m_DirtyList;
    std::uint32_t m_QueryMode = 1;
    int m_ChangeLock = 0;
    bool m_RebuildOcclusion = false;
};
} // namespace Tovak

// Null when the level has none.
Tovak::Scene* GetScenePtr();

// Layer distance test of a box against the parameters' layer far distances.
bool IsLayerDistanceCulled(int layer, const AABB& bounds, const CullingParameters& parameters);
// Without an occlusion kit: the plane test of the parameters' planes.
bool IsAABBVisible(const CullingParameters& parameters, const AABB& bounds);

void RegisterSceneClass();
void RegisterSceneCallbacks();

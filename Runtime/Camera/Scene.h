#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Animation;
class BaseRenderer;
class IntermediateRenderer;
class OcclusionData;
class OcclusionPortal;
class OcclusionQuery;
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

    // Animation components culled by a box: each camera's culling tests the not yet seen ones,
    // and ReportBecameInvisible turns the unseen ones invisible.
    void AddBoundsCulledAnimation(Animation& animation);
    void CullBoundsCulledAnimations(const CullingParameters& parameters);
    int GetBoundsCulledAnimationCount() const { return m_BoundsCulledAnimations.Count(); }

    // Owned until the end of the frame.
    void AddIntermediateRenderer(IntermediateRenderer* renderer) { m_IntermediateRenderers.push_back(renderer); }
    void ClearIntermediateRenderers();
    // Static nodes at their object indices, the query and the gate states, from the loaded data.
    void RebuildOcclusion();
    void ReleaseOcclusion();
    // Releases the old structures; data that does not load leaves culling to the planes and is
    // kept as bytes, so it is written back unchanged.
    void LoadOcclusionData(const std::uint8_t* bytes, std::size_t byteCount);
    void SetPortalOpen(int gateIndex, bool open);
    bool HasOcclusionQuery() const { return m_OcclusionQuery != nullptr; }
    bool HasGateStates() const { return m_GateState != nullptr; }
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    // The gate bits (1 = open); null without a buffer.
    const std::uint32_t* GetGateStates() const { return static_cast<const std::uint32_t*>(m_GateState); }
    void SetPVSObjectsArray(const std::vector<PPtr<Renderer>>& objects) { m_PVSObjectsArray = objects; }
    void SetPVSPortalsArray(const std::vector<PPtr<OcclusionPortal>>& portals) { m_PVSPortalsArray = portals; }
    void SetQueryMode(std::uint32_t mode) { m_QueryMode = mode; }
    // What the scene would write as "m_PVSData".
    std::vector<std::uint8_t> GetSerializedOcclusionData() const;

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
    // The query and the gate-state buffer; the data stays.
    void DestroyQuery();
    void ResetStaticNodes();
    void SwapNodes(size_t a, size_t b);
    // The query's visible statics then the box test of the other nodes; returns the kept count.
    size_t OcclusionCullNodes(CullingParameters& parameters, int* indices);

    std::vector<IntermediateRenderer*> m_IntermediateRenderers;
    LinkedList<Animation> m_BoundsCulledAnimations;
    std::vector<std::int32_t> m_PendingRemovals;
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    std::vector<PPtr<OcclusionPortal>> m_PVSPortalsArray;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    std::vector<std::uint8_t> m_Visibility;
    std::vector<std::int32_t> m_DirtyList;
    std::uint32_t m_QueryMode = 1;
    OcclusionData* m_OcclusionData = nullptr;
    // Bytes that did not load as data (no kit, or damaged): kept to be written back.
    std::vector<std::uint8_t> m_UnloadedPVSData;
    void* m_QueryStorage = nullptr;
    OcclusionQuery* m_OcclusionQuery = nullptr;
    void* m_GateState = nullptr;
    int m_ChangeLock = 0;
    bool m_RebuildOcclusion = false;
};
} // namespace Tovak

// Null when the level has none.
Tovak::Scene* GetScenePtr();

// Layer distance test of a box against the parameters' layer far distances.
bool IsLayerDistanceCulled(int layer, const AABB& bounds, const CullingParameters& parameters);
// The occlusion result's box test during an occlusion pass, else the parameters' planes.
bool IsAABBVisible(const CullingParameters& parameters, const AABB& bounds);

void RegisterSceneClass();
void RegisterSceneCallbacks();

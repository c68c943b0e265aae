/*
 * Keeps the level's renderers in parallel arrays and, for each camera, passes the nodes that
 * survive culling to a callback. A handle is an index into those arrays, so code that moves a node
 * must also tell its renderer the new index. Loaded occlusion data fixes the order: after
 * RebuildOcclusion, static object i is node i and the other nodes follow. BeginCameraCulling must
 * run before Cull, because a rebuild renumbers handles. Cull adds visibility bits camera by
 * camera, and ReportBecameInvisible then closes the frame and ages them. While changes are locked,
 * additions are refused and removals wait for ProcessPendingRemovals.
 */
#include "Runtime/Camera/Scene.h"
#include "Runtime/Animation/Animation.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Platform/Occlusion/OcclusionKit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

// Persistent references only need the names.
template <>
const std::string& PPtr<OcclusionPortal>::GetTypeString()
{
    static const std::string name = "PPtr<OcclusionPortal>";
    return name;
}

template <>
const std::string& PPtr<Renderer>::GetTypeString()
{
    static const std::string name = "PPtr<Renderer>";
    return name;
}

namespace
{
// In bytes, with 15 of them set aside for alignment: 496 entries need 1999 bytes and stay on the
// stack, 497 need 2003 and go to the heap.
constexpr std::size_t kStackIndexBufferLimit = 2000;

// n int32 entries, 16-byte aligned: on the stack while small, else under the temporary label.
class IndexBuffer
{
public:
    explicit IndexBuffer(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(int) + 15;
        if (bytes < kStackIndexBufferLimit)
            m_Data = reinterpret_cast<int*>((reinterpret_cast<std::uintptr_t>(m_Stack) + 15) & ~std::uintptr_t(15));
        else
        {
            m_Heap = AllocateWithLabel(count * sizeof(int), 16, kMemDefaultTemp);
            m_Data = static_cast<int*>(m_Heap);
        }
    }
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;
    ~IndexBuffer()
    {
        // Null while the stack array is in use, so only a heap block is freed, under the label it
        // was allocated with.
        if (m_Heap != nullptr)
            FreeWithLabel(m_Heap, kMemDefaultTemp);
    }
    int* Get() { return m_Data; }

private:
    alignas(16) unsigned char m_Stack[kStackIndexBufferLimit];
    void* m_Heap = nullptr;
    int* m_Data = nullptr;
};

// Stands in for the LOD masks when there is no LOD manager. The zero mask rejects a node with a
// nonzero lodMask; the array has one entry, so only group index 0 may be read from it.
const std::uint8_t kNoLODMasks[1] = {0};
} // namespace

namespace Tovak
{
Scene::Scene(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

Scene::~Scene()
{
    ReleaseOcclusion();
    ClearIntermediateRenderers();
    bool hadRenderers = false;
    // Nodes are dropped from the front; a node whose removal is pending may name a renderer
    // that is already gone, so it is never touched.
    while (!m_Nodes.empty())
    {
        SceneNode& node = m_Nodes.front();
        // Copied out because RemoveNode(0) moves the last node into this slot, after which the
        // reference names another node.
        BaseRenderer* renderer = node.pendingRemoval ? nullptr : node.renderer;
        node.renderer = nullptr;
        // Without this RemoveNode would turn a static node into a placeholder instead of shrinking
        // the arrays, and the loop would never end.
        node.staticObjectIndex = -1;
        RemoveNode(0);
        if (renderer != nullptr)
        {
            renderer->SetSceneHandle(-1);
            hadRenderers = true;
        }
    }
    if (hadRenderers)
        ErrorString("Scene is being destroyed while there are hidden renderers that are using it. This is likely "
                    "an editor script creating objects with hideFlags and leaving them enabled.");
}

template <class TransferFunction>
void Scene::Transfer(TransferFunction& transfer)
{
    // The occlusion bytes pass through a local vector in both directions: filled from the current
    // data before a write, handed to LoadOcclusionData after a read.
    Super::Transfer(transfer);
    std::vector<std::uint8_t> pvsData;
    if (!transfer.IsReading())
        pvsData = GetSerializedOcclusionData();
    transfer.Transfer(pvsData, "m_PVSData");
    if (transfer.IsReading())
        LoadOcclusionData(pvsData.data(), pvsData.size());
    // The byte array can have any length, so the stream is realigned before the 32-bit value that
    // follows.
    transfer.Align();
    transfer.TransferUInt32(m_QueryMode, "m_QueryMode");
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

IMPLEMENT_OBJECT_SERIALIZE(Scene)

void Scene::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Only flags the work. RebuildOcclusion matches renderers by their scene handles, and one that
    // has not registered by then gets a placeholder node instead.
    m_RebuildOcclusion = true;
}

std::vector<std::uint8_t> Scene::GetSerializedOcclusionData() const
{
    if (m_OcclusionData == nullptr)
        return m_UnloadedPVSData;
    // The loaded data is its own serialized form, so its memory is copied out as it stands.
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(m_OcclusionData);
    return std::vector<std::uint8_t>(bytes, bytes + m_OcclusionData->GetSerializedSize());
}

void Scene::LoadOcclusionData(const std::uint8_t* bytes, std::size_t byteCount)
{
    // The bytes must not point into m_UnloadedPVSData, which is emptied before they are read. No
    // query exists after this call until RebuildOcclusion makes one, so culling uses the planes
    // meanwhile.
    ReleaseOcclusion();
    m_UnloadedPVSData.clear();
    if (byteCount == 0)
        return;
    m_OcclusionData = OcclusionData::Load(bytes, byteCount, nullptr);
    if (m_OcclusionData != nullptr)
        return;
    m_UnloadedPVSData.assign(bytes, bytes + byteCount);
#if !defined(TOVAK_NULL_OCCLUSION_KIT)
    ErrorString("Occlusion data is corrupt and was ignored");
#endif
}

void Scene::DestroyQuery()
{
    if (m_OcclusionQuery != nullptr)
    {
        // Built with placement new, so the destructor is called by hand before the storage is
        // freed. The gate buffer goes last because the query was given a view of it.
        m_OcclusionQuery->~OcclusionQuery();
        m_OcclusionQuery = nullptr;
    }
    if (m_QueryStorage != nullptr)
    {
        FreeWithLabel(m_QueryStorage, kMemPVS);
        m_QueryStorage = nullptr;
    }
    if (m_GateState != nullptr)
    {
        FreeWithLabel(m_GateState, kMemPVS);
        m_GateState = nullptr;
    }
}

void Scene::ReleaseOcclusion()
{
    // The query was constructed on the data, so it has to go first.
    DestroyQuery();
    OcclusionData::Release(m_OcclusionData, nullptr);
    m_OcclusionData = nullptr;
}

void Scene::ResetStaticNodes()
{
    // Returns the arrays to plain renderers. All static indices are cleared before any removal,
    // since RemoveNode keeps a node that still has one and the loop below would then stay on it
    // forever.
    DestroyQuery();
    for (SceneNode& node : m_Nodes)
        node.staticObjectIndex = -1;
    for (size_t i = 0; i < m_Nodes.size();)
    {
        // A removal pulls the last node into slot i, so i advances only when nothing was removed.
        if (m_Nodes[i].renderer == nullptr)
            RemoveNode(static_cast<int>(i));
        else
            ++i;
    }
}

void Scene::SwapNodes(size_t a, size_t b)
{
    // The three arrays move together and both renderers learn their new handles. Entries in
    // m_DirtyList are not renumbered, which is why RebuildOcclusion empties that list first.
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    if (m_Nodes[a].renderer != nullptr)
        m_Nodes[a].renderer->SetSceneHandle(static_cast<int>(a));
    if (m_Nodes[b].renderer != nullptr)
        m_Nodes[b].renderer->SetSceneHandle(static_cast<int>(b));
}

void Scene::RebuildOcclusion()
{
    UpdateDirtyBounds();
    ResetStaticNodes();
    if (m_OcclusionData == nullptr)
        return;
    const int statics = m_OcclusionData->GetStaticObjectCount();
    for (int i = 0; i < statics; ++i)
    {
        // As unsigned, a negative user index becomes a huge one and fails the range check below.
        const std::uint32_t user = static_cast<std::uint32_t>(m_OcclusionData->GetStaticObjectUserIndex(i));
        // The node count serves as "no node found"; it is also the index the placeholder gets once
        // it is pushed.
        size_t nodeIndex = m_Nodes.size();
        if (user < m_PVSObjectsArray.size())
        {
            Object* object = FindObjectByInstanceId(m_PVSObjectsArray[user].GetInstanceID());
            if (object != nullptr && object->IsDerivedFrom(Renderer::GetClassIDStatic()))
            {
                const int handle = static_cast<Renderer*>(object)->GetSceneHandle();
                // A renderer already backing another static object gets a placeholder here,
                // so every static object keeps a node of its own.
                if (handle >= 0 && handle < GetNodeCount() && m_Nodes[static_cast<size_t>(handle)].staticObjectIndex == -1 &&
                    !m_Nodes[static_cast<size_t>(handle)].pendingRemoval)
                    nodeIndex = static_cast<size_t>(handle);
            }
        }
        // Out-of-range user indices get a placeholder as well: the query lists object i as node i.
        if (nodeIndex == m_Nodes.size())
        {
            m_Nodes.push_back(SceneNode());
            m_Bounds.push_back(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)));
            m_Visibility.push_back(0);
        }
        m_Nodes[nodeIndex].staticObjectIndex = i;
    }
    for (size_t i = 0; i < m_Nodes.size();)
    {
        // Each swap puts one static node into its final slot, so the loop ends. Slot i is looked
        // at again because the node swapped in may belong elsewhere. Static indices -1, 0, 1
        // become 0, -1, 1 after the swap at i = 1, then 0, 1, -1 after the one at i = 2.
        const int k = m_Nodes[i].staticObjectIndex;
        if (k == -1 || static_cast<size_t>(k) == i)
        {
            ++i;
            continue;
        }
        SwapNodes(i, static_cast<size_t>(k));
    }
    // ResetStaticNodes already destroyed the previous query and its buffers, so these pointers are
    // null here and nothing leaks.
    m_QueryStorage = AllocateWithLabel(kOcclusionQueryStorageSize, 16, kMemPVS);
    m_OcclusionQuery = new (m_QueryStorage) OcclusionQuery(m_QueryStorage, m_OcclusionData);
    const int gates = m_OcclusionData->GetGateCount();
    // Without a gate buffer the query runs with no gate states set, and SetPortalOpen does
    // nothing.
    if (gates == 0 || m_PVSPortalsArray.empty())
        return;
    const size_t gateBytes = static_cast<size_t>(m_OcclusionData->GetGateStateSize());
    m_GateState = AllocateWithLabel(gateBytes, 16, kMemPVS);
    // Gates start at 0, closed; one for which no portal is found below stays that way.
    std::memset(m_GateState, 0, gateBytes);
    m_OcclusionQuery->SetGateStates(GateStateVector(m_GateState, 0, 0));
    GateStateVector states(m_GateState, 0, 0);
    for (int k = 0; k < gates; ++k)
    {
        // Gate user indices continue after the objects. With 10 objects, user index 12 is portal
        // 2, while 4 wraps round to 4294967290 and is passed over by the range check.
        const std::uint32_t portal =
            static_cast<std::uint32_t>(m_OcclusionData->GetGateUserIndex(k)) - static_cast<std::uint32_t>(m_PVSObjectsArray.size());
        if (portal >= m_PVSPortalsArray.size())
            continue;
        Object* object = FindObjectByInstanceId(m_PVSPortalsArray[portal].GetInstanceID());
        if (object == nullptr || !object->IsDerivedFrom(OcclusionPortal::GetClassIDStatic()))
            continue;
        OcclusionPortal& bound = *static_cast<OcclusionPortal*>(object);
        bound.SetPortalIndex(k);
        states.SetState(k, bound.IsEffectivelyOpen() ? 1 : 0);
    }
}

void Scene::SetPortalOpen(int gateIndex, bool open)
{
    // Having no query or gate buffer is a normal state and is ignored silently; only a bad index
    // is logged.
    if (m_OcclusionQuery == nullptr || m_GateState == nullptr || m_OcclusionData == nullptr)
        return;
    if (gateIndex < 0 || gateIndex >= m_OcclusionData->GetGateCount())
    {
        ErrorString("Invalid portal index");
        return;
    }
    GateStateVector(m_GateState, 0, 0).SetState(gateIndex, open ? 1 : 0);
}

int Scene::AddRenderer(BaseRenderer& renderer)
{
    // Under a lock nothing is stored, so the caller has to add the renderer again later. On
    // success the caller must keep the returned handle, as the renderer is not told it here.
    if (m_ChangeLock != 0)
        return -1;
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    SceneNode node;
    node.renderer = &renderer;
    node.layer = renderer.GetLayer();
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return static_cast<int>(m_Nodes.size()) - 1;
}

BaseRenderer* Scene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    BaseRenderer* renderer = node.renderer;
    if (m_ChangeLock != 0)
    {
        // The flag keeps a handle from being queued twice. The node stays in place so other
        // handles hold, while filters, bounds updates and visibility reports pass over it.
        if (!node.pendingRemoval)
        {
            m_PendingRemovals.push_back(handle);
            node.pendingRemoval = 1;
        }
        return renderer;
    }
    RemoveNode(handle);
    return renderer;
}

BaseRenderer* Scene::RemoveNode(int handle)
{
    const size_t h = static_cast<size_t>(handle);
    // Fills the hole with the last node, so removal takes constant time but changes that node's
    // handle. The removed renderer's own handle is left for the caller to reset.
    BaseRenderer* renderer = m_Nodes[h].renderer;
    if (m_Nodes[h].staticObjectIndex != -1)
    {
        // Static nodes stay at their object index as placeholders until the next rebuild.
        SceneNode placeholder;
        // Moving another node in here would break the rule that the query's object i is node i.
        // The fresh node has no renderer, so the filters reject it.
        placeholder.staticObjectIndex = m_Nodes[h].staticObjectIndex;
        m_Nodes[h] = placeholder;
        m_Bounds[h] = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        m_Visibility[h] = 0;
        return renderer;
    }
    const size_t last = m_Nodes.size() - 1;
    if (h != last)
    {
        const SceneNode moved = m_Nodes[last];
        m_Nodes[h] = moved;
        m_Bounds[h] = m_Bounds[last];
        // A moved node with any visibility bit counts as seen in the current frame, and its
        // reported bit is dropped. The next ReportBecameVisible therefore calls its renderer
        // again.
        m_Visibility[h] = m_Visibility[last] != 0 ? kVisibleCurrentFrame : 0;
        // The old list entry still names the former last index. UpdateDirtyBounds ignores it,
        // because it is out of range or names a later node judged by its own dirty flag.
        if (moved.dirty)
            m_DirtyList.push_back(handle);
        if (moved.pendingRemoval)
        {
            // The pending list keeps naming exactly the flagged nodes; the moved node's
            // renderer already gave up its handle.
            std::replace(m_PendingRemovals.begin(), m_PendingRemovals.end(), static_cast<std::int32_t>(last),
                         static_cast<std::int32_t>(handle));
        }
        else if (moved.renderer != nullptr)
            moved.renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return renderer;
}

void Scene::ProcessPendingRemovals()
{
    // The change lock is not checked here. A call made under a lock would move nodes that the lock
    // is meant to hold in place.
    if (m_PendingRemovals.empty())
        return;
    // Highest first: a node moved into a hole then never is a pending one, so the lower
    // pending handles stay valid.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    while (!m_PendingRemovals.empty())
    {
        const int handle = m_PendingRemovals.back();
        m_PendingRemovals.pop_back();
        if (handle < 0 || handle >= GetNodeCount())
        {
            ErrorString("Invalid SceneHandle");
            continue;
        }
        RemoveNode(handle);
    }
    m_PendingRemovals.shrink_to_fit();
}

void Scene::SetRendererAABB(int handle, const AABB& bounds)
{
    m_Bounds[static_cast<size_t>(handle)] = bounds;
    // A list entry for this handle may remain; with the flag cleared, UpdateDirtyBounds does not
    // overwrite the box given here. The handle is not range checked.
    m_Nodes[static_cast<size_t>(handle)].dirty = 0;
}

void Scene::SetRendererDirty(int handle)
{
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    if (node.dirty)
        return;
    node.dirty = 1;
    m_DirtyList.push_back(handle);
}

void Scene::UpdateDirtyBounds()
{
    for (std::int32_t handle : m_DirtyList)
    {
        // Entries can outlive their nodes, since removals shrink the arrays without cleaning this
        // list.
        if (handle < 0 || handle >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
        // A pending node's renderer may already be destroyed.
        if (!node.dirty || node.pendingRemoval || node.renderer == nullptr)
            continue;
        node.renderer->GetWorldAABB(m_Bounds[static_cast<size_t>(handle)]);
        node.dirty = 0;
    }
    m_DirtyList.clear();
}

void Scene::SetChangesLocked(bool locked)
{
    // A counter, so locks nest and each lock needs its own unlock. Reaching zero does not run the
    // deferred removals; ProcessPendingRemovals has to be called for that.
    m_ChangeLock += locked ? 1 : -1;
}

bool Scene::NodePassesFilters(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters)
{
    // The range test comes first because shifting a 32-bit value by 32 or more, or by a negative
    // count, is undefined.
    if (node.layer < 0 || node.layer >= 32 || (parameters.cullingMask & (1u << node.layer)) == 0)
        return false;
    if (node.renderer == nullptr || node.pendingRemoval)
        return false;
    // A zero lodMask means the node belongs to no LOD level and is not tested. Otherwise the masks
    // must share a bit: node mask 2 against group mask 1 gives 0 and the node is culled.
    if (node.lodMask != 0)
    {
        const std::uint8_t groupMask =
            parameters.lodMasks != nullptr ? parameters.lodMasks[node.lodGroupIndex] : std::uint8_t(0);
        if ((node.lodMask & groupMask) == 0)
            return false;
    }
    return !IsLayerDistanceCulled(node.layer, bounds, parameters);
}

void Scene::CullRenderers(CullingParameters& parameters, SceneCullCallback callback, void* userData)
{
    const size_t count = m_Nodes.size();
    const size_t statics = m_OcclusionData != nullptr ? static_cast<size_t>(m_OcclusionData->GetStaticObjectCount()) : 0;
    // Sized for both: the query may list up to every static object.
    IndexBuffer buffer(std::max(count, statics));
    int* indices = buffer.Get();
    // Has to precede the box tests, which read m_Bounds directly.
    UpdateDirtyBounds();

    size_t kept = 0;
    if (m_OcclusionQuery != nullptr && parameters.useOcclusionCulling)
        kept = OcclusionCullNodes(parameters, indices);
    else
        for (size_t i = 0; i < count; ++i)
            if (IntersectAABBPlaneBounds(m_Bounds[i], parameters.planes, parameters.planeCount))
                indices[kept++] = static_cast<int>(i);

    // This pass and the next compact the list in place. The write position never passes the read
    // position, so no unread index is overwritten.
    size_t filtered = 0;
    for (size_t i = 0; i < kept; ++i)
    {
        const size_t index = static_cast<size_t>(indices[i]);
        if (NodePassesFilters(m_Nodes[index], m_Bounds[index], parameters))
            indices[filtered++] = indices[i];
    }

    size_t accepted = 0;
    for (size_t i = 0; i < filtered; ++i)
    {
        const size_t index = static_cast<size_t>(indices[i]);
        // Only nodes the callback accepts with a nonzero result are marked visible, so a refused
        // one is not reported to its renderer as visible.
        if (callback(userData, m_Nodes[index], m_Bounds[index]) != 0)
            indices[accepted++] = indices[i];
    }

    // The callback may have changed nothing structural: changes are locked or deferred by callers.
    for (size_t i = 0; i < accepted; ++i)
    {
        const size_t index = static_cast<size_t>(indices[i]);
        if (index < m_Visibility.size())
            m_Visibility[index] |= kVisibleCurrentFrame;
    }
}

size_t Scene::OcclusionCullNodes(CullingParameters& parameters, int* indices)
{
    const int statics = m_OcclusionData->GetStaticObjectCount();
    VisibleObjectList list(indices, statics);
    OcclusionCamera camera;
    // The first six planes are left to the transform given below; only extra ones are added as
    // clip planes. With 8 planes, the two starting at index 6 are added.
    if (parameters.planeCount > 6)
        camera.AddClipPlanes(parameters.planes + 6, parameters.planeCount - 6);
    camera.SetTransform(parameters.worldToClipMatrix, parameters.viewPosition, 0, 0);
    void* block = AllocateWithLabel(kOcclusionScratchSize, 16, kMemPVSTemp);
    OcclusionScratch scratch(block);
    m_OcclusionQuery->SetScratch(&scratch);
    // The block outlives this function: while it is set, IsAABBVisible tests boxes against this
    // query's result. Cull frees it after the animations and intermediate renderers are tested.
    parameters.scratchBuffer = block;
    m_OcclusionQuery->QueryVisibleObjects(static_cast<int>(m_QueryMode), list, nullptr, camera);
    // The scratch object is local, so the query must not keep a pointer to it after returning.
    m_OcclusionQuery->SetScratch(nullptr);

    size_t kept = 0;
    // The plane test is needed only when the query has not already applied the frustum to its
    // result.
    const bool frustumCulled = m_OcclusionQuery->IsResultFrustumCulled() != 0;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const size_t index = static_cast<size_t>(indices[i]);
        if (index < m_Nodes.size() &&
            (frustumCulled || IntersectAABBPlaneBounds(m_Bounds[index], parameters.planes, parameters.planeCount)))
            indices[kept++] = indices[i];
    }
    // Dynamic nodes follow the static ones.
    for (size_t i = static_cast<size_t>(statics); i < m_Nodes.size(); ++i)
        if (IsAABBVisible(parameters, m_Bounds[i]))
            indices[kept++] = static_cast<int>(i);
    return kept;
}

void Scene::CullIntermediateRenderers(CullingParameters& parameters, SceneCullCallback callback, void* userData,
                                      std::vector<IntermediateRenderer*>& list)
{
    for (IntermediateRenderer* renderer : list)
    {
        if (renderer == nullptr)
            continue;
        const AABB& bounds = renderer->GetCullingAABB();
        const SceneNode& node = renderer->GetSceneNode();
        // Intermediate renderers have no entry in m_Visibility, so the callback's result is not
        // used and no visibility is recorded.
        if (IsAABBVisible(parameters, bounds) && NodePassesFilters(node, bounds, parameters))
            callback(userData, node, bounds);
    }
}

void Scene::Cull(CullingParameters& parameters, SceneCullCallback callback, void* userData,
                 std::vector<IntermediateRenderer*>* extraIntermediates)
{
    LODGroupManager* lodManager = GetLODGroupManager();
    // Set before any node is filtered, because NodePassesFilters reads these masks.
    parameters.lodMasks = lodManager != nullptr ? lodManager->ComputeLODMasks(parameters) : kNoLODMasks;
    // Runs first because it may set scratchBuffer, which the animation and intermediate tests
    // below then use.
    CullRenderers(parameters, callback, userData);
    CullBoundsCulledAnimations(parameters);
    CullIntermediateRenderers(parameters, callback, userData, m_IntermediateRenderers);
    if (extraIntermediates != nullptr)
        CullIntermediateRenderers(parameters, callback, userData, *extraIntermediates);
    parameters.lodMasks = nullptr;
    if (parameters.scratchBuffer != nullptr)
        FreeWithLabel(parameters.scratchBuffer, kMemPVSTemp);
    parameters.scratchBuffer = nullptr;
    ReportBecameVisible();
}

void Scene::BeginCameraCulling()
{
    if (m_RebuildOcclusion)
    {
        // Cleared before the rebuild, so one load leads to one rebuild however many cameras
        // follow.
        m_RebuildOcclusion = false;
        RebuildOcclusion();
    }
}

void Scene::ReportBecameVisible()
{
    // The callbacks run while the arrays are being walked. The lock turns a removal made by one
    // into a pending entry and makes an addition return -1.
    SetChangesLocked(true);
    const size_t count = m_Nodes.size();
    for (size_t i = 0; i < count; ++i)
    {
        // Exactly this value means newly seen. A node also seen last frame still has
        // kVisiblePreviousFrame, and one an earlier camera reported has kBecameVisibleReported, so
        // neither is told again.
        if (m_Visibility[i] != kVisibleCurrentFrame)
            continue;
        if (BaseRenderer* renderer = m_Nodes[i].renderer; renderer != nullptr && !m_Nodes[i].pendingRemoval)
            renderer->RendererBecameVisible();
        m_Visibility[i] |= kBecameVisibleReported;
    }
    SetChangesLocked(false);
}

void Scene::AddBoundsCulledAnimation(Animation& animation)
{
    // Starts unseen, so the next camera tests it; if none sees it, ReportBecameInvisible turns it
    // invisible.
    animation.SetSeenThisFrame(false);
    m_BoundsCulledAnimations.PushBack(animation.GetSceneCullingNode());
}

void Scene::CullBoundsCulledAnimations(const CullingParameters& parameters)
{
    // Becoming visible samples at once, which may relink: collect first, then tell.
    std::vector<Animation*> seen;
    for (Animation* animation : m_BoundsCulledAnimations)
    {
        // One camera is enough for the whole frame; the flag holds until ReportBecameInvisible
        // clears it.
        if (animation->GetSeenThisFrame())
            continue;
        Tovak::GameObject* gameObject = animation->GetGameObject();
        const int layer = gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
        if ((parameters.cullingMask & (1u << layer)) == 0)
            continue;
        AABB bounds;
        animation->GetWorldCullingBounds(bounds);
        if (!IsAABBVisible(parameters, bounds))
            continue;
        animation->SetSeenThisFrame(true);
        seen.push_back(animation);
    }
    for (Animation* animation : seen)
        animation->SetVisible(true);
}

void Scene::ReportBecameInvisible()
{
    // Meant to run once per frame, after all cameras: it treats whatever no Cull has marked by now
    // as unseen.
    std::vector<Animation*> unseen;
    for (Animation* animation : m_BoundsCulledAnimations)
    {
        if (!animation->GetSeenThisFrame())
            unseen.push_back(animation);
        animation->SetSeenThisFrame(false);
    }
    for (Animation* animation : unseen)
        animation->SetVisible(false);

    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // Seen last frame and by no camera since. A node seen only in frame 1 is aged to this
        // value at the end of frame 1, gets the call at the end of frame 2 and then drops to 0.
        if (m_Visibility[i] != kVisiblePreviousFrame)
            continue;
        if (BaseRenderer* renderer = m_Nodes[i].renderer; renderer != nullptr && !m_Nodes[i].pendingRemoval)
            renderer->RendererBecameInvisible();
    }
    for (std::uint8_t& state : m_Visibility)
        state = (state & kVisibleCurrentFrame) != 0 ? kVisiblePreviousFrame : 0;
}

void Scene::ClearVisibility()
{
    // Forgets visibility without calling any renderer. A node that was visible gets no invisible
    // call, and is reported as newly visible when next accepted.
    std::fill(m_Visibility.begin(), m_Visibility.end(), std::uint8_t(0));
}

void Scene::ClearIntermediateRenderers()
{
    // Taken out first: a destructor that queues again lands in the next frame's list.
    std::vector<IntermediateRenderer*> renderers;
    renderers.swap(m_IntermediateRenderers);
    DeleteIntermediateRenderersFrom(renderers, 0);
}
} // namespace Tovak

Tovak::Scene* GetScenePtr()
{
    return static_cast<Tovak::Scene*>(GetManagerPtrFromContext(kScene));
}

bool IsLayerDistanceCulled(int layer, const AABB& bounds, const CullingParameters& parameters)
{
    if (layer < 0 || layer >= 32)
        return false;
    // A layer's distance means different things in the two modes. Planar mode uses it directly as
    // the far plane's distance term, zero included; spherical mode takes it as a radius, with zero
    // for no limit.
    const float distance = parameters.layerFarCullDistances[layer];
    if (parameters.cullType == kCullTypePlanarLayerDistances)
    {
        Plane farPlane = parameters.planes[kFarCullingPlane];
        farPlane.distance = distance;
        return !IntersectAABBPlaneBounds(bounds, &farPlane, 1);
    }
    if (parameters.cullType == kCullTypeSphericalLayerDistances && distance != 0.0f)
        return SqrMagnitude(bounds.m_Center - parameters.viewPosition) > distance * distance;
    return false;
}

bool IsAABBVisible(const CullingParameters& parameters, const AABB& bounds)
{
    if (parameters.scratchBuffer != nullptr)
        return OcclusionScratch::IsAABBVisible(parameters.scratchBuffer, bounds.m_Center - bounds.m_Extent,
                                               bounds.m_Center + bounds.m_Extent) != 0;
    return IntersectAABBPlaneBounds(bounds, parameters.planes, parameters.planeCount);
}

void RegisterSceneClass()
{
    RegisterClassAfterBase<Tovak::Scene>(&RegisterLevelGameManagerClass, false);
}

void RegisterSceneCallbacks()
{
    RegisterClassCallbacks(Tovak::Scene::GetClassIDStatic(), &RegisterSceneClass, nullptr, nullptr);
}

/*
 * Draws meshes for renderers, singly through Render or in runs through RenderMultiple, which joins
 * neighbouring instances into static or dynamic batches and draws the rest one by one. Setting or
 * loading a mesh resolves the reference to a cached pointer and marks state dirty; mesh and
 * transform messages mark more. The flags are acted on late, when a draw asks
 * GetMeshUsedForRendering for the mesh, which may build a copy with a non-uniform scale worked
 * into its vertices. That copy belongs to the renderer and is destroyed with it, or once the scale
 * is no longer non-uniform.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceBatching.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <bit>
#include <cmath>

namespace
{
constexpr int kScaledMeshHideFlags = 13;
// Largest difference per matrix element at which a scaled copy still counts as made for the
// current scale.
constexpr float kScaledMeshTolerance = 0.00001f;
// The index shift of a dynamic batch is 16-bit.
constexpr std::uint32_t kMaxDynamicBatchVertices = 65535;
// Neither GLES device keeps meshes with tangents out of dynamic batches.
constexpr bool kTangentMeshesOutOfDynamicBatches = false;

// Unchecked cast: the instances handed to RenderMultiple must all belong to mesh renderers.
MeshRenderer& MeshRendererOf(const BatchInstance& instance)
{
    return static_cast<MeshRenderer&>(*instance.renderer);
}

bool DynamicBatchingEnabled()
{
    // Without build settings dynamic batching is off.
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->GetEnableDynamicBatching();
}

// A group's candidate: its mesh for rendering, vertex buffer, missing channels and clamped
// sub-mesh; false when it cannot be drawn at all.
struct BatchCandidate
{
    Mesh* mesh = nullptr;
    // May be null even after Fill returns true, so callers test it before batching.
    VBO* vbo = nullptr;
    std::uint32_t missing = 0;
    const SubMesh* subMesh = nullptr;

    bool Fill(const BatchInstance& instance, std::uint32_t channels)
    {
        // This can rebuild the renderer's scaled copy, so the mesh, sub-mesh and buffer are all
        // taken from the result of this one call.
        mesh = MeshRendererOf(instance).GetMeshUsedForRendering();
        // A mesh without sub-meshes has nothing to draw and no sub-mesh to read.
        if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
            return false;
        subMesh = &GetSubMeshClamped(*mesh, instance.subsetIndex);
        vbo = mesh->GetVBO(channels, missing);
        return true;
    }
};

// The fallback for whatever is not batched. Mesh and buffer are looked up afresh for each
// instance, so the instances may differ in mesh, and one that cannot be drawn is skipped without
// ending the run.
void DrawInstanceByInstance(const BatchInstance* instances, std::size_t count, const ChannelAssigns& channels)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        Mesh* mesh = MeshRendererOf(instances[i]).GetMeshUsedForRendering();
        if (mesh == nullptr)
            continue;
        std::uint32_t missing = 0;
        VBO* vbo = mesh->GetVBO(channels.GetSourceMap(), missing);
        if (vbo == nullptr)
            continue;
        SetWorldMatrixAndType(instances[i].xform, instances[i].xformType);
        DrawVBOSubMesh(*vbo, *mesh, channels, instances[i].subsetIndex, missing);
    }
}

// The end of the static group the leader starts: following instances of the same combined mesh
// that fit the index buffer and draw alike.
std::size_t ExtendStaticGroup(const BatchInstance* instances, std::size_t count, std::size_t leader, int key,
                              const BatchCandidate& first, std::uint32_t channels)
{
    // The count carries 1 extra for the leader and 3 for each follower: two sub-meshes of 36
    // indices count as 37 + 39 = 76 against the device's limit.
    std::uint32_t indices = first.subMesh->indexCount + 1;
    std::size_t end = leader + 1;
    for (; end < count; ++end)
    {
        const BatchInstance& next = instances[end];
        BatchCandidate candidate;
        if (!candidate.Fill(next, channels) || candidate.vbo == nullptr)
            break;
        indices += candidate.subMesh->indexCount + 3;
        // The strip flag, buffer, transform type and missing mask are each passed once for the
        // whole batch, so an instance that differs in one of them cannot join. The key is the
        // combined mesh's instance ID.
        if (indices > GetMaxStaticBatchIndices() || MeshRendererOf(next).GetStaticBatchIndex() != key ||
            candidate.subMesh->isTriStrip != first.subMesh->isTriStrip || candidate.vbo != first.vbo ||
            next.xformType != instances[leader].xformType || candidate.missing != first.missing)
            break;
    }
    return end;
}

// Needs a group from ExtendStaticGroup with a non-null buffer. The leader's mesh serves every
// instance because they share its key.
void DrawStaticBatch(const BatchInstance* instances, std::size_t begin, std::size_t end, const BatchCandidate& first,
                     const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    Mesh& mesh = *first.mesh;
    IndexBufferData indexData;
    mesh.GetIndexBufferData(indexData);
    device.BeginStaticBatching(channels, first.subMesh->isTriStrip != 0);
    int triangles = 0;
    // Every instance draws its subset of the one combined mesh.
    for (std::size_t i = begin; i < end; ++i)
    {
        // The same clamping as in BatchCandidate::Fill, so the range submitted is the one that was
        // counted for the group.
        const SubMesh& subMesh = GetSubMeshClamped(mesh, instances[i].subsetIndex);
        device.StaticBatchMesh(subMesh.firstVertex, subMesh.vertexCount, indexData, subMesh.firstByte,
                               subMesh.indexCount);
        triangles += static_cast<int>(subMesh.triangleCount);
    }
    // One matrix, the leader's, places the whole group, which works because the vertices of a
    // combined mesh share one space.
    device.EndStaticBatching(*first.vbo, instances[begin].xform, instances[begin].xformType, triangles, first.missing,
                             mesh.GetChannelsInVBO());
    mesh.SetBatchHandle(device.SkinningQueryA());
}

// The extent of a dynamic batch and the totals announced to the device before it is filled. The
// totals may exceed what the group submits but do not fall short of it.
struct DynamicGroup
{
    std::size_t end = 0;
    std::uint32_t vertices = 0;
    std::uint32_t indices = 0;
    std::uint32_t availableChannels = 0;
};

DynamicGroup ExtendDynamicGroup(const BatchInstance* instances, std::size_t count, std::size_t leader,
                                const BatchCandidate& first, std::uint32_t channels)
{
    // The vertex limit applies to vertices times wanted channels: a mask with three bits set and a
    // sub-mesh of 100 vertices count as 300.
    const std::uint32_t channelCount = static_cast<std::uint32_t>(std::popcount(channels));
    DynamicGroup group;
    group.vertices = first.subMesh->vertexCount;
    group.indices = first.subMesh->indexCount + 1;
    group.availableChannels = first.mesh->GetAvailableChannels();
    group.end = leader + 1;
    for (; group.end < count; ++group.end)
    {
        const BatchInstance& next = instances[group.end];
        BatchCandidate candidate;
        // All members must offer the same channels, since DrawDynamicBatch reads each mesh's
        // vertices with the group's one mask.
        if (!candidate.Fill(next, channels) || candidate.mesh->GetAvailableChannels() != group.availableChannels ||
            candidate.vbo == nullptr)
            break;
        // Compared below with the room left, before adding: with 65000 vertices in the group, 535
        // more still fit and 536 end it.
        const SubMesh& subMesh = *candidate.subMesh;
        // The batch's indices are 16-bit: its vertices must stay addressable.
        if (subMesh.vertexCount > kMaxDynamicBatchVertices - group.vertices)
            break;
        // Counted before the remaining tests: the totals may include the instance that ends the group.
        group.vertices += subMesh.vertexCount;
        group.indices += subMesh.indexCount + 3;
        // A statically batched renderer ends the group, so that it can lead a static group of its
        // own in RenderMultiple's next pass.
        if (MeshRendererOf(next).GetStaticBatchIndex() != 0 ||
            channelCount * subMesh.vertexCount > MeshRenderer::kDynamicBatchMaxVertexChannels ||
            group.indices > MeshRenderer::kDynamicBatchMaxIndices ||
            subMesh.isTriStrip != first.subMesh->isTriStrip || next.xformType != instances[leader].xformType ||
            candidate.missing != first.missing)
            break;
    }
    return group;
}

void DrawDynamicBatch(const BatchInstance* instances, std::size_t begin, const DynamicGroup& group,
                      const BatchCandidate& first, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    // Taken before the batch begins and stored on each mesh that goes into it; the static path
    // stores a value taken after its batch ends.
    const int handle = device.SkinningQueryB();
    device.BeginDynamicBatching(channels, group.availableChannels, group.vertices, group.indices,
                                first.subMesh->isTriStrip != 0);
    int type = instances[begin].xformType;
    for (std::size_t i = begin; i < group.end; ++i)
    {
        // Asking again is cheap: Fill has already settled the dirty flags, so this returns the
        // mesh chosen then.
        Mesh* mesh = MeshRendererOf(instances[i]).GetMeshUsedForRendering();
        if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
            continue;
        VertexBufferData vertexData;
        std::uint32_t missing = 0;
        // Asks for the group's channels, not those of the single mesh, so that the vertices of all
        // members match the layout given to BeginDynamicBatching.
        mesh->GetVertexBufferData(vertexData, group.availableChannels, missing);
        IndexBufferData indexData;
        mesh->GetIndexBufferData(indexData);
        mesh->SetBatchHandle(handle);
        const SubMesh& subMesh = GetSubMeshClamped(*mesh, instances[i].subsetIndex);
        device.DynamicBatchMesh(instances[i].xform, vertexData, subMesh.firstVertex, subMesh.vertexCount, indexData,
                                subMesh.firstByte, subMesh.indexCount);
        // Equal for all members, as ExtendDynamicGroup ends the group at a different type.
        type = instances[i].xformType;
    }
    // The batched vertices carry the scale, so their normals need renormalising.
    if ((type & UniformScaleTransform) != 0)
        type = (type & ~UniformScaleTransform) | NonUniformScaleTransform;
    device.SetInverseScale(1.0f);
    device.EndDynamicBatching(type);
    device.SkinningQueryA();
}

void OnTransformChangedMessage(Tovak::Component* receiver, int, MessageData& data)
{
    // The message's integer holds the change flags, which decide whether the scaled copy has to be
    // checked.
    static_cast<MeshRenderer*>(receiver)->TransformChanged(data.GetInt());
}

void OnDidModifyMeshDeleteMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->DidDeleteMesh();
}

void OnDidModifyMeshBoundsMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->DidModifyMeshBounds();
}

void OnDidModifyMeshMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->DidModifyMesh();
}

// The text mesh hands its own mesh over as a mesh filter would.
void SetTextMeshOnRenderer(Tovak::Component& renderer, int meshInstanceID)
{
    static_cast<MeshRenderer&>(renderer).SetSharedMesh(PPtr<Mesh>::FromInstanceID(meshInstanceID));
}
} // namespace

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshNode(this)
{
    SetBatchable(true);
}

MeshRenderer::~MeshRenderer()
{
    DestroyScaledMesh();
    // The node is a member of the renderer, so it has to leave the mesh's user list before the
    // renderer's memory goes.
    m_MeshNode.RemoveFromList();
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMeshData == nullptr)
        return;
    // The holder has only a pointer to the mesh, so the mesh object is destroyed on its own before
    // the holder is deleted.
    if (m_ScaledMeshData->mesh != nullptr)
        DestroySingleObject(m_ScaledMeshData->mesh);
    delete m_ScaledMeshData;
    // Makes a second call do nothing and lets GetMeshUsedForRendering fall back to the cached
    // mesh.
    m_ScaledMeshData = nullptr;
}

void MeshRenderer::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_SharedMesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    // An unchanged pointer returns early, which keeps the scaled copy and the place in the mesh's
    // user list.
    Mesh* mesh = PPtrToMesh(m_SharedMesh);
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    // The two flags do different work: the first makes the next draw look at the scale again, the
    // second forbids reusing the scaled copy even if the scale is the same, as its vertices come
    // from another mesh.
    m_ScaledMeshDirty = true;
    m_MeshWasModified = true;
    m_MatrixDirty = true;
    SetTransformDirty();
    // Out of the old mesh's list before entering the new one's, as one node serves both. With a
    // null mesh it stays in no list.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

void MeshRenderer::TransformChanged(int changeFlags)
{
    // Moving or rotating leaves the scaled copy valid, so only a scale change causes the check.
    if ((changeFlags & kScaleChanged) != 0)
        m_ScaledMeshDirty = true;
    Renderer::TransformChanged();
}

void MeshRenderer::DidModifyMeshBounds()
{
    // New bounds alone do not touch the vertices, so the scaled copy is kept and just the
    // transform state is marked.
    m_MatrixDirty = true;
    SetTransformDirty();
}

void MeshRenderer::DidModifyMesh()
{
    // The scaled copy holds vertices of the mesh as it was, so it must be rebuilt even at an
    // unchanged scale.
    m_MeshWasModified = true;
    m_ScaledMeshDirty = true;
    m_MatrixDirty = true;
    SetTransformDirty();
}

// Picks the mesh a draw uses: the cached mesh itself, or the renderer's scaled copy when the
// transform scales non-uniformly. The choice is remembered until m_ScaledMeshDirty is set, so an
// unchanged renderer pays for a few tests and no matrix work.
Mesh* MeshRenderer::GetMeshUsedForRendering()
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return nullptr;
    // A batched renderer draws its sub-meshes of the combined mesh, which is already in the batch's
    // space: a scaled copy made before batching is of the renderer's old mesh.
    if (!m_SubsetIndices.empty())
        return mesh;
    // The holder exists only while the last check found a non-uniform scale, so its presence is
    // the remembered choice.
    if (!m_ScaledMeshDirty)
        return m_ScaledMeshData != nullptr ? m_ScaledMeshData->mesh : mesh;

    m_ScaledMeshDirty = false;
    Matrix4x4f world;
    Matrix4x4f scale;
    float uniformScale = 1.0f;
    const TransformType type = GetBatchRootTransform().CalculateTransformMatrixAndScale(world, scale, uniformScale);
    if ((type & NonUniformScaleTransform) == 0)
    {
        // Without a non-uniform scale the matrix alone suffices and the copy is freed. A later
        // non-uniform scale starts from a new holder, which is built in full, so the modified flag
        // can be cleared here.
        DestroyScaledMesh();
        m_MeshWasModified = false;
        return mesh;
    }
    if (m_ScaledMeshData != nullptr && !m_MeshWasModified)
    {
        bool same = true;
        // Compared with the scale of the last build, which is stored only on a rebuild, so small
        // changes cannot add up unnoticed. A difference of 0.000005 in an element keeps the copy,
        // 0.00002 rebuilds it, and so does a NaN, since its comparison is false.
        for (int i = 0; i < 16 && same; ++i)
            same = std::fabs(scale.m_Data[i] - m_ScaledMeshData->matrix.m_Data[i]) < kScaledMeshTolerance;
        if (same)
            return m_ScaledMeshData->mesh;
    }
    if (m_ScaledMeshData == nullptr)
    {
        // Created once and refilled by later rebuilds, so the copy keeps its mesh object and
        // instance ID while the scale changes.
        m_ScaledMeshData = new ScaledMeshData();
        Mesh* copy = static_cast<Mesh*>(ProduceObject<Mesh>(kMemGeometry, kCreateObjectDefault));
        if (copy != nullptr)
        {
            Object::AllocateInstanceID(*copy);
            copy->ResetDefaults();
            copy->AfterLoad(4);
            copy->SetHideFlags(kScaledMeshHideFlags);
        }
        m_ScaledMeshData->mesh = copy;
    }
    m_MeshWasModified = false;
    m_ScaledMeshData->matrix = scale;
    if (m_ScaledMeshData->mesh == nullptr)
        return mesh;
    // Starts from the cached mesh, not from the previous copy, so successive scales do not
    // multiply.
    m_ScaledMeshData->mesh->CopyTransformed(*mesh, scale);
    return m_ScaledMeshData->mesh;
}

void MeshRenderer::UpdateLocalAABB()
{
    // The bounds come from the cached mesh and not the scaled copy, so they are free of the
    // transform's scale.
    AABB& local = m_TransformInfo.localAABB;
    if (m_CachedMesh == nullptr)
    {
        local = AABB::zero;
        return;
    }
    if (m_SubsetIndices.empty())
    {
        local = m_CachedMesh->GetBounds();
        return;
    }
    // Subsets come from the file: those naming no sub-mesh of the combined mesh are left out.
    const std::uint32_t subMeshCount = m_CachedMesh->GetSubMeshCount();
    const int materials = GetMaterialCount();
    if (materials == 1)
    {
        // Read as unsigned, so one comparison rejects both ends: -1 becomes 4294967295 and fails
        // the test below.
        const std::uint32_t subset = static_cast<std::uint32_t>(GetSubsetIndex(0));
        local = subset < subMeshCount ? m_CachedMesh->GetSubMesh(subset).localAABB : AABB::zero;
        return;
    }
    MinMaxAABB box;
    // Records whether a box was added, since a MinMaxAABB that enclosed nothing gives no usable
    // bounds. Subsets 2 and 9 of a mesh with five sub-meshes yield the box of 2 alone; 7 and 9
    // yield zero.
    bool any = false;
    for (int i = 0; i < materials; ++i)
    {
        const std::uint32_t subset = static_cast<std::uint32_t>(GetSubsetIndex(i));
        if (subset >= subMeshCount)
            continue;
        const AABB& part = m_CachedMesh->GetSubMesh(subset).localAABB;
        box.Encapsulate(part.GetMin());
        box.Encapsulate(part.GetMax());
        any = true;
    }
    local = any ? box.ToAABB() : AABB::zero;
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = GetMeshUsedForRendering();
    if (mesh == nullptr)
        return;
    // Has to reach the device before the draw below, which is the one these properties are meant
    // for.
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawSubMesh(channels, *mesh, subsetIndex);
}

int MeshRenderer::GetStaticBatchIndex() const
{
    // 0 means not statically batched. Otherwise the key is the combined mesh's instance ID, so
    // equal keys mean the same mesh.
    if (m_SubsetIndices.empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

namespace
{
// A frame's renderers, meshes and buffers are seldom still in cache when many objects draw, and
// each is reached through the one before. Touching them a few instances ahead, one pointer
// further at each step, overlaps the misses with the draws in between. What a draw reads of a
// renderer or mesh sits at the object's start, in the arrays named below and in the fields that
// close the object (the cached mesh; the buffer, masks and dirty flags).
constexpr std::size_t kPrefetchRenderersAhead = 6;
constexpr std::size_t kPrefetchMeshesAhead = 3;
constexpr std::size_t kPrefetchBuffersAhead = 1;

template <class T>
[[gnu::always_inline]] inline void PrefetchObjectTail(const T& object)
{
    // Two addresses, because the last 32 bytes may straddle a cache line: if the object ends 16
    // bytes into a 64-byte line, the first touches the line before and the second the last one.
    const char* end = reinterpret_cast<const char*>(&object) + sizeof(T);
    __builtin_prefetch(end - 32);
    __builtin_prefetch(end - 1);
}

[[gnu::always_inline]] inline void PrefetchRenderer(const MeshRenderer& renderer)
{
    // Only addresses inside the renderer are formed, none of its fields is read, so this step does
    // not itself wait for memory.
    __builtin_prefetch(&renderer);
    __builtin_prefetch(&renderer.GetSubsetIndices());
    PrefetchObjectTail(renderer);
}

[[gnu::always_inline]] inline void PrefetchMesh(const Mesh& mesh)
{
    __builtin_prefetch(&mesh.GetIndexBuffer());
    __builtin_prefetch(&mesh.GetSubMeshes());
    PrefetchObjectTail(mesh);
}

[[gnu::always_inline]] inline void PrefetchMeshBuffers(const Mesh& mesh)
{
    // Unlike the two steps before, this one reads the mesh's fields, which PrefetchMesh should
    // have brought in by now. It covers 256 bytes from the buffer's start; a prefetch past the
    // object's end does not fault.
    if (const VBO* buffer = mesh.GetVBOPointer())
        for (int line = 0; line < 4; ++line)
            __builtin_prefetch(reinterpret_cast<const char*>(buffer) + 64 * line);
    if (!mesh.GetSubMeshes().empty())
        __builtin_prefetch(mesh.GetSubMeshes().data());
}

// Inlined before the optimiser sees a call: a call that only prefetches counts as free of
// effects, and is dropped.
[[gnu::always_inline]] inline void PrefetchAhead(const BatchInstance* instances, std::size_t count, std::size_t at)
{
    // At instance 10 this touches renderer 16, the mesh of 13 and the buffer of 11. The cached
    // mesh is used below because GetMeshUsedForRendering could build a scaled copy here.
    if (at + kPrefetchRenderersAhead < count)
        PrefetchRenderer(MeshRendererOf(instances[at + kPrefetchRenderersAhead]));
    if (at + kPrefetchMeshesAhead < count)
        if (const Mesh* mesh = MeshRendererOf(instances[at + kPrefetchMeshesAhead]).GetCachedMesh())
            PrefetchMesh(*mesh);
    if (at + kPrefetchBuffersAhead < count)
        if (const Mesh* mesh = MeshRendererOf(instances[at + kPrefetchBuffersAhead]).GetCachedMesh())
            PrefetchMeshBuffers(*mesh);
}
} // namespace

// Walks the instances in order, forming at each leader the longest group that can be drawn
// together. Each pass moves begin on by at least one, so the loop ends, and the draw order across
// groups is that of the array.
void MeshRenderer::RenderMultiple(const BatchInstance* instances, std::size_t count, const ChannelAssigns& channels)
{
    const std::uint32_t wanted = channels.GetSourceMap();
    // PrefetchAhead starts six renderers ahead, so the first six are touched here.
    for (std::size_t i = 0; i < kPrefetchRenderersAhead && i < count; ++i)
        PrefetchRenderer(MeshRendererOf(instances[i]));
    std::size_t begin = 0;
    while (begin < count)
    {
        PrefetchAhead(instances, count, begin);
        const BatchInstance& leader = instances[begin];
        BatchCandidate first;
        // Decided before any sub-mesh is read: without a mesh or a sub-mesh the leader is a group
        // of one that draws nothing.
        if (!first.Fill(leader, wanted))
        {
            ++begin;
            continue;
        }
        const int key = MeshRendererOf(leader).GetStaticBatchIndex();
        if (key != 0)
        {
            // The group holds at least the leader, even when its buffer is null; the test below
            // then sends it to the one by one path, which skips it.
            const std::size_t end = ExtendStaticGroup(instances, count, begin, key, first, wanted);
            IndexBufferData indexData;
            first.mesh->GetIndexBufferData(indexData);
            // A batch needs the mesh's index data in memory, and a group of one gains nothing from
            // batching.
            if (first.vbo != nullptr && end - begin >= 2 && indexData.GetDataSize() > 0)
                DrawStaticBatch(instances, begin, end, first, channels);
            else
                DrawInstanceByInstance(instances + begin, end - begin, channels);
            begin = end;
            continue;
        }

        const std::uint32_t channelCount = static_cast<std::uint32_t>(std::popcount(wanted));
        // The leader must meet the same vertex and index limits as its followers, and no wanted
        // channel may be missing from its buffer.
        const bool leaderBatches = first.vbo != nullptr && (first.missing & wanted) == 0 && DynamicBatchingEnabled() &&
                                   channelCount * first.subMesh->vertexCount <= kDynamicBatchMaxVertexChannels &&
                                   first.subMesh->indexCount + 1 <= kDynamicBatchMaxIndices;
        if (!leaderBatches)
        {
            // Only the leader is drawn: the next instance may well start a batch.
            DrawInstanceByInstance(instances + begin, 1, channels);
            ++begin;
            continue;
        }
        const DynamicGroup group = ExtendDynamicGroup(instances, count, begin, first, wanted);
        // False for as long as kTangentMeshesOutOfDynamicBatches is; set to true, it would send
        // groups that want tangents to the one by one path.
        const bool tangentsRefused =
            kTangentMeshesOutOfDynamicBatches && (wanted & (1u << kShaderChannelTangent)) != 0;
        if (group.end - begin >= 2 && !tangentsRefused)
            DrawDynamicBatch(instances, begin, group, first, channels);
        else
            DrawInstanceByInstance(instances + begin, group.end - begin, channels);
        // The instance that ended the group becomes the next leader and is tested afresh, so none
        // is skipped or drawn twice.
        begin = group.end;
    }
}

void RegisterMeshRendererClass()
{
    // Takes the base's registration function so that Renderer is registered before this class.
    RegisterClassAfterBase<MeshRenderer>(&RegisterRendererClass, false);
}

void InitializeMeshRendererClass()
{
    const int classID = MeshRenderer::GetClassIDStatic();
    // The callbacks cast their receiver to MeshRenderer without a check, so they are registered
    // under this class ID.
    RegisterMessageCallback(classID, kOnTransformChanged, &OnTransformChangedMessage);
    RegisterMessageCallback(classID, kOnDidModifyMeshDelete, &OnDidModifyMeshDeleteMessage);
    RegisterMessageCallback(classID, kOnDidModifyMeshBounds, &OnDidModifyMeshBoundsMessage);
    RegisterMessageCallback(classID, kOnDidModifyMesh, &OnDidModifyMeshMessage);
    SetTextMeshRendererHook(&SetTextMeshOnRenderer);
}

void RegisterMeshRendererCallbacks()
{
    RegisterClassCallbacks(MeshRenderer::GetClassIDStatic(), &RegisterMeshRendererClass,
                           &InitializeMeshRendererClass, nullptr);
}

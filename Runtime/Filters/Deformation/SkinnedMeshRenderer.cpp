/*
 * Deforms a mesh by its bones into a vertex buffer the renderer owns and draws from there.
 * Visibility, enabling and activation decide whether a renderer sits in a shared list;
 * UpdateAllSkinnedMeshes walks it, has PrepareSkin fill one job per renderer and submits the jobs
 * to the device. The cloth pass writes to CPU buffers instead, and UploadCPUSkinnedVertices must
 * copy these to the vertex buffers before the next pass clears the shared list of prepared
 * renderers. Render skins on the spot when no pass has left usable vertices.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace
{
constexpr int kStackBlockLimit = 2000;
constexpr int kChannelStream = 0;
constexpr int kTangentBytes = 16;
constexpr int kNormalBytes = 12;

constexpr std::uint32_t Bit(int channel)
{
    return 1u << channel;
}

const char* const kBoneCountError = "Number of bind poses doesn't match number of bones in skinned mesh.";
const char* const kNoSkinError = "SkinnedMeshRenderer requires a mesh with skinning information.";

// The visible, enabled and active renderers, in the order they became so.
LinkedList<SkinnedMeshRenderer>& SkinnedUpdateList()
{
    static LinkedList<SkinnedMeshRenderer> list;
    return list;
}

// The renderers the latest pass prepared a job for, in job order.
std::vector<SkinnedMeshRenderer*>& PreparedList()
{
    static std::vector<SkinnedMeshRenderer*> list;
    return list;
}

// A scratch block: in the object itself (on the caller's stack) while size + alignment - 1 stays
// below the stack limit, else from the temporary allocator.
class ScratchBlock
{
public:
    // The alignment must be a power of two. With alignment 16, a size of 1984 gives 1999 and stays
    // in the object, while 1985 gives 2000 and goes to the allocator. The memory is raw: no
    // constructor runs on it.
    ScratchBlock(std::size_t size, std::size_t alignment)
    {
        if (size + alignment - 1 < static_cast<std::size_t>(kStackBlockLimit))
        {
            const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(m_Stack);
            // Rounds up to the next multiple of the alignment: base 0x1010 with alignment 32
            // becomes 0x1020. The size check above left room for the up to alignment - 1 bytes
            // skipped here.
            m_Data = reinterpret_cast<void*>((base + alignment - 1) & ~(alignment - 1));
        }
        else
            m_Heap = m_Data = AllocateWithLabel(size, static_cast<int>(alignment), kMemSkinningTemp, 0, __FILE__,
                                                __LINE__);
    }
    ~ScratchBlock()
    {
        if (m_Heap != nullptr)
            FreeWithLabel(m_Heap, kMemSkinningTemp);
    }
    // A copy would free the same heap block twice, or point into the stack array of another
    // object.
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;

    template <class T>
    T* As() const
    {
        return static_cast<T*>(m_Data);
    }

private:
    alignas(16) std::uint8_t m_Stack[kStackBlockLimit];
    void* m_Data = nullptr;
    // Set only for an allocator block, so the destructor can tell it from the array inside the
    // object.
    void* m_Heap = nullptr;
};

// Skinning reads and writes one interleaved vertex with every channel at its packed offset in
// channel order, the position first: the layout the mesh setters produce. A mesh read from a file
// may hold another (several streams, padding); skinning it would touch other channels' bytes.
bool HasPackedSkinningLayout(const VertexData& data)
{
    const std::uint32_t mask = data.GetChannelMask();
    if ((mask & Bit(kShaderChannelVertex)) == 0)
        return false;
    const int stride = static_cast<int>(data.GetVertexSize());
    int offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((mask & Bit(channel)) == 0)
            continue;
        const ChannelInfo& info = data.GetChannel(channel);
        // Each present channel must start where the previous one ended. A position and a normal of
        // 12 bytes each need offsets 0 and 12, both with the full vertex size of 24 as stride.
        if (info.offset != offset || info.stride != stride)
            return false;
        offset += GetVertexChannelByteSize(channel);
    }
    // The sum must reach the stride, which rules out padding at the end of the vertex, and the one
    // stream must carry every channel of the mask.
    return offset == stride && (data.GetStream(kChannelStream).channelMask & mask) == mask;
}

int GetCurrentBlendWeights()
{
    // Stands in while no quality settings object exists, so callers get a usable bone count even
    // then.
    static const QualitySetting kDefaults;
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().m_BlendWeights : kDefaults.m_BlendWeights;
}
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_MeshNode(this), m_SkinnedListNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    if (m_VBO != nullptr)
    {
        // Without a device there is nothing to delete the buffer with, and the pointer is just
        // dropped.
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    m_SkinnedListNode.RemoveFromList();
    m_MeshNode.RemoveFromList();
    // The cloth pass leaves its renderers listed until the vertices are uploaded after the cloth
    // step, and a script may destroy one in between.
    std::erase(PreparedList(), this);
}

template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_Quality, "m_Quality", 2048);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 2048);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
}

IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

void SkinnedMeshRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    // Comes after the base class has loaded, because m_Mesh can now be resolved and the renderer
    // entered as a user of that mesh.
    UpdateCachedMesh();
    UpdateVisibleSkinnedMeshQueue(IsActive());
    TransformChanged();
}

void SkinnedMeshRenderer::ResetDefaults()
{
    Super::ResetDefaults();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB::zero;
}

void SkinnedMeshRenderer::Deactivate(int mode)
{
    Renderer::Deactivate(mode);
    // Passes false rather than IsActive(), so the renderer leaves the update list whatever the
    // active state reads during deactivation.
    UpdateVisibleSkinnedMeshQueue(false);
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    // Bounds that depend on moving transforms have to be refreshed without anyone touching this
    // object: either they come from the bones themselves or they hang on a root bone.
    if (m_Enabled && IsActive() && (m_UpdateWhenOffscreen || !m_RootBone.IsNull()))
    {
        // Queued again for the next frame, so the bounds follow the bones.
        SetInPendingUpdateList(true);
        TransformChanged();
    }
    UpdateVisibleSkinnedMeshQueue(IsActive());
    Renderer::UpdateRenderer();
}

void SkinnedMeshRenderer::BecameVisible()
{
    m_VisibleForSkinning = true;
    if (m_UpdateWhenOffscreen || !m_RootBone.IsNull())
        m_MatrixDirty = true;
    UpdateVisibleSkinnedMeshQueue(IsActive());
    // A pass may already have run before the renderer joined the list. The flag makes Render skin
    // at once in that case, while a pass that comes first clears it through PrepareSkin.
    m_SkinPending = true;
    // Only the pause this renderer took: the cloth's own (a disabled cloth) stays.
    if (m_Cloth != nullptr && m_ClothPausedByVisibility)
    {
        m_ClothPausedByVisibility = false;
        m_Cloth->AdjustActiveCount(false);
    }
}

void SkinnedMeshRenderer::BecameInvisible()
{
    m_VisibleForSkinning = false;
    UpdateVisibleSkinnedMeshQueue(IsActive());
    // The flag keeps the count balanced: repeated calls while invisible take one pause, and
    // BecameVisible gives back exactly that one.
    if (m_Cloth != nullptr && !m_ClothPausedByVisibility)
    {
        m_ClothPausedByVisibility = true;
        m_Cloth->AdjustActiveCount(true);
    }
}

Mesh* SkinnedMeshRenderer::GetMesh()
{
    return m_Mesh.Resolve();
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Resolve();
    // An unchanged mesh keeps its uploaded data and its user registration, so setting the same
    // mesh again costs no new upload.
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_MeshDataDirty = true;
    SetTransformDirty();
    m_MatrixDirty = true;
    // The node must leave the old mesh's user list before it joins another, since it can be linked
    // in one list at a time.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    return m_Quality != 0 ? m_Quality : GetCurrentBlendWeights();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    SetInPendingUpdateList(IsActive());
    SetTransformDirty();
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& bounds)
{
    m_AABB = bounds;
    m_DirtyAABB = false;
}

AABB SkinnedMeshRenderer::GetLocalAABB()
{
    // The refresh goes first, because UpdateTransformInfo fills the local box and may also replace
    // m_AABB while m_DirtyAABB is set.
    RefreshTransformInfo();
    return m_UpdateWhenOffscreen ? m_TransformInfo.localAABB : m_AABB;
}

Transform& SkinnedMeshRenderer::GetActualRootBone()
{
    if (Transform* root = m_RootBone.Resolve())
        return *root;
    return GetBatchRootTransform();
}

void SkinnedMeshRenderer::UpdateVisibleSkinnedMeshQueue(bool active)
{
    const bool in = m_VisibleForSkinning && m_Enabled && active;
    // Acts only on a change, so a node is never linked twice and a renderer that stays in the list
    // keeps its place in the job order.
    if (in == m_SkinnedListNode.IsInList())
        return;
    if (in)
        SkinnedUpdateList().PushBack(m_SkinnedListNode);
    else
        m_SkinnedListNode.RemoveFromList();
}

int SkinnedMeshRenderer::GetSkinnedUpdateListCount()
{
    return SkinnedUpdateList().Count();
}

// ---- Skinning ----

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes(bool renderPass)
{
    const bool playing = IsWorldPlaying();
    const int flags = renderPass ? kSkinRenderPass
                                 : (playing ? kSkinIntoCPUBuffer | kSkinRelativeToRootPosition : kSkinIntoCPUBuffer);
    std::vector<SkinnedMeshRenderer*>& prepared = PreparedList();
    prepared.clear();
    prepared.reserve(8);

    LinkedList<SkinnedMeshRenderer>& list = SkinnedUpdateList();
    const std::size_t count = static_cast<std::size_t>(list.Count());
    // Sized for every listed renderer, although a pass takes only some of them, so the job index
    // cannot run past the block.
    ScratchBlock block(count * sizeof(SkinMeshInfo), 16);
    SkinMeshInfo* jobs = block.As<SkinMeshInfo>();
    for (SkinnedMeshRenderer* renderer : list)
    {
        const bool clothPass = renderer->m_Cloth != nullptr && playing;
        // Skips renderers that belong to the other pass. Outside play mode clothPass is false for
        // all, so the render pass takes every renderer and the cloth pass none.
        if (clothPass == renderPass)
            continue;
        SkinMeshInfo& job = jobs[prepared.size()];
        // The block is raw memory, so the job is constructed in place. The index grows only on
        // success: a refused renderer's slot is constructed anew for the next one, and jobs[i]
        // keeps matching prepared[i].
        new (&job) SkinMeshInfo();
        // Asks for the channels found by the previous preparation, which is 0 before the first
        // one. Render is the caller that knows what the material wants.
        if (renderer->PrepareSkin(job, renderer->m_AvailableChannels, flags))
            prepared.push_back(renderer);
    }
    if (prepared.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    const int handle = device.SkinningQueryB();
    device.BeginSkinning(static_cast<int>(prepared.size()));
    for (std::size_t i = 0; i < prepared.size(); ++i)
        prepared[i]->SkinOnDevice(jobs[i], handle, flags);
    device.EndSkinning();
    device.SkinningQueryA();
    // Waits until the skinning bracket is closed, since the cloths are given pointers into the
    // buffers the jobs write.
    if (!renderPass)
        for (std::size_t i = 0; i < prepared.size(); ++i)
            prepared[i]->PassSkinnedVerticesToCloth(jobs[i]);
}

void SkinnedMeshRenderer::UploadCPUSkinnedVertices()
{
    for (SkinnedMeshRenderer* renderer : PreparedList())
    {
        const std::vector<std::uint8_t>& vertices = renderer->m_SkinnedVertices;
        VBO* buffer = renderer->m_VBO;
        // Renderers skinned straight into their vertex buffer may have no CPU copy and are passed
        // over.
        if (vertices.empty() || buffer == nullptr)
            continue;
        ChannelLayout layout;
        if (!buffer->MapVertexStream(layout))
            continue;
        // Never more than the mapped vertices hold.
        const std::size_t room = layout.stride > 0 && layout.vertexCount > 0
                                     ? static_cast<std::size_t>(layout.stride) * layout.vertexCount
                                     : 0;
        // Channel 0 is the position at offset 0 of the vertex, so its pointer is the start of the
        // interleaved data. With stride 40 and 100 vertices room is 4000, and a CPU buffer of 4800
        // bytes is cut to that.
        if (layout.channels[0] != nullptr)
            std::memcpy(layout.channels[0], vertices.data(), std::min(room, vertices.size()));
        buffer->UnmapVertexStream();
    }
}

bool SkinnedMeshRenderer::PrepareSkin(SkinMeshInfo& job, std::uint32_t channels, int flags)
{
    // Cleared before the checks, so a renderer that is refused does not keep asking to be skinned
    // through this flag.
    m_SkinPending = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetBoneWeights().empty())
        return false;

    const int boneCount = static_cast<int>(m_Bones.size());
    // A negative bone index would read in front of the matrices: refused like one past them.
    if (boneCount != static_cast<int>(mesh->GetBindposes().size()) || boneCount <= mesh->GetMaxBoneIndex() ||
        mesh->GetMinBoneIndex() < 0)
    {
        if (m_BindPoseErrorMeshID != mesh->GetInstanceID())
            ErrorStringObject(kBoneCountError, GetInstanceID());
        m_BindPoseErrorMeshID = mesh->GetInstanceID();
        return false;
    }
    // Should it break again later, that is said again.
    m_BindPoseErrorMeshID = 0;

    Transform& root = GetActualRootBone();
    Matrix4x4f base;
    // Moves the root to the origin but keeps world axes: with the root at (5,0,0), a world point
    // (6,0,0) becomes (1,0,0). The other branch also undoes the root's rotation, which matches the
    // matrix UpdateTransformInfo sets for drawing.
    if (flags & kSkinRelativeToRootPosition)
        base.SetTranslate(-root.GetPosition());
    else
        root.GetWorldToLocalMatrixNoScale(base);

    job.callerFlag = 0;
    // From here on each failing return must release the matrices first. On success the job leaves
    // with them still held.
    job.AllocateBoneMatrices(boneCount);
    job.boneCount = boneCount;
    job.bonesPerVertex = GetBonesPerVertex();
    job.vertexCount = static_cast<std::int32_t>(mesh->GetVertexCount());
    job.compactSkin = mesh->GetSkinInfluences(job.bonesPerVertex);
    job.vertexData = nullptr;
    if (!CalculateSkinningMatrices(base, job.cachedPose, boneCount))
    {
        job.ReleaseBoneMatrices();
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    // A buffer without the skinning-target mark is replaced instead of reused.
    if (m_VBO != nullptr && !m_VBO->IsStreamed())
    {
        device.DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    if (m_VBO == nullptr)
    {
        m_VBO = device.CreateVBO();
        if (m_VBO == nullptr)
        {
            job.ReleaseBoneMatrices();
            return false;
        }
        m_VBO->SetVertexStreamMode(1);
        m_VBO->MarkStreamed(); // the skinning-target mark
        // The new buffer holds nothing yet, so the upload below has to run even if the mesh has
        // not changed.
        m_MeshDataDirty = true;
    }

    const VertexData& vertexData = mesh->GetVertexData();
    job.vertexData = &vertexData;
    // Has to precede the layout check and the reading of the data pointer and stride, so that
    // those describe the vertex data as it stands after the request.
    mesh->EnsureDeviceChannels(channels);
    m_AvailableChannels = mesh->GetAvailableChannels();
    if (!HasPackedSkinningLayout(vertexData))
    {
        const std::string message = std::string("Skinned mesh '") + mesh->GetName() +
                                    "' must hold a position and keep every vertex channel in one interleaved "
                                    "stream to be skinned.";
        ErrorStringObject(message.c_str(), GetInstanceID());
        job.ReleaseBoneMatrices();
        return false;
    }
    job.inVertices = vertexData.GetDataPtr();
    job.inStride = job.outStride = static_cast<std::int32_t>(vertexData.GetVertexSize());

    if (m_MeshDataDirty || m_VBO->IsVertexBufferLost())
    {
        // Without a complete upload the buffer's layout is not the job's.
        if (!mesh->UploadToVBO(m_AvailableChannels, m_MissingChannels, *m_VBO))
        {
            job.ReleaseBoneMatrices();
            return false;
        }
        // Reached only after a complete upload; a failed one leaves the flag as it was, so a dirty
        // mesh is uploaded again at the next attempt.
        m_MeshDataDirty = false;
    }

    // Rebuilds the packed offsets that the layout check has confirmed. Each offset is noted before
    // the channel's own size is added, so an absent normal still marks the end of the position,
    // where the copied run then starts.
    int offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (channel == kShaderChannelNormal)
            job.normalOffset = offset;
        if (channel == kShaderChannelTangent)
            job.tangentOffset = offset;
        if (m_AvailableChannels & Bit(channel))
            offset += GetVertexChannelByteSize(channel);
    }
    // The copied run is what lies between the normal and the tangent, which counts on the tangent
    // being the last channel. Example: position 12, normal 12, other data 8, tangent 16, stride
    // 48. The run starts as offset 12, size 36; the normal makes it 24 and 24, the tangent cuts
    // the size to 8, and it ends at 32, the tangent's offset.
    job.copyDataOffset = job.normalOffset;
    job.copyDataSize = job.inStride - job.normalOffset;
    if (m_AvailableChannels & Bit(kShaderChannelNormal))
    {
        job.skinNormals = true;
        job.copyDataOffset += kNormalBytes;
        job.copyDataSize -= kNormalBytes;
    }
    if (m_AvailableChannels & Bit(kShaderChannelTangent))
    {
        job.skinTangents = true;
        job.copyDataSize -= kTangentBytes;
    }

    if (flags & kSkinIntoCPUBuffer)
    {
        m_SkinnedVertices.resize(vertexData.GetDataSize());
        // Taken after the resize, which may move the storage. The pointer holds until the vector
        // is resized again. Without this flag outVertices stays null, and SkinOnDevice passes the
        // vertex buffer instead.
        job.outVertices = m_SkinnedVertices.data();
    }
    return true;
}

void SkinnedMeshRenderer::SkinOnDevice(SkinMeshInfo& job, int handle, int flags)
{
    // Needs a job that PrepareSkin accepted, which is what guarantees a non-null cached mesh here.
    m_CachedMesh->SetBatchHandle(handle);
    GetGfxDevice().SkinMesh(job, (flags & kSkinIntoCPUBuffer) ? nullptr : m_VBO);
}

bool SkinnedMeshRenderer::SkinImmediate(std::uint32_t channels)
{
    GfxDevice& device = GetGfxDevice();
    const int handle = device.SkinningQueryB();
    device.BeginSkinning(1);
    SkinMeshInfo job;
    const bool prepared = PrepareSkin(job, channels, 0);
    if (prepared)
        SkinOnDevice(job, handle, 0);
    // Runs whether or not the job was prepared, so every BeginSkinning gets its EndSkinning.
    device.EndSkinning();
    device.SkinningQueryA();
    return prepared;
}

void SkinnedMeshRenderer::PassSkinnedVerticesToCloth(const SkinMeshInfo& job)
{
    if (m_Cloth == nullptr)
        return;
    // The three pointers address the first vertex of one interleaved buffer, and adding outStride
    // steps each to the next vertex. They point into m_SkinnedVertices and are valid only while
    // that vector is not resized.
    const Vector3f* positions = reinterpret_cast<const Vector3f*>(job.outVertices);
    const Vector3f* normals =
        job.skinNormals ? reinterpret_cast<const Vector3f*>(job.outVertices + job.normalOffset) : nullptr;
    const Vector4f* tangents =
        job.skinTangents ? reinterpret_cast<const Vector4f*>(job.outVertices + job.tangentOffset) : nullptr;
    m_Cloth->SetUpSkinnedBuffers(positions, normals, tangents, job.outStride);
}

// The count must not exceed m_Bones.size(), as the index is not checked. A count of 0 returns
// false.
bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count)
{
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (Transform* bone = m_Bones[static_cast<std::size_t>(i)].Resolve())
        {
            bone->GetLocalToWorldMatrix(out[i]);
            any = true;
        }
        else
            out[i].SetIdentity();
    }
    return any;
}

bool SkinnedMeshRenderer::CalculateSkinningMatrices(const Matrix4x4f& base, Matrix4x4f* out, int count)
{
    ScratchBlock scratch(sizeof(Matrix4x4f) * static_cast<std::size_t>(count), 32);
    Matrix4x4f* world = scratch.As<Matrix4x4f>();
    if (!GetBoneWorldMatrices(world, count))
        return false;
    // The bind pose takes a vertex into bone space, the bone matrix into the world, and base into
    // the output space. With translations along x only: vertex 3, bone bound at 2 and now at 5,
    // root at 1 gives 3 - 2 = 1, then 6, then 5.
    MultiplyMatrixArrayWithBase4x4NEON(base, world, m_CachedMesh->GetBindposes().data(), out, count);
    return true;
}

// The result is in whatever space boneMatrices lead to: UpdateTransformInfo passes world matrices
// for one box and root-relative ones for the other.
bool SkinnedMeshRenderer::CalculateBoneBasedBounds(const Matrix4x4f* boneMatrices, MinMaxAABB& out)
{
    if (m_CachedMesh == nullptr)
        return false;
    // The counts first: the bounds cache is built per bind pose.
    const std::size_t boneCount = m_Bones.size();
    if (boneCount != m_CachedMesh->GetBindposes().size() ||
        static_cast<int>(boneCount) <= m_CachedMesh->GetMaxBoneIndex())
        return false;
    const MeshArray<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBonesBounds();
    if (boxes.size() != boneCount)
        return false;
    out.Init();
    for (std::size_t i = 0; i < boneCount; ++i)
    {
        const MinMaxAABB& box = boxes[i];
        // An inverted box, with min above max, encloses nothing and must not widen the result.
        // Written as a negated <= so that a NaN bound fails the test too.
        if (!(box.m_Min.x <= box.m_Max.x && box.m_Min.y <= box.m_Max.y && box.m_Min.z <= box.m_Max.z))
            continue;
        const AABB transformed = TransformAABB(box.ToAABB(), boneMatrices[i]);
        out.Encapsulate(transformed.GetMin());
        out.Encapsulate(transformed.GetMax());
    }
    return true;
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform& root = GetActualRootBone();
    Vector3f position;
    Quaternionf rotation;
    const TransformType type = root.GetPositionAndRotationWithTransformType(position, rotation);

    TransformInfo& info = m_TransformInfo;
    // Only the mirroring bit is kept from the root, because its scale is not in worldMatrix but
    // already in the skinned vertices.
    info.transformType = type & OddNegativeScaleTransform;
    info.worldMatrix.SetTR(position, rotation);
    // Blended normals come out shorter than unit length.
    if (GetBonesPerVertex() != 1)
        info.transformType |= NonUniformScaleTransform;
    info.invScale = 1.0f;

    const int boneCount = static_cast<int>(m_Bones.size());
    if (m_UpdateWhenOffscreen)
    {
        ScratchBlock scratch(sizeof(Matrix4x4f) * static_cast<std::size_t>(boneCount), 16);
        Matrix4x4f* world = scratch.As<Matrix4x4f>();
        MinMaxAABB box;
        // If no bone exists or the counts do not match, control falls through to the stored box
        // below. On success the early return leaves m_AABB and m_DirtyAABB untouched.
        if (GetBoneWorldMatrices(world, boneCount) && CalculateBoneBasedBounds(world, box))
        {
            info.worldAABB = box.ToAABB();
            info.localAABB = InverseTransformAABB(info.worldAABB, position, rotation);
            return;
        }
    }

    if (m_DirtyAABB)
    {
        ScratchBlock scratch(sizeof(Matrix4x4f) * static_cast<std::size_t>(boneCount), 16);
        Matrix4x4f* bones = scratch.As<Matrix4x4f>();
        MinMaxAABB box;
        bool computed = false;
        if (GetBoneWorldMatrices(bones, boneCount))
        {
            Matrix4x4f worldToRoot;
            // Uses the matrix with scale, unlike PrepareSkin, because m_AABB is kept in the root's
            // full local space and the scale is applied again further down.
            root.GetWorldToLocalMatrix(worldToRoot);
            for (int i = 0; i < boneCount; ++i)
                bones[i] = worldToRoot * bones[i];
            computed = CalculateBoneBasedBounds(bones, box);
        }
        if (computed)
            SetLocalAABB(box.ToAABB());
        else
            m_AABB = AABB::zero;
    }

    if (type & (UniformScaleTransform | NonUniformScaleTransform))
    {
        Matrix4x4f full;
        root.CalculateTransformMatrix(full);
        info.worldAABB = TransformAABB(m_AABB, full);
        Matrix4x4f inverseTR;
        inverseTR.SetTRInverse(position, rotation);
        // Removes position and rotation but leaves the scale in, which gives the box in the space
        // of worldMatrix. With a uniform root scale of 2, an extent of 1 in m_AABB becomes 2 here.
        info.localAABB = TransformAABB(m_AABB, inverseTR * full);
    }
    else
    {
        info.localAABB = m_AABB;
        info.worldAABB = TransformAABBByPositionRotation(m_AABB, position, rotation);
    }
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    if (m_CachedMesh->GetBoneWeights().empty())
    {
        ErrorStringObject(kNoSkinError, GetInstanceID());
        return;
    }
    std::uint32_t wanted = channels.GetSourceMap();
    // A renderer with a cloth requests normals even if the material does not read them, so that
    // they can be skinned and handed to the cloth.
    if (m_Cloth != nullptr)
        wanted |= Bit(kShaderChannelNormal);
    // Vertices left by a pass are reused unless the renderer has just become visible, the mesh has
    // changed or the buffer is absent or lost. If skinning fails, nothing is drawn.
    if (m_SkinPending || m_MeshDataDirty || m_VBO == nullptr || m_VBO->IsVertexBufferLost())
        if (!SkinImmediate(wanted))
            return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawVBOSubMesh(*m_VBO, *m_CachedMesh, channels, subsetIndex, m_MissingChannels,
                   static_cast<int>(m_AvailableChannels & ~m_MissingChannels));
}

// ---- Class ----

namespace
{
// The unchecked downcast here and in the next three handlers relies on their being registered
// under this class's ID.
void OnBecameVisibleMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameVisible();
}

void OnBecameInvisibleMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameInvisible();
}

void OnDidModifyMeshDeleteMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->DidDeleteMesh();
}

void OnDidModifyMeshMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->DidModifyMesh();
}
} // namespace

void RegisterSkinnedMeshRendererClass()
{
    // The base class registration is handed along so that Renderer is known before this class,
    // which derives from it.
    RegisterClassAfterBase<SkinnedMeshRenderer>(&RegisterRendererClass, false);
}

void InitializeSkinnedMeshRendererClass()
{
    const int classID = SkinnedMeshRenderer::GetClassIDStatic();
    RegisterMessageCallback(classID, kOnBecameVisible, &OnBecameVisibleMessage);
    RegisterMessageCallback(classID, kOnBecameInvisible, &OnBecameInvisibleMessage);
    RegisterMessageCallback(classID, kOnDidModifyMeshDelete, &OnDidModifyMeshDeleteMessage);
    RegisterMessageCallback(classID, kOnDidModifyMesh, &OnDidModifyMeshMessage);
    // Data saved with the field name m_LodMesh is matched to m_Mesh, the name Transfer uses.
    RegisterFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
}

void RegisterSkinnedMeshRendererCallbacks()
{
    // Passes the two functions above as pointers under the class ID; neither is called directly
    // here.
    RegisterClassCallbacks(SkinnedMeshRenderer::GetClassIDStatic(), &RegisterSkinnedMeshRendererClass,
                           &InitializeSkinnedMeshRendererClass, nullptr);
}

#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Deformation/SkinMeshInfo.h"
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Filters/Mesh/PositionRangeBox.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <cstring>
#include <vector>

class IntermediateRenderer;
struct CombineInstance;
namespace Tovak
{
class Component;
}

template <class T>
using MeshArray = std::vector<T, LabelledAllocator<T>>;

// One index range of a mesh's index buffer.
struct SubMesh
{
    std::uint32_t firstByte = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t isTriStrip = 0;
    std::uint32_t triangleCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    AABB localAABB = AABB::zero;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(firstByte, "firstByte");
        transfer.TransferUInt32(indexCount, "indexCount");
        transfer.TransferUInt32(isTriStrip, "isTriStrip");
        transfer.TransferUInt32(triangleCount, "triangleCount");
        transfer.TransferUInt32(firstVertex, "firstVertex");
        transfer.TransferUInt32(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

// The arguments of the device draw of one sub-mesh, as SubMesh holds them.
struct SubMeshDrawRange
{
    std::uint32_t firstByte = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t isTriStrip = 0;
    std::uint32_t triangleCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
};

// The skin is stored as one block of plain records.
template <>
struct SerializeTraits<BoneInfluence>
{
    static constexpr bool kIsBasicType = true;
    static constexpr bool kMayContainPPtr = false;
    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction>
    static void Transfer(BoneInfluence& data, TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.boneIndex[i], kBones[i]);
    }
};
static_assert(sizeof(BoneInfluence) == 32, "the skin is read and written as a block");

// The geometry asset: vertices, a 16-bit index buffer shared by the sub-meshes, skinning data,
// bounds and the device vertex buffer it fills lazily.
class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr std::uint32_t kMaxVertexCount = 65535;

    // Flags of SetIndices.
    enum
    {
        k16BitIndices = 1,
        kStrip = 2,
        kRebuildCollision = 4,
        kOnlyResizeRange = 8,
        kWholeMeshRange = 16,
    };

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    void AfterLoad(int mode) override;
    void AfterLoadOnLoadingThread() override;
    bool IgnoreInUnusedAssetScan() const override { return true; }
    int GetRuntimeMemorySize() const override { return 0; }

    // Users.
    void AddObjectUser(LinkedListElement<Tovak::Component>& node) { m_ObjectUsers.PushBack(node); }
    const LinkedList<Tovak::Component>& GetObjectUsers() const { return m_ObjectUsers; }
    void AddIntermediateUser(LinkedListElement<IntermediateRenderer>& node) { m_IntermediateUsers.PushBack(node); }
    void NotifyObjectUsers(const MessageIdentifier& message);
    // 0: the mesh is being destroyed; 1: its bounds changed.
    void NotifyIntermediateUsers(int mode);
    void ReleaseBatchHandle();
    void SetBatchHandle(int handle)
    {
        m_BatchHandle = handle;
        m_BatchHandleHeld = true;
    }
    void ClearSkinCache();

    // Vertex channels. A null array or a count of 0 gives no data.
    void SetVertices(const Vector3f* positions, std::uint32_t count);
    void SetNormals(const Vector3f* normals, std::uint32_t count);
    void SetTangents(const Vector4f* tangents, std::uint32_t count);
    void SetUV(int index, const Vector2f* uvs, std::uint32_t count);
    void SetColors(const ColorRGBAf* colors, std::uint32_t count);
    void SetColors32(const ColorRGBA32* colors, std::uint32_t count);
    // Each copies GetVertexCount() elements of a present channel.
    void GetVertices(float* out) const;
    void GetNormals(Vector3f* out) const;
    void GetTangents(Vector4f* out) const;
    void GetUV(int index, Vector2f* out) const;
    void GetColors(ColorRGBAf* out) const;
    void GetColors32(ColorRGBA32* out) const;
    std::uint32_t GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    std::uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    const VertexData& GetVertexData() const { return m_VertexData; }

    std::uint32_t FormatVertices(std::uint32_t channels);
    std::uint32_t ResizeVertices(std::uint32_t count, std::uint32_t channels, const StreamInfo* layout = nullptr);
    void InitChannelsToDefault(std::uint32_t begin, std::uint32_t count, std::uint32_t channels);
    void SetChannelsDirty(std::uint32_t channels, bool indicesChanged);

    // Indices and sub-meshes.
    // The vertex range the indices name and the box of the positions there, found by a caller that
    // wrote both (a text layout): SetIndices then reads neither the indices nor the positions again.
    struct KnownIndexBounds
    {
        std::uint32_t lowest = 0;
        std::uint32_t highest = 0;
        MinMaxAABB box;
    };
    bool SetIndices(const void* indices, std::uint32_t count, std::uint32_t subMesh, std::uint32_t flags,
                    const KnownIndexBounds* known = nullptr);
    bool SetTrianglesU16(const std::uint16_t* indices, std::uint32_t count, std::uint32_t subMesh, bool strip);
    bool SetTrianglesU32(const std::uint32_t* indices, std::uint32_t count, std::uint32_t subMesh, bool strip);
    void SetSubMeshCount(std::uint32_t count);
    std::uint32_t GetSubMeshCount() const { return static_cast<std::uint32_t>(m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(std::uint32_t index) const { return m_SubMeshes[index]; }
    const MeshArray<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    const MeshArray<std::uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    std::uint32_t GetIndexCount() const { return static_cast<std::uint32_t>(m_IndexBuffer.size() / 2); }
    const std::uint16_t* GetSubMeshIndices(std::uint32_t subMesh) const;
    std::uint32_t GetTriangles(GeometryIntList& out) const;
    void GetSubMeshTriangles(GeometryIntList& out, std::uint32_t subMesh) const;
    void AppendSubMeshTriangles(std::uint32_t subMesh, GeometryIntList& out) const;
    void GetTriangleStrip(GeometryIntList& out, std::uint32_t subMesh) const;
    bool GetTriangle(std::uint32_t n, int out[3]) const;
    std::uint32_t GetTotalTriangleCount() const;
    // A null list checks the whole index buffer.
    bool CheckIndicesInRange(std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t count) const;
    void UpdateSubMeshVertexRange(std::uint32_t subMesh);

    // Bounds.
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& box);
    void RecalculateBounds();
    void RecalculateBoundsInternal();
    void RecalculateSubMeshBounds(std::uint32_t subMesh);
    void RecalculateSubMeshBoundsAndNotify(std::uint32_t subMesh);

    // Skinning data.
    bool SetBoneWeights(const BoneInfluence* weights, std::uint32_t count);
    const MeshArray<BoneInfluence>& GetBoneWeights() const { return m_Skin; }
    void SetBindposes(const Matrix4x4f* poses, std::uint32_t count);
    const MeshArray<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    int GetMaxBoneIndex();
    // Nothing checks bone indices on the way in: skinning refuses a mesh whose smallest is negative.
    int GetMinBoneIndex();
    // 1: one int per vertex; 2: BoneInfluence2 per vertex; 4: BoneInfluence per vertex; else null.
    const void* GetSkinInfluences(int bones);
    const MeshArray<MinMaxAABB>& GetCachedBonesBounds();
    // The cache as it stands, without building it.
    const MeshArray<MinMaxAABB>& PeekCachedBonesBounds() const { return m_CachedBonesBounds; }

    // Whole mesh.
    void Clear(bool keepVertexLayout);
    void RecalculateNormals();
    void Optimize();
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // Upload.
    // The up-to-date buffer (0 wants the position only), or null without indices or buffer.
    VBO* GetVBO(std::uint32_t wantedChannels, std::uint32_t& outMissing)
    {
        if (VBO* buffer = GetUpToDateVBO(wantedChannels, outMissing))
            return buffer;
        return UpdateVBO(wantedChannels != 0 ? wantedChannels : 1u, outMissing);
    }
    // What the draw of an unchanged mesh reads, side by side: the ready word, the buffer and the
    // first sub-mesh's range as they were when the word was set.
    struct DrawState
    {
        // The channels the draw may not take from the buffer as it stands: all of them unless
        // neither vertices nor indices nor sub-meshes changed since the upload, the buffer exists
        // and is known to hold its data, there are indices and sub-meshes and the mesh has
        // positions (then the complement of the uploaded channels). Kept inverted so that the
        // draw's test is one AND. Anything that may change what the buffer or the first range
        // should be sets every bit, and so does the buffer when it may have lost its data (its
        // loss mark); UpdateVBO clears the uploaded ones, and the draw of an unchanged mesh tests
        // only this word.
        std::uint32_t staleChannels = ~0u;
        // The wanted channels the mesh could not supply at the last upload.
        std::uint32_t missingChannels = 0;
        VBO* buffer = nullptr;
        SubMeshDrawRange firstSubMesh;
    };
    // The draw state when the buffer holds the wanted channels as they are now and is known not
    // to be lost, else null (GetVBO then uploads, or finds that nothing needs sending). An
    // unchanged mesh costs one word (its stale and missing channels, read together): a loss
    // reaches the word through the buffer's loss mark. A mesh this answers for has at least one
    // sub-mesh.
    const DrawState* GetUpToDateDrawState(std::uint32_t wantedChannels, std::uint32_t& outMissing) const
    {
        // An empty set stands for the position. With the position added to every set the test
        // needs no case for zero; a pass wanting only other channels then also needs the position
        // in the buffer, which nearly every buffer holds (one without takes GetVBO's way).
        const std::uint32_t wanted = wantedChannels | 1u << kShaderChannelVertex;
        std::uint64_t word;
        std::memcpy(&word, &m_DrawState, sizeof(word));
        // The unchanged mesh is the case to lay out straight: the upload path is the branch.
        if ((static_cast<std::uint32_t>(word) & wanted) == 0) [[likely]]
        {
            // A mesh without positions is never marked (SetUpToDate): the added bit reports none.
            outMissing = static_cast<std::uint32_t>(word >> 32) & wanted;
            return &m_DrawState;
        }
        return nullptr;
    }
    // The buffer of GetUpToDateDrawState, or null.
    VBO* GetUpToDateVBO(std::uint32_t wantedChannels, std::uint32_t& outMissing) const
    {
        const DrawState* state = GetUpToDateDrawState(wantedChannels, outMissing);
        return state != nullptr ? state->buffer : nullptr;
    }
    VBO* GetVBOPointer() const { return m_VBO; }
    void GetVertexBufferData(VertexBufferData& out, std::uint32_t channels, std::uint32_t& outMissing);
    void EnsureDeviceChannels(std::uint32_t channels);
    void GetIndexBufferData(IndexBufferData& out) const;
    bool UploadToVBO(std::uint32_t channels, std::uint32_t& outMissing, VBO& target);
    std::uint32_t GetChannelsInVBO() const { return m_ChannelsInVBO; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }

    std::uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(std::uint8_t level) { m_MeshCompression = level; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    int GetOwner() const { return m_Owner; }
    void SetOwner(int owner) { m_Owner = owner; }
    const CollisionMeshData& GetCollisionMeshData() const { return m_CollisionMesh; }
    CollisionMeshData& GetCollisionMeshData() { return m_CollisionMesh; }
    // The shared collision meshes of the unscaled mesh, cooked on first request (null on failure).
    NxConvexMesh* GetConvexCollisionMesh() { return m_CollisionMesh.GetConvexMesh(*this); }
    NxTriangleMesh* GetTriangleCollisionMesh() { return m_CollisionMesh.GetTriangleMesh(*this); }
    // The names the mesh collider knows them by.
    NxConvexMesh* GetSharedNxConvexMesh() { return GetConvexCollisionMesh(); }
    NxTriangleMesh* GetSharedNxTriangleMesh() { return GetTriangleCollisionMesh(); }
    // The three vertex indices of a triangle of the whole triangle list; false past the last.
    bool GetTriangleVertexIndices(std::uint32_t triangle, int out[3]) const { return GetTriangle(triangle, out); }

private:
    // Rebuilds the index buffer, bind poses and skin of a stored mesh directly.
    friend struct CompressedMesh;
    // Writes the index buffer, sub-mesh records and skin of its output directly.
    friend void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& out, bool mergeSubMeshes,
                              bool useMatrices);

    VBO* UpdateVBO(std::uint32_t wantedChannels, std::uint32_t& outMissing);
    // Marks the buffer as holding the channels and keeps the first sub-mesh's range beside it; a
    // mesh without sub-meshes or without positions, or whose buffer may be lost (one that keeps no
    // lost flag always may), stays not up to date (its draws take GetVBO's way, which finds
    // nothing to send or asks the buffer).
    void SetUpToDate(std::uint32_t channels);
    // Whatever the buffer or the first sub-mesh's range is to be taken from again.
    void ForgetUpToDate() { m_DrawState.staleChannels = ~0u; }
    template <class T>
    bool SetChannel(int channel, const char* name, const T* data, std::uint32_t count);
    void ConvertColorsFromDeviceOrder();
    // The sub-mesh's box, its indices known to lie within lowest..highest and to include both.
    void RecalculateSubMeshBoundsInRange(std::uint32_t subMesh, std::uint32_t lowest, std::uint32_t highest);
    // Checks what a stored mesh must hold before anything reads it; a mesh that breaks it is
    // logged and emptied.
    void ValidateAfterRead();
    void ResetToNewMesh();

    VertexData m_VertexData;
    std::uint8_t m_MeshCompression = 0;
    int m_MeshUsageFlags = 0;
    MeshArray<std::uint8_t> m_IndexBuffer;
    MeshArray<Matrix4x4f> m_BindPose;
    MeshArray<MinMaxAABB> m_CachedBonesBounds;
    MeshArray<BoneInfluence> m_Skin;
    MeshArray<BoneInfluence2> m_CachedSkin2;
    MeshArray<int> m_CachedSkin1;
    int m_MaxBoneIndex = -1;
    int m_MinBoneIndex = 0; // computed with m_MaxBoneIndex
    AABB m_LocalAABB = AABB::zero;
    // Forgotten by everything that may move a position: writing a channel, resizing or
    // re-laying out the vertices (callers that write through the vertex block resize first), reading.
    PositionRangeBox m_PositionRangeBox;
    CollisionMeshData m_CollisionMesh;
    LinkedList<Tovak::Component> m_ObjectUsers;
    LinkedList<IntermediateRenderer> m_IntermediateUsers;
    int m_BatchHandle = 0;
    bool m_BatchHandleHeld = false;
    int m_Owner = 0;
    alignas(8) DrawState m_DrawState;
    VBO* m_VBO = nullptr;
    MeshArray<SubMesh> m_SubMeshes;
    std::uint32_t m_ChannelsInVBO = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_ColorsInDeviceOrder = false;
};

// The platform's colour order for vertex colours: the same as ColorRGBA32 here.
inline ColorRGBA32 ConvertColorToDeviceOrder(ColorRGBA32 color)
{
    return color;
}
inline ColorRGBA32 ConvertColorFromDeviceOrder(ColorRGBA32 color)
{
    return color;
}

Object* ProduceMesh(MemoryLabel label, ObjectCreationMode mode);
// A new mesh made by code: allocated, given an instance ID, reset to defaults and after-loaded
// with the mode.
Mesh* CreateMeshFromCode(int afterLoadMode, MemoryLabel label = kMemBaseObject);
void RegisterMeshClass();
void RegisterMeshCallbacks();

// The mesh a reference names, loaded when it is not in memory; null when none.
inline Mesh* PPtrToMesh(const PPtr<Mesh>& mesh)
{
    return mesh.Resolve();
}

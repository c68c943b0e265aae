#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Deformation/SkinMeshInfo.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class Mesh;
class Transform;
class VBO;

namespace Tovak
{
class SkinnedCloth;
}

// The renderer of a mesh deformed by bones. Every frame in which it is visible its mesh is skinned
// on the CPU into a vertex buffer of its own, which it then draws; it draws in the space of its
// root transform without scale, the skinning matrices carry the rest.
class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
    DECLARE_OBJECT_SERIALIZE()
public:
    // The flag word of a skinning pass.
    enum SkinFlags
    {
        kSkinIntoCPUBuffer = 2,     // into m_SkinnedVertices instead of m_VBO
        kSkinRelativeToRootPosition = 4, // bone matrices relative to the root's world position only
        kSkinRenderPass = 8,
    };

    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void Deactivate(int mode) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    virtual void BecameVisible();
    virtual void BecameInvisible();
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Properties.
    Mesh* GetMesh();
    void SetMesh(Mesh* mesh);
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const std::vector<PPtr<Transform>>& bones) { m_Bones = bones; }
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    // m_Quality, or the blend weights of the current quality level when it is 0.
    int GetBonesPerVertex() const;
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    void SetLocalAABB(const AABB& bounds);
    AABB GetLocalAABB();
    bool GetDirtyAABB() const { return m_DirtyAABB; }
    // The resolved root bone, else the batch-root transform.
    Transform& GetActualRootBone();

    // The cloth sets itself here while it exists and clears itself when it goes.
    Tovak::SkinnedCloth* GetCloth() const { return m_Cloth; }
    void SetCloth(Tovak::SkinnedCloth* cloth) { m_Cloth = cloth; }
    bool IsClothPausedByVisibility() const { return m_ClothPausedByVisibility; }
    VBO* GetSkinnedVBO() const { return m_VBO; }
    const std::vector<std::uint8_t>& GetSkinnedVertices() const { return m_SkinnedVertices; }
    bool IsSkinPending() const { return m_SkinPending; }
    bool IsVisibleForSkinning() const { return m_VisibleForSkinning; }
    bool IsInSkinnedUpdateList() const { return m_SkinnedListNode.IsInList(); }

    // One skinning pass: the render pass (true) skins every visible renderer without an active
    // skinned cloth into its vertex buffer; the cloth pass (false) skins those with one into their
    // CPU buffers and hands them to the cloths.
    static void UpdateAllSkinnedMeshes(bool renderPass);
    // After the cloth step: the prepared renderers' CPU buffers into their vertex buffers.
    static void UploadCPUSkinnedVertices();
    static int GetSkinnedUpdateListCount();

    bool PrepareSkin(SkinMeshInfo& job, std::uint32_t channels, int flags);
    void SkinOnDevice(SkinMeshInfo& job, int handle, int flags);
    bool SkinImmediate(std::uint32_t channels);
    void PassSkinnedVerticesToCloth(const SkinMeshInfo& job);
    // out[i] = base * (bone world matrix * bind pose) for the n bones; false when no bone exists.
    bool CalculateSkinningMatrices(const Matrix4x4f& base, Matrix4x4f* out, int count);
    // The bones' local-to-world matrices, the identity for missing ones; false when none exists.
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count);
    bool CalculateBoneBasedBounds(const Matrix4x4f* boneMatrices, MinMaxAABB& out);

    void UpdateCachedMesh();
    void UpdateVisibleSkinnedMeshQueue(bool active);
    void DidDeleteMesh() { m_CachedMesh = nullptr; }
    void DidModifyMesh() { m_MeshDataDirty = true; }

private:
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    std::vector<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    AABB m_AABB = AABB::zero;
    std::int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_VisibleForSkinning = false;
    VBO* m_VBO = nullptr;
    std::vector<std::uint8_t> m_SkinnedVertices;
    std::uint32_t m_AvailableChannels = 0;
    std::uint32_t m_MissingChannels = 0;
    bool m_MeshDataDirty = false;
    bool m_SkinPending = false;
    // The mesh whose bind-pose mismatch was reported: once per mesh, not once per draw.
    int m_BindPoseErrorMeshID = 0;
    Tovak::SkinnedCloth* m_Cloth = nullptr;
    // This renderer holds a pause on m_Cloth since it became invisible.
    bool m_ClothPausedByVisibility = false;
    LinkedListElement<Tovak::Component> m_MeshNode;
    LinkedListElement<SkinnedMeshRenderer> m_SkinnedListNode;
};

void RegisterSkinnedMeshRendererClass();
void InitializeSkinnedMeshRendererClass();
void RegisterSkinnedMeshRendererCallbacks();

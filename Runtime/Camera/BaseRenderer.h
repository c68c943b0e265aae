#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>

class ChannelAssigns;
class GfxDevice;
class MaterialPropertyBlock;

namespace ShaderLang
{
class SubShader;
}

namespace Tovak
{
class Material;
}

enum RendererType : std::uint8_t
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererCloth = 3,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererIntermediate = 7,
};

// Everything the render loops draw. Not an Object: a component renderer carries it as its second
// base, a transient renderer as its only one.
class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;
    // Frees nothing: the owning class owns the property block.
    virtual ~BaseRenderer();

    // Draws one subset with the channels the current (already set) pass needs.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    // Subtracted from the sort key of every draw record of the renderer.
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Tovak::Material> GetMaterial(int index) const = 0;
    // Where the material references sit when they are a block of their own (null otherwise), for
    // the render loop to ask for them ahead of use.
    virtual const void* GetMaterialStorage() const { return nullptr; }
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchIndex() const { return 0; }
    // The scene tells a registered renderer its node index when it moves or drops the node.
    virtual void SetSceneHandle(int /*handle*/) {}
    // The camera's culler found it visible and its game object receives OnWillRenderObject.
    virtual void SendWillRenderObject() {}

    // Refreshes the transform information first when either dirty flag is set.
    void GetWorldAABB(AABB& result);
    // Runs UpdateTransformInfo when a dirty flag is set and clears both.
    void RefreshTransformInfo();
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }

    // 255 reads as -1 (no lightmap).
    int GetLightmapIndexInt() const;
    // -1 and 0..255 are stored as one byte; anything else stores 255 and logs.
    void SetLightmapIndexInt(int index);
    std::uint8_t GetLightmapIndex() const { return m_LightmapIndex; }
    bool IsLightmapped() const { return m_LightmapIndex != 254 && m_LightmapIndex != 255; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }

    RendererType GetRendererType() const { return m_RendererType; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool cast) { m_CastShadows = cast; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }
    bool GetVisibleInSceneFlag() const { return m_IsVisibleInScene; }
    bool IsMatrixDirty() const { return m_MatrixDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    const MaterialPropertyBlock* GetCustomPropertiesPtr() const { return m_CustomProperties; }

    // Writes the block's records that the pass reads into the material; false without a block.
    // True tells the caller to drop its cached pass state.
    bool ApplyCustomProperties(Tovak::Material& material, ShaderLang::SubShader& subShader, int passIndex);

    bool IsBatchable() const { return m_Batchable != 0; }
    void SetBatchable(bool batchable) { m_Batchable = batchable ? 1 : 0; }

protected:
    Vector4f m_LightmapTilingOffset{1.0f, 1.0f, 0.0f, 0.0f};
    RendererType m_RendererType;
    std::uint8_t m_LightmapIndex = 255;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_IsVisibleInScene = false;
    bool m_MatrixDirty = true;
    bool m_BoundsDirty = true;
    TransformInfo m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties = nullptr;
    // Set by the dynamic batcher for renderers it may combine.
    std::uint8_t m_Batchable = 0;
};

// Per-object set-up the forward and vertex-lit loops run before ApplyCustomProperties.
void SetupLODFadeForObject(GfxDevice& device, float lodFade, float invScale);
// Looks up the keyword index the fade set-up toggles; run once at start-up.
void InitializeLODFadeKeyword();

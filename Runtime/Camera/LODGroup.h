#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

class Renderer;

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

struct LOD
{
    // The level is used while the group's relative screen height is above this.
    float screenRelativeHeight = 0.0f;
    std::vector<LODRenderer> renderers;

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

// Shows one of up to eight levels of renderers, finest first, by the group's size on screen.
// Registered groups own a record in the LOD manager; their renderers' scene nodes carry the
// record index and the mask of the levels that list them.
class LODGroup : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(LODGroup, Tovak::Component, 205)
    DECLARE_OBJECT_SERIALIZE()
public:
    LODGroup(MemoryLabel label, ObjectCreationMode mode);
    // Unregisters: renderers must not keep a pointer to a destroyed group.
    ~LODGroup() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void ResetForOwner() override;
    void Deactivate(int mode) override;

    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    void SetLODs(const std::vector<LOD>& lods) { m_LODs = lods; }
    int GetLODCount() const { return static_cast<int>(m_LODs.size()); }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float height) { m_ScreenRelativeTransitionHeight = height; }
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point);
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    // -1 not registered; 0 registered while disabled.
    int GetGroupIndex() const { return m_LODGroupIndex; }
    // Also writes the index into the registered renderers' nodes.
    void SetGroupIndex(int index);

    void Register();
    void Unregister();
    void UpdateRegistration(bool active);
    void Reregister();
    void TransformChanged(int changeFlags);

    // Group index and the mask of the levels whose lists contain the renderer.
    void GetRendererLODInfo(const Renderer& renderer, int& lodGroupIndex, std::uint32_t& lodMask) const;
    void RemoveRenderer(Renderer& renderer);
    const std::vector<Renderer*>& GetRegisteredRenderers() const { return m_CachedRenderers; }

    Vector3f GetWorldReferencePoint();
    float GetWorldSize();

private:
    void RegisterRenderers();
    void ClearRegisteredRenderers();
    void DropExtraLevels();

    Vector3f m_LocalReferencePoint;
    float m_Size = 1.0f;
    std::vector<LOD> m_LODs;
    std::int32_t m_LODGroupIndex = -1;
    bool m_Enabled = true;
    float m_ScreenRelativeTransitionHeight = 0.0f;
    std::vector<Renderer*> m_CachedRenderers;
};

void RegisterLODGroupClass();
void RegisterLODGroupCallbacks();

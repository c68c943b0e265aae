#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/TextureID.h"

#include <vector>

class LightProbes;
class Texture2D;

// The device textures of one lightmap index; 0 where there is none.
struct LightmapTextureIDs
{
    TextureID m_Lightmap = 0;
    TextureID m_IndirectLightmap = 0;
    TextureID m_ThirdLightmap = 0;
};

// One entry of the scene's lightmap list. The third lightmap is kept in memory only: no file or
// caller sets it, so it stays null.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    PPtr<Texture2D> m_ThirdLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// The scene's baked lighting (class 157, manager-table slot 21): the lightmaps renderers index
// with their lightmap index byte, how they were baked, and the scene's light probe set. A table
// of the lightmaps' device texture IDs is kept beside the list so binding costs one lookup; it is
// rebuilt after load and after every change of the list.
class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Lightmap index bytes 254 and 255 name no lightmap.
    static constexpr int kMaxLightmaps = 254;

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;
    void ResetDefaults() override;

    // Three zero IDs for an index (taken unsigned) at or beyond the count.
    LightmapTextureIDs GetLightmapData(int index) const
    {
        return static_cast<unsigned>(index) < m_TextureIDs.size() ? m_TextureIDs[static_cast<unsigned>(index)]
                                                                  : LightmapTextureIDs();
    }
    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    // Appends the lightmaps of an additively loaded scene, as far as the limit allows.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    void UpdateTextureIDs();

    // Loaded on demand.
    LightProbes* GetLightProbes() const;
    void SetLightProbes(LightProbes* probes);

    // 0 single, 1 dual, 2 directional; scripts write it unchecked.
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }

    // Installs the additive-load merge of lightmaps into the level-loading steps.
    static void InstallLevelLoadingHooks();

private:
    PPtr<LightProbes> m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode = 1;
    int m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;
    std::vector<LightmapTextureIDs> m_TextureIDs;
};

// Null before a scene provides one.
LightmapSettings* GetLightmapSettings();

void RegisterLightmapSettingsClass();
void RegisterLightmapSettingsCallbacks();

#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <vector>

class TerrainData;
class Texture2D;

// One texture layer of a terrain: the tiling texture and how it tiles.
struct SplatPrototype
{
    PPtr<Texture2D> texture;
    Vector2f tileSize = Vector2f(15.0f, 15.0f);
    Vector2f tileOffset = Vector2f(0.0f, 0.0f);

    static const char* GetTypeString() { return "SplatPrototype"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The texture layers of a terrain, the alpha maps that blend them (four layers per map, one in
// each channel) and the base map baked from them for distant patches.
class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner) : m_Owner(owner) {}
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The owner's after-load steps: on the loading thread the base map is computed without
    // registering it; on the main thread AfterLoad, then either RegisterBasemap (when the
    // loading thread made it) or RecalculateBasemapIfDirty.
    void AfterLoad(int mode);
    void RecalculateBasemap(bool registerTexture);
    // True when it recomputed.
    bool RecalculateBasemapIfDirty();
    void RegisterBasemap();

    std::vector<SplatPrototype>& GetSplatPrototypes() { return m_Splats; }
    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    std::vector<PPtr<Texture2D>>& GetAlphaTextures() { return m_AlphaTextures; }
    const std::vector<PPtr<Texture2D>>& GetAlphaTextures() const { return m_AlphaTextures; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    // Stores both as they are, rebuilding nothing: for writers of whole assets.
    void SetStoredResolutions(int alphamapResolution, int baseMapResolution)
    {
        m_AlphamapResolution = alphamapResolution;
        m_BaseMapResolution = baseMapResolution;
    }
    Texture2D* GetBaseMap() const { return m_BaseMap; }
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }
    TerrainData* GetOwner() const { return m_Owner; }

private:
    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    Texture2D* m_BaseMap = nullptr;
    TerrainData* m_Owner;
    int m_AlphamapResolution = 512;
    int m_BaseMapResolution = 512;
    bool m_BaseMapDirty = true;
};

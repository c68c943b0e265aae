#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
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
    static constexpr int kMinResolution = 16;
    static constexpr int kMaxResolution = 2048;
    // Layers a file may bring; more are dropped when it is read.
    static constexpr int kMaxLayers = 32;

    explicit SplatDatabase(TerrainData* owner) : m_Owner(owner) {}
    ~SplatDatabase();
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
    void SetBasemapDirty(bool dirty) { m_BaseMapDirty = dirty; }

    // Alpha map k, null outside the list or when its reference does not resolve.
    Texture2D* GetAlphaTexture(int index) const;
    int GetAlphaTextureCount() const { return static_cast<int>(m_AlphaTextures.size()); }
    int GetSplatCount() const { return static_cast<int>(m_Splats.size()); }
    // Layer weights of a block, value (row r, column c, layer k) at (r * width + c) * layers + k;
    // the block is clipped to the alpha maps, the caller's layout kept.
    void GetAlphamaps(int xBase, int yBase, int width, int height, float* destination) const;
    void SetAlphamaps(int xBase, int yBase, int width, int height, const float* source);
    // Grows or shrinks the alpha maps to ceil(n / 4) and recomputes the base map.
    void SetSplatPrototypes(const std::vector<SplatPrototype>& splats);
    // Both clamp to [16, 2048]; a new alpha-map resolution refills every map (weights are lost).
    void SetAlphamapResolution(int resolution);
    void SetBaseMapResolution(int resolution);
    // Every alpha map's 32-bit texels as bytes: texel t, layer l at t * n + l.
    void GetSplatBytes(std::vector<std::uint8_t>& out, int resolution) const;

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
    // Null once the registered base map was destroyed from outside (the player's shutdown
    // destroys every registered object).
    Texture2D* GetBaseMap() const;
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }
    TerrainData* GetOwner() const { return m_Owner; }

private:
    // A file's layers beyond kMaxLayers, or beyond what its bytes could hold as alpha maps, are
    // dropped with one line naming the asset, before anything is sized by them.
    void BoundLoadedLayers(size_t fileBytes);
    Texture2D* CreateAlphaTexture(const ColorRGBAf& color);
    void FillAlphaTexture(Texture2D& texture, const ColorRGBAf& color) const;
    int ContextInstanceID() const;

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    Texture2D* m_BaseMap = nullptr;
    // Set once the base map is registered: from then on it is only reached through the ID.
    int m_BaseMapInstanceID = 0;
    TerrainData* m_Owner;
    int m_AlphamapResolution = 512;
    int m_BaseMapResolution = 512;
    bool m_BaseMapDirty = true;
};

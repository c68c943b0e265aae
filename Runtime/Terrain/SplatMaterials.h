#pragma once

#include "Runtime/BaseClasses/PPtr.h"

class Shader;
class TerrainData;
namespace Tovak
{
class Material;
}

// The materials a terrain renderer draws its splats with: one per pass of four layers (a first
// pass, then additive passes) and one for the base map. It owns them (hide flags 13).
class SplatMaterials
{
public:
    static constexpr int kMaxPasses = 32;

    explicit SplatMaterials(PPtr<TerrainData> terrainData) : m_TerrainData(terrainData) {}
    ~SplatMaterials() { Cleanup(); }
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    // The kMaxPasses slots; count is how many passes draw.
    Tovak::Material* const* GetSplatMaterials(int& count);
    Tovak::Material* GetBasemapMaterial();
    void Cleanup();

private:
    void LoadShaders();
    void SetSplatTexture(Tovak::Material& material, int propertyIndex, int splat, const TerrainData& data) const;

    PPtr<TerrainData> m_TerrainData;
    Shader* m_DiffuseShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    bool m_ShadersLoaded = false;
    Tovak::Material* m_Materials[kMaxPasses] = {};
    Tovak::Material* m_BasemapMaterial = nullptr;
    // The splat count last reported as having more layers than the passes hold.
    int m_ReportedSplatCount = -1;
};

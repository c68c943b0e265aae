#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Serialize/PoolNodeAllocator.h"

#include <functional>
#include <map>
#include <vector>

class Camera;
class Mesh;
class TerrainData;
namespace Tovak
{
class Material;
}

// One patch's mesh of one render mode, as the detail renderer caches it.
struct DetailPatchRender
{
    Mesh* mesh = nullptr;
    bool isVisible = false;
    bool isEmpty = true;
    bool isMeshBuilt = false;
    int lastUsed = 0;
    int x = 0;
    int z = 0;
};

// Draws a terrain's detail objects for one camera: each frame it takes the patches within the
// view distance, builds and caches one mesh per patch and render mode, culls them and hands the
// visible ones to the camera with the wind and billboard orientation of the frame.
class DetailRenderer
{
public:
    static constexpr int kModeCount = 3;
    using PatchMap = std::map<int, DetailPatchRender, std::less<int>, PoolNodeAllocator<std::pair<const int, DetailPatchRender>>>;

    DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    // A null camera or terrain data draws nothing.
    void Render(Camera* camera, float viewDistance, int layer, float density);
    void ReloadAllDetails();
    void ReloadDirtyDetails();
    void DestroyMaterials();

    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    PPtr<TerrainData> GetTerrainData() const { return m_TerrainData; }
    Tovak::Material* GetMaterial(int mode) const { return m_Materials[mode]; }
    const PatchMap& GetPatches(int mode) const { return m_Patches[mode]; }
    float GetWindTime() const { return m_WindTime; }
    int GetRenderCounter() const { return m_RenderCounter; }
    // Meshes this renderer has made and not yet destroyed, erased entries waiting for the next
    // frame among them.
    int GetLiveMeshCount() const { return m_LiveMeshes; }
    // The node pool the caches share.
    static MemoryPool& GetNodePool();

private:
    DetailPatchRender& GetPatchRender(int x, int z, int mode, float density);
    void Erase(PatchMap& map, PatchMap::iterator entry);
    void DestroyRetiredMeshes();

    Tovak::Material* m_Materials[kModeCount] = {nullptr, nullptr, nullptr};
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize;
    int m_LightmapIndex = -1;
    PatchMap m_Patches[kModeCount];
    Vector3f m_Position;
    int m_RenderCounter = 0;
    float m_WindTime = 0.0f;
    // Meshes of entries erased at the end of a frame: that frame's renderers still draw them.
    std::vector<Mesh*> m_RetiredMeshes;
    int m_LiveMeshes = 0;
};

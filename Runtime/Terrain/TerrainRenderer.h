#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3f.h"

#include <memory>
#include <vector>

class Camera;
class Mesh;
class SplatMaterials;
class TerrainData;
namespace Tovak
{
class Material;
}

// One node of a terrain renderer's quadtree: a square patch drawn as 17 x 17 vertices.
struct TerrainPatch
{
    enum State
    {
        kHidden = 0,
        kSplit = 1,
        kDrawn = 2,
    };
    Mesh* mesh = nullptr;
    int edgeMask = -1;
    float error = 1.0f;
    int state = kHidden;
    int previousState = kHidden;
    int x = 0;
    int z = 0;
    int level = 0;
    AABB bounds;
    bool near = false;
};

// Draws the heightmap of one terrain data for one camera at a time: picks for every part of the
// terrain the coarsest patch whose error stays under the pixel budget (step 1), keeps drawn
// neighbours within one level of each other, across neighbouring terrains too (step 2), and
// keeps one stitched mesh per drawn patch, handed to the camera as transient renderers (step 3).
class TerrainRenderer
{
public:
    TerrainRenderer(int gameObjectInstanceID, PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // Without a camera or terrain data the steps do nothing.
    void RenderStep1(Camera* camera, int maxLodLevel, float pixelError, float basemapDistance);
    void RenderStep2();
    void RenderStep3(Camera* camera, int layer, bool castShadows);

    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    TerrainRenderer* GetNeighbor(int side) const { return m_Neighbors[side]; }
    void SetTerrainData(PPtr<TerrainData> terrainData) { m_TerrainData = terrainData; }
    PPtr<TerrainData> GetTerrainData() const { return m_TerrainData; }
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapSize(int) {}

    void CleanupMeshes();
    void ReloadAll();
    void ReloadBounds();
    void ReloadPrecomputedError();

    // Quadtree access: null outside this terrain and its neighbours.
    TerrainPatch* GetNode(int x, int z, int level) { return FindNode(x, z, level, nullptr); }
    int GetPatchIndex(int x, int z, int level) const;
    const std::vector<TerrainPatch>& GetPatches() const { return m_Patches; }
    int GetLevels() const { return m_Levels; }
    int GetMaxLodLevel() const { return m_MaxLodLevel; }
    float GetLodFactor() const { return m_LodFactor; }

    // What the renderer has done since it was made, for tests and benchmarks.
    struct Counters
    {
        int meshesCreated = 0;
        int meshesDestroyed = 0;
        int vertexRefills = 0;
        int indexChanges = 0;
        int renderersEmitted = 0;
    };
    const Counters& GetCounters() const { return m_Counters; }
    int GetMeshCount() const { return m_Counters.meshesCreated - m_Counters.meshesDestroyed; }

private:
    enum Side
    {
        kLeft = 0,
        kRight = 1,
        kTop = 2,
        kBottom = 3,
    };

    void BuildTree();
    TerrainPatch& Node(int x, int z, int level) { return m_Patches[static_cast<size_t>(GetPatchIndex(x, z, level))]; }
    TerrainPatch* FindNode(int x, int z, int level, TerrainRenderer** owner);
    TerrainPatch* Child(const TerrainPatch& node, int i) { return &Node(2 * node.x + (i & 1), 2 * node.z + (i >> 1), node.level - 1); }
    TerrainPatch* Parent(const TerrainPatch& node);
    TerrainPatch* NeighborNode(const TerrainPatch& node, int direction, TerrainRenderer** owner);
    void SelectLevels(TerrainPatch& node);
    void MarkDescendants(TerrainPatch& node, int state);
    void ForceSplit(TerrainPatch& node);
    void SplitCoarserAncestor(TerrainPatch& node);
    void UpdateMeshes(TerrainPatch& node);
    void ReleaseSubtree(TerrainPatch& node);
    int ComputeEdgeMask(const TerrainPatch& node);
    void BuildPatchMesh(TerrainPatch& node, int mask);
    void DestroyMesh(TerrainPatch& node);
    void Emit(TerrainPatch& node);
    void SetPatchIndices(TerrainPatch& node, int mask);

    TerrainRenderer* m_Neighbors[4] = {nullptr, nullptr, nullptr, nullptr};
    Vector3f m_Scale;
    std::vector<TerrainPatch> m_Patches;
    int m_Levels = 0;
    std::unique_ptr<SplatMaterials> m_SplatMaterials;
    Vector3f m_Position;
    bool m_CastShadows = false;
    Vector3f m_CameraPosition;
    int m_MaxLodLevel = 0;
    float m_LodFactor = 0.0f;
    float m_BasemapDistanceSqr = 0.0f;
    int m_Layer = 0;
    Camera* m_Camera = nullptr;
    Tovak::Material* m_BasemapMaterial = nullptr;
    int m_SplatMaterialCount = 0;
    Tovak::Material* const* m_SplatMaterialArray = nullptr;
    PPtr<TerrainData> m_TerrainData;
    int m_LightmapIndex = -1;
    // What the heightmap's patch fill reads across the borders, from the neighbours.
    TerrainNeighbors m_NeighborRecord;
    Counters m_Counters;
};

#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <memory>
#include <vector>

class Camera;
class ImposterRenderTexture;
class Light;
class Mesh;
struct Plane;
namespace Tovak
{
class Material;
}

// One node of the tree renderer's cell tree: a leaf holds trees (at most 500 unless they cannot
// be split) and, while it is drawn as a whole far cell, its billboard meshes; an inner node
// splits its trees by a vertical plane along x or z.
struct TreeCell
{
    // Billboard state: no mesh, mesh used this frame, mesh kept from the last frame.
    enum State
    {
        kNoMesh = 0,
        kUsed = 1,
        kKept = -1,
    };

    TreeCell() = default;
    ~TreeCell();
    TreeCell(const TreeCell&) = delete;
    TreeCell& operator=(const TreeCell&) = delete;

    bool IsLeaf() const { return left == nullptr; }
    void DestroyMeshes();

    std::vector<TreeInstance> trees;
    AABB bounds;
    // More than one only for a leaf of more trees than one 16-bit billboard mesh can index.
    std::vector<Mesh*> meshes;
    std::vector<int> meshIDs;
    int sortedSector = -1;
    int currentSector = 0;
    int state = kNoMesh;
    Vector3f splitNormal = Vector3f(0.0f, 0.0f, 0.0f);
    float splitDistance = 0.0f;
    std::vector<int> prototypes;
    std::unique_ptr<TreeCell> left;
    std::unique_ptr<TreeCell> right;
};

// Draws the trees of one terrain for one camera: near trees as their prototype's mesh bent by
// the wind, far ones as camera-facing quads from the imposter texture, whole far cells as one
// cached billboard mesh each.
class TreeRenderer
{
public:
    static constexpr int kCellTreeLimit = 500;
    // Four vertices per tree under 16-bit indices, within the engine's vertex limit per mesh.
    static constexpr int kMaxBillboardsPerMesh = 16383;

    TreeRenderer(TreeDatabase& database, const Vector3f& position, int lightmapIndex);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // A null camera draws nothing; null lights give no colour and keep their direction.
    void Render(Camera* camera, const std::vector<Light*>& lights, float billboardDistance, float treeDistance,
                float crossFadeLength, int maxMeshTrees, int layer);
    void RenderShadowCasters(Light*, Camera*, float, int, int) {}
    void InjectTree(const TreeInstance& tree);
    void RemoveTrees(const Vector3f&, float, int) { ReloadTrees(); }
    void ReloadTrees();
    void InvalidateImposters();
    // Destroys everything the renderer owns; it is inert afterwards.
    void Cleanup();

    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }

    TreeDatabase* GetDatabase() const { return m_Database; }
    Tovak::Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    ImposterRenderTexture* GetImposter() const { return m_Imposter.get(); }
    const TreeCell* GetRoot() const { return m_Root.get(); }
    const std::vector<TreeCell*>& GetVisibleCells() const { return m_VisibleCells; }
    const std::vector<TreeInstance>& GetMeshTrees() const { return m_MeshTrees; }
    const std::vector<Mesh*>& GetLooseBillboardMeshes() const { return m_LooseMeshes; }
    float GetCrossFadeLength() const { return m_CrossFadeLength; }
    float GetTreeDistanceSqr() const { return m_TreeDistanceSqr; }
    float GetMeshLimitSqr() const { return m_MeshLimitSqr; }
    // Index sorts of cell billboards since construction.
    int GetSectorSortCount() const { return m_SectorSorts; }
    // How many lights the last render was given.
    int GetLastLightCount() const { return m_LastLightCount; }

private:
    Vector3f WorldPosition(const TreeInstance& tree) const;
    const TreeDatabase::Prototype* PrototypeOf(const TreeInstance& tree) const;
    AABB TreeBox(const TreeInstance& tree) const;
    void BuildCell(TreeCell& cell, std::vector<TreeInstance>&& trees);
    void ComputeCellBounds(TreeCell& cell);
    bool Insert(TreeCell& cell, const TreeInstance& tree);
    void BuildCellTree();
    void Cull(TreeCell& cell, const Plane* planes, const Vector3f& camera, std::vector<TreeInstance>& looseBillboards);
    void FillBillboards(std::vector<Mesh*>& meshes, std::vector<int>& meshIDs, const std::vector<TreeInstance>& trees,
                        bool withIndices);
    void SortBillboards(TreeCell& cell, int sector);
    void EmitBillboards(const std::vector<Mesh*>& meshes, Camera& camera, int layer);
    void RenderMeshTrees(Camera& camera, const Vector3f& forward, int layer);
    void CreateImposter();

    MaterialPropertyBlock m_PropertyBlock;
    TreeDatabase* m_Database = nullptr;
    Tovak::Material* m_BillboardMaterial = nullptr;
    Vector3f m_TerrainSize = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    std::unique_ptr<TreeCell> m_Root;
    float m_TreeDistanceSqr = 0.0f;
    float m_CrossFadeLength = 0.0f;
    float m_MeshLimitSqr = 0.0f;
    int m_LightmapIndex = -1;
    std::vector<Mesh*> m_LooseMeshes;
    std::vector<int> m_LooseMeshIDs;
    int m_BillboardMaterialID = 0;
    std::vector<TreeInstance> m_MeshTrees;
    std::vector<TreeCell*> m_VisibleCells;
    std::unique_ptr<ImposterRenderTexture> m_Imposter;
    float m_MeshDistance = 0.0f;
    int m_SectorSorts = 0;
    int m_LastLightCount = 0;
};

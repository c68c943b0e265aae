#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <memory>
#include <vector>

class Mesh;
class TerrainData;

// Destroys an object the terrain's tree code made, unless it is gone already: at shutdown the
// engine destroys every object, in no order the owners can rely on.
void DestroyOwnedObject(int instanceID);
namespace Tovak
{
class Material;
}

// A kind of tree: its prefab and how far it bends in the wind.
struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One tree: position normalised to the terrain (x and z across it, y of its height), its
// scales, colours and its prototype's index. The last float is the tree renderer's per-frame
// scratch value and stays out of files (32 bytes there, 36 here).
struct TreeInstance
{
    Vector3f position;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 lightmapColor = ColorRGBA32(255, 255, 255, 255);
    int index = 0;
    float temporaryDistance = 0.0f;

    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct SerializeTraits<TreeInstance>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = false;
    static const char* GetTypeString() { return TreeInstance::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(TreeInstance& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
static_assert(sizeof(TreeInstance) == 36);

// The trees of a terrain. Its two lists are stored inside the detail database's record; per
// prototype it keeps what the tree renderer and the imposter draw with.
class TreeDatabase
{
public:
    // What one prototype draws with: owned copies of the prefab's materials (for mesh trees and,
    // with the shader its "BillboardShader" tag names, for the imposter) and the mesh's measures.
    class Prototype
    {
    public:
        Prototype() = default;
        ~Prototype();
        Prototype(const Prototype&) = delete;
        Prototype& operator=(const Prototype&) = delete;

        void Set(PPtr<Tovak::GameObject> prefab, float bendFactor);
        // False when the imposter copy's shader names no billboard shader.
        bool UpdateMaterial(int index, Tovak::Material& material);

        PPtr<Tovak::GameObject> prefab;
        PPtr<Mesh> mesh;
        std::vector<float> inverseAlphaCutoff;
        std::vector<Tovak::Material*> materials;
        std::vector<ColorRGBAf> originalMaterialColors;
        std::vector<Tovak::Material*> imposterMaterials;
        float treeHeight = 0.0f;
        float treeVisibleHeight = 0.0f;
        float treeWidth = 0.0f;
        float treeAspect = 0.0f;
        AABB bounds;
        float bendFactor = 0.0f;

    private:
        void DestroyMaterials();
        // The copies by instance ID: at shutdown the engine may have destroyed them first.
        std::vector<int> m_MaterialIDs;
        std::vector<int> m_ImposterMaterialIDs;
    };

    explicit TreeDatabase(TerrainData* owner) : m_Owner(owner) {}
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    std::vector<TreePrototype>& GetTreePrototypes() { return m_Prototypes; }
    const std::vector<TreePrototype>& GetTreePrototypes() const { return m_Prototypes; }
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    const std::vector<TreeInstance>& GetInstances() const { return m_Instances; }
    const std::vector<std::unique_ptr<Prototype>>& GetRenderPrototypes() const { return m_RenderPrototypes; }
    TerrainData* GetOwner() const { return m_Owner; }

    // Clamps positions to [0, 1] and prototype indices to the prototypes (-1 without any);
    // returns the prototype count.
    int ValidateTrees();
    // Validates, then tells the users the trees changed.
    void UpdateTreeInstances();
    // Puts every tree on the ground.
    void RecalculateTreePositions();
    void AddTree(const TreeInstance& tree);
    // Removes the trees within radius of (x, z) in normalised terrain coordinates, of one
    // prototype or (-1) of any; returns how many went.
    int RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);
    // Copies the list, validates the trees, refreshes and tells the users.
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    // Rebuilds what the tree renderer derives from the prototypes; the caller tells the users.
    void RefreshPrototypes();
    void RemoveTreePrototype(int index);

private:
    float GroundHeight(const Vector3f& position) const;
    void Notify(int flags);

    TerrainData* m_Owner;
    std::vector<TreePrototype> m_Prototypes;
    std::vector<TreeInstance> m_Instances;
    std::vector<std::unique_ptr<Prototype>> m_RenderPrototypes;
};

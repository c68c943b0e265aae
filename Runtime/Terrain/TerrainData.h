#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Math/Vector3f.h"

#include <vector>

// A kind of tree: the prefab whose capsule collider sizes the tree colliders.
struct TreePrototype
{
    PPtr<GameObject> prefab;
};

// One tree: position normalised to the terrain size, its scales and its prototype's index.
struct TreeInstance
{
    Vector3f position;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    int index = 0;
};

// The terrain asset (class 156): one heightmap and the tree database. What the heightmap and the
// terrain collider use of it lives here; the terrain subsystem makes it a concrete class with its
// serialized form, its users and its renderer data.
class TerrainData : public NamedObject
{
    DECLARE_OBJECT_CLASS(TerrainData, NamedObject, 156)
public:
    TerrainData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Heightmap(this) {}

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    const std::vector<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }
    const std::vector<TreeInstance>& GetTreeInstances() const { return m_TreeInstances; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    std::vector<TreeInstance>& GetTreeInstances() { return m_TreeInstances; }

    // Sends "OnTerrainChanged" with the flags to the terrain's users.
    virtual void UpdateUsers(int flags) = 0;

protected:
    Heightmap m_Heightmap;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_TreeInstances;
};

// Registers the class as abstract; the terrain subsystem's concrete class takes its place.
void RegisterTerrainDataClass();

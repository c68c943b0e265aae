/*
 * Keeps a terrain's tree instances and prototypes consistent and builds the render-side
 * prototypes, which own private copies of the prefab's materials. Edits to instances end in
 * UpdateTreeInstances, which clamps them and then tells the owner's users. Replacing the
 * prototypes clamps the instances to the new count, rebuilds the render prototypes and only then
 * notifies. Positions are fractions of the terrain from 0 to 1.
 */
#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <utility>

template <class TransferFunction>
void TreePrototype::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(prefab, "prefab");
    transfer.Transfer(bendFactor, "bendFactor");
}

template <class TransferFunction>
void TreeInstance::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position");
    transfer.Transfer(widthScale, "widthScale");
    transfer.Transfer(heightScale, "heightScale");
    transfer.Transfer(color, "color");
    transfer.Transfer(lightmapColor, "lightmapColor");
    transfer.Transfer(index, "index");
}

// The template bodies are visible only in this source file, so each transfer class used elsewhere
// needs its instantiation here or the link fails.
#define TOVAK_INSTANTIATE_TREE_TRANSFERS(Pass)                 \
    template void TreePrototype::Transfer<Pass>(Pass&);        \
    template void TreeInstance::Transfer<Pass>(Pass&);
TOVAK_INSTANTIATE_TREE_TRANSFERS(BinaryWriteTransfer)
TOVAK_INSTANTIATE_TREE_TRANSFERS(BinaryReadTransfer)
TOVAK_INSTANTIATE_TREE_TRANSFERS(RemapTransfer)
TOVAK_INSTANTIATE_TREE_TRANSFERS(TypeTreeTransfer)
#undef TOVAK_INSTANTIATE_TREE_TRANSFERS

namespace
{
constexpr int kHideAndDontSave = 13;

void LogPrototypeProblem(const std::string& message, const Object* prefab)
{
    LogMessageString(message, 0, TovakSourceFile(__FILE__), __LINE__, kLogModeLog,
                     prefab != nullptr ? prefab->GetInstanceID() : 0);
}

float Clamp01(float value)
{
    // NaN goes to 0 with the rest of what is not above 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}
} // namespace

// Going by ID instead of pointer means an object that is already gone is simply not found. ID 0
// stands for no object.
void DestroyOwnedObject(int instanceID)
{
    if (instanceID == 0)
        return;
    if (Object* object = FindObjectByInstanceId(instanceID))
        DestroySingleObject(object);
}

TreeDatabase::Prototype::~Prototype()
{
    DestroyMaterials();
}

// The ID lists decide what is destroyed; the pointer lists only mirror them. All are emptied, so a
// second call does nothing.
void TreeDatabase::Prototype::DestroyMaterials()
{
    for (std::vector<int>* ids : {&m_ImposterMaterialIDs, &m_MaterialIDs})
    {
        for (int id : *ids)
            DestroyOwnedObject(id);
        ids->clear();
    }
    imposterMaterials.clear();
    materials.clear();
}

void TreeDatabase::Prototype::Set(PPtr<Tovak::GameObject> newPrefab, float newBendFactor)
{
    prefab = newPrefab;
    Tovak::GameObject* object = prefab.Resolve();
    if (object == nullptr)
    {
        LogPrototypeProblem("A tree couldn't be loaded because the prefab is missing", nullptr);
        return;
    }
    auto* filter = static_cast<MeshFilter*>(object->QueryComponentByClassID(MeshFilter::GetClassIDStatic()));
    auto* renderer = static_cast<Renderer*>(object->QueryComponentByClassID(Renderer::GetClassIDStatic()));
    Mesh* treeMesh = filter != nullptr ? filter->GetSharedMesh().Resolve() : nullptr;
    if (treeMesh == nullptr || renderer == nullptr)
    {
        LogPrototypeProblem(std::string("The tree ") + object->GetName() +
                                " couldn't be instanced because the prefab contains no valid mesh renderer",
                            object);
        return;
    }
    mesh = treeMesh;
    const int count = renderer->GetMaterialCount();
    // Every source is resolved before the old copies are destroyed, so a missing material leaves
    // the earlier copies in place.
    std::vector<Tovak::Material*> sources(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j)
    {
        sources[static_cast<size_t>(j)] = renderer->GetMaterial(j).Resolve();
        if (sources[static_cast<size_t>(j)] == nullptr)
        {
            LogPrototypeProblem(std::string("The tree ") + object->GetName() +
                                    " couldn't be instanced because one of the materials is missing",
                                object);
            return;
        }
    }
    DestroyMaterials();
    inverseAlphaCutoff.assign(static_cast<size_t>(count), 1.0f);
    materials.assign(static_cast<size_t>(count), nullptr);
    originalMaterialColors.assign(static_cast<size_t>(count), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    imposterMaterials.assign(static_cast<size_t>(count), nullptr);
    m_MaterialIDs.assign(static_cast<size_t>(count), 0);
    m_ImposterMaterialIDs.assign(static_cast<size_t>(count), 0);
    // A material that fails here is only logged, and the prototype is still completed with its
    // sizes.
    for (int j = 0; j < count; ++j)
        if (!UpdateMaterial(j, *sources[static_cast<size_t>(j)]))
            LogPrototypeProblem(std::string("The tree ") + object->GetName() +
                                    " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will "
                                    "not work correctly.",
                                object);

    bounds = treeMesh->GetBounds();
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    // The width is 1.9 times the farthest reach from the pivot along x or z, so an off-centre mesh
    // gets a wider one. Centre (0.5, 3, 0) and extent (1.5, 3, 1) give height 6, visible height 6,
    // reach 2, width 3.8 and aspect about 0.63.
    treeHeight = e.y * 2.0f;
    treeVisibleHeight = c.y + e.y;
    treeWidth = std::max(std::max(std::fabs(c.x - e.x), std::fabs(c.x + e.x)),
                         std::max(std::fabs(c.z - e.z), std::fabs(c.z + e.z))) *
                1.9f;
    bendFactor = newBendFactor;
    treeAspect = treeWidth / treeHeight;
}

// Copies the material twice, once for the mesh and once for the imposter, which gets the shader
// named by the BillboardShader tag. False means that the imposter could not be copied or no shader
// name was found. An index out of range changes nothing and returns true.
bool TreeDatabase::Prototype::UpdateMaterial(int index, Tovak::Material& material)
{
    if (index < 0 || static_cast<size_t>(index) >= materials.size())
        return true;
    const size_t j = static_cast<size_t>(index);
    FastPropertyName color;
    color.Init("_Color");
    FastPropertyName cutoff;
    cutoff.Init("_Cutoff");
    originalMaterialColors[j] =
        material.HasProperty(color) ? material.GetColor(color) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Scales a cutoff to 0.5: a cutoff of 0.25 gives 2. Without the property the factor stays 1.
    inverseAlphaCutoff[j] = 1.0f;
    if (material.HasProperty(cutoff))
        inverseAlphaCutoff[j] = 0.5f / material.GetFloat(cutoff);
    const std::pair<Tovak::Material**, int*> slots[2] = {{&materials[j], &m_MaterialIDs[j]},
                                                         {&imposterMaterials[j], &m_ImposterMaterialIDs[j]}};
    for (const auto& [slot, id] : slots)
    {
        // The previous copy goes first, so updating the same index again does not pile up
        // materials.
        DestroyOwnedObject(*id);
        *slot = Tovak::Material::CreateCopy(material, kHideAndDontSave);
        *id = *slot != nullptr ? (*slot)->GetInstanceID() : 0;
    }
    Tovak::Material* imposter = imposterMaterials[j];
    if (imposter == nullptr)
        return false;
    const std::string shaderName = imposter->GetTag("BillboardShader", false, "");
    if (shaderName.empty())
        return false;
    ScriptMapper* mapper = GetScriptMapperPtr();
    imposter->SetShader(mapper != nullptr ? mapper->FindShader(shaderName) : nullptr);
    return true;
}

// Brings positions and prototype indices into range without notifying, which is left to the
// callers. With 3 prototypes an index of 7 becomes 2. With none it becomes -1, and a later call
// that finds prototypes turns that into 0.
int TreeDatabase::ValidateTrees()
{
    const int count = static_cast<int>(m_Prototypes.size());
    for (TreeInstance& tree : m_Instances)
    {
        tree.position = Vector3f(Clamp01(tree.position.x), Clamp01(tree.position.y), Clamp01(tree.position.z));
        if (tree.index < 0)
            tree.index = 0;
        if (tree.index >= count)
            tree.index = count - 1;
    }
    return count;
}

void TreeDatabase::Notify(int flags)
{
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(flags);
}

void TreeDatabase::UpdateTreeInstances()
{
    ValidateTrees();
    Notify(kTreesChanged);
}

// Dividing by the vertical scale gives the height as a fraction: 30 with a scale of 120 is 0.25.
// Without an owner the tree keeps its own y.
float TreeDatabase::GroundHeight(const Vector3f& position) const
{
    if (m_Owner == nullptr)
        return position.y;
    const Heightmap& heightmap = m_Owner->GetHeightmap();
    return heightmap.GetInterpolatedHeight(position.x, position.z) / heightmap.GetScale().y;
}

void TreeDatabase::RecalculateTreePositions()
{
    for (TreeInstance& tree : m_Instances)
        tree.position.y = GroundHeight(tree.position);
    UpdateTreeInstances();
}

// The given y is replaced by the ground height, and users are notified for each tree added.
void TreeDatabase::AddTree(const TreeInstance& tree)
{
    m_Instances.push_back(tree);
    m_Instances.back().position.y = GroundHeight(tree.position);
    UpdateTreeInstances();
}

// The y of position is compared with the tree's z, and the radius is in the same fractions. A
// prototypeIndex of -1 matches all prototypes. With radius 0.5, a tree 0.25 away on both axes has
// 0.125 against 0.25 and is removed, as is one exactly on the radius. The order of the remaining
// trees is kept, and nothing is sent if none was removed.
int TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    const float radiusSqr = radius * radius;
    std::vector<TreeInstance> kept;
    kept.reserve(m_Instances.size());
    for (const TreeInstance& tree : m_Instances)
    {
        const float dx = tree.position.x - position.x;
        const float dz = tree.position.z - position.y;
        if ((prototypeIndex != -1 && tree.index != prototypeIndex) || radiusSqr < dx * dx + dz * dz)
            kept.push_back(tree);
    }
    const int removed = static_cast<int>(m_Instances.size() - kept.size());
    if (removed != 0)
    {
        m_Instances.swap(kept);
        UpdateTreeInstances();
    }
    return removed;
}

void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_Prototypes = prototypes;
    ValidateTrees();
    RefreshPrototypes();
    Notify(kPrototypesChanged);
}

// Clearing destroys the old prototypes with their material copies, so pointers to them end here. A
// prototype whose Set fails keeps its slot, so that index i still matches m_Prototypes[i] and the
// instances' indices.
void TreeDatabase::RefreshPrototypes()
{
    m_RenderPrototypes.clear();
    m_RenderPrototypes.reserve(m_Prototypes.size());
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
        m_RenderPrototypes.push_back(std::make_unique<Prototype>());
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
        m_RenderPrototypes[i]->Set(m_Prototypes[i].prefab, m_Prototypes[i].bendFactor);
}

// Logs an error and leaves the prototypes and instances as they are.
void TreeDatabase::RemoveTreePrototype(int)
{
    LogMessage("only implemented in editor", 0, TovakSourceFile(__FILE__), __LINE__, kLogModeError);
}

/*
 * Selects, balances and meshes the patches of a quadtree kept in one flat vector, level 0 finest
 * and the root last. Step 1 sets node states by camera distance, step 2 splits drawn nodes beside
 * much finer ones, and step 3 compares state with previousState to create, reuse or destroy
 * meshes. Step 2 can change nodes of neighbouring terrains, so linked terrains should all finish
 * step 1 before any starts step 2, and step 2 before any starts step 3. Otherwise a later
 * selection undoes the splits, or edge masks are taken from states that still change.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int kHideDontSave = 4;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Bounds of patch (x, z, l) of the heightmap, moved to the terrain's place.
AABB WorldPatchBounds(const Heightmap& map, int x, int z, int level, const Vector3f& position)
{
    const AABB local = map.GetPatchBounds(x, z, level);
    return AABB(local.m_Center + position, local.m_Extent);
}
} // namespace

// BuildTree sizes the tree from m_Levels, so that is read first. Data that does not resolve leaves
// zero levels and a tree of one node.
TerrainRenderer::TerrainRenderer(int, PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_Scale(1.0f, 1.0f, 1.0f), m_Position(position), m_TerrainData(terrainData), m_LightmapIndex(lightmapIndex)
{
    if (TerrainData* data = m_TerrainData.Resolve())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    m_SplatMaterials = std::make_unique<SplatMaterials>(m_TerrainData);
    BuildTree();
}

TerrainRenderer::~TerrainRenderer()
{
    m_SplatMaterials.reset();
    for (TerrainPatch& node : m_Patches)
        if (node.mesh != nullptr)
            DestroyMesh(node);
}

// Finer levels come first, so their sizes are added to the row-major position within this level.
// With m_Levels 2 the levels hold 16, 4 and 1 nodes: patch (1, 0, 1) is 1 + 0 * 2 + 16 = 17 and
// the root is 20.
int TerrainRenderer::GetPatchIndex(int x, int z, int level) const
{
    int index = x + z * (1 << (m_Levels - level));
    for (int k = 0; k < level; ++k)
    {
        const int side = 1 << (m_Levels - k);
        index += side * side;
    }
    return index;
}

void TerrainRenderer::BuildTree()
{
    // The root has the highest index, so the node count is one more. Existing nodes keep their
    // state and mesh pointer through the resize.
    m_Patches.resize(static_cast<size_t>(GetPatchIndex(0, 0, m_Levels)) + 1);
    TerrainData* data = m_TerrainData.Resolve();
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int size = 1 << (m_Levels - level);
        for (int z = 0; z < size; ++z)
        {
            for (int x = 0; x < size; ++x)
            {
                TerrainPatch& node = Node(x, z, level);
                node.x = x;
                node.z = z;
                node.level = level;
                if (data != nullptr)
                {
                    node.error = data->GetHeightmap().GetPatchError(x, z, level);
                    node.bounds = WorldPatchBounds(data->GetHeightmap(), x, z, level, m_Position);
                }
            }
        }
    }
}

// The parameters run left, top, right, bottom, but the sides are stored left, right, top, bottom.
// Links go one way, so each neighbour needs its own call to point back, and they hold only as long
// as the neighbour lives.
void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_Neighbors[kLeft] = left;
    m_Neighbors[kRight] = right;
    m_Neighbors[kTop] = top;
    m_Neighbors[kBottom] = bottom;
    m_NeighborRecord.neighbors[TerrainNeighbors::kNegativeX] = left != nullptr ? &left->m_NeighborRecord : nullptr;
    m_NeighborRecord.neighbors[TerrainNeighbors::kPositiveX] = right != nullptr ? &right->m_NeighborRecord : nullptr;
    m_NeighborRecord.neighbors[TerrainNeighbors::kPositiveZ] = top != nullptr ? &top->m_NeighborRecord : nullptr;
    m_NeighborRecord.neighbors[TerrainNeighbors::kNegativeZ] = bottom != nullptr ? &bottom->m_NeighborRecord : nullptr;
}

// Coordinates one step past an edge are carried into the neighbour there, and owner receives the
// terrain that holds the result. With m_Levels 2, (-1, 1, 0) becomes (3, 1, 0) in a left neighbour
// of equal size.
TerrainPatch* TerrainRenderer::FindNode(int x, int z, int level, TerrainRenderer** owner)
{
    if (level < 0)
        return nullptr;
    TerrainRenderer* renderer = this;
    // Each step moves one terrain over; a ring of neighbours could otherwise loop.
    for (int hops = 0; hops < 8; ++hops)
    {
        if (level > renderer->m_Levels)
            return nullptr;
        const int size = 1 << (renderer->m_Levels - level);
        if (x >= 0 && z >= 0 && x < size && z < size)
        {
            if (owner != nullptr)
                *owner = renderer;
            return &renderer->Node(x, z, level);
        }
        if (x == -1 && renderer->m_Neighbors[kLeft] != nullptr)
        {
            renderer = renderer->m_Neighbors[kLeft];
            // The min keeps the shift count from going negative when the neighbour has fewer
            // levels; the level test at the top of the loop then returns null.
            x = (1 << (renderer->m_Levels - std::min(level, renderer->m_Levels))) - 1;
        }
        else if (x == size && renderer->m_Neighbors[kRight] != nullptr)
        {
            renderer = renderer->m_Neighbors[kRight];
            x = 0;
        }
        else if (z == size && renderer->m_Neighbors[kTop] != nullptr)
        {
            renderer = renderer->m_Neighbors[kTop];
            z = 0;
        }
        else if (z == -1 && renderer->m_Neighbors[kBottom] != nullptr)
        {
            renderer = renderer->m_Neighbors[kBottom];
            z = (1 << (renderer->m_Levels - std::min(level, renderer->m_Levels))) - 1;
        }
        else
        {
            return nullptr;
        }
    }
    return nullptr;
}

TerrainPatch* TerrainRenderer::Parent(const TerrainPatch& node)
{
    if (node.level >= m_Levels)
        return nullptr;
    return &Node(node.x / 2, node.z / 2, node.level + 1);
}

// Direction d is also bit d of the edge mask: -x, +x, +z and -z give 1, 2, 4 and 8.
TerrainPatch* TerrainRenderer::NeighborNode(const TerrainPatch& node, int direction, TerrainRenderer** owner)
{
    static constexpr int kDx[4] = {-1, 1, 0, 0};
    static constexpr int kDz[4] = {0, 0, 1, -1};
    return FindNode(node.x + kDx[direction], node.z + kDz[direction], node.level, owner);
}

void TerrainRenderer::RenderStep1(Camera* camera, int maxLodLevel, float pixelError, float basemapDistance)
{
    TerrainData* data = m_TerrainData.Resolve();
    if (camera == nullptr || data == nullptr || m_Patches.empty())
        return;
    m_MaxLodLevel = maxLodLevel < 0 ? 0 : std::min(maxLodLevel, m_Levels);
    const float near = camera->GetNear();
    const float height = camera->GetPixelRect().height;
    // The near distance cancels out, leaving height / (2 * pixelError * tan(fov / 2)), the split
    // distance per unit of patch error. With a fov of 90, 1000 pixels and a pixel error of 5 it is
    // 100, so a patch with error 0.5 is split at 50 units or nearer.
    m_LodFactor = (near / std::fabs(near * std::tan(camera->GetFov() * kDegreesToRadians * 0.5f))) /
                  (2.0f * pixelError / height);
    Transform* transform = camera->GetGameObject() != nullptr ? camera->GetGameObject()->QueryComponent<Transform>() : nullptr;
    m_CameraPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_BasemapDistanceSqr = basemapDistance * basemapDistance;
    SelectLevels(Node(0, 0, m_Levels));
}

// Stops at a child that already has the state, relying on everything below a hidden node being
// hidden too.
void TerrainRenderer::MarkDescendants(TerrainPatch& node, int state)
{
    if (node.level == 0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        TerrainPatch& child = *Child(node, i);
        if (child.state == state)
            continue;
        child.state = state;
        MarkDescendants(child, state);
    }
}

void TerrainRenderer::SelectLevels(TerrainPatch& node)
{
    const float d2 = node.bounds.SqrDistanceToPoint(m_CameraPosition);
    const float t = m_LodFactor * node.error;
    // An infinite error never passes the distance test, so such a patch is split down to
    // m_MaxLodLevel, where the descent ends whatever the error.
    if (d2 > t * t || node.level == m_MaxLodLevel)
    {
        node.state = TerrainPatch::kDrawn;
        node.near = d2 < m_BasemapDistanceSqr;
        MarkDescendants(node, TerrainPatch::kHidden);
        return;
    }
    node.state = TerrainPatch::kSplit;
    for (int i = 0; i < 4; ++i)
        SelectLevels(*Child(node, i));
}

void TerrainRenderer::RenderStep2()
{
    if (m_TerrainData.Resolve() == nullptr || m_Patches.empty())
        return;
    ForceSplit(Node(0, 0, m_Levels));
}

// Looks at the same-sized node on each side of a drawn node. If that one is hidden, a coarser
// patch covers it, which is allowed only when its parent is not hidden as well. A level 0 patch
// beside a drawn level 2 patch finds both hidden, so the level 2 patch is split into four of level
// 1.
void TerrainRenderer::ForceSplit(TerrainPatch& node)
{
    if (node.state == TerrainPatch::kSplit)
    {
        for (int i = 0; i < 4; ++i)
            ForceSplit(*Child(node, i));
        return;
    }
    if (node.state != TerrainPatch::kDrawn)
        return;
    for (int d = 0; d < 4; ++d)
    {
        TerrainRenderer* owner = nullptr;
        TerrainPatch* neighbor = NeighborNode(node, d, &owner);
        if (neighbor == nullptr || neighbor->state != TerrainPatch::kHidden)
            continue;
        TerrainPatch* parent = owner->Parent(*neighbor);
        if (parent != nullptr && parent->state == TerrainPatch::kHidden)
            owner->SplitCoarserAncestor(*parent);
    }
}

// Gets the hidden node drawn by splitting the drawn ancestor above it level by level, the
// recursion taking the upper levels first. For a level 1 node under a drawn level 3 patch, level 3
// is split into level 2, then level 2 into level 1. Under a hidden root nothing changes.
void TerrainRenderer::SplitCoarserAncestor(TerrainPatch& node)
{
    TerrainPatch* parent = Parent(node);
    if (parent == nullptr)
        return;
    if (parent->state == TerrainPatch::kHidden)
        SplitCoarserAncestor(*parent);
    if (parent->state != TerrainPatch::kDrawn)
        return;
    for (int i = 0; i < 4; ++i)
    {
        TerrainPatch& child = *Child(*parent, i);
        child.state = TerrainPatch::kDrawn;
        child.near = child.bounds.SqrDistanceToPoint(m_CameraPosition) < m_BasemapDistanceSqr;
        MarkDescendants(child, TerrainPatch::kHidden);
    }
    // Marked split before the children look around, so their search sees the new state.
    parent->state = TerrainPatch::kSplit;
    // The new patches can themselves be two levels finer than something beside them, so the
    // balancing spreads from here. It ends because step 2 never undoes a split.
    for (int i = 0; i < 4; ++i)
        ForceSplit(*Child(*parent, i));
}

void TerrainRenderer::RenderStep3(Camera* camera, int layer, bool castShadows)
{
    m_Layer = layer;
    m_Camera = camera;
    m_CastShadows = castShadows;
    if (camera == nullptr || m_TerrainData.Resolve() == nullptr || m_Patches.empty())
        return;
    m_SplatMaterialArray = m_SplatMaterials->GetSplatMaterials(m_SplatMaterialCount);
    m_BasemapMaterial = m_SplatMaterials->GetBasemapMaterial();
    UpdateMeshes(Node(0, 0, m_Levels));
}

// A clear bit means a coarser neighbour. A missing neighbour counts as set, and a finer one does
// the stitching from its own side. If only the +x neighbour is hidden, the mask is 1 + 4 + 8 = 13.
int TerrainRenderer::ComputeEdgeMask(const TerrainPatch& node)
{
    int mask = 0;
    for (int d = 0; d < 4; ++d)
    {
        const TerrainPatch* neighbor = NeighborNode(node, d, nullptr);
        if (neighbor == nullptr || neighbor->state == TerrainPatch::kSplit || neighbor->state == TerrainPatch::kDrawn)
            mask |= 1 << d;
    }
    return mask;
}

void TerrainRenderer::UpdateMeshes(TerrainPatch& node)
{
    if (node.state == TerrainPatch::kDrawn)
    {
        const int mask = ComputeEdgeMask(node);
        if (node.previousState == TerrainPatch::kDrawn && node.mesh != nullptr)
        {
            // While the error is infinite, the vertices are refilled at every step 3; otherwise
            // the existing ones are reused.
            if (std::isinf(node.error))
            {
                TerrainData* data = m_TerrainData.Resolve();
                // SetTerrainData may have replaced the data since the last fill, so the records it
                // reads are refreshed first.
                m_NeighborRecord.terrainData = data;
                for (TerrainRenderer* neighbor : m_Neighbors)
                    if (neighbor != nullptr)
                        neighbor->m_NeighborRecord.terrainData = neighbor->m_TerrainData.Resolve();
                data->GetHeightmap().FillPatchMesh(*node.mesh, node.x, node.z, node.level, &m_NeighborRecord);
                ++m_Counters.vertexRefills;
            }
            if (mask != node.edgeMask)
                SetPatchIndices(node, mask);
        }
        else
        {
            BuildPatchMesh(node, mask);
        }
        Emit(node);
        // The walk does not go below a drawn node, so meshes left from when it was split must be
        // released here.
        if (node.previousState == TerrainPatch::kSplit && node.level > 0)
            for (int i = 0; i < 4; ++i)
                ReleaseSubtree(*Child(node, i));
    }
    else if (node.state == TerrainPatch::kSplit)
    {
        if (node.previousState == TerrainPatch::kDrawn)
            DestroyMesh(node);
        if (node.level > 0)
            for (int i = 0; i < 4; ++i)
                UpdateMeshes(*Child(node, i));
    }
    else
    {
        if (node.previousState == TerrainPatch::kSplit && node.level > 0)
            for (int i = 0; i < 4; ++i)
                ReleaseSubtree(*Child(node, i));
        else if (node.previousState == TerrainPatch::kDrawn)
            DestroyMesh(node);
    }
    // Set last, since the branches above decide by the state of the previous step 3.
    node.previousState = node.state;
}

// Goes by previousState, which tells where meshes were left; state already describes the new
// selection. A node recorded as hidden has no meshes below it, and neither has a drawn one, so the
// walk ends at both.
void TerrainRenderer::ReleaseSubtree(TerrainPatch& node)
{
    if (node.previousState == TerrainPatch::kHidden)
        return;
    if (node.previousState == TerrainPatch::kDrawn)
        DestroyMesh(node);
    else if (node.level > 0)
        for (int i = 0; i < 4; ++i)
            ReleaseSubtree(*Child(node, i));
    node.previousState = TerrainPatch::kHidden;
}

// The strip stays owned by the generator and is shared by patches with the same mask. Remembering
// the mask lets UpdateMeshes skip this while it is unchanged.
void TerrainRenderer::SetPatchIndices(TerrainPatch& node, int mask)
{
    unsigned count = 0;
    const std::uint16_t* strip = TerrainIndexGenerator::GetPatchIndexStrip(static_cast<unsigned>(mask), count);
    Heightmap::SetPatchIndices(*node.mesh, strip, count);
    node.edgeMask = mask;
    ++m_Counters.indexChanges;
}

void TerrainRenderer::BuildPatchMesh(TerrainPatch& node, int mask)
{
    if (node.mesh != nullptr)
        DestroyMesh(node);
    TerrainData* data = m_TerrainData.Resolve();
    node.mesh = CreateMeshFromCode(0, kMemTerrain);
    // The caller still records the patch as drawn, but with a null mesh the next step 3 comes back
    // here and tries again.
    if (node.mesh == nullptr)
        return;
    ++m_Counters.meshesCreated;
    node.mesh->SetHideFlags(kHideDontSave);
    const Heightmap& map = data->GetHeightmap();
    // These bounds leave out m_Position because Emit places the mesh with a translation;
    // node.bounds includes it.
    node.mesh->SetBounds(map.GetPatchBounds(node.x, node.z, node.level));
    m_NeighborRecord.terrainData = data;
    for (TerrainRenderer* neighbor : m_Neighbors)
        if (neighbor != nullptr)
            neighbor->m_NeighborRecord.terrainData = neighbor->m_TerrainData.Resolve();
    map.FillPatchMesh(*node.mesh, node.x, node.z, node.level, &m_NeighborRecord);
    SetPatchIndices(node, mask);
}

void TerrainRenderer::DestroyMesh(TerrainPatch& node)
{
    if (node.mesh == nullptr)
        return;
    DestroySingleObject(node.mesh);
    node.mesh = nullptr;
    ++m_Counters.meshesDestroyed;
}

// A near patch gets one renderer per splat material, all sharing its mesh, and a far one a single
// renderer with the basemap material.
void TerrainRenderer::Emit(TerrainPatch& node)
{
    if (node.mesh == nullptr)
        return;
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    const auto emit = [&](Tovak::Material* material) {
        auto* renderer = new IntermediateRenderer(matrix, node.mesh, PPtr<Tovak::Material>(material), m_Layer,
                                                  m_CastShadows, true, 0);
        if (renderer == nullptr)
            return;
        renderer->SetLightmapIndexInt(m_LightmapIndex);
        AddIntermediateRenderer(renderer, m_Camera);
        ++m_Counters.renderersEmitted;
    };
    if (node.near)
    {
        for (int i = 0; i < m_SplatMaterialCount; ++i)
            emit(m_SplatMaterialArray[i]);
    }
    else
    {
        emit(m_BasemapMaterial);
    }
}

// With every node hidden again, step 3 draws nothing until step 1 has selected patches anew.
void TerrainRenderer::CleanupMeshes()
{
    for (TerrainPatch& node : m_Patches)
    {
        if (node.state == TerrainPatch::kDrawn || node.mesh != nullptr)
            DestroyMesh(node);
        node.state = TerrainPatch::kHidden;
        node.previousState = TerrainPatch::kHidden;
    }
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->Cleanup();
}

void TerrainRenderer::ReloadAll()
{
    // Meshes go first: a new level count changes which patch an index stands for, and a shorter
    // vector would drop nodes that still hold a mesh.
    CleanupMeshes();
    if (TerrainData* data = m_TerrainData.Resolve())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    m_SplatMaterials = std::make_unique<SplatMaterials>(m_TerrainData);
    BuildTree();
}

// States are left alone, so the new bounds count from the next step 1 on.
void TerrainRenderer::ReloadBounds()
{
    TerrainData* data = m_TerrainData.Resolve();
    if (data == nullptr)
        return;
    for (TerrainPatch& node : m_Patches)
        node.bounds = WorldPatchBounds(data->GetHeightmap(), node.x, node.z, node.level, m_Position);
}

// Step 3 stops refilling a patch once its error is finite again.
void TerrainRenderer::ReloadPrecomputedError()
{
    TerrainData* data = m_TerrainData.Resolve();
    if (data == nullptr)
        return;
    for (TerrainPatch& node : m_Patches)
        node.error = data->GetHeightmap().GetPatchError(node.x, node.z, node.level);
}

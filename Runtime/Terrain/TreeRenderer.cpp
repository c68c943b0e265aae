/*
 * Draws a terrain's trees for a camera: near ones as meshes that bend in the wind, farther ones as
 * flat quads textured from the imposter. The constructor copies the database's trees into a binary
 * tree of cells divided by vertical planes. Render culls those cells into whole-cell billboard
 * batches, loose billboards and mesh trees, then queues renderers for them on the camera. Cell
 * batches survive from one call to the next while they stay in use. Because cells hold copies, a
 * change to the database shows only after ReloadTrees or InjectTree. Billboards and mesh trees
 * share one property block, so the billboards are queued before RenderMeshTrees refills it.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/Export/PerlinNoise.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Utilities/LogAssert.h"
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace
{
constexpr int kHideAndDontSave = 13;
constexpr int kDontSave = 4;
constexpr int kAfterLoadFromCode = 4;
// Number of light slots Render writes on each call; the slot number is appended to the global
// property names, giving suffixes 0 to 3.
constexpr int kTreeLightCount = 4;
// A leaf may outgrow the build limit through injected trees, up to twice that limit, so that a
// single added tree rarely forces a rebuild of all cells.
constexpr int kMaxInjectedLeafTrees = 2 * TreeRenderer::kCellTreeLimit;
// Position, colour, first and second texture coordinate.
constexpr std::uint32_t kBillboardChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                             (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
constexpr float kDegreesToRadians = kPI / 180.0f;

// Horizontal direction from a cell towards the camera, indexed by the column + row that Cull
// computes. Columns 0 to 2 run from low to high x, rows 0, 3 and 6 from high to low z. Entry 4 is
// zero: the camera is then within the cell's x and z range and no direction is preferred.
const Vector3f kSectorDirections[9] = {
    Vector3f(-1.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f),  Vector3f(1.0f, 0.0f, 1.0f),
    Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f),  Vector3f(1.0f, 0.0f, 0.0f),
    Vector3f(-1.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(1.0f, 0.0f, -1.0f),
};

// Names are looked up per use: a cached ID would outlive a reset of the name registry.
FastPropertyName Name(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// Goes through a min/max box because the stored form is a centre and an extent, which cannot be
// extended by a corner directly.
void GrowBy(AABB& bounds, const AABB& box)
{
    MinMaxAABB grown(bounds.GetMin(), bounds.GetMax());
    grown.Encapsulate(box.GetMin());
    grown.Encapsulate(box.GetMax());
    bounds.FromMinMaxAABB(grown);
}

// Squared distance across the ground from a point to the box, 0 when the point lies within its x
// and z range; height is ignored. For a box from 10 to 20 on both axes and a point at x 7, z 24,
// dx is 3 and dz is 4, giving 25.
float SqrDistanceXZ(const AABB& bounds, const Vector3f& point)
{
    const Vector3f low = bounds.GetMin();
    const Vector3f high = bounds.GetMax();
    const float dx = point.x < low.x ? low.x - point.x : (point.x > high.x ? point.x - high.x : 0.0f);
    const float dz = point.z < low.z ? low.z - point.z : (point.z > high.z ? point.z - high.z : 0.0f);
    return dx * dx + dz * dz;
}

// Falls back to +z when there is no object or no transform, so callers get a usable unit direction
// without testing for null.
Vector3f ForwardOf(Tovak::GameObject* gameObject)
{
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? RotateVectorByQuaternion(transform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f))
                                : Vector3f(0.0f, 0.0f, 1.0f);
}

void SetGlobalVector(const std::string& name, const Vector4f& value)
{
    if (ShaderLang::GlobalShaderProperties != nullptr)
        ShaderLang::GlobalShaderProperties->SetVector(Name(name.c_str()), value);
}

ColorRGBAf MultiplyColors(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Two triangles per quad, the quads in the given order (k names vertices 4k to 4k + 3).
std::vector<std::uint16_t> QuadIndices(const std::vector<int>& order)
{
    std::vector<std::uint16_t> indices;
    indices.reserve(order.size() * 6);
    for (int k : order)
    {
        // Indices are 16 bits wide, so k may not exceed 16383 (4 * 16383 + 3 = 65535). Quad 2
        // yields 8, 9, 10 and 10, 9, 11, which matches the corner order FillBillboards writes:
        // bottom left, bottom right, top left, top right.
        const auto v = static_cast<std::uint16_t>(k * 4);
        for (int offset : {0, 1, 2, 2, 1, 3})
            indices.push_back(static_cast<std::uint16_t>(v + offset));
    }
    return indices;
}

bool DeviceSupportsImposters()
{
    return RenderTexture::IsEnabled() && GetGraphicsCaps().hasVertexPrograms;
}
} // namespace

TreeCell::~TreeCell()
{
    DestroyMeshes();
}

// Goes by instance ID instead of by pointer, since the engine may have destroyed the meshes
// already at shutdown. Returning the state to kNoMesh is what makes Cull refill the cell the next
// time it is drawn as a batch.
void TreeCell::DestroyMeshes()
{
    for (int id : meshIDs)
        DestroyOwnedObject(id);
    meshes.clear();
    meshIDs.clear();
    state = kNoMesh;
}

// Without a single prototype material there is nothing to draw, and the renderer stays inert:
// m_Database and m_Root remain null, which Render, InjectTree and BuildCellTree test for.
TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& position, int lightmapIndex)
    : m_LightmapIndex(lightmapIndex)
{
    bool anyMaterial = false;
    for (const auto& prototype : database.GetRenderPrototypes())
        anyMaterial = anyMaterial || !prototype->materials.empty();
    if (!anyMaterial)
        return;
    // The order from here on matters. CreateImposter dereferences the database, the billboard
    // material needs the imposter's texture, and BuildCellTree needs the terrain size and position
    // to place trees in the world.
    m_Database = &database;
    if (const TerrainData* owner = database.GetOwner())
        m_TerrainSize = owner->GetHeightmap().GetSize();
    m_Position = position;
    CreateImposter();
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/TerrainEngine/BillboardTree") : nullptr;
    if (shader == nullptr)
        LogMessage("Unable to find Hidden/TerrainEngine/BillboardTree shader", 0, TovakSourceFile(__FILE__), __LINE__,
                   kLogModeLog);
    else
        m_BillboardMaterial = Tovak::Material::CreateMaterialFromShader(shader, kHideAndDontSave);
    // The ID is kept beside the pointer so that Cleanup can destroy the material without touching
    // an object that may be gone.
    m_BillboardMaterialID = m_BillboardMaterial != nullptr ? m_BillboardMaterial->GetInstanceID() : 0;
    const FastPropertyName mainTex = Name("_MainTex");
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(mainTex))
        m_BillboardMaterial->SetTexture(mainTex, m_Imposter->GetTexture());
    BuildCellTree();
}

TreeRenderer::~TreeRenderer()
{
    Cleanup();
}

void TreeRenderer::CreateImposter()
{
    // The old imposter is released before the new one is built; assigning alone would have both
    // alive for a moment.
    m_Imposter.reset();
    m_Imposter = std::make_unique<ImposterRenderTexture>(*m_Database);
}

// Releases what the renderer owns and leaves it inert. The visible list holds raw pointers into
// the cell tree, so it is walked and cleared before m_Root lets the cells go.
void TreeRenderer::Cleanup()
{
    for (TreeCell* cell : m_VisibleCells)
        cell->DestroyMeshes();
    m_VisibleCells.clear();
    for (int id : m_LooseMeshIDs)
        DestroyOwnedObject(id);
    m_LooseMeshes.clear();
    m_LooseMeshIDs.clear();
    DestroyOwnedObject(m_BillboardMaterialID);
    m_BillboardMaterial = nullptr;
    m_BillboardMaterialID = 0;
    m_Imposter.reset();
    m_Root.reset();
    m_MeshTrees.clear();
    m_PropertyBlock.Clear();
    m_Database = nullptr;
}

void TreeRenderer::InvalidateImposters()
{
    if (m_Imposter != nullptr)
        m_Imposter->InvalidateAngles();
}

// Tree positions are fractions of the terrain. With a terrain 2000 wide placed at x = 100, a tree
// at 0.25 stands at x = 600.
Vector3f TreeRenderer::WorldPosition(const TreeInstance& tree) const
{
    return Vector3f(tree.position.x * m_TerrainSize.x + m_Position.x, tree.position.y * m_TerrainSize.y + m_Position.y,
                    tree.position.z * m_TerrainSize.z + m_Position.z);
}

// Returns null for an index outside the render prototypes, including the -1 that trees carry while
// the database has no prototypes.
const TreeDatabase::Prototype* TreeRenderer::PrototypeOf(const TreeInstance& tree) const
{
    const auto& prototypes = m_Database->GetRenderPrototypes();
    if (tree.index < 0 || static_cast<size_t>(tree.index) >= prototypes.size())
        return nullptr;
    return prototypes[static_cast<size_t>(tree.index)].get();
}

// World box of one tree: the prototype's bounds scaled by width in x and z and by height in y,
// then moved to the tree's position. Without a prototype it shrinks to a point there.
AABB TreeRenderer::TreeBox(const TreeInstance& tree) const
{
    const Vector3f w = WorldPosition(tree);
    const TreeDatabase::Prototype* p = PrototypeOf(tree);
    if (p == nullptr)
        return AABB(w, Vector3f(0.0f, 0.0f, 0.0f));
    const float ws = tree.widthScale;
    const float hs = tree.heightScale;
    const Vector3f& c = p->bounds.m_Center;
    const Vector3f& e = p->bounds.m_Extent;
    return AABB(w + Vector3f(ws * c.x, hs * c.y, ws * c.z), Vector3f(ws * e.x, hs * e.y, ws * e.z));
}

// Needs at least one tree, as the box starts as a point at the first one. Starting from a default
// box instead would pull the terrain's cells towards wherever that box lies.
void TreeRenderer::ComputeCellBounds(TreeCell& cell)
{
    cell.bounds = AABB(WorldPosition(cell.trees.front()), Vector3f(0.0f, 0.0f, 0.0f));
    for (const TreeInstance& tree : cell.trees)
        GrowBy(cell.bounds, TreeBox(tree));
    std::vector<int> used;
    used.reserve(cell.trees.size());
    for (const TreeInstance& tree : cell.trees)
        used.push_back(tree.index);
    // Sorting first lets unique drop all repeats, not just neighbouring ones: indices 2, 0, 2 end
    // as 0, 2.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    cell.prototypes.swap(used);
}

// Takes the trees and divides them recursively until a cell holds at most kCellTreeLimit. A cell
// that is divided keeps its bounds and plane but gives its trees to its children, so trees are
// found in leaves only.
void TreeRenderer::BuildCell(TreeCell& cell, std::vector<TreeInstance>&& trees)
{
    cell.trees = std::move(trees);
    if (cell.trees.empty())
        return;
    ComputeCellBounds(cell);
    if (cell.trees.size() <= static_cast<size_t>(kCellTreeLimit))
        return;
    // The split uses the trees' positions, not the cell's bounds: a wide crown at the edge would
    // otherwise shift the plane away from the middle of the trees.
    MinMaxAABB positions(WorldPosition(cell.trees.front()), WorldPosition(cell.trees.front()));
    for (const TreeInstance& tree : cell.trees)
        positions.Encapsulate(WorldPosition(tree));
    const AABB box(positions);
    // Trees standing on practically the same spot cannot be separated by a vertical plane, so the
    // cell stays a leaf however many it holds.
    if (box.m_Extent.x < 1e-6f && box.m_Extent.z < 1e-6f)
        return;
    // Cuts the longer horizontal side in the middle. For trees spanning x 100 to 300 and z 50 to
    // 90 the extents are 100 and 20, so the normal is +x and d is -200; a tree at x 250 gives 50
    // and goes left, the positive side. Insert and Cull rely on the same convention.
    const Vector3f normal = box.m_Extent.x > box.m_Extent.z ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f);
    const float d = -Dot(normal, box.m_Center);
    std::vector<TreeInstance> left;
    std::vector<TreeInstance> right;
    for (const TreeInstance& tree : cell.trees)
        (Dot(WorldPosition(tree), normal) + d > 0.0f ? left : right).push_back(tree);
    // If rounding leaves all trees on one side, recursing would repeat the same split without end,
    // so the cell remains a leaf.
    if (left.empty() || right.empty())
        return;
    cell.splitNormal = normal;
    cell.splitDistance = d;
    cell.trees.clear();
    cell.trees.shrink_to_fit();
    cell.prototypes.clear();
    cell.left = std::make_unique<TreeCell>();
    cell.right = std::make_unique<TreeCell>();
    BuildCell(*cell.left, std::move(left));
    BuildCell(*cell.right, std::move(right));
}

void TreeRenderer::BuildCellTree()
{
    // Must come before the root is reset, since these are raw pointers to cells about to be
    // destroyed.
    m_VisibleCells.clear();
    m_Root.reset();
    if (m_Database == nullptr)
        return;
    // A tree whose index names no prototype has nothing to be drawn with.
    std::vector<TreeInstance> trees;
    trees.reserve(m_Database->GetInstances().size());
    for (const TreeInstance& tree : m_Database->GetInstances())
        if (PrototypeOf(tree) != nullptr)
            trees.push_back(tree);
    // Leaves m_Root null when nothing can be drawn; Render then returns early and InjectTree
    // rebuilds instead of inserting.
    if (trees.empty() || m_Database->GetRenderPrototypes().empty())
        return;
    m_Root = std::make_unique<TreeCell>();
    BuildCell(*m_Root, std::move(trees));
}

void TreeRenderer::ReloadTrees()
{
    BuildCellTree();
}

// Walks down to the leaf on the tree's side of each plane, widening the bounds on the way so that
// culling a parent cannot hide the new tree. Returns false when the leaf is full; by then its
// meshes are gone and the parents have grown, so the caller has to rebuild.
bool TreeRenderer::Insert(TreeCell& cell, const TreeInstance& tree)
{
    const AABB box = TreeBox(tree);
    if (!cell.IsLeaf())
    {
        GrowBy(cell.bounds, box);
        TreeCell& next = Dot(WorldPosition(tree), cell.splitNormal) + cell.splitDistance > 0.0f ? *cell.left : *cell.right;
        return Insert(next, tree);
    }
    // The existing billboards lack the new tree, so both the meshes and the remembered sort order
    // are discarded, and the next Cull that batches this cell builds them again.
    cell.sortedSector = -1;
    cell.DestroyMeshes();
    if (cell.trees.size() >= static_cast<size_t>(kMaxInjectedLeafTrees))
        return false;
    const bool wasEmpty = cell.trees.empty();
    cell.trees.push_back(tree);
    if (wasEmpty)
        cell.bounds = AABB(WorldPosition(tree), Vector3f(0.0f, 0.0f, 0.0f));
    GrowBy(cell.bounds, box);
    ComputeCellBounds(cell);
    return true;
}

// Adds one tree without rebuilding where it can. The fallback reads the database's instances again
// and knows nothing of the argument, so the tree must already be in the database or the rebuild
// will leave it out.
void TreeRenderer::InjectTree(const TreeInstance& tree)
{
    if (m_Database == nullptr)
        return;
    if (m_Root == nullptr || PrototypeOf(tree) == nullptr || !Insert(*m_Root, tree))
        BuildCellTree();
}

// Writes four vertices per tree, in list order, into as many meshes as needed, reusing those
// already there and destroying the surplus. The mesh and ID lists stay parallel. Without indices
// the meshes cannot be drawn until SortBillboards has supplied them.
void TreeRenderer::FillBillboards(std::vector<Mesh*>& meshes, std::vector<int>& meshIDs,
                                  const std::vector<TreeInstance>& trees, bool withIndices)
{
    // Rounds up: one tree more than kMaxBillboardsPerMesh takes two meshes, and an empty list
    // takes none, which makes the loop below destroy them all.
    const size_t chunkCount = (trees.size() + kMaxBillboardsPerMesh - 1) / kMaxBillboardsPerMesh;
    while (meshes.size() > chunkCount)
    {
        DestroyOwnedObject(meshIDs.back());
        meshes.pop_back();
        meshIDs.pop_back();
    }
    const std::vector<Rectf>& areas = m_Imposter->GetAreas();
    for (size_t chunk = 0; chunk < chunkCount; ++chunk)
    {
        if (chunk == meshes.size())
        {
            Mesh* mesh = CreateMeshFromCode(kAfterLoadFromCode, kMemTerrain);
            if (mesh == nullptr)
                return;
            mesh->SetHideFlags(kDontSave);
            mesh->SetName("tree billboard");
            meshes.push_back(mesh);
            meshIDs.push_back(mesh->GetInstanceID());
        }
        Mesh& mesh = *meshes[chunk];
        const size_t first = chunk * kMaxBillboardsPerMesh;
        const size_t count = std::min<size_t>(kMaxBillboardsPerMesh, trees.size() - first);
        mesh.Clear(false);
        mesh.ResizeVertices(static_cast<std::uint32_t>(count * 4), kBillboardChannels);
        // The channel accessors are fetched after the resize because they refer to the vertex
        // storage it sets up.
        const VertexData& data = mesh.GetVertexData();
        auto positions = data.GetVector3Channel(kShaderChannelVertex);
        auto colors = data.GetColorChannel(kShaderChannelColor);
        auto uv0 = data.GetVector2Channel(kShaderChannelTexCoord0);
        auto uv1 = data.GetVector2Channel(kShaderChannelTexCoord1);
        MinMaxAABB bounds;
        bool anyBounds = false;
        for (size_t k = 0; k < count; ++k)
        {
            const TreeInstance& tree = trees[first + k];
            const Vector3f w = WorldPosition(tree);
            const TreeDatabase::Prototype* p = PrototypeOf(tree);
            const ColorRGBA32 color(MultiplyColors(ColorRGBAf(tree.color), ColorRGBAf(tree.lightmapColor)));
            Rectf area;
            // A tree without a prototype keeps these zeros and becomes a quad of no size. It still
            // takes its four vertices, so quad k remains tree first + k.
            float a = 0.0f, s = 0.0f, below = 0.0f, above = 0.0f;
            if (p != nullptr)
            {
                if (static_cast<size_t>(tree.index) < areas.size())
                    area = areas[static_cast<size_t>(tree.index)];
                const float width = p->treeWidth;
                const float height = p->treeHeight;
                const float top = p->treeVisibleHeight;
                // A tree wider than it is high is padded to a square. With width 6, height 4,
                // visible height 3 and scales of 1, pad is 1, below is 2 and above is 4: together
                // 6, the width. Otherwise pad is 0 and the two add up to the height.
                const float pad = width > height ? (width - height) * 0.5f : 0.0f;
                a = width * tree.widthScale * 0.5f;
                s = std::max(width, height) * tree.widthScale * 0.5f;
                below = tree.heightScale * (height - top + pad);
                above = tree.heightScale * (top + pad);
                const Vector3f centre(w.x, w.y + tree.heightScale * (top - height * 0.5f), w.z);
                const Vector3f extent(a, height * tree.heightScale * 0.5f, a);
                // The first box replaces the initial value outright, so the default contents of
                // the box never enter the result.
                if (!anyBounds)
                    bounds = MinMaxAABB(centre - extent, centre + extent);
                bounds.Encapsulate(centre - extent);
                bounds.Encapsulate(centre + extent);
                anyBounds = true;
            }
            const Vector2f first0[4] = {Vector2f(area.x, -s), Vector2f(area.x + area.width, -s), Vector2f(area.x, s),
                                        Vector2f(area.x + area.width, s)};
            const Vector2f second[4] = {Vector2f(-a, -below), Vector2f(a, -below), Vector2f(-a, above),
                                        Vector2f(a, above)};
            for (int v = 0; v < 4; ++v)
            {
                const auto at = static_cast<int>(k * 4) + v;
                // All four corners share the tree's position; their offsets travel in the texture
                // coordinates. uv1 holds the sideways and vertical offsets, uv0 the horizontal
                // place in the imposter texture and the signed half size.
                positions[at] = w;
                colors[at] = color;
                uv0[at] = first0[v];
                uv1[at] = second[v];
            }
        }
        if (withIndices)
        {
            std::vector<int> order(count);
            // The list order serves as drawing order here: Render passes the loose billboards
            // already sorted from far to near.
            std::iota(order.begin(), order.end(), 0);
            const std::vector<std::uint16_t> indices = QuadIndices(order);
            mesh.SetIndices(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, Mesh::k16BitIndices);
        }
        mesh.SetChannelsDirty(mesh.GetAvailableChannels(), withIndices);
        // Bounds are set by hand because the vertices of a quad coincide, so a box around them
        // would leave out the tree's width and height.
        mesh.SetBounds(anyBounds ? AABB(bounds) : AABB());
    }
}

// Rewrites only the indices, so a change of sector costs no new vertices. Each mesh is sorted on
// its own, with the same division into chunks as FillBillboards; the cell's trees must not have
// changed since that call, which Insert ensures by dropping the meshes.
void TreeRenderer::SortBillboards(TreeCell& cell, int sector)
{
    ++m_SectorSorts;
    const Vector3f& direction = kSectorDirections[sector];
    for (size_t chunk = 0; chunk < cell.meshes.size(); ++chunk)
    {
        const size_t first = chunk * kMaxBillboardsPerMesh;
        const size_t count = std::min<size_t>(kMaxBillboardsPerMesh, cell.trees.size() - first);
        std::vector<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        if (sector != 4)
        {
            std::vector<float> keys(count);
            for (size_t k = 0; k < count; ++k)
                keys[k] = Dot(NormalizeVector3OrZero(cell.trees[first + k].position), direction);
            // Quads with the lowest projection on the camera's direction are drawn first. The
            // stable sort keeps equal keys in list order, so the result is the same each time.
            std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
        }
        const std::vector<std::uint16_t> indices = QuadIndices(order);
        Mesh& mesh = *cell.meshes[chunk];
        // The bounds from FillBillboards are put back after the indices are set, so they hold
        // whatever SetIndices does to them.
        const AABB bounds = mesh.GetBounds();
        mesh.SetIndices(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, Mesh::k16BitIndices);
        mesh.SetBounds(bounds);
    }
}

// Sorts what the camera can see into three groups: leaves wholly beyond the mesh limit join
// m_VisibleCells as batches, while nearer leaves are taken apart tree by tree into m_MeshTrees and
// looseBillboards. The limits and lists must have been set up by Render.
void TreeRenderer::Cull(TreeCell& cell, const Plane* planes, const Vector3f& camera,
                        std::vector<TreeInstance>& looseBillboards)
{
    const float d2 = SqrDistanceXZ(cell.bounds, camera);
    if (m_TreeDistanceSqr < d2 || !IntersectAABBFrustumFull(cell.bounds, planes))
        return;
    if (!cell.IsLeaf())
    {
        // The child on the far side of the plane is visited first, so cells enter m_VisibleCells
        // from back to front. A camera on the positive side is on the left child's side, hence
        // right comes first.
        if (Dot(camera, cell.splitNormal) + cell.splitDistance > 0.0f)
        {
            Cull(*cell.right, planes, camera, looseBillboards);
            Cull(*cell.left, planes, camera, looseBillboards);
        }
        else
        {
            Cull(*cell.left, planes, camera, looseBillboards);
            Cull(*cell.right, planes, camera, looseBillboards);
        }
        return;
    }
    if (m_MeshLimitSqr < d2)
    {
        const Vector3f low = cell.bounds.GetMin();
        const Vector3f high = cell.bounds.GetMax();
        // Picks the entry of kSectorDirections. A camera beyond the high x side and level with the
        // cell in z gives column 2 and row 3, so sector 5, direction +x.
        const int column = camera.x > high.x ? 2 : (camera.x > low.x ? 1 : 0);
        const int row = camera.z > high.z ? 0 : (camera.z > low.z ? 3 : 6);
        cell.currentSector = column + row;
        // Cells marked kKept by Render still have valid meshes and skip this. After a refill
        // sortedSector is -1, which matches no sector and so forces the sort that supplies the
        // indices.
        if (cell.state == TreeCell::kNoMesh)
        {
            cell.DestroyMeshes();
            FillBillboards(cell.meshes, cell.meshIDs, cell.trees, false);
            cell.sortedSector = -1;
        }
        cell.state = TreeCell::kUsed;
        m_VisibleCells.push_back(&cell);
        if (cell.currentSector != cell.sortedSector)
        {
            cell.sortedSector = cell.currentSector;
            SortBillboards(cell, cell.currentSector);
        }
        return;
    }
    for (TreeInstance& tree : cell.trees)
    {
        if (!IntersectAABBFrustumFull(TreeBox(tree), planes))
            continue;
        const Vector3f w = WorldPosition(tree);
        const float dx = w.x - camera.x;
        const float dz = w.z - camera.z;
        // Squared horizontal distance, like the limits it is compared with. It is written to the
        // cell's own copy and goes along with the tree into the lists, where Render sorts by it.
        tree.temporaryDistance = dx * dx + dz * dz;
        if (tree.temporaryDistance < m_MeshLimitSqr)
            m_MeshTrees.push_back(tree);
        else if (tree.temporaryDistance < m_TreeDistanceSqr)
            looseBillboards.push_back(tree);
    }
}

// Queues one renderer per mesh with the property block as it stands, so Render has to fill in the
// billboard vectors beforehand.
void TreeRenderer::EmitBillboards(const std::vector<Mesh*>& meshes, Camera& camera, int layer)
{
    if (m_BillboardMaterial == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    for (Mesh* mesh : meshes)
    {
        auto* renderer = new IntermediateRenderer(identity, mesh, PPtr<Tovak::Material>(m_BillboardMaterial), layer,
                                                  true, true, 0);
        if (renderer == nullptr)
            continue;
        renderer->SetPropertyBlock(m_PropertyBlock);
        AddIntermediateRenderer(renderer, &camera);
    }
}

void TreeRenderer::Render(Camera* camera, const std::vector<Light*>& lights, float billboardDistance,
                          float treeDistance, float crossFadeLength, int maxMeshTrees, int layer)
{
    m_LastLightCount = static_cast<int>(lights.size());
    if (m_Root == nullptr || m_Database == nullptr || camera == nullptr)
        return;
    // Imposter support can differ from when the imposter was made. The replacement has its own
    // texture, so the billboard material must be pointed at it.
    if (DeviceSupportsImposters() != m_Imposter->IsSupported())
    {
        CreateImposter();
        const FastPropertyName mainTex = Name("_MainTex");
        if (m_BillboardMaterial != nullptr)
            m_BillboardMaterial->SetTexture(mainTex, m_Imposter->GetTexture());
    }
    const bool supported = m_Imposter->IsSupported();
    // Without imposters the tree distance shrinks to the mesh distance with no fade zone. Both
    // squared limits are then equal, so Cull finds nothing to draw as a billboard batch.
    if (!supported)
    {
        treeDistance = billboardDistance;
        crossFadeLength = 0.0f;
    }
    const float meshDistance = std::min(billboardDistance, treeDistance);
    // The fade zone may not reach past the tree distance. With mesh distance 50 and a requested
    // fade of 5, a tree distance of 200 gives a mesh limit of 55 squared, 3025; a tree distance of
    // 52 cuts the fade to 2 and the limit to 2704.
    crossFadeLength = crossFadeLength < 0.0f ? 0.0f : std::min(crossFadeLength, treeDistance - meshDistance);
    m_MeshDistance = meshDistance;
    m_CrossFadeLength = crossFadeLength;
    m_TreeDistanceSqr = treeDistance * treeDistance;
    m_MeshLimitSqr = (meshDistance + crossFadeLength) * (meshDistance + crossFadeLength);

    Tovak::GameObject* cameraObject = camera->GetGameObject();
    Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryComponent<Transform>() : nullptr;
    const Vector3f cameraPosition = cameraTransform != nullptr ? cameraTransform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f forward = ForwardOf(cameraObject);
    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);

    // Finds the batches that went out of use: cells used last time are marked kKept, Cull marks
    // those it uses again as kUsed, and whatever is still kKept afterwards loses its meshes. The
    // copy is needed because Cull refills the member list.
    const std::vector<TreeCell*> previous = m_VisibleCells;
    for (TreeCell* cell : previous)
        if (cell->state == TreeCell::kUsed)
            cell->state = TreeCell::kKept;
    m_VisibleCells.clear();
    m_MeshTrees.clear();
    std::vector<TreeInstance> looseBillboards;
    Cull(*m_Root, planes, cameraPosition, looseBillboards);
    for (TreeCell* cell : previous)
        if (cell->state == TreeCell::kKept)
            cell->DestroyMeshes();

    const auto farthestFirst = [](const TreeInstance& a, const TreeInstance& b) {
        return a.temporaryDistance > b.temporaryDistance;
    };
    std::stable_sort(m_MeshTrees.begin(), m_MeshTrees.end(), farthestFirst);
    // Over the limit, the farthest trees turn into billboards. With 120 mesh trees and a limit of
    // 50, the first 70 in the far-to-near list move over. A negative limit counts as 0.
    const size_t keep = static_cast<size_t>(std::max(maxMeshTrees, 0));
    if (m_MeshTrees.size() > keep)
    {
        const auto excess = static_cast<std::ptrdiff_t>(m_MeshTrees.size() - keep);
        looseBillboards.insert(looseBillboards.end(), m_MeshTrees.begin(), m_MeshTrees.begin() + excess);
        m_MeshTrees.erase(m_MeshTrees.begin(), m_MeshTrees.begin() + excess);
    }
    // Sorted only now, because the trees moved over above were appended behind the ones from Cull.
    std::stable_sort(looseBillboards.begin(), looseBillboards.end(), farthestFirst);

    const int lightCount = static_cast<int>(lights.size());
    for (int j = 0; j < kTreeLightCount; ++j)
    {
        const std::string suffix = std::to_string(j);
        Light* light = j < lightCount ? lights[static_cast<size_t>(j)] : nullptr;
        if (light == nullptr)
        {
            // Global properties outlast the call, so an unused slot is blacked out; otherwise a
            // light from an earlier call would go on shining on the trees.
            SetGlobalVector("_TerrainTreeLightColors" + suffix, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            continue;
        }
        const Vector3f d = ForwardOf(light->GetGameObject());
        // Negated, so the vector points from the tree towards the light.
        SetGlobalVector("_TerrainTreeLightDirections" + suffix, Vector4f(-d.x, -d.y, -d.z, 0.0f));
        const ColorRGBAf color = light->GetColor() * light->GetIntensity();
        SetGlobalVector("_TerrainTreeLightColors" + suffix, Vector4f(color.r, color.g, color.b, color.a));
    }
    if (IsGfxDevice())
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        const ColorRGBAf ambient =
            ConvertColorToActiveSpace(settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 0));
        const float halved[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a * 0.5f};
        GetGfxDevice().SetAmbient(halved);
    }

    if (supported)
    {
        // Comes after the lights and ambient are set and before the camera matrix and billboard
        // parameters are read, so the values below belong to this camera.
        m_Imposter->UpdateImposters(*camera);
        float k1 = 0.0f, k2 = 0.0f;
        m_Imposter->GetBillboardParams(k1, k2);
        const Matrix4x4f& matrix = m_Imposter->GetCameraMatrix();
        const Vector3f x = matrix.GetAxisX();
        const Vector3f y = matrix.GetAxisY();
        const Vector3f z = matrix.GetAxisZ();
        m_PropertyBlock.Clear();
        m_PropertyBlock.AddVector(Name("_TreeBillboardCameraRight"), Vector4f(x.x, x.y, x.z, 0.0f));
        // The two billboard parameters ride in the unused fourth components: k2 here and k1 with
        // the camera position.
        m_PropertyBlock.AddVector(Name("_TreeBillboardCameraUp"), Vector4f(y.x, y.y, y.z, k2));
        m_PropertyBlock.AddVector(Name("_TreeBillboardCameraFront"), Vector4f(z.x, z.y, z.z, 0.0f));
        m_PropertyBlock.AddVector(Name("_TreeBillboardCameraPos"),
                                  Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, k1));
        m_PropertyBlock.AddVector(Name("_TreeBillboardDistances"), Vector4f(m_TreeDistanceSqr, 0.0f, 0.0f, 0.0f));
    }
    for (TreeCell* cell : m_VisibleCells)
        EmitBillboards(cell->meshes, *camera, layer);
    // Trees pushed out by the mesh limit are dropped when imposters are unsupported, as there is
    // no picture to show for them.
    if (supported && !looseBillboards.empty())
    {
        FillBillboards(m_LooseMeshes, m_LooseMeshIDs, looseBillboards, true);
        EmitBillboards(m_LooseMeshes, *camera, layer);
    }
    RenderMeshTrees(*camera, forward, layer);
}

// Queues one renderer per submesh for each tree in m_MeshTrees, in the far-to-near order Render
// left. Scale, bending, colour and squash go through the property block, so trees of one prototype
// share its materials.
void TreeRenderer::RenderMeshTrees(Camera& camera, const Vector3f& forward, int layer)
{
    const TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    // k2 starts at 1 here so that the squash plane keeps its full offset of half the tree's width
    // when there is no imposter to supply a factor.
    float k1 = 0.0f, k2 = 1.0f;
    if (m_Imposter->IsSupported())
        m_Imposter->GetBillboardParams(k1, k2);
    const FastPropertyName bendName = Name("_TerrainEngineBendTree");
    const FastPropertyName colorName = Name("_Color");
    const FastPropertyName cutoffName = Name("_Cutoff");
    const FastPropertyName scaleName = Name("_Scale");
    const FastPropertyName squashNormalName = Name("_SquashPlaneNormal");
    const FastPropertyName squashAmountName = Name("_SquashAmount");
    const FastPropertyName windName = Name("_Wind");
    const float c = m_CrossFadeLength;
    for (const TreeInstance& tree : m_MeshTrees)
    {
        const TreeDatabase::Prototype* p = PrototypeOf(tree);
        Mesh* mesh = p != nullptr ? p->mesh.Resolve() : nullptr;
        if (mesh == nullptr)
            continue;
        const Vector3f w = WorldPosition(tree);
        const float ws = tree.widthScale;
        const float hs = tree.heightScale;
        // The input falls from 1 at the mesh distance to 0 at the end of the fade zone: with mesh
        // distance 50, c = 5 and a tree at 52 it is 3 / 5 = 0.6. A zone of no length would divide
        // by zero, so it counts as fully faded in.
        const float fade =
            std::fabs(c) < 1e-6f ? 1.0f : SmoothStepLerp(0.0f, 1.0f, (m_MeshDistance + c - std::sqrt(tree.temporaryDistance)) / c);
        // Maps fade 1 to 1 and fade 0 to 0.04, so the mesh flattens towards the look of a
        // billboard without collapsing completely. A fade of 0.5 gives 0.52.
        const float squash = fade + (1.0f - fade) * 0.04f;
        const bool full = fade >= 1.0f;
        const Vector3f& e = p->bounds.m_Extent;
        const Vector4f wind =
            WindManager::GetInstance().ComputeWindForce(AABB(w, Vector3f(ws * e.x, hs * e.y, ws * e.z)));
        // Bending dies out together with the fade.
        const float bend = fade * p->bendFactor;
        // Horizontal axis at right angles to the wind, so that turning about it tips the top of
        // the tree downwind. Wind along +x gives the axis (0, 0, -1).
        Vector3f axis(wind.z, 0.0f, -wind.x);
        float length = Magnitude(axis);
        if (length <= 1e-5f)
        {
            // In near calm the axis cannot be normalised. Any nonzero axis will do, since the zero
            // length makes the main bend angle zero.
            axis = Vector3f(wind.z, 0.0f, 1.0f);
            length = 0.0f;
        }
        else
            axis = axis / length;
        // The noise is sampled by world position and scrolls with time, so trees at different
        // places sway out of step.
        const float nx = PerlinNoiseNormalized(w.x * 0.22f - 4.7f * t, w.x * 9.005f);
        const float nz = PerlinNoiseNormalized(w.z * 0.22f - 4.3f * t, w.z * 9.005f);
        const float b = bend * kDegreesToRadians * wind.w;
        // The steady lean is 7 degrees for a bend and wind length of 1. The sway on top scales
        // with wind.w, by 0.7 degrees per unit of noise about x and 0.5 about z.
        const Quaternionf rotation = AxisAngleToQuaternion(axis, bend * 7.0f * kDegreesToRadians * length) *
                                     EulerToQuaternion(Vector3f(nx * 0.7f * b, 0.0f, nz * 0.5f * b));
        const Matrix4x4f bendMatrix = QuaternionToMatrix4x4(rotation);
        Matrix4x4f treeMatrix;
        treeMatrix.SetTranslate(w);
        const ColorRGBAf treeColor(MultiplyColorRGBA32(tree.color, tree.lightmapColor));
        AABB bounds = mesh->GetBounds();
        bounds.m_Extent = Vector3f(bounds.m_Extent.x * ws, bounds.m_Extent.y * hs, bounds.m_Extent.z * ws);
        // Raises the centre by as much as the extent grew, so the underside stays put. With centre
        // and extent both 5 and a height scale of 2, the centre becomes 10 and the extent 10: the
        // bottom is still at 0.
        bounds.m_Center.y += hs * mesh->GetBounds().m_Extent.y - mesh->GetBounds().m_Extent.y;
        // Submeshes without a material are left out. The original colours and cutoffs are indexed
        // alike and must be at least as long as the materials.
        const size_t subMeshes = std::min<size_t>(mesh->GetSubMeshCount(), p->materials.size());
        for (size_t i = 0; i < subMeshes; ++i)
        {
            m_PropertyBlock.Clear();
            m_PropertyBlock.AddMatrix(bendName, bendMatrix);
            // Starts from the colour stored with the prototype, so one tree's tint does not build
            // up on the next.
            const ColorRGBAf color = MultiplyColors(p->originalMaterialColors[i], treeColor);
            m_PropertyBlock.AddVector(colorName, Vector4f(color.r, color.g, color.b, color.a));
            m_PropertyBlock.AddFloat(cutoffName, 0.5f / p->inverseAlphaCutoff[i]);
            m_PropertyBlock.AddVector(scaleName, Vector4f(ws, hs, ws, 1.0f));
            m_PropertyBlock.AddVector(squashNormalName, Vector4f(forward.x, forward.y, forward.z, p->treeWidth * ws * 0.5f * k2));
            m_PropertyBlock.AddFloat(squashAmountName, squash);
            m_PropertyBlock.AddVector(windName, wind);
            auto* renderer = new IntermediateRenderer(treeMatrix, bounds, mesh, PPtr<Tovak::Material>(p->materials[i]),
                                                      layer, full, full, static_cast<int>(i));
            if (renderer == nullptr)
                continue;
            renderer->SetPropertyBlock(m_PropertyBlock);
            renderer->SetLightmapIndexInt(m_LightmapIndex == -1 ? -1 : 254);
            AddIntermediateRenderer(renderer, &camera);
        }
    }
}

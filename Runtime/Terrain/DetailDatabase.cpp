/*
 * Keeps a terrain's detail objects as a square grid of patches, each holding one block of instance
 * counts per layer, together with the prototypes those layers index. Loaded grids go through
 * ValidateLoadedPatches before use; reads and writes of a sample rectangle share
 * ForEachTouchingPatch, which cuts it into per-patch ranges. RefreshPrototypes rebuilds the
 * prototypes' geometry and packs their textures into one atlas, or finishes an atlas that
 * SetupPreloadTextureAtlas packed on the loading thread. Both halves rely on parallel lists:
 * blocks follow the order of the layer indices, and atlas rectangles the order of the prototypes.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <new>

template <class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(bounds, "bounds");
    transfer.Transfer(layerIndices, "layerIndices");
    transfer.Transfer(numberOfObjects, "numberOfObjects");
}

// Only the settings are transferred. The cached vertices, normals, uvs, colours and triangles are
// left out and come back through RefreshPrototypes.
template <class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(prototype, "prototype");
    transfer.Transfer(prototypeTexture, "prototypeTexture");
    transfer.Transfer(minWidth, "minWidth");
    transfer.Transfer(maxWidth, "maxWidth");
    transfer.Transfer(minHeight, "minHeight");
    transfer.Transfer(maxHeight, "maxHeight");
    transfer.Transfer(noiseSpread, "noiseSpread");
    transfer.Transfer(bendFactor, "bendFactor");
    transfer.Transfer(healthyColor, "healthyColor");
    transfer.Transfer(dryColor, "dryColor");
    transfer.Transfer(lightmapFactor, "lightmapFactor");
    transfer.Transfer(renderMode, "renderMode");
    transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
}

// Reading and writing run this same sequence, so the order and the names form the stored layout.
// The tree lists belong to the tree database, which must exist before a transfer.
template <class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
    transfer.Transfer(m_TreeDatabase->GetTreePrototypes(), "m_TreePrototypes");
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
}

// The templates are defined in this source file, so each transfer type needs its instantiation
// here; a type left out fails at link time when it is used elsewhere.
#define TOVAK_INSTANTIATE_DETAIL_TRANSFERS(Pass)               \
    template void DetailPatch::Transfer<Pass>(Pass&);          \
    template void DetailPrototype::Transfer<Pass>(Pass&);      \
    template void DetailDatabase::Transfer<Pass>(Pass&);
TOVAK_INSTANTIATE_DETAIL_TRANSFERS(BinaryWriteTransfer)
TOVAK_INSTANTIATE_DETAIL_TRANSFERS(BinaryReadTransfer)
TOVAK_INSTANTIATE_DETAIL_TRANSFERS(RemapTransfer)
TOVAK_INSTANTIATE_DETAIL_TRANSFERS(TypeTreeTransfer)
#undef TOVAK_INSTANTIATE_DETAIL_TRANSFERS

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* treeDatabase)
    : m_Owner(owner), m_TreeDatabase(treeDatabase), m_Random(0)
{
}

DetailDatabase::~DetailDatabase()
{
    if (Texture2D* atlas = GetAtlasTexture())
        DestroySingleObject(atlas);
}

Texture2D* DetailDatabase::GetAtlasTexture() const
{
    if (m_AtlasInstanceID == 0)
        return m_AtlasTexture;
    // Only addresses are compared: a destroyed atlas is no longer found under its ID, and the
    // stale pointer is not followed.
    return FindObjectByInstanceId(m_AtlasInstanceID) == m_AtlasTexture ? m_AtlasTexture : nullptr;
}

void DetailDatabase::SetStoredGrid(int patchCount, int patchSamples)
{
    m_PatchCount = patchCount;
    m_PatchSamples = patchSamples;
    // The values are taken without clamping, so a negative count must not reach this: the cast
    // would turn it into a huge size.
    m_Patches.assign(static_cast<size_t>(patchCount) * static_cast<size_t>(patchCount), DetailPatch());
}

void DetailDatabase::UpdateDetailPrototypesIfDirty()
{
    if (m_PrototypesDirty)
        RefreshPrototypes();
}

namespace
{
constexpr int kHideAndDontSave = 13;
constexpr int kAtlasMaximumSize = 2048;
constexpr int kWrapClamp = 1;
constexpr int kAfterLoadFromCode = 4;

// A unit quad standing on its bottom edge: x runs from -0.5 to 0.5 and y from 0 to 1. Positions,
// UVs and colours share one corner order: bottom left, top left, top right, bottom right.
const Vector3f kQuadVertices[4] = {Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f),
                                   Vector3f(0.5f, 0.0f, 0.0f)};
const Vector2f kQuadUVs[4] = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f)};
// The bottom edge is darker and transparent.
const ColorRGBA32 kQuadColors[4] = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255),
                                    ColorRGBA32(255, 255, 255, 255), ColorRGBA32(160, 160, 160, 0)};
const std::uint16_t kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

void EmptyGeometry(DetailPrototype& prototype)
{
    prototype.vertices.clear();
    prototype.uvs.clear();
    prototype.colors.clear();
    prototype.triangles.clear();
}

// The geometry of a prototype drawn as a mesh of its game object; false when it has none usable.
bool CopyPrototypeMesh(DetailPrototype& prototype, Texture2D*& texture)
{
    GameObject* gameObject = prototype.prototype.Resolve();
    if (gameObject == nullptr)
        return false;
    Renderer* renderer = gameObject->QueryComponent<Renderer>();
    if (renderer == nullptr || renderer->GetMaterialCount() != 1)
        return false;
    Tovak::Material* material = renderer->GetMaterial(0).Resolve();
    MeshFilter* filter = gameObject->QueryComponent<MeshFilter>();
    if (material == nullptr || filter == nullptr)
        return false;
    Mesh* mesh = filter->GetSharedMesh().Resolve();
    // Every check comes before the first write to the prototype, so a false return leaves its old
    // geometry, which the caller then empties.
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || !mesh->GetVertexData().HasChannel(kShaderChannelTexCoord0))
        return false;
    GeometryIntList triangles{LabelledAllocator<int>(kMemGeometryTemp)};
    mesh->GetTriangles(triangles);
    if (triangles.empty())
        return false;
    const std::uint32_t n = mesh->GetVertexCount();
    prototype.vertices.resize(n);
    mesh->GetVertices(&prototype.vertices[0].x);
    // White here and an upward normal below stand in for channels the mesh lacks, so both arrays
    // stay as long as the vertex list.
    prototype.colors.assign(n, ColorRGBA32(255, 255, 255, 255));
    if (mesh->GetVertexData().HasChannel(kShaderChannelColor))
        mesh->GetColors32(prototype.colors.data());
    prototype.normals.assign(n, Vector3f(0.0f, 1.0f, 0.0f));
    if (mesh->GetVertexData().HasChannel(kShaderChannelNormal))
        mesh->GetNormals(prototype.normals.data());
    prototype.uvs.resize(n);
    mesh->GetUV(0, prototype.uvs.data());
    prototype.triangles.assign(triangles.begin(), triangles.end());
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    Texture* main = material->GetTexture(mainTex);
    texture = main != nullptr && main->IsDerivedFrom(Texture2D::GetClassIDStatic()) ? static_cast<Texture2D*>(main)
                                                                                    : nullptr;
    return true;
}
} // namespace

void DetailDatabase::UpdatePrototypeMeshData(std::vector<Texture2D*>& textures)
{
    // The list is as long as the prototype list, with null where there is nothing to pack, so
    // index i means the same prototype in the textures, the rectangles and m_DetailPrototypes.
    textures.assign(m_DetailPrototypes.size(), nullptr);
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        if (prototype.usePrototypeMesh == 0)
        {
            Texture2D* texture = prototype.prototypeTexture.Resolve();
            if (texture == nullptr)
            {
                EmptyGeometry(prototype);
                continue;
            }
            prototype.vertices.assign(std::begin(kQuadVertices), std::end(kQuadVertices));
            prototype.uvs.assign(std::begin(kQuadUVs), std::end(kQuadUVs));
            prototype.colors.assign(std::begin(kQuadColors), std::end(kQuadColors));
            prototype.triangles.assign(std::begin(kQuadTriangles), std::end(kQuadTriangles));
            textures[i] = texture;
            continue;
        }
        if (!CopyPrototypeMesh(prototype, textures[i]))
        {
            EmptyGeometry(prototype);
            textures[i] = nullptr;
        }
    }
}

// Maps coordinates into the atlas rectangle in place. With x 0.5, y 0, width 0.5 and height 0.5,
// the uv (1, 1) becomes (1, 0.5). A second pass over the same coordinates would shrink them again,
// so the geometry must be rebuilt before each remap.
void DetailDatabase::RemapPrototypeUVs(const std::vector<Rectf>& rects)
{
    for (size_t i = 0; i < m_DetailPrototypes.size() && i < rects.size(); ++i)
    {
        const Rectf& rect = rects[i];
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = Vector2f(rect.x + uv.x * rect.width, rect.y + uv.y * rect.height);
    }
}

void DetailDatabase::RefreshPrototypes()
{
    std::vector<Texture2D*> textures;
    // This resets the UVs to the source's own values, which both remaps below depend on.
    UpdatePrototypeMeshData(textures);
    Texture2D* atlas = GetAtlasTexture();
    if (atlas == nullptr)
    {
        atlas = CreateTexture2DFromCode(kAfterLoadFromCode, kMemTerrain);
        m_AtlasTexture = atlas;
        m_AtlasInstanceID = atlas != nullptr ? atlas->GetInstanceID() : 0;
        if (atlas != nullptr)
        {
            atlas->SetHideFlags(kHideAndDontSave);
            atlas->InitTexture(2, 2, kTexFormatARGB32, Texture2D::kMipmapMask, 1);
            atlas->SetWrapMode(kWrapClamp);
        }
    }
    else if (atlas->GetInstanceID() == 0)
    {
        // Packed on the loading thread: it only needs its identity and the upload.
        Object::AllocateInstanceID(*atlas);
        m_AtlasInstanceID = atlas->GetInstanceID();
        atlas->SetHideFlags(kHideAndDontSave);
        atlas->SetWrapMode(kWrapClamp);
        // The rectangles come from the stored texture list, so its entry i must belong to
        // prototype i. Packing is already done, so this branch returns without using the textures
        // gathered above.
        RemapPrototypeUVs(m_AtlasRects);
        atlas->AfterLoad(0);
        m_PrototypesDirty = false;
        return;
    }
    if (atlas != nullptr && !textures.empty())
    {
        // A failed packing leaves the UVs unmapped. The dirty flag is cleared all the same, so
        // packing is not tried again on each update.
        std::vector<Rectf> rects(textures.size(), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
        if (Texture2D::PackTextures(*atlas, kAtlasMaximumSize, static_cast<int>(textures.size()),
                                    textures.data(), rects.data(), 0, true, false))
            RemapPrototypeUVs(rects);
    }
    m_PrototypesDirty = false;
}

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes = prototypes;
    // The refresh comes before the notice, so users that react to it find the new geometry and
    // atlas.
    RefreshPrototypes();
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(kPrototypesChanged);
}

void DetailDatabase::SetupPreloadTextureAtlas()
{
    if (m_PreloadTextureAtlasData.empty())
        return;
    std::vector<Texture2D*> textures;
    textures.reserve(m_PreloadTextureAtlasData.size());
    for (const PPtr<Texture2D>& entry : m_PreloadTextureAtlasData)
    {
        Texture2D* texture = entry.Resolve();
        // One missing texture gives up the whole preload and leaves the current atlas in place.
        // Rectangles are matched by position, so a skipped entry would shift the rest.
        if (texture == nullptr)
            return;
        textures.push_back(texture);
    }
    auto* atlas = static_cast<Texture2D*>(ProduceObject<Texture2D>(kMemTerrain, kCreateObjectFromNonMainThread));
    if (atlas == nullptr)
        return;
    atlas->ResetDefaults();
    atlas->AfterLoadOnLoadingThread();
    // The old atlas goes only once the new one exists. The lookup has to come before the members
    // are overwritten, or it would return the new atlas.
    if (Texture2D* previous = GetAtlasTexture())
        DestroySingleObject(previous);
    m_AtlasTexture = atlas;
    // With 0 here GetAtlasTexture returns the pointer without a lookup, and RefreshPrototypes can
    // find the atlas and complete it. The ID of the previous atlas would make it return null.
    m_AtlasInstanceID = 0;
    m_AtlasRects.assign(textures.size(), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    Texture2D::PackTextures(*atlas, kAtlasMaximumSize, static_cast<int>(textures.size()), textures.data(),
                            m_AtlasRects.data(), 0, false, false);
}

namespace
{
constexpr const char* kZeroResolution = "Terrain has zero detail resolution";
// Layer indices are single bytes.
constexpr int kMaxLayerPrototypes = 256;
constexpr int kMaxPatchCount = 10000;
constexpr int kMinPatchSamples = 8;
constexpr int kMaxPatchSamples = 1000;

// With 8 samples a block holds 64 counts, so a patch with 2 layers must have 128.
bool BlocksMatchLayers(const DetailPatch& patch, int samples)
{
    return patch.numberOfObjects.size() ==
           patch.layerIndices.size() * static_cast<size_t>(samples) * static_cast<size_t>(samples);
}
} // namespace

int DetailDatabase::ContextInstanceID() const
{
    return m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
}

// Example with 8 samples per patch, 4 patches per side, xBase 6 and width 4: xEnd is 10, the
// patches are 0 and 1, patch 0 gets [6, 8) and patch 1 gets [0, 2). The const_cast lets SetLayers
// share the walk with the const readers, whose visitors must not write through the reference.
template <class Visit>
void DetailDatabase::ForEachTouchingPatch(int xBase, int yBase, int width, int height, Visit visit) const
{
    const int n = m_PatchCount;
    const int s = m_PatchSamples;
    if (n <= 0 || s <= 0 || m_Patches.size() != static_cast<size_t>(n) * static_cast<size_t>(n))
        return;
    // 64-bit sums: a rectangle near the int range must not wrap.
    const long long xEnd = static_cast<long long>(xBase) + width;
    const long long yEnd = static_cast<long long>(yBase) + height;
    // The end is exclusive, so one that falls on a patch border also picks the next patch, whose
    // empty range is skipped below. The clamp to n - 1 keeps the indices inside the grid.
    const int px0 = static_cast<int>(std::clamp<long long>(xBase / s, 0, n - 1));
    const int px1 = static_cast<int>(std::clamp<long long>(xEnd / s, 0, n - 1));
    const int py0 = static_cast<int>(std::clamp<long long>(yBase / s, 0, n - 1));
    const int py1 = static_cast<int>(std::clamp<long long>(yEnd / s, 0, n - 1));
    for (int py = py0; py <= py1; ++py)
    {
        for (int px = px0; px <= px1; ++px)
        {
            // A start past the patch gives an empty range, so a rectangle beyond the last patch
            // touches nothing instead of reaching before its values.
            const int x0 = static_cast<int>(std::clamp<long long>(static_cast<long long>(xBase) - px * s, 0, s));
            const int x1 = static_cast<int>(std::clamp<long long>(xEnd - static_cast<long long>(px) * s, 0, s));
            const int y0 = static_cast<int>(std::clamp<long long>(static_cast<long long>(yBase) - py * s, 0, s));
            const int y1 = static_cast<int>(std::clamp<long long>(yEnd - static_cast<long long>(py) * s, 0, s));
            if (x0 >= x1 || y0 >= y1)
                continue;
            const DetailPatch& patch = m_Patches[static_cast<size_t>(px) + static_cast<size_t>(py) * n];
            // A patch whose counts do not fit its layers is passed over, as the visitors index the
            // blocks without a check.
            if (!BlocksMatchLayers(patch, s))
                continue;
            visit(const_cast<DetailPatch&>(patch), px, py, x0, x1, y0, y1);
        }
    }
}

void DetailDatabase::SetLayers(int xBase, int yBase, int width, int height, int layer, const int* values)
{
    // The unsigned cast turns a negative layer into a huge one, so one comparison covers both
    // ends. The second limit keeps the index within the byte it is stored in.
    if (static_cast<unsigned>(layer) >= m_DetailPrototypes.size() || layer >= kMaxLayerPrototypes)
    {
        ErrorStringObject("Detail index out of bounds in DetailDatabase.SetLayers", ContextInstanceID());
        return;
    }
    if (m_PatchCount <= 0)
    {
        ErrorStringObject(kZeroResolution, ContextInstanceID());
        return;
    }
    const int s = m_PatchSamples;
    const size_t blockSize = static_cast<size_t>(s) * static_cast<size_t>(s);
    ForEachTouchingPatch(xBase, yBase, width, height, [&](DetailPatch& patch, int px, int py, int x0, int x1, int y0, int y1) {
        auto found = std::find(patch.layerIndices.begin(), patch.layerIndices.end(), static_cast<std::uint8_t>(layer));
        // For a layer not yet present this is the current list length, which is the place
        // push_back gives it. The index stays usable after the push, where the iterator would not.
        const size_t position = static_cast<size_t>(found - patch.layerIndices.begin());
        if (found == patch.layerIndices.end())
        {
            patch.layerIndices.push_back(static_cast<std::uint8_t>(layer));
            patch.numberOfObjects.resize(patch.numberOfObjects.size() + blockSize, 0);
        }
        std::uint8_t* block = &patch.numberOfObjects[position * blockSize];
        for (int ly = y0; ly < y1; ++ly)
        {
            // Row in the caller's array: with 8 samples, py 1, yBase 6 and ly 0 it is 8 + 0 - 6 =
            // 2.
            const long long row = static_cast<long long>(py) * s + ly - yBase;
            for (int lx = x0; lx < x1; ++lx)
            {
                const long long column = static_cast<long long>(px) * s + lx - xBase;
                // Counts are stored as bytes: 300 becomes 255 and -5 becomes 0.
                const auto value = static_cast<std::uint8_t>(std::clamp(values[row * width + column], 0, 255));
                std::uint8_t& stored = block[static_cast<size_t>(ly) * s + lx];
                if (stored != value)
                {
                    stored = value;
                    patch.dirty = true;
                }
            }
        }
        // The whole block is summed, not just the written part. At 1000 x 1000 samples of 255 the
        // sum is 255,000,000, which fits in 32 bits.
        unsigned sum = 0;
        for (size_t i = 0; i < blockSize; ++i)
            sum += block[i];
        // A layer without objects is dropped, which lets IsPatchEmpty look only at the layer list.
        // A layer added above for all-zero values goes again here.
        if (sum == 0)
            RemoveLayerIndex(patch, s, static_cast<int>(position));
    });
    // Users can read the dirty flags during this call; the reset below clears them, so the notice
    // must come first.
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(kDetailLayersChanged);
    ResetDirtyDetails();
}

void DetailDatabase::GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const
{
    if (m_PatchCount <= 0)
    {
        ErrorStringObject(kZeroResolution, ContextInstanceID());
        return;
    }
    const int s = m_PatchSamples;
    const size_t blockSize = static_cast<size_t>(s) * static_cast<size_t>(s);
    ForEachTouchingPatch(xBase, yBase, width, height, [&](DetailPatch& patch, int px, int py, int x0, int x1, int y0, int y1) {
        for (size_t position = 0; position < patch.layerIndices.size(); ++position)
        {
            if (patch.layerIndices[position] != layer)
                continue;
            const std::uint8_t* block = &patch.numberOfObjects[position * blockSize];
            for (int ly = y0; ly < y1; ++ly)
            {
                const long long row = static_cast<long long>(py) * s + ly - yBase;
                for (int lx = x0; lx < x1; ++lx)
                    out[row * width + static_cast<long long>(px) * s + lx - xBase] = block[static_cast<size_t>(ly) * s + lx];
            }
        }
    });
}

int DetailDatabase::GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const
{
    if (m_PatchCount <= 0)
    {
        ErrorStringObject(kZeroResolution, ContextInstanceID());
        return 0;
    }
    std::vector<bool> used(m_DetailPrototypes.size(), false);
    ForEachTouchingPatch(xBase, yBase, width, height, [&](DetailPatch& patch, int, int, int, int, int, int) {
        // The layers of whole patches are taken: one with objects elsewhere in a touched patch
        // counts even if the rectangle has none of it. Indices past the prototype list are
        // ignored.
        for (std::uint8_t index : patch.layerIndices)
            if (index < used.size())
                used[index] = true;
    });
    int count = 0;
    for (size_t i = 0; i < used.size(); ++i)
    {
        if (!used[i])
            continue;
        if (out != nullptr)
            out[count] = static_cast<int>(i);
        ++count;
    }
    return count;
}

// Starts an empty grid: the old layers are lost, not resampled. For 1024 and 16 the grid has 64
// patches per side; for 64 and 4 it has 16, each with 8 samples after the clamp.
void DetailDatabase::SetDetailResolution(int detailResolution, int resolutionPerPatch)
{
    // The count divides by the value before its clamping; 0 or less per patch gives no patches.
    const int count = resolutionPerPatch > 0 ? std::clamp(detailResolution / resolutionPerPatch, 0, kMaxPatchCount) : 0;
    // Up to 10000² patches from one call: a list that cannot be had leaves the grid as it was.
    std::vector<DetailPatch> patches;
    try
    {
        patches.resize(static_cast<size_t>(count) * static_cast<size_t>(count));
    }
    catch (const std::bad_alloc&)
    {
        ErrorStringObject(FormatString("Cannot allocate %d x %d detail patches", count, count).c_str(), ContextInstanceID());
        return;
    }
    // Members change only after the allocation has succeeded, so count, samples and list are
    // replaced together.
    m_PatchSamples = std::clamp(resolutionPerPatch, kMinPatchSamples, kMaxPatchSamples);
    m_PatchCount = count;
    m_Patches.swap(patches);
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

const DetailPatch* DetailDatabase::FindPatch(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_PatchCount || y >= m_PatchCount ||
        m_Patches.size() != static_cast<size_t>(m_PatchCount) * static_cast<size_t>(m_PatchCount))
        return nullptr;
    return &m_Patches[static_cast<size_t>(x) + static_cast<size_t>(y) * m_PatchCount];
}

bool DetailDatabase::IsPatchDirty(int x, int y) const
{
    // SetLayers clears the flags before returning, so its changes show here only while users are
    // being notified.
    const DetailPatch* patch = FindPatch(x, y);
    return patch != nullptr && patch->dirty;
}

bool DetailDatabase::IsPatchEmpty(int x, int y) const
{
    const DetailPatch* patch = FindPatch(x, y);
    // A patch outside the grid counts as empty, so callers can ask about neighbours without a
    // range check.
    return patch == nullptr || patch->layerIndices.empty();
}

void DetailDatabase::RemoveDetailPrototype(int)
{
    ErrorString("only implemented in editor");
}

void DetailDatabase::RemoveLayerIndex(DetailPatch& patch, int samples, int position)
{
    const size_t blockSize = static_cast<size_t>(samples) * static_cast<size_t>(samples);
    if (position < 0 || static_cast<size_t>(position) >= patch.layerIndices.size() ||
        (static_cast<size_t>(position) + 1) * blockSize > patch.numberOfObjects.size())
        return;
    // Counts and index are erased at the same position to keep the lists parallel. With 8 samples,
    // position 1 removes counts 64 to 127, and later layers move down by one, so positions found
    // earlier no longer hold.
    const auto start = patch.numberOfObjects.begin() + static_cast<std::ptrdiff_t>(position * blockSize);
    patch.numberOfObjects.erase(start, start + static_cast<std::ptrdiff_t>(blockSize));
    patch.layerIndices.erase(patch.layerIndices.begin() + position);
}

void DetailDatabase::ValidateLoadedPatches()
{
    // Samples beyond what SetDetailResolution allows would overflow the block sizes.
    const bool countFits = m_PatchCount >= 0 && m_PatchCount <= kMaxPatchCount && m_PatchSamples > 0 &&
                           m_PatchSamples <= kMaxPatchSamples;
    // countFits is tested first, so a negative count is not cast to an unsigned size.
    if (!countFits || m_Patches.size() != static_cast<size_t>(m_PatchCount) * static_cast<size_t>(m_PatchCount))
    {
        if (m_PatchCount != 0 || !m_Patches.empty())
            ErrorStringObject(FormatString("Terrain data '%s' has %zu detail patches for a patch count of %d; its details are dropped",
                                           m_Owner != nullptr ? m_Owner->GetName() : "", m_Patches.size(), m_PatchCount)
                                  .c_str(),
                              ContextInstanceID());
        m_PatchCount = 0;
        m_Patches.clear();
        // A sample size within the range survives the reset; only one outside it is replaced.
        if (m_PatchSamples <= 0 || m_PatchSamples > kMaxPatchSamples)
            m_PatchSamples = kMinPatchSamples;
        return;
    }
    for (DetailPatch& patch : m_Patches)
        if (!BlocksMatchLayers(patch, m_PatchSamples))
        {
            patch.layerIndices.clear();
            patch.numberOfObjects.clear();
        }
}

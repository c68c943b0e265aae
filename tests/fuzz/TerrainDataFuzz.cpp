// A whole terrain data asset read from outside bytes, then both of its after-loads: whatever the
// record holds, the read stays inside its vectors, the heightmap comes back consistent with its
// sizes, the alpha maps cover the splat layers, the splat materials stay inside their 32 passes
// and the base map blends at its stored resolution (clamped, and held to 512 here) whatever the
// tiles and offsets hold.
// The detail grid is checked before use: every patch builds its mesh of each render mode inside
// the vertex budget, and layer writes and reads over a strip crossing the whole grid stay inside
// it, whatever the patch count, samples, layer bytes and prototypes hold. The trees, validated by
// the after-loads, are split into the tree renderer's cells with prototypes of a small prefab in
// place of the file's, and one render culls them for a fixed camera (with a null light) whatever
// the positions, scales, colours and prototype indices hold.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestObjects.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// A 1 x 1 x 1 box prefab on a mesh filter and a mesh renderer with one shaderless material, and a
// camera above the terrain's corner looking across it; made once.
struct FuzzTreeScene
{
    Tovak::GameObject* prefab = nullptr;
    Camera* camera = nullptr;

    FuzzTreeScene()
    {
        prefab = CreateGameObject("Fuzz Tree", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Mesh* mesh = CreateMeshFromCode(4);
        const Vector3f corners[3] = {Vector3f(-0.5f, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(corners, 3);
        const std::uint16_t triangle[3] = {0, 1, 2};
        mesh->SetTrianglesU16(triangle, 3, 0, false);
        mesh->RecalculateBounds();
        prefab->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
        MeshRenderer* renderer = prefab->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(NewTestObject<Tovak::Material>()), 0);
        Tovak::GameObject* viewer = CreateGameObject("Fuzz Viewer", "Transform", "Camera", nullptr);
        viewer->QueryComponent<Transform>()->SetPosition(Vector3f(-10.0f, 20.0f, -10.0f));
        viewer->QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(20.0f, 45.0f, 0.0f));
        camera = viewer->QueryComponent<Camera>();
        camera->SetFar(5000.0f);
    }
};

constexpr int kFuzzBaseMap = 512;

void CullTrees(TerrainData& terrain)
{
    static FuzzTreeScene scene;
    TreeDatabase& trees = terrain.GetTreeDatabase();
    // The file's prototypes keep their count (bounded) and bend factors; their prefabs are ours.
    const size_t count = std::min<size_t>(trees.GetTreePrototypes().size(), 4);
    trees.GetTreePrototypes().resize(count);
    for (TreePrototype& prototype : trees.GetTreePrototypes())
        prototype.prefab = scene.prefab;
    trees.RefreshPrototypes();
    // Billboards too: the imposter asks for render textures and vertex programs.
    GetGraphicsCaps().hasRenderToTexture = true;
    GetGraphicsCaps().hasVertexPrograms = true;
    TreeRenderer renderer(trees, Vector3f(0.0f, 0.0f, 0.0f), -1);
    TOVAK_FUZZ_CHECK(count == 0 || renderer.GetDatabase() != nullptr);
    renderer.Render(scene.camera, {nullptr}, 70.0f, 200.0f, 5.0f, 50, 0);
    for (Mesh* mesh : renderer.GetLooseBillboardMeshes())
        TOVAK_FUZZ_CHECK(mesh->GetVertexCount() <= 4u * TreeRenderer::kMaxBillboardsPerMesh);
    for (IntermediateRenderer* emitted : scene.camera->GetIntermediateRenderers())
        delete emitted;
    scene.camera->GetIntermediateRenderers().clear();
}
} // namespace

TOVAK_FUZZ_TARGET(terrain_data)
{
    static const bool quiet = (TovakFuzz::QuietEngineOutput(), true);
    (void)quiet;
    EnsureObjectModelInitialized();
    // Alpha maps and the base map upload.
    static RecordingGfxDevice fuzzDevice;
    if (!IsGfxDevice())
        SetGfxDevice(&fuzzDevice);
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.push_back(0);
    std::uint8_t* block = bytes.data();
    MemoryCacherReadBlocks reader(&block, size, size + 1);
    BinaryReadTransfer transfer(0);
    transfer.Init(&reader, 0, size);
    TerrainData* terrain = NewTestObject<TerrainData>();
    terrain->TransferBinaryRead(transfer);
    (void)transfer.End();

    const Heightmap& map = terrain->GetHeightmap();
    const int width = map.GetWidth();
    TOVAK_FUZZ_CHECK(map.GetLevels() >= 1 && width == 16 * (1 << map.GetLevels()) + 1 && map.GetHeight() == width);
    TOVAK_FUZZ_CHECK(map.GetPrecomputedErrors().size() == static_cast<size_t>(map.GetPatchCount()));
    TOVAK_FUZZ_CHECK(map.GetMinMaxPatchHeights().size() == static_cast<size_t>(map.GetPatchCount()) * 2);
    TOVAK_FUZZ_CHECK(terrain->GetUsers().empty());
    // Layers beyond the cap, or beyond what the file's bytes hold as alpha maps, are dropped.
    TOVAK_FUZZ_CHECK(terrain->GetSplatDatabase().GetSplatCount() <= SplatDatabase::kMaxLayers);
    for (const DetailPatch& patch : terrain->GetDetailDatabase().GetPatches())
        TOVAK_FUZZ_CHECK(patch.layerIndices.size() <= size && patch.numberOfObjects.size() <= size);

    // The engine blends the base map at up to 2048 x 2048, in each after-load; the run holds it to
    // 512 (the default), where the same blend and mip chain cost a sixteenth under the fuzz
    // build's tracing. Values below 16 still reach the engine's clamp.
    SplatDatabase& stored = terrain->GetSplatDatabase();
    stored.SetStoredResolutions(stored.GetAlphamapResolution(), std::min(stored.GetBaseMapResolution(), kFuzzBaseMap));
    terrain->AfterLoadOnLoadingThread();
    terrain->AfterLoad(3);
    terrain->AfterLoad(1);
    // One level past the grid too, as a renderer that kept its quadtree would ask.
    for (int level = 0; level <= map.GetLevels() + 1; ++level)
        (void)map.GetPatchBounds(1, 0, level), (void)map.GetPatchError(0, 1, level);
    SplatDatabase& splats = terrain->GetSplatDatabase();
    TOVAK_FUZZ_CHECK(splats.GetAlphaTextureCount() >= (splats.GetSplatCount() + 3) / 4);
    {
        SplatMaterials materials(terrain);
        int count = -1;
        materials.GetSplatMaterials(count);
        TOVAK_FUZZ_CHECK(count >= 0 && count <= SplatMaterials::kMaxPasses);
    }
    // The main-thread after-load blended the base map again over the one the loading thread made
    // (its alpha maps are complete only then); a third blend would only repeat that work.
    TOVAK_FUZZ_CHECK(!splats.IsBaseMapDirty());
    TOVAK_FUZZ_CHECK(splats.GetBaseMap() != nullptr &&
                     splats.GetBaseMap()->GetDataWidth() == std::clamp(splats.GetBaseMapResolution(), 16, 2048));
    DetailDatabase& details = terrain->GetDetailDatabase();
    const int n = details.GetPatchCount();
    const int s = details.GetPatchSamples();
    TOVAK_FUZZ_CHECK(details.GetPatches().size() == static_cast<size_t>(n) * static_cast<size_t>(n));
    TOVAK_FUZZ_CHECK(s > 0 && s <= 1000);
    const Vector3f terrainSize = map.GetSize();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (int mode = 0; mode < 3; ++mode)
                if (Mesh* mesh = details.BuildPatchMesh(x, y, terrainSize, mode, 1.0f))
                {
                    TOVAK_FUZZ_CHECK(mesh->GetVertexCount() <= 50000);
                    DestroySingleObject(mesh);
                }
    if (n > 0)
    {
        // Two rows across the grid, one sample past each end; a prototype index a byte holds and
        // one beyond.
        const int width = n * s + 2;
        std::vector<int> values(static_cast<size_t>(width) * 2, 7);
        std::vector<int> out(values.size(), 0);
        for (int layer : {0, 255, 256})
        {
            details.SetLayers(-1, n * s / 2 - 1, width, 2, layer, values.data());
            details.GetLayer(-1, n * s / 2 - 1, width, 2, layer, out.data());
        }
        (void)details.GetSupportedLayers(-1, -1, width, width, nullptr);
    }
    CullTrees(*terrain);
    for (int k = 0; k < splats.GetAlphaTextureCount(); ++k)
        if (Texture2D* map = splats.GetAlphaTexture(k))
            DestroySingleObject(map);
    DestroySingleObject(terrain);
    return 0;
}

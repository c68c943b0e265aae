// A whole terrain data asset read from outside bytes, then both of its after-loads: whatever the
// record holds, the read stays inside its vectors, the heightmap comes back consistent with its
// sizes, the alpha maps cover the splat layers, the splat materials stay inside their 32 passes
// and the base map blends at its stored resolution (clamped) whatever the tiles and offsets hold.
// The detail grid is checked before use: every patch builds its mesh of each render mode inside
// the vertex budget, and layer writes and reads over a strip crossing the whole grid stay inside
// it, whatever the patch count, samples, layer bytes and prototypes hold.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestObjects.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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
    for (const DetailPatch& patch : terrain->GetDetailDatabase().GetPatches())
        TOVAK_FUZZ_CHECK(patch.layerIndices.size() <= size && patch.numberOfObjects.size() <= size);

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
    splats.RecalculateBasemap(false);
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
    for (int k = 0; k < splats.GetAlphaTextureCount(); ++k)
        if (Texture2D* map = splats.GetAlphaTexture(k))
            DestroySingleObject(map);
    DestroySingleObject(terrain);
    return 0;
}

// A terrain's stored heightmap on outside bytes: whatever the record holds, the grid read back is
// consistent with its sizes, and every query and edit stays inside it.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

TOVAK_FUZZ_TARGET(heightmap)
{
    // A function-local static, so the quieting runs once, on the first input.
    static const bool quiet = (TovakFuzz::QuietEngineOutput(), true);
    (void)quiet;
    std::vector<uint8_t> bytes(data, data + size);
    // The spare byte gives even an empty input a real buffer; the transfer is still told only size
    // bytes.
    bytes.push_back(0);
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks reader(&block, size, size + 1);
    BinaryReadTransfer transfer(0);
    transfer.Init(&reader, 0, size);
    Heightmap map(nullptr);
    transfer.TransferRoot(map, "Heightmap");
    (void)transfer.End();

    const int width = map.GetWidth();
    const int height = map.GetHeight();
    // With 3 levels each side has 16 * 8 + 1 = 129 samples.
    TOVAK_FUZZ_CHECK(map.GetLevels() >= 1 && width == 16 * (1 << map.GetLevels()) + 1 && height == width);
    TOVAK_FUZZ_CHECK(map.GetPrecomputedErrors().size() == static_cast<size_t>(map.GetPatchCount()));
    TOVAK_FUZZ_CHECK(map.GetMinMaxPatchHeights().size() == static_cast<size_t>(map.GetPatchCount()) * 2);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int x : {-5, 0, width / 2, width - 1, width + 3})
        for (int y : {-1, 0, height - 1, height + 7})
            (void)map.GetHeight(x, y), (void)map.ComputeNormal(x, y);
    // NaN fails every ordered comparison and 1e30 does not fit an int, so both test the clamping
    // before a grid index is formed.
    for (float u : {-1.0f, 0.0f, 0.37f, 1.0f, 2.5f, nan, 1e30f})
        (void)map.GetInterpolatedHeight(u, 0.5f), (void)map.GetSteepness(0.25f, u);
    for (int level = 0; level <= map.GetLevels(); ++level)
    {
        // Patches per side halve with each level: 3 levels give 8, 4, 2, 1. For 8 the step is 2,
        // visiting 0, 2, 4, 6.
        const int patches = 1 << (map.GetLevels() - level);
        for (int p = 0; p < patches; p += patches > 4 ? patches / 4 : 1)
            (void)map.GetPatchError(p, p, level), (void)map.GetPatchBounds(p, 0, level);
    }
    const float values[4] = {0.5f, nan, -3.0f, 9.0f};
    // A 2 x 2 edit here ends exactly on the last row and column; the next one starts a column
    // later, would cross the edge and must be refused.
    TOVAK_FUZZ_CHECK(map.SetHeights(width - 2, height - 2, 2, 2, values, true));
    TOVAK_FUZZ_CHECK(!map.SetHeights(width - 1, 0, 2, 2, values, false));
    std::vector<int> recomputed;
    map.RecomputeInvalidPatchErrors(recomputed);
    // The accepted edit must have left patches to recompute.
    TOVAK_FUZZ_CHECK(!recomputed.empty());
    return 0;
}

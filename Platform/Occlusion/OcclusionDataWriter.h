#pragma once

#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

// Builds the kit's blob from a hand-made level description (there is no automatic bake).
struct OcclusionDataDescription
{
    struct Box
    {
        Vector3f min, max;
    };
    struct Cell
    {
        Box box;
        std::vector<int> visibleStatics;
        std::vector<int> visibleCells;
    };
    struct Object
    {
        std::int32_t userIndex = 0;
        Box box;
    };
    struct Gate
    {
        std::int32_t userIndex = 0;
        Box box;
        std::vector<int> hiddenStatics;
    };
    std::vector<Cell> cells;
    std::vector<Object> statics;
    std::vector<Gate> gates;
};

std::vector<std::uint8_t> WriteOcclusionData(const OcclusionDataDescription& description);

#pragma once

#include "Platform/PhysicsKit/NxMeshes.h"
#include "Platform/PhysicsKit/NxShape.h"

#include <cmath>
#include <cstdint>

// A shape on a height field: grid point (row, column) lies at (row x rowScale, sample height x
// heightScale, column x columnScale) in the shape's frame. A triangle's material is
// materialIndexHighBits | its sample's 7-bit material; triangles whose 7-bit material equals
// holeMaterial are holes.
struct NxHeightFieldShapeDesc : NxShapeDesc
{
    NxHeightFieldShapeDesc() : NxShapeDesc(NX_SHAPE_HEIGHTFIELD) {}
    NxHeightField* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    NxMaterialIndex materialIndexHighBits = 0;
    NxMaterialIndex holeMaterial = 0;
    uint32_t meshFlags = 0;

    bool isValid() const override
    {
        // Scales this small collapse the grid: 2^-23.
        constexpr float kSmallestScale = 1.1920929e-7f;
        const auto usable = [](float scale) { return std::isfinite(scale) && std::fabs(scale) > kSmallestScale; };
        return NxShapeDesc::isValid() && heightField != nullptr && usable(heightScale) && usable(rowScale) &&
               usable(columnScale) && (materialIndexHighBits & 127) == 0 && holeMaterial <= 127 && meshFlags <= 1;
    }
};

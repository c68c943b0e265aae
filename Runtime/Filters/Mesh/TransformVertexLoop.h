#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix4x4f.h"

// The vertex walk shared by the transform kernels and their scalar twins; Ops supplies the
// arithmetic: Load(m) prepares the matrix, StorePoint(out, M, p) writes M * (p, 1) summed from
// the translation, StoreDirection(out, M, v) the upper 3x3 times v, 12 bytes each. Copy runs and
// the tangent w are moved as bytes here so that neither side can touch their bits.
template <int Channels, int Copy, class Ops>
inline void TransformVerticesLoop(const void* sourcePosition, const void* sourceEnd, const void* copySource,
                                  const Matrix4x4f& m, void* destination, int sourceStride,
                                  const void* sourceTangent)
{
    const auto matrix = Ops::Load(m);
    const std::uint8_t* source = static_cast<const std::uint8_t*>(sourcePosition);
    const std::uint8_t* end = static_cast<const std::uint8_t*>(sourceEnd);
    const std::uint8_t* copy = static_cast<const std::uint8_t*>(copySource);
    const std::uint8_t* tangent = static_cast<const std::uint8_t*>(sourceTangent);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    const std::ptrdiff_t stride = sourceStride;
    while (source < end)
    {
        Ops::StorePoint(out, matrix, source);
        out += 12;
        if constexpr (Channels >= 2)
        {
            Ops::StoreDirection(out, matrix, source + 12);
            out += 12;
        }
        if constexpr (Copy > 0)
        {
            std::memcpy(out, copy, Copy);
            out += Copy;
            copy += stride;
        }
        if constexpr (Channels == 3)
        {
            Ops::StoreDirection(out, matrix, tangent);
            std::memcpy(out + 12, tangent + 12, 4);
            out += 16;
            tangent += stride;
        }
        source += stride;
    }
}

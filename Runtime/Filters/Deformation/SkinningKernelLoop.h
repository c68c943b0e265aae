#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix4x4f.h"

// The vertex walk shared by the skinning kernels and their scalar twins; Ops supplies the
// arithmetic: Blend<Bones>(bones, record) builds S, StorePoint(out, S, p) writes S * (p, 1) and
// StoreDirection(out, S, v) the upper 3x3 of S times v, 12 bytes each. Copy runs and the tangent
// w are moved as bytes here so that neither side can touch their bits.
template <int Bones, int Channels, int Copy, class Ops>
inline void SkinVerticesLoop(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd,
                             const void* influences, void* destination)
{
    constexpr int kRecord = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    constexpr int kCopyOffset = Channels >= 2 ? 24 : 12;
    constexpr int kTangentOffset = kCopyOffset + Copy;
    constexpr int kStride = kCopyOffset + Copy + (Channels == 3 ? 16 : 0);
    const std::uint8_t* source = static_cast<const std::uint8_t*>(sourceBegin);
    const std::uint8_t* end = static_cast<const std::uint8_t*>(sourceEnd);
    const std::uint8_t* record = static_cast<const std::uint8_t*>(influences);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    for (; source < end; source += kStride, record += kRecord, out += kStride)
    {
        const auto s = Ops::template Blend<Bones>(bones, record);
        Ops::StorePoint(out, s, source);
        if constexpr (Channels >= 2)
            Ops::StoreDirection(out + 12, s, source + 12);
        std::memcpy(out + kCopyOffset, source + kCopyOffset, Copy);
        if constexpr (Channels == 3)
        {
            Ops::StoreDirection(out + kTangentOffset, s, source + kTangentOffset);
            std::memcpy(out + kTangentOffset + 12, source + kTangentOffset + 12, 4);
        }
    }
}

#pragma once

#include <cstdint>

// Scale content of a transform's matrix. Bits combine: a world type is the OR of the local
// types along the parent chain, so readers test bits 2, 4 and 8 instead of comparing with 1.
enum TransformType : std::uint8_t
{
    NoScaleTransform = 1,
    UniformScaleTransform = 2,
    NonUniformScaleTransform = 4,
    OddNegativeScaleTransform = 8,
};

inline constexpr TransformType operator|(TransformType a, TransformType b)
{
    return TransformType(std::uint8_t(a) | std::uint8_t(b));
}

inline constexpr TransformType operator&(TransformType a, TransformType b)
{
    return TransformType(std::uint8_t(a) & std::uint8_t(b));
}

inline TransformType& operator|=(TransformType& a, TransformType b)
{
    a = a | b;
    return a;
}

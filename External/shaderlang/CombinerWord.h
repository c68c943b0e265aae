#pragma once

#include <cstdint>

// One texture-stage combine operation in 32 bits: argument B in bits 0-7, the operation in
// 8-15, argument A in 16-23, the scale (1, 2 or 4) in 24-31. A source byte holds the source in
// its low two bits (previous 0, texture 1, constant 2, primary 3), 4 for its alpha and 8 for
// one minus it.
using CombinerWord = uint32_t;

enum CombinerSource
{
    kCombinerSourcePrevious = 0,
    kCombinerSourceTexture = 1,
    kCombinerSourceConstant = 2,
    kCombinerSourcePrimary = 3,
    kCombinerSourceAlpha = 4,
    kCombinerSourceOneMinus = 8,
};

enum CombinerOperation
{
    kCombinerReplace = 0,
    kCombinerModulate = 1,
    kCombinerAdd = 2,
    kCombinerAddSigned = 3,
    kCombinerSubtract = 4,
    kCombinerDot3 = 6,
    kCombinerDot3RGBA = 7,
    kCombinerLerp = 0x80,        // + the interpolating source
    kCombinerMultiplyAdd = 0xA0, // (A * S) + B
    kCombinerMultiplyAddSigned = 0xC0,
    kCombinerMultiplySubtract = 0xE0,
};

constexpr CombinerWord MakeCombinerWord(int scale, int argA, int operation, int argB)
{
    return (CombinerWord(scale & 0xFF) << 24) | (CombinerWord(argA & 0xFF) << 16) |
           (CombinerWord(operation & 0xFF) << 8) | CombinerWord(argB & 0xFF);
}

// A stage without a combine command replaces by the texture (alpha: the texture's alpha).
constexpr CombinerWord kDefaultColorCombiner = 0x01010000u;
constexpr CombinerWord kDefaultAlphaCombiner = 0x01050004u;
// The second expression of a two-part combine reads the alpha of both arguments.
constexpr CombinerWord kCombinerAlphaArguments = 0x00040004u;

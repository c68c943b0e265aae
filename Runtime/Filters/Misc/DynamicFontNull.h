#pragma once

#include <cstdint>

// The dynamic-font backend of this platform: no glyph rasteriser exists, so it supplies nothing.
// Its hooks keep the places a rasterising backend would fill.
namespace DynamicFontNull
{
inline void Construct() {}
inline void Shutdown() {}
inline bool CanSupplyGlyph(uint16_t) { return false; }
// Renders no bitmap: width, height and pitch stay 0 and the answer is null.
inline const uint8_t* RenderGlyph(uint16_t, int, int, int& width, int& height, int& pitch)
{
    width = height = pitch = 0;
    return nullptr;
}
} // namespace DynamicFontNull

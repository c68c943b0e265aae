#pragma once

#include "Runtime/Math/ColorRGBA.h"

#include <cstddef>
#include <cstdint>

class ImageReference;

// Per-pixel and per-rectangle access to one image level (rows bottom first, rows packed at
// width x bytes per pixel) in any format that scripts may read. Wrap mode 0 repeats, 1 clamps.
// Failures are reported and give the documented default (opaque white, or false).

int WrapCoordinate(int coordinate, int size, int wrapMode);

// Coordinates outside the image are wrapped first. rowPixels, when above 0, is the row stride of
// an uncompressed image whose rows are longer than its width (a video frame buffer).
ColorRGBA32 GetImagePixel(const std::uint8_t* data, int width, int height, int format, int x, int y, int wrapMode,
                          int rowPixels = 0);
// u and v run 0..1 across the image.
ColorRGBAf GetImagePixelBilinear(const std::uint8_t* data, int width, int height, int format, int wrapMode, float u,
                                 float v);
// Rows in increasing y into output (blockWidth x blockHeight colours); the rectangle must lie
// inside the image.
bool GetImagePixelBlock(const std::uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                        int blockHeight, ColorRGBAf* output, int rowPixels = 0);

// Channels are clamped to 0..1 and rounded to bytes.
void SetImagePixel(ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color);
bool SetImagePixelBlock(std::uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                        int blockHeight, std::size_t arrayLength, const ColorRGBAf* input);

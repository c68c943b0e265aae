#pragma once

#include <cstddef>

class ImageReference;

// Pixel-format conversion between image views: Alpha8, the 16-bit formats 2 (4 bits a channel,
// red highest) and 7 (5-6-5), RGB24, ARGB32 and BGRA32 into RGBA32, RGBA32 into Alpha8, RGB24
// and ARGB32, and any format into itself. The overlapping area (the smaller width and height)
// is converted row by row at each view's row bytes. False, nothing written, for other pairs.
bool BlitImage(const ImageReference& source, ImageReference& destination);

// Bytes per row of an uncompressed format (0 for compressed or unknown ones).
int ComputeRowBytes(int width, int format);
// Bytes of one image level: uncompressed rows, 4 x 4 blocks for DXT, ETC1 and ATC, PVRTC with
// its minimum sizes (16 x 8 at 2 bpp, 8 x 8 at 4 bpp). 0 for unknown formats.
std::size_t CalculateImageByteSize(int width, int height, int format);
// Formats 10-20, 30-36 and 38-40.
bool IsCompressedTextureFormat(int format);

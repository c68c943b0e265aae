#pragma once

#include <cstddef>
#include <cstdint>

// Software decoding of DXT1, DXT3 and DXT5 blocks (formats 10-12) into RGBA bytes, rows in the
// order of the block rows. DXT1 blocks in their three-colour mode give alpha 0 for index 3.

bool IsDXTFormat(int format);
// 8 bytes per 4 x 4 block for DXT1, 16 for DXT3 and DXT5, 0 for other formats.
std::size_t GetDXTBlockBytes(int format);

// Decodes a level of width x height pixels (stored as (width + 3) / 4 x (height + 3) / 4 blocks)
// into destination rows rowBytes apart, each holding width RGBA pixels. False, destination
// untouched, for other formats, sizes below 1, a row pitch shorter than a row and a source shorter
// than the level's blocks (sourceSize bytes are readable).
bool DecompressDXTImage(int format, int width, int height, const std::uint8_t* source, std::size_t sourceSize,
                        std::uint8_t* destination, std::size_t rowBytes);

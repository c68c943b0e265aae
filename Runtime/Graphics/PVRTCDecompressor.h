#pragma once

#include <cstddef>
#include <cstdint>

// Software decoding of the PVRTC formats (30, 31: 2 bpp; 32, 33: 4 bpp) into RGBA bytes, row by
// row from the first row of the data. Integer only; nothing is allocated while decoding.

// Decodes a PVRTC level into destination (width x height x 4 bytes) and returns true; false,
// destination untouched, for any other format, for sizes that are not powers of two and for a
// source shorter than the level's blocks (sourceSize bytes are readable). The destination
// width and height are not used by these formats.
bool DecompressNativeTextureFormat(int format, int width, int height, const std::uint8_t* source,
                                   std::size_t sourceSize, int destinationWidth, int destinationHeight,
                                   std::uint8_t* destination);
// The same with one more argument, which it ignores.
bool DecompressNativeTextureFormatLevel(int format, int width, int height, int ignored, const std::uint8_t* source,
                                        std::size_t sourceSize, int destinationWidth, int destinationHeight,
                                        std::uint8_t* destination);

// The bytes a PVRTC level's blocks take: blocks across (width / 4, or / 8 in 2 bpp) times blocks
// down (height / 4), each raised to 2, times 8.
std::size_t GetPVRTCLevelSourceSize(int width, int height, bool twoBitsPerPixel);

// The decoders; width and height powers of two, source holding the level's blocks.
void PVRTCDecompress4bpp(const std::uint8_t* source, int width, int height, std::uint8_t* destination);
void PVRTCDecompress2bpp(const std::uint8_t* source, int width, int height, std::uint8_t* destination);
// The decoder with the reuse of the unpacked 2 x 2 block area switchable, for measuring it.
void PVRTCDecompress(const std::uint8_t* source, int width, int height, std::uint8_t* destination,
                     bool twoBitsPerPixel, bool reuseBlockArea);

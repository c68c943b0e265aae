#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ImageReference;
class Texture2D;

// Decodes JPEG or PNG bytes into the texture. Bytes that decode as neither leave the texture an
// 8 x 8 RGB24 question mark and still answer true. A non-zero compression request on a device
// with DXT support stores DXT1 (JPEG) or DXT5 (PNG). With makeNonReadable the pixel copy is
// dropped after the upload and the texture cannot be reloaded.
bool LoadMemoryImageIntoTexture(Texture2D& texture, const std::uint8_t* data, std::size_t size,
                                std::uint8_t compressionRequest, bool makeNonReadable = false);
// The decoders alone: JPEG into RGB24, PNG into ARGB32, or with compress a DXT1 / DXT5 texture
// whose pixels are handed back as an RGBA32 buffer holding the mip chain (free it with
// FreeDecodedImageBuffer). False, the texture possibly re-initialised, when decoding fails.
bool DecodeJPEGIntoTexture(Texture2D& texture, const std::uint8_t* data, std::size_t size, bool compress,
                           std::uint8_t*& buffer);
bool DecodePNGIntoTexture(Texture2D& texture, const std::uint8_t* data, std::size_t size, bool compress,
                          std::uint8_t*& buffer);
void FreeDecodedImageBuffer(std::uint8_t*& buffer);
// False when either side, taken as unsigned, is 2^32 - 3 or more, when width x height overflows
// 32 bits, or when 16 x width x height does not fit a signed 32-bit integer.
bool MultiplyFitsImageSize(int width, int height);

// Appends the image as a PNG to buffer, top row first: RGB24 and RGB565 as 8-bit RGB, every
// other format the blitter reads as 8-bit RGBA. False for an empty image, a format the blitter
// cannot convert and a failure to encode.
bool EncodePNG(const ImageReference& image, std::vector<std::uint8_t>& buffer);

// Writes the image as a PNG file through EncodePNG; false when encoding or writing fails.
bool EncodePNGToFile(const ImageReference& image, const std::string& path);

#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ImageReference;

// Appends the image as a PNG to buffer, top row first: RGB24 and RGB565 as 8-bit RGB, every
// other format the blitter reads as 8-bit RGBA. False for an empty image, a format the blitter
// cannot convert and a failure to encode.
bool EncodePNG(const ImageReference& image, std::vector<std::uint8_t>& buffer);

// Writes the image as a PNG file through EncodePNG; false when encoding or writing fails.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);

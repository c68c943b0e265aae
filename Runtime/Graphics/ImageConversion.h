#pragma once

#include <string>

class ImageReference;

// Writes the image as a PNG file, top row first: 8-bit RGB for 3-byte formats (RGB24), 8-bit
// RGBA for 4-byte ones, bytes as stored. Other formats, an empty image and failures to encode or
// write give false.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);

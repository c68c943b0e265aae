#pragma once

// Reads back what the PNG encoder wrote, through libpng.

#include <png.h>

#include <cstdint>
#include <vector>

struct DecodedPNG
{
    int colorType = -1;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // 8-bit RGBA rows, top first; empty when decoding failed
};

inline DecodedPNG DecodePNG(const std::vector<std::uint8_t>& bytes)
{
    DecodedPNG decoded;
    // IHDR follows the signature: length, type, width, height, bit depth, colour type.
    if (bytes.size() > 25)
        decoded.colorType = bytes[25];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return decoded;
    image.format = PNG_FORMAT_RGBA;
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr))
        decoded.rgba.clear();
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    return decoded;
}

#pragma once

#include <cstdint>
#include <string>

// Writes 8-bit RGBA pixels, top row first, as a PNG file. False (logged) when the file cannot
// be written or the build has no PNG library.
bool WritePNGImage(const std::string& path, int width, int height, const std::uint8_t* rgba);

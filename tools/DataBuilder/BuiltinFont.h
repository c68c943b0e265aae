#pragma once

#include <string>

class Font;
class Texture2D;

// The built-in bitmap font, baked at build time from a TrueType face: a 256 x 256 Alpha8 atlas
// and a Font whose glyph list covers the codes 32 to 255 the face has.
struct BakedFont
{
    Font* font = nullptr;
    Texture2D* atlas = nullptr;
};

// The DejaVu Sans face of the build machine.
std::string DefaultBuiltinFontFace();

// Objects are created (the caller owns them); false with the reason when the face cannot be read
// or the glyphs do not fit the atlas.
bool BakeBuiltinFont(const std::string& facePath, int pixelSize, BakedFont& baked, std::string& error);

// The atlas as an upright grey picture for a person to look at (PNG).
bool WriteFontAtlasPicture(const Texture2D& atlas, const std::string& path);

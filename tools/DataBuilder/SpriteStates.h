#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Font;

// One state of an interface sprite as content/scenes/sprites.json describes it: the quad's place
// (x, y) and size in design units, and its picture: a fill, an optional border and an optional
// label drawn with the built-in font's glyphs. Colours are RGBA bytes.
struct SpriteStateDescription
{
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;
    uint8_t fill[4] = {0, 0, 0, 255};
    uint8_t border[4] = {0, 0, 0, 255};
    bool hasBorder = false;
    std::string label;
    uint8_t ink[4] = {250, 250, 250, 255};
    // The size the picture is shown at when that is not (width, height), for the label's size.
    float shownWidth = 0, shownHeight = 0;
};

// The states of the file, in order. False, with the file and the entry, when it does not read.
bool ReadSpriteStates(const std::string& path, std::vector<SpriteStateDescription>& states, std::string& error);

// A picture of RGBA rows, bottom row first, as textures hold them.
struct SpritePicture
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The state's picture: a small one for a plain fill (the quad stretches it), one of power-of-two
// sides near the design size when it carries a border or a label, so that the border stays thin
// and the glyphs keep their shape.
SpritePicture PaintSpriteState(const SpriteStateDescription& state, Font* font);

// Draws the text centred on the picture in the ink with the font's baked glyphs (codes 32 to
// 255; others are skipped), scaled for a picture shown at shownWidth x shownHeight units (0: its
// own size): a line of half the shown height up to 30 units, at least the glyphs' own size on
// screen, shrunk to nine tenths of the shown width. Nothing without a font.
void DrawLabel(SpritePicture& picture, const std::string& text, const uint8_t ink[4], Font* font, float shownWidth = 0,
               float shownHeight = 0);

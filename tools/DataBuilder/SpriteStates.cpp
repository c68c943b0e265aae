#include "tools/DataBuilder/SpriteStates.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/FileUtilities.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using Json = nlohmann::json;

namespace
{
constexpr int kPlainSize = 32;
constexpr int kBorder = 2;
constexpr int kLargestLabelled = 512;
constexpr int kLargestBordered = 256;
// The tallest line a label is drawn at, in shown units.
constexpr float kLabelLine = 30.0f;
// The panels' smallest text (character size 11: 1.1 shown units per font pixel), whose capitals
// are 6 pixels tall on the 480 x 320 screen.
constexpr float kSmallestLabel = 1.1f;

bool ReadColour(const Json& value, uint8_t out[4])
{
    if (!value.is_array() || value.size() < 3 || value.size() > 4)
        return false;
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (!value[i].is_number_integer() || value[i].get<int>() < 0 || value[i].get<int>() > 255)
            return false;
        out[i] = static_cast<uint8_t>(value[i].get<int>());
    }
    if (value.size() == 3)
        out[3] = 255;
    return true;
}

bool ReadPair(const Json& value, float& a, float& b)
{
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return false;
    a = value[0].get<float>();
    b = value[1].get<float>();
    return true;
}

int PowerOfTwoAtLeast(float size, int largest)
{
    int side = 16;
    while (side < size && side < largest)
        side *= 2;
    return side;
}

void Blend(uint8_t* pixel, const uint8_t ink[4], float coverage)
{
    const float a = coverage * ink[3] / 255.0f;
    // Over a clear pixel the colour is the ink's and the coverage goes into alpha, so that the
    // blended edges do not darken.
    if (pixel[3] == 0)
    {
        std::copy_n(ink, 3, pixel);
        pixel[3] = static_cast<uint8_t>(std::lround(255.0f * a));
        return;
    }
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<uint8_t>(std::lround(pixel[c] + (ink[c] - pixel[c]) * a));
    pixel[3] = static_cast<uint8_t>(std::max<float>(pixel[3], std::lround(255.0f * a)));
}
} // namespace

bool ReadSpriteStates(const std::string& path, std::vector<SpriteStateDescription>& states, std::string& error)
{
    std::string text;
    if (!ReadFileToString(text, path))
    {
        error = "cannot read " + path;
        return false;
    }
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("states") || !root["states"].is_array())
    {
        error = path + ": expects {\"states\": [...]}";
        return false;
    }
    for (const Json& entry : root["states"])
    {
        SpriteStateDescription state;
        const std::string name = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                                     ? entry["name"].get<std::string>()
                                     : std::string();
        const std::string where = path + ": " + (name.empty() ? "a state" : name) + ": ";
        if (name.empty())
        {
            error = where + "needs a \"name\"";
            return false;
        }
        state.name = name;
        for (const auto& [key, value] : entry.items())
        {
            bool ok = true;
            if (key == "name")
                continue;
            if (key == "size")
                ok = ReadPair(value, state.width, state.height) && state.width > 0 && state.height > 0;
            else if (key == "at")
                ok = ReadPair(value, state.x, state.y);
            else if (key == "fill")
                ok = ReadColour(value, state.fill);
            else if (key == "border")
                ok = state.hasBorder = ReadColour(value, state.border);
            else if (key == "ink")
                ok = ReadColour(value, state.ink);
            else if (key == "label")
            {
                ok = value.is_string();
                if (ok)
                    state.label = value.get<std::string>();
            }
            else
            {
                error = where + "unknown member '" + key + "'";
                return false;
            }
            if (!ok)
            {
                error = where + "\"" + key + "\" does not read (size: two positive numbers, at: two numbers, "
                                               "colours: 3 or 4 ints of 0 to 255, label: a string)";
                return false;
            }
        }
        if (state.width <= 0)
        {
            error = where + "needs a \"size\"";
            return false;
        }
        for (const SpriteStateDescription& other : states)
            if (other.name == state.name)
            {
                error = where + "is described twice";
                return false;
            }
        states.push_back(state);
    }
    return true;
}

SpritePicture PaintSpriteState(const SpriteStateDescription& state, Font* font)
{
    SpritePicture picture;
    const bool labelled = !state.label.empty();
    const bool bordered = state.hasBorder && !std::equal(state.fill, state.fill + 4, state.border);
    const int largest = labelled ? kLargestLabelled : bordered ? kLargestBordered : kPlainSize;
    picture.width = PowerOfTwoAtLeast(state.width, largest);
    picture.height = PowerOfTwoAtLeast(state.height, largest);
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const bool edge = bordered && (x < kBorder || y < kBorder || x >= picture.width - kBorder ||
                                                  y >= picture.height - kBorder);
            std::copy_n(edge ? state.border : state.fill, 4, &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4]);
        }
    if (labelled)
        DrawLabel(picture, state.label, state.ink, font, state.shownWidth > 0 ? state.shownWidth : state.width,
                  state.shownHeight > 0 ? state.shownHeight : state.height);
    return picture;
}

void DrawLabel(SpritePicture& picture, const std::string& text, const uint8_t ink[4], Font* font, float shownWidth,
               float shownHeight)
{
    auto* atlas = font != nullptr ? dynamic_cast<Texture2D*>(font->GetTexture()) : nullptr;
    const uint8_t* alpha = atlas != nullptr ? atlas->GetRawImageData() : nullptr;
    if (alpha == nullptr || picture.width <= 0 || picture.height <= 0)
        return;
    const int atlasWidth = atlas->GetDataWidth();
    const int atlasHeight = atlas->GetDataHeight();
    const std::vector<CharacterInfo>& glyphs = font->GetCharacterRects();
    auto find = [&](unsigned char code) -> const CharacterInfo* {
        for (const CharacterInfo& glyph : glyphs)
            if (glyph.index == code)
                return &glyph;
        return nullptr;
    };
    float total = 0;
    for (unsigned char code : text)
        if (const CharacterInfo* glyph = find(code))
            total += glyph->width;
    const float lineHeight = font->GetLineSpacing();
    if (shownWidth <= 0 || shownHeight <= 0)
    {
        shownWidth = static_cast<float>(picture.width);
        shownHeight = static_cast<float>(picture.height);
    }
    // The glyphs' size on screen, in shown units per font pixel: a line of half the shown height
    // (at most kLabelLine units), never smaller than the picture's own stretch gives, and no wider
    // than nine tenths of the shown width, so that the label reads on the small screen, where a
    // design unit is half a pixel, and is not cut. A word too long for its picture at the panels'
    // smallest text size keeps that height (as far as the picture's height allows) and is drawn
    // narrower instead.
    const float stretch = shownHeight / static_cast<float>(picture.height);
    float tall = std::max(std::min(0.5f * shownHeight, kLabelLine) / lineHeight, stretch);
    tall = std::min(tall, 0.9f * shownHeight / lineHeight);
    float narrow = tall;
    if (total > 0)
        narrow = std::min(tall, 0.9f * shownWidth / total);
    tall = std::min(tall, std::max(narrow, kSmallestLabel));
    // Picture pixels per font pixel along each axis: the picture is stretched to the shown size
    // unevenly, so the glyphs are drawn unevenly to look even.
    const float sx = narrow * static_cast<float>(picture.width) / shownWidth;
    const float sy = tall * static_cast<float>(picture.height) / shownHeight;
    const float penTop = (static_cast<float>(picture.height) - lineHeight * sy) * 0.5f;
    float pen = (static_cast<float>(picture.width) - total * sx) * 0.5f;
    for (unsigned char code : text)
    {
        const CharacterInfo* glyph = find(code);
        if (glyph == nullptr)
            continue;
        const int columns = static_cast<int>(std::lround(glyph->uv.width * atlasWidth));
        const int rows = static_cast<int>(std::lround(glyph->uv.height * atlasHeight));
        const int sourceX = static_cast<int>(std::lround(glyph->uv.x * atlasWidth));
        const int sourceY = static_cast<int>(std::lround(glyph->uv.y * atlasHeight));
        const float left = pen + glyph->vert.x * sx;
        const float top = penTop - glyph->vert.y * sy;
        // The glyph's coverage at (c, r) of its cell, r from its top row; clear outside.
        auto coverage = [&](int c, int r) -> float {
            if (c < 0 || r < 0 || c >= columns || r >= rows)
                return 0.0f;
            return alpha[static_cast<size_t>(sourceY + rows - 1 - r) * atlasWidth + sourceX + c] / 255.0f;
        };
        const int x0 = static_cast<int>(std::floor(left)), x1 = static_cast<int>(std::ceil(left + columns * sx));
        const int y0 = static_cast<int>(std::floor(top)), y1 = static_cast<int>(std::ceil(top + rows * sy));
        for (int ty = y0; ty < y1; ++ty)
            for (int tx = x0; tx < x1; ++tx)
            {
                const int x = tx;
                const int y = picture.height - 1 - ty;
                if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                    continue;
                // Bilinear between the four cell texels around the pixel's centre.
                const float u = (static_cast<float>(tx) + 0.5f - left) / sx - 0.5f;
                const float v = (static_cast<float>(ty) + 0.5f - top) / sy - 0.5f;
                const int c = static_cast<int>(std::floor(u)), r = static_cast<int>(std::floor(v));
                const float fu = u - static_cast<float>(c), fv = v - static_cast<float>(r);
                const float value = (coverage(c, r) * (1 - fu) + coverage(c + 1, r) * fu) * (1 - fv) +
                                    (coverage(c, r + 1) * (1 - fu) + coverage(c + 1, r + 1) * fu) * fv;
                if (value > 0.0f)
                    Blend(&picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4], ink, value);
            }
        pen += glyph->width * sx;
    }
}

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
        DrawLabel(picture, state.label, state.ink, font);
    return picture;
}

void DrawLabel(SpritePicture& picture, const std::string& text, const uint8_t ink[4], Font* font)
{
    auto* atlas = font != nullptr ? dynamic_cast<Texture2D*>(font->GetTexture()) : nullptr;
    const uint8_t* alpha = atlas != nullptr ? atlas->GetRawImageData() : nullptr;
    if (alpha == nullptr)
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
    const int penTop = static_cast<int>(std::lround((picture.height - lineHeight) * 0.5f));
    float pen = std::round((picture.width - total) * 0.5f);
    for (unsigned char code : text)
    {
        const CharacterInfo* glyph = find(code);
        if (glyph == nullptr)
            continue;
        const int columns = static_cast<int>(std::lround(glyph->uv.width * atlasWidth));
        const int rows = static_cast<int>(std::lround(glyph->uv.height * atlasHeight));
        const int sourceX = static_cast<int>(std::lround(glyph->uv.x * atlasWidth));
        const int sourceY = static_cast<int>(std::lround(glyph->uv.y * atlasHeight));
        const int left = static_cast<int>(pen + glyph->vert.x);
        const int top = penTop + static_cast<int>(-glyph->vert.y);
        // Atlas rows run bottom-up with the glyph's top row last; so do the picture's.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
            {
                const int x = left + c;
                const int y = picture.height - 1 - (top + r);
                if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                    continue;
                const uint8_t coverage = alpha[static_cast<size_t>(sourceY + rows - 1 - r) * atlasWidth + sourceX + c];
                if (coverage != 0)
                    Blend(&picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4], ink, coverage / 255.0f);
            }
        pen += glyph->width;
    }
}

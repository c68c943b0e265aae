/*
 * Turns a JSON list of interface sprites into textures and materials, one material for each state
 * of a sprite family. AddInterfaceSpriteList checks an entry, gathers its labels, paints one
 * texture for the family or one per state, and gives each state's material its tint and design
 * size. Materials are named after the family and a state number from 1, and go to both the tables
 * and the asset table. Textures go to the caller's owned list and into the tables without a path.
 * The pictures are grey, so the colour comes from the material's tint.
 */
#include "tools/DataBuilder/InterfaceSprites.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/SpriteStates.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
using Json = nlohmann::json;

// Pixels of the plain family picture and of its border. The picture is stretched to the design
// size, so on a sprite 320 units wide the 2 pixel border becomes 2 x 320 / 32 = 20 units thick.
constexpr int kTextureSize = 32;
constexpr int kBorder = 2;
// Bounds the materials, and with a label per state the textures, that a single entry can ask for.
constexpr int kMaxStates = 256;
// Part of the colour circle between the hues of successive states. From hue 0 the states get 0,
// 0.618, 0.236 and 0.854, so neighbours stay well apart however many there are.
constexpr float kGoldenTurn = 0.618034f;

FastPropertyName Property(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

ColorRGBAf FromHue(float hue, float saturation, float value)
{
    hue -= std::floor(hue);
    const float h = hue * 6.0f;
    // The remainder covers a tiny negative hue that rounds to exactly 1 above: h is then 6 and
    // falls in sector 0, the same red as hue 0.
    const int sector = static_cast<int>(h) % 6;
    const float f = h - std::floor(h);
    const float p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
    switch (sector)
    {
    case 0: return ColorRGBAf(value, t, p, 1);
    case 1: return ColorRGBAf(q, value, p, 1);
    case 2: return ColorRGBAf(p, value, t, 1);
    case 3: return ColorRGBAf(p, q, value, 1);
    case 4: return ColorRGBAf(t, p, value, 1);
    default: return ColorRGBAf(value, p, q, 1);
    }
}

// Light fill, darker border: the tint colours both. An outline leaves the fill transparent (a
// frame laid over what it marks).
Texture2D* MakeFamilyTexture(const std::string& name, bool outline, bool border)
{
    // A texture that was created but could not be initialised is still returned, so that the
    // caller can take ownership of it before it finds the pixels missing and fails.
    Texture2D* texture = CreateBuilderAsset<Texture2D>();
    if (texture == nullptr || !texture->InitTexture(kTextureSize, kTextureSize, kTexFormatRGBA32, 0, 1) ||
        texture->GetRawImageData() == nullptr)
        return texture;
    texture->SetName(name.c_str());
    uint8_t* pixels = texture->GetRawImageData();
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
        {
            // With a border, a pixel is edge when its x or y is 0, 1, 30 or 31.
            const bool edge =
                border && (x < kBorder || y < kBorder || x >= kTextureSize - kBorder || y >= kTextureSize - kBorder);
            const uint8_t shade = edge ? 110 : 235;
            uint8_t* pixel = pixels + (y * kTextureSize + x) * 4;
            pixel[0] = pixel[1] = pixel[2] = shade;
            pixel[3] = edge || !outline ? 255 : 0;
        }
    return texture;
}

// A labelled state's picture: the family's light fill and darker border, about the design size,
// the label in dark ink over it, so that the tint colours all three as in an unlabelled family.
Texture2D* MakeLabelledTexture(const std::string& name, float width, float height, bool outline,
                               const std::string& label, Font* font)
{
    // The nearest power of two keeps the glyphs near their baked size on screen; a line of the font
    // must fit the height.
    auto nearest = [](float size, int least) {
        // Doubles the side while that brings it no further from the size, and a tie goes up. From
        // 16, a size of 100 passes 32 and 64 and stops at 128, since 256 is further off; 48 lies
        // midway between 32 and 64 and gives 64.
        int side = least;
        while (side * 2 <= 4096 && std::abs(side * 2 - size) <= std::abs(side - size))
            side *= 2;
        return static_cast<float>(side);
    };
    SpriteStateDescription state;
    // The least sides apply to small sprites: one of 10 x 20 is painted at 16 x 32.
    state.width = nearest(width, 16);
    state.height = nearest(height, 32);
    std::fill_n(state.fill, 3, uint8_t{235});
    state.fill[3] = outline ? 0 : 255;
    std::fill_n(state.border, 3, uint8_t{110});
    // Drawn whatever the entry's border flag says, as that flag is not passed here.
    state.hasBorder = true;
    state.label = label;
    std::fill_n(state.ink, 3, uint8_t{35});
    const SpritePicture picture = PaintSpriteState(state, font);
    Texture2D* texture = CreateBuilderAsset<Texture2D>();
    // Sized from the painted picture, because the copy below does not check bounds: the picture's
    // pixels must not exceed width x height x 4 bytes.
    if (texture == nullptr || !texture->InitTexture(picture.width, picture.height, kTexFormatRGBA32, 0, 1) ||
        texture->GetRawImageData() == nullptr)
        return texture;
    texture->SetName(name.c_str());
    std::copy(picture.pixels.begin(), picture.pixels.end(), texture->GetRawImageData());
    return texture;
}

// Two states: the hue bright, then dark (a pressed look); a family whose second state marks the
// current choice (a page or tab) gives that state a hue of its own, as bright as the first, so
// its dark caption reads on both.
ColorRGBAf StateTint(float hue, int state, int states, float selectedHue)
{
    if (states == 1)
        return FromHue(hue, 0.55f, 0.9f);
    // A negative selected hue means none. The first state of such a family falls through to the
    // next case and gets the bright tint of its own hue.
    if (states == 2 && state == 1 && selectedHue >= 0.0f)
        return FromHue(selectedHue, 0.6f, 0.95f);
    if (states == 2)
        return FromHue(hue, 0.6f, state == 0 ? 0.95f : 0.55f);
    // The sum may pass 1, as FromHue wraps it: hue 0.1 with state 2 gives 0.1 + 1.236 = 1.336,
    // which is 0.336.
    return FromHue(hue + kGoldenTurn * static_cast<float>(state), 0.6f, 0.9f);
}
} // namespace

// Takes the entries in order and stops at the first bad one. What earlier entries produced stays
// in tables, assets and owned, so the caller has to destroy the owned textures after false as
// well. The script host may be null as long as no entry uses label keys.
bool AddInterfaceSpriteList(const std::string& path, Shader& sprite, Font* font, GameTables& tables,
                            SceneAssetTable& assets, std::vector<Object*>& owned, std::string& error,
                            const BuilderScriptHost* scripts)
{
    std::ifstream file(path);
    if (!file)
    {
        error = path + ": cannot read the sprite list";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    // With exceptions turned off, malformed text gives a discarded value, which is no object and
    // so fails the next test.
    const Json root = Json::parse(text.str(), nullptr, false);
    if (!root.is_object() || !root.contains("sprites") || !root["sprites"].is_array())
    {
        error = path + ": expects {\"sprites\": [...]}";
        return false;
    }
    size_t index = 0;
    for (const Json& entry : root["sprites"])
    {
        const std::string where = path + ": sprite " + std::to_string(index++) + ": ";
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("states") ||
            !entry["states"].is_number_integer() || !entry.contains("size") || !entry["size"].is_array() ||
            entry["size"].size() != 2 || !entry["size"][0].is_number() || !entry["size"][1].is_number())
        {
            error = where + "expects name, states and size";
            return false;
        }
        const std::string name = entry["name"].get<std::string>();
        const int states = entry["states"].get<int>();
        const float width = entry["size"][0].get<float>(), height = entry["size"][1].get<float>();
        // A hue that is missing or not a number counts as 0, without an error.
        const float hue = entry.contains("hue") && entry["hue"].is_number() ? entry["hue"].get<float>() : 0.0f;
        if (states < 1 || states > kMaxStates || width <= 0 || height <= 0)
        {
            error = where + name + ": states must be 1 to " + std::to_string(kMaxStates) + " and the size positive";
            return false;
        }
        // Stays negative when the entry names none, which is how StateTint tells.
        float selectedHue = -1.0f;
        if (entry.contains("selectedHue"))
        {
            if (!entry["selectedHue"].is_number() || states != 2)
            {
                error = where + name + ": a selected hue is a number, on a family of two states";
                return false;
            }
            selectedHue = entry["selectedHue"].get<float>();
        }
        const bool outline = entry.contains("outline") && entry["outline"].is_boolean() && entry["outline"].get<bool>();
        // A family stretched far past its texture (the map) would widen its border with it.
        const bool border = !entry.contains("border") || !entry["border"].is_boolean() || entry["border"].get<bool>();
        // One label on every state (a button's caption) or one per state (digits).
        std::vector<std::string> labels;
        // When an entry has both forms, label is used and labels is not read.
        if (entry.contains("label"))
        {
            if (!entry["label"].is_string())
            {
                error = where + name + ": the label must be a string";
                return false;
            }
            labels.assign(1, entry["label"].get<std::string>());
        }
        else if (entry.contains("labels"))
        {
            const Json& list = entry["labels"];
            if (!list.is_array() || list.size() != static_cast<size_t>(states) ||
                !std::all_of(list.begin(), list.end(), [](const Json& label) { return label.is_string(); }))
            {
                error = where + name + ": the labels must be one string per state";
                return false;
            }
            for (const Json& label : list)
                labels.push_back(label.get<std::string>());
        }
        // Keys of the interface text table in place of the texts.
        const bool keyed = entry.contains("labelKey") || entry.contains("labelKeys");
        if (keyed)
        {
            if (!labels.empty())
            {
                error = where + name + ": a label is given both as text and as a key";
                return false;
            }
            const Json& keys = entry.contains("labelKey") ? entry["labelKey"] : entry["labelKeys"];
            const bool perState = entry.contains("labelKeys");
            if (perState ? !keys.is_array() || keys.size() != static_cast<size_t>(states) ||
                               !std::all_of(keys.begin(), keys.end(), [](const Json& key) { return key.is_string(); })
                         : !keys.is_string())
            {
                error = where + name + (perState ? ": the label keys must be one string per state"
                                                 : ": the label key must be a string");
                return false;
            }
            // A single key is wrapped in an array of one, so the same loop looks up both forms.
            // Without a script host no key can be found, and the entry fails.
            for (const Json& key : perState ? keys : Json::array({keys}))
            {
                const std::string* text =
                    scripts != nullptr ? scripts->FindInterfaceText(key.get<std::string>()) : nullptr;
                if (text == nullptr)
                {
                    error = where + name + ": the UI text table holds no key '" + key.get<std::string>() + "'";
                    return false;
                }
                labels.push_back(*text);
            }
        }
        // The per-state forms count even for a family of one state, whose texture is then called
        // "name 1" instead of "name". A single label on three states leaves this false: they share
        // one texture and differ by tint.
        const bool labelPerState =
            labels.size() > 1 || (labels.size() == 1 && (entry.contains("labels") || entry.contains("labelKeys")));
        Texture2D* texture = nullptr;
        for (int state = 0; state < states; ++state)
        {
            if (state == 0 || labelPerState)
            {
                const std::string textureName = labelPerState ? name + " " + std::to_string(state + 1) : name;
                // A frame stretched far past the family's texture (one around a whole row) would
                // thicken its border with it: it gets a picture near its design size instead.
                const bool wideFrame = outline && std::max(width, height) > kTextureSize * 8;
                // An outline of 300 x 40 is wider than 32 x 8 = 256, so it is painted without a
                // label at 256 x 32. The texture is kept for the following states when they share
                // it.
                texture = labels.empty() && !wideFrame
                              ? MakeFamilyTexture(textureName, outline, border)
                              : MakeLabelledTexture(textureName, width, height, outline,
                                                    labels.empty() ? std::string() : labels[labelPerState ? state : 0], font);
                // Handed over before the pixels are checked, so that a texture that failed to
                // initialise is destroyed with the others.
                if (texture != nullptr)
                    owned.push_back(texture);
                if (texture == nullptr || texture->GetRawImageData() == nullptr)
                {
                    error = where + "cannot create the texture of " + textureName;
                    return false;
                }
                tables.AddObject(texture);
            }
            const std::string materialName = name + " " + std::to_string(state + 1);
            // Tested before the material is made, so a clash leaves no material without an owner.
            // The asset table comes from the caller, so names entered before this list was read
            // count too.
            if (assets.count(materialName) != 0)
            {
                error = where + "the asset " + materialName + " exists twice";
                return false;
            }
            Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(&sprite, 0);
            if (material == nullptr)
            {
                error = where + "cannot create the material " + materialName;
                return false;
            }
            material->SetName(materialName.c_str());
            material->SetTexture(Property("_MainTex"), texture);
            // States told apart by their labels share one tint.
            material->SetColor(Property("_Color"), StateTint(hue, labelPerState ? 0 : state, labelPerState ? 1 : states, selectedHue));
            // Both layouts carry the design size and not that of the picture: the 300 x 40 frame
            // painted at 256 x 32 still gets 300 and 40.
            material->SetColor(Property("_LayoutA"), ColorRGBAf(0, 0, width, height));
            material->SetColor(Property("_LayoutB"), ColorRGBAf(0, 0, width, height));
            // The tables own the material from here on; the asset table only refers to it by name.
            tables.AddAsset(material, materialName);
            assets[materialName] = material;
        }
    }
    return true;
}

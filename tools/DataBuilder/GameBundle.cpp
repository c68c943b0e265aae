/*
 * Builds the whole game bundle: it makes or reads textures, materials, sounds, prefabs and levels
 * and writes them as the resources, level and main data files. BuildGameBundle drives it, and each
 * helper adds its objects to two shared places: GameTables, which lists what is written, and
 * SceneAssetTable, by which later descriptions find assets by name. That makes the order matter:
 * assets come before the prefabs that use them, prefabs before the levels, and the tables are
 * checked and written before a level is. Made holds objects that have no other owner until the
 * end. Helpers return false with the reason in error, and the first failure ends the build.
 */
#include "tools/DataBuilder/GameBundle.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/AudioClipWriter.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/E2EPositions.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/InterfaceSprites.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SceneContentRules.h"
#include "tools/DataBuilder/SceneDescription.h"
#include "tools/DataBuilder/SerializedFileWriter.h"
#include "tools/DataBuilder/SpriteStates.h"
#include "tools/DataBuilder/WorldContent.h"
#include "tools/DataBuilder/WorldContentCheck.h"
#include "tools/DataBuilder/WorldNames.h"
#include "tools/DataBuilder/WorldTexts.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace
{
// Samples per second. A clip's length in samples is its seconds times this: 8 s of music gives
// 176400 samples and a 0.3 s effect 6615.
constexpr int kSoundRate = 22050;
constexpr const char* kBuiltinFontAsset = "Fonts/Builtin";
constexpr const char* kBuiltinFontMaterialAsset = "Fonts/Builtin Material";
constexpr float kMusicSeconds = 8.0f;
constexpr float kEffectSeconds = 0.3f;
// Both counts must equal the number of members in the game's enumerations; AddClips stops the
// build when they differ, so change them together with the enumerations.
constexpr size_t kUnitSoundCount = 53;
constexpr size_t kGameSoundCount = 45;
constexpr const char* kSpriteStatesFile = "sprites.json";
constexpr const char* kGuideDisplayMaterial = "UI/Guide/Display";
constexpr const char* kStandMaterial = "Materials/Home Stand";
constexpr const char* kCubeMesh = "Meshes/Cube";

FastPropertyName Property(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// The shared interface prefabs, by description file and the path the game loads them by.
struct GamePrefabEntry
{
    const char* descriptionFile;
    const char* path;
};
constexpr GamePrefabEntry kGamePrefabs[] = {
    {"prefabs/message-box.json", "Prefabs/UI/MessageBox"},
    {"prefabs/loading-screen.json", "Prefabs/UI/LoadingScreen"},
};

// Everything the bundle makes, destroyed with it (last made first).
class Made
{
public:
    // Keep stores plain Object pointers, so the type is asked for again here: game objects take
    // DestroyObjectImmediate, everything else DestroySingleObject. The else belongs to the inner
    // if.
    ~Made()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (auto* gameObject = dynamic_cast<Tovak::GameObject*>(*it))
                DestroyObjectImmediate(gameObject, true);
            else
                DestroySingleObject(*it);
    }
    // Passes null through without storing it, so a create call can be wrapped directly and its
    // result tested afterwards. Keep an object once only, and not one that another owner destroys,
    // since each stored pointer is destroyed at the end.
    template <class T>
    T* Keep(T* object)
    {
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }

private:
    std::vector<Object*> m_Objects;
};

// Returns null on failure. The texture is in made from the moment it exists, so callers never
// release it, not even when a later step here fails.
Texture2D* MakeTexture(const SpritePicture& picture, const std::string& name, Made& made)
{
    Texture2D* texture = made.Keep(CreateBuilderAsset<Texture2D>());
    if (texture == nullptr || !texture->InitTexture(picture.width, picture.height, kTexFormatRGBA32, 0, 1) ||
        texture->GetRawImageData() == nullptr)
        return nullptr;
    texture->SetName(name.c_str());
    // Copies as many bytes as the picture has, so the picture must hold exactly four bytes for
    // each pixel: a 256 by 256 picture is 262144 bytes.
    std::memcpy(texture->GetRawImageData(), picture.pixels.data(), picture.pixels.size());
    return texture;
}

// A state's material on the sprite shader: A places and scales the quad, B gives its size.
Tovak::Material* MakeSpriteMaterial(Shader& sprite, Texture2D* texture, const SpriteStateDescription& state)
{
    // The tint is white because the state's colours are already painted into its texture. A null
    // texture is allowed and leaves the shader's texture property unset.
    return CreateSpriteMaterial(sprite, state.name.c_str(), ColorRGBAf(1, 1, 1, 1), state.x, state.y, state.width,
                                state.height, texture);
}

// The interface's sprite states of content/scenes/sprites.json, each a material with its own
// procedural texture (fills, borders and labels in the built-in font's glyphs).
bool AddInterfaceStates(Shader& sprite, Font* font, const std::string& scenesFolder, GameTables& tables,
                        SceneAssetTable& assets, Made& made, std::string& error)
{
    std::vector<SpriteStateDescription> states;
    if (!ReadSpriteStates(PathJoin(scenesFolder, kSpriteStatesFile), states, error))
        return false;
    for (const SpriteStateDescription& state : states)
    {
        Texture2D* texture = MakeTexture(PaintSpriteState(state, font), state.name, made);
        Tovak::Material* material = texture != nullptr ? MakeSpriteMaterial(sprite, texture, state) : nullptr;
        if (material == nullptr)
        {
            error = "cannot create the sprite state " + state.name;
            return false;
        }
        // The texture belongs to made and is listed without a path; the material gets the state's
        // name both in the tables and in assets, where the descriptions look for it.
        tables.AddObject(texture);
        tables.AddAsset(material, state.name);
        assets[state.name] = material;
    }
    return true;
}

// Sets error only when it returns true, at the first empty name; AddClips relies on that to tell
// which of its tests failed. An empty list counts as complete.
bool MissingNames(const std::vector<std::string>& names, const char* what, std::string& error)
{
    for (const std::string& name : names)
        if (name.empty())
        {
            error = std::string("the game's registry lacks ") + what;
            return true;
        }
    return false;
}

// The two font sets of the languages from 2 on: the built-in font under both font names, and
// under both material prefixes the registry's 20 material names as copies of its material, so
// that a stored language of 2 or more still draws every text.
bool AddFontSets(const BuilderScriptHost& scripts, Font& font, GameTables& tables, std::string& error)
{
    const std::vector<std::string> fonts = scripts.GetRegistryTexts("FontNames");
    const std::vector<std::string> prefixes = scripts.GetRegistryTexts("FontMaterialPrefixes");
    const std::vector<std::string> names = scripts.GetRegistryTexts("FontMaterialNames");
    if (fonts.empty() || prefixes.empty() || names.empty())
    {
        error = "the game's registry lacks the font set names";
        return false;
    }
    // The same font object is listed under each name, so no copy of the font is made.
    for (const std::string& name : fonts)
        tables.AddEntry(&font, name);
    // Each prefix is combined with each name, so two prefixes and 20 names give 40 separate
    // materials.
    for (const std::string& prefix : prefixes)
        for (const std::string& name : names)
        {
            Tovak::Material* copy =
                font.GetMaterial() != nullptr ? Tovak::Material::CreateCopy(*font.GetMaterial(), 0) : nullptr;
            // Also reached when the font has no material at all, since the copy is then null.
            if (copy == nullptr)
            {
                error = "cannot copy the font material for " + prefix + name;
                return false;
            }
            // The object's own name is the bare material name, the same under each prefix; only
            // the path in the tables tells the copies apart.
            copy->SetName(name.c_str());
            tables.AddAsset(copy, prefix + name);
        }
    return true;
}

// The picture guide's four pages of language 1, named as the guide loads them, and the
// display's material showing the first.
bool AddGuidePages(const BuilderScriptHost& scripts, Shader& sprite, Font* font, GameTables& tables,
                   SceneAssetTable& assets, Made& made, std::string& error)
{
    const std::string folder = scripts.GetRegistryText("GuideFolder");
    const std::string prefix = scripts.GetRegistryText("GuidePagePrefix");
    const std::string separator = scripts.GetRegistryText("GuideLanguageSeparator");
    const int pageCount = scripts.GetRegistryInt("GuidePageCount");
    const std::vector<std::string> languages = scripts.GetRegistryTexts("LanguageNames");
    const int language = scripts.GetRegistryInt("DefaultLanguage");
    if (MissingNames({folder, prefix, separator}, "the picture guide's names", error))
        return false;
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    // With three languages the indices 0 to 2 pass and 3 is refused. A page count above zero also
    // ensures that the loop below sets first.
    if (pageCount <= 0 || language < 0 || static_cast<size_t>(language) >= languages.size())
    {
        error = "the game's registry lacks the picture guide's page count or the default language";
        return false;
    }
    constexpr uint8_t kPageColours[][4] = {{60, 90, 150, 255}, {70, 130, 80, 255}, {150, 100, 60, 255}, {120, 70, 130, 255}};
    Texture2D* first = nullptr;
    for (int page = 1; page <= pageCount; ++page)
    {
        SpriteStateDescription state;
        state.width = state.height = 256;
        // Pages count from 1 and the colours repeat after four: page 4 takes the last one and page
        // 5 the first again.
        std::copy_n(kPageColours[(page - 1) % 4], 4, state.fill);
        state.hasBorder = true;
        // Sets red, green and blue; the border's alpha keeps the description's default.
        state.border[0] = state.border[1] = state.border[2] = 230;
        state.label = "PICTURE " + std::to_string(page);
        // With prefix "P", separator "-" and language "L", page 2 is named "P2-L".
        const std::string name = prefix + std::to_string(page) + separator + languages[static_cast<size_t>(language)];
        Texture2D* texture = MakeTexture(PaintSpriteState(state, font), name, made);
        if (texture == nullptr)
        {
            error = "cannot create the guide page " + name;
            return false;
        }
        // Unlike the textures of sprite states, a page gets a path of its own, because it is
        // loaded by name and not through a material.
        tables.AddObject(texture, folder + "/" + name);
        if (first == nullptr)
            first = texture;
    }
    SpriteStateDescription display;
    display.name = kGuideDisplayMaterial;
    // The display is one unit wide and high, while the pages it shows are painted at 256 by 256.
    display.width = display.height = 1;
    Tovak::Material* material = MakeSpriteMaterial(sprite, first, display);
    if (material == nullptr)
    {
        error = "cannot create the guide's display material";
        return false;
    }
    tables.AddAsset(material, kGuideDisplayMaterial);
    assets[kGuideDisplayMaterial] = material;
    return true;
}

// The home stand's base: a flat cube in the stand's colour, drawn by the main camera.
bool AddStandBase(Shader& sprite, GameTables& tables, SceneAssetTable& assets, Made& made, std::string& error)
{
    Mesh* cube = CreateBuiltinCubeMesh();
    SpriteStateDescription state;
    state.name = kStandMaterial;
    state.width = state.height = 1;
    const uint8_t stone[4] = {150, 130, 100, 255};
    const uint8_t edge[4] = {90, 70, 50, 255};
    std::copy_n(stone, 4, state.fill);
    std::copy_n(edge, 4, state.border);
    state.hasBorder = true;
    // No font is passed, as this state has no label to draw.
    Texture2D* texture = MakeTexture(PaintSpriteState(state, nullptr), kStandMaterial, made);
    Tovak::Material* material = texture != nullptr ? MakeSpriteMaterial(sprite, texture, state) : nullptr;
    // One test covers the mesh, the texture and the material, since a failed texture leaves the
    // material null. Nothing has been added to the tables up to here.
    if (cube == nullptr || material == nullptr)
    {
        error = "cannot create the home stand's base";
        return false;
    }
    cube->SetName(kCubeMesh);
    tables.AddObject(texture);
    tables.AddAsset(cube, kCubeMesh);
    tables.AddAsset(material, kStandMaterial);
    assets[kCubeMesh] = cube;
    assets[kStandMaterial] = material;
    return true;
}

// Text materials of their own colour: the ranking's normal and highlighted rows, and the battle
// result's gains after a won and a lost battle (dark inks that read on the result panel).
bool AddTextMaterials(Font& font, GameTables& tables, SceneAssetTable& assets, std::string& error)
{
    struct Tint
    {
        const char* name;
        ColorRGBAf colour;
    };
    const Tint tints[] = {{"Fonts/Ranking Normal", ColorRGBAf(0.9f, 0.9f, 0.95f, 1)},
                          {"Fonts/Ranking Highlight", ColorRGBAf(1.0f, 0.85f, 0.3f, 1)},
                          {"Fonts/Result Win", ColorRGBAf(0.1f, 0.42f, 0.12f, 1)},
                          {"Fonts/Result Lose", ColorRGBAf(0.6f, 0.1f, 0.08f, 1)},
                          {"Fonts/Caption Ink", ColorRGBAf(0.14f, 0.11f, 0.07f, 1)},
                          {"Fonts/News Normal", ColorRGBAf(1.0f, 1.0f, 1.0f, 1)},
                          {"Fonts/News Notice", ColorRGBAf(1.0f, 0.92f, 0.5f, 1)},
                          {"Fonts/News Alert", ColorRGBAf(1.0f, 0.8f, 0.75f, 1)}};
    for (const Tint& tint : tints)
    {
        // Each tint needs its own copy: setting the colour on the font's material would recolour
        // all text drawn with it.
        Tovak::Material* copy =
            font.GetMaterial() != nullptr ? Tovak::Material::CreateCopy(*font.GetMaterial(), 0) : nullptr;
        if (copy == nullptr)
        {
            error = std::string("cannot copy the font material for ") + tint.name;
            return false;
        }
        copy->SetName(tint.name);
        // Replaces the colour taken over from the font's material; the copy's other properties
        // stay as they were.
        copy->SetColor(Property("_Color"), tint.colour);
        tables.AddAsset(copy, tint.name);
        assets[tint.name] = copy;
    }
    return true;
}

// Owned by the tables once added.
AudioClip* MakeToneClip(const std::string& name, float seconds, float frequency)
{
    AudioClip* clip = CreateBuilderAsset<AudioClip>();
    if (clip == nullptr)
        return nullptr;
    // The product is cut down to a whole number of samples.
    const std::vector<uint8_t> wav =
        AudioClipWriter::GenerateWav(static_cast<int>(seconds * kSoundRate), kSoundRate, frequency);
    clip->SetName(name.c_str());
    clip->m_Type = audiokit::kSoundTypeWav;
    clip->m_Stream = AudioClip::kDecompressOnLoad;
    clip->m_AudioData.Assign(wav.data(), wav.data() + wav.size());
    return clip;
}

// Each clip its own tone, so a capture tells them apart: effect k at 200 + 10k Hz, voice k at
// 1200 + 10k Hz (both 0.3 s), music m at 110 (m + 1) Hz (8 s).
bool AddClips(const BuilderScriptHost& scripts, GameTables& tables, SceneAssetTable& assets, std::string& error)
{
    struct Group
    {
        const char* enumeration;
        const char* folder;
        size_t count;
        float base;
    };
    const Group groups[] = {{"UnitSound", "Sounds/Units", kUnitSoundCount, 1200.0f},
                            {"GameSound", "Sounds/Game", kGameSoundCount, 200.0f}};
    // Stores a clip under the same "folder/name" key in the tables and in assets, so descriptions
    // can refer to it as well. It captures by reference and sets error itself, so callers just
    // pass the false on.
    auto add = [&](const std::string& folder, const std::string& name, float seconds, float frequency) {
        AudioClip* clip = MakeToneClip(name, seconds, frequency);
        if (clip == nullptr)
        {
            error = "cannot create the clip " + folder + "/" + name;
            return false;
        }
        tables.AddAsset(clip, folder + "/" + name);
        assets[folder + "/" + name] = clip;
        return true;
    };
    for (const Group& group : groups)
    {
        const std::vector<std::string> names = scripts.GetEnumNames(group.enumeration);
        // The index of a member decides its tone, and the names become the paths, so a differing
        // count is an error instead of a shorter or longer list.
        if (names.size() != group.count)
        {
            error = std::string("the enumeration ") + group.enumeration + " has " + std::to_string(names.size()) +
                    " members, not " + std::to_string(group.count);
            return false;
        }
        // The two groups keep apart: the 45 game sounds run from 200 to 640 Hz and the 53 unit
        // sounds from 1200 to 1720 Hz.
        for (size_t k = 0; k < names.size(); ++k)
            if (!add(group.folder, names[k], kEffectSeconds, group.base + 10.0f * static_cast<float>(k)))
                return false;
    }
    // The title music first, then the battle musics 1 to 8, then the map, town and reward musics.
    const std::string folder = scripts.GetRegistryText("MusicFolder");
    const std::string battlePrefix = scripts.GetRegistryText("BattleMusicPrefix");
    // The position in this list sets the frequency, so inserting a name shifts the tones after it.
    // With eight battle musics the title is at 110 Hz, the battles at 220 to 990, the map at 1100,
    // the town at 1210 and the reward at 1320.
    std::vector<std::string> musics = {scripts.GetRegistryText("TitleMusicName")};
    for (int k = 1; k <= scripts.GetRegistryInt("BattleMusicCount"); ++k)
        musics.push_back(battlePrefix + std::to_string(k));
    for (const char* name : {"MapMusicName", "TownMusicName", "RewardMusicName"})
        musics.push_back(scripts.GetRegistryText(name));
    // An empty folder or prefix ends the test before MissingNames runs, which leaves error unset;
    // the inner check then supplies the message. Otherwise MissingNames has written its own.
    if (folder.empty() || battlePrefix.empty() || MissingNames(musics, "a music name", error))
    {
        if (error.empty())
            error = "the game's registry lacks the music folder or the battle music prefix";
        return false;
    }
    for (size_t m = 0; m < musics.size(); ++m)
        if (!add(folder, musics[m], kMusicSeconds, 110.0f * static_cast<float>(m + 1)))
            return false;
    return true;
}

// The parts' icon materials the content tool lists in "part-icons" beside the tables (material
// name, tab, part name): a tile per part on the sprite shader, its hue by the order of the list,
// labelled with the part's name, in the registry's icon folder.
bool AddPartIcons(const BuilderScriptHost& scripts, Shader& sprite, Font* font, const std::string& tablesFolder,
                  GameTables& tables, SceneAssetTable& assets, Made& made, std::string& error)
{
    constexpr float kIconSize = 64.0f;
    const std::string folder = scripts.GetRegistryText("PartIconFolder");
    const std::string path = PathJoin(tablesFolder, "part-icons");
    std::ifstream file(path);
    if (folder.empty() || !file)
    {
        error = folder.empty() ? "the game's registry lacks PartIconFolder"
                               : "cannot read " + path + " (the content tool writes it beside the tables)";
        return false;
    }
    std::vector<std::pair<std::string, std::string>> icons;
    for (std::string line; std::getline(file, line);)
    {
        // A line without a tab is used whole as the material name and gets an empty label; blank
        // lines are dropped.
        const size_t tab = line.find('\t');
        if (!line.empty())
            icons.emplace_back(line.substr(0, tab), tab == std::string::npos ? std::string() : line.substr(tab + 1));
    }
    for (size_t i = 0; i < icons.size(); ++i)
    {
        SpriteStateDescription state;
        state.name = folder + "/" + icons[i].first;
        state.width = state.height = kIconSize;
        // Runs from 0 up to but not including 1, so the last icon does not repeat the first one's
        // colour. An empty list never gets here.
        const float hue = static_cast<float>(i) / static_cast<float>(icons.size());
        // Three cosines a third of a turn apart. Each channel stays between 20 and 160, which fits
        // a byte and is darker than the border. The first icon, at hue 0, gets red 160 and green
        // and blue about 55.
        for (int c = 0; c < 3; ++c)
            state.fill[c] = static_cast<uint8_t>(90.0f + 70.0f * std::cos(6.2831853f * (hue - static_cast<float>(c) / 3.0f)));
        state.hasBorder = true;
        state.border[0] = state.border[1] = state.border[2] = 235;
        // Keeps the text up to the first space, so "Long Sword" is labelled "Long"; a name without
        // a space is kept whole.
        state.label = icons[i].second.substr(0, icons[i].second.find(' '));
        Texture2D* texture = MakeTexture(PaintSpriteState(state, font), icons[i].first, made);
        Tovak::Material* material = texture != nullptr ? MakeSpriteMaterial(sprite, texture, state) : nullptr;
        if (material == nullptr)
        {
            error = "cannot create the part icon " + state.name;
            return false;
        }
        // CreateSpriteMaterial named it with the full path; the object's own name becomes the bare
        // icon name, and the path remains its key in the tables and in assets.
        material->SetName(icons[i].first.c_str());
        tables.AddObject(texture);
        tables.AddAsset(material, state.name);
        assets[state.name] = material;
    }
    return true;
}

// The English interface texts the content tool lists in "ui-texts" beside the tables (key, tab,
// text), for the captions and labels the descriptions name by key.
bool ReadInterfaceTexts(const std::string& tablesFolder, BuilderScriptHost& scripts, std::string& error)
{
    const std::string path = PathJoin(tablesFolder, "ui-texts");
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read " + path + " (the content tool writes it beside the tables)";
        return false;
    }
    std::map<std::string, std::string> texts;
    for (std::string line; std::getline(file, line);)
    {
        // Splits at the first tab, so further tabs belong to the text. A line without a tab is
        // ignored, and a repeated key keeps its last text.
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            texts[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // Has to happen before the main sprite list and the interface prefabs are made, since they get
    // their texts by key through the script host.
    scripts.SetInterfaceTexts(std::move(texts));
    return true;
}

// Converts the pointer type only; the scripts keep their owner.
std::vector<Object*> AsObjects(const std::vector<MonoScript*>& scripts)
{
    return std::vector<Object*>(scripts.begin(), scripts.end());
}

// The shared prefabs, then the main level's folder in name order, each stored under the interface
// prefab folder by its file's stem.
bool ListGamePrefabs(const std::string& scenesFolder, const BuilderScriptHost& scripts,
                     std::vector<std::pair<std::string, std::string>>& prefabs, std::string& error)
{
    for (const GamePrefabEntry& entry : kGamePrefabs)
        prefabs.emplace_back(entry.descriptionFile, entry.path);
    MonoObject* folder = scripts.GetRegistryValue("UiPrefabFolder");
    // The type is checked before the cast below, because a registry value can be an object of
    // another class, and reading that as a string would be invalid.
    if (folder == nullptr || mono_object_get_class(folder) != mono_get_string_class())
    {
        error = "the literal registry has no text UiPrefabFolder";
        return false;
    }
    const std::string prefix = ScriptingStringToUTF8(reinterpret_cast<MonoString*>(folder)) + "/";
    std::vector<std::string> stems;
    std::error_code code;
    // If the folder cannot be opened the loop runs zero times and code is set, so the error is
    // tested after it.
    for (const auto& item : std::filesystem::directory_iterator(PathJoin(scenesFolder, kMainPrefabFolder), code))
        if (item.path().extension() == ".json")
            stems.push_back(item.path().stem().string());
    if (code)
    {
        error = std::string("cannot list ") + kMainPrefabFolder + ": " + code.message();
        return false;
    }
    // Directory order is not specified. Sorting makes the build order, and with it the output, the
    // same from run to run, and it fixes which prefabs are already in assets when a later one is
    // built.
    std::sort(stems.begin(), stems.end());
    // A file "shop.json" is stored under the registry's folder followed by "/shop".
    for (const std::string& stem : stems)
        prefabs.emplace_back(std::string(kMainPrefabFolder) + "/" + stem + ".json", prefix + stem);
    return true;
}

} // namespace

Tovak::Material* CreateSpriteMaterial(Shader& sprite, const char* name, const ColorRGBAf& tint, float x, float y,
                                      float width, float height, Texture2D* texture)
{
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(&sprite, 0);
    if (material == nullptr)
        return nullptr;
    // Sets the properties by name: the texture only when there is one, so that the shader's
    // default stays otherwise, then the tint.
    material->SetName(name);
    if (texture != nullptr)
        material->SetTexture(Property("_MainTex"), texture);
    material->SetColor(Property("_Color"), tint);
    // Colours serve here as plain groups of four numbers. A 160 by 60 button at the origin gets
    // (0, 0, 160, 60) in both; at x 10, y 20 the first becomes (10, 20, 160, 60) and the second
    // stays.
    material->SetColor(Property("_LayoutA"), ColorRGBAf(x, y, width, height));
    material->SetColor(Property("_LayoutB"), ColorRGBAf(0, 0, width, height));
    return material;
}

bool AddPrefabDescription(const std::string& descriptionPath, const std::string& path, BuilderScriptHost& scripts,
                          GameTables& tables, SceneAssetTable& assets,
                          std::vector<std::unique_ptr<SceneDescription>>& prefabs, std::string& error)
{
    // Starts a new group before Build, so that GetGroupScripts below returns the scripts this
    // description uses and not those of the one before.
    scripts.BeginScriptGroup();
    auto prefab = std::make_unique<SceneDescription>();
    // The order is fixed: the file is read, then its objects are built, and then the content rules
    // look at the built objects. On failure the description and its objects go with the local
    // pointer.
    if (!prefab->ReadFile(descriptionPath, error) || !prefab->Build(scripts, assets, error) ||
        !CheckSceneContentRules(*prefab, scripts, error))
        return false;
    if (!prefab->IsPrefab())
    {
        error = descriptionPath + ": the description is no prefab";
        return false;
    }
    for (MonoScript* script : scripts.GetGroupScripts())
        tables.AddObject(script);
    // Stored inactive, as every game object in an asset file: the prefab's own behaviours
    // never wake; its copies wake active.
    for (Tovak::GameObject* gameObject : prefab->GetGameObjects())
        gameObject->SetActiveFlag(false);
    // Relies on the root being the first object of the list. It alone gets the path; the others
    // are listed with an empty one and are reached through the root.
    bool root = true;
    for (Object* object : prefab->GetObjects())
    {
        tables.AddObject(object, root ? path : std::string());
        root = false;
    }
    // From here on later prefabs and levels can name this prefab by its path. The caller tests for
    // a path already in use, since this assignment would replace the entry.
    assets[path] = prefab->GetRoots().front();
    // The caller's list now owns the description. It must stay alive until the tables are written,
    // as they point at its objects; moving the pointer does not move them.
    prefabs.push_back(std::move(prefab));
    return true;
}

std::string DefaultGameScenesFolder()
{
    return TOVAK_GAME_SCENES_DIR;
}

bool CheckLoadedPanelNames(const SceneDescription& level, const std::string& file, const BuilderScriptHost& scripts,
                           std::string& error)
{
    MonoObject* list = scripts.GetRegistryValue("LoadedPanelPrefabs");
    // Without a text entry in the registry the function returns here, so the second check, on
    // inactive panels, is passed over too.
    if (list == nullptr || mono_object_get_class(list) != mono_get_string_class())
        return true;
    std::set<std::string> names;
    std::stringstream text(ScriptingStringToUTF8(reinterpret_cast<MonoString*>(list)));
    // Splits at commas without trimming: "A,B" gives A and B, while "A, B" gives A and " B" with
    // its space, which would not match an object named B.
    for (std::string name; std::getline(text, name, ',');)
        names.insert(name);
    for (Tovak::GameObject* gameObject : level.GetGameObjects())
        if (names.count(gameObject->GetName()) != 0)
        {
            error = file + ": " + level.PathOf(gameObject) + ": a scene object may not be named like the panel prefab " +
                    gameObject->GetName() + ", which the controllers load without a search";
            return false;
        }
    // The panels the set-ups find in the level before loading them: a search finds only active
    // objects, so a placed one that is inactive at load would be loaded a second time.
    std::set<std::string> found = {scripts.GetRegistryText("PauseMenuPrefab"),
                                   scripts.GetRegistryText("SettingsPanelPrefab")};
    // An empty name would otherwise match a game object that has no name.
    found.erase(std::string());
    for (Tovak::GameObject* gameObject : level.GetGameObjects())
    {
        if (found.count(gameObject->GetName()) == 0)
            continue;
        bool active = true;
        // Climbs from the object to its root and stops at the first inactive one. A panel that is
        // itself active but sits under an inactive parent is therefore refused as well.
        for (Transform* at = gameObject->QueryComponent<Transform>(); at != nullptr && active; at = at->GetParent())
            active = at->GetGameObject() != nullptr && at->GetGameObject()->IsActive();
        if (!active)
        {
            error = file + ": " + level.PathOf(gameObject) + ": the scene-placed panel " + gameObject->GetName() +
                    " must be active at load, or the set-up's search misses it";
            return false;
        }
    }
    return true;
}
bool BuildGameBundle(const std::string& dataFolder, const std::string& shaderFolder, const std::string& tablesFolder,
                     const std::string& managedFolder, const std::string& scenesFolder,
                     const GameBundleOptions& options, std::string& error)
{
    if (!MakeBundleDataFolder(dataFolder, managedFolder, error))
        return false;
    BuilderObjectStore store;
    BuiltinAssets builtins;
    if (!WriteDefaultResources(dataFolder, shaderFolder, builtins, store, error))
        return false;

    // Declared before the tables, the script host and the prefabs, so it is destroyed after them:
    // the textures it holds outlast the lists that point at them.
    Made made;
    GameTables tables;
    Shader* sprite = nullptr;
    Mesh* quad = nullptr;
    if (!tables.Read(tablesFolder, error) || !AddGameSharedAssets(tables, shaderFolder, sprite, error, &quad))
        return false;
    // The world's prefabs and the battle scenery from their descriptions, checked against the
    // names the game assembly asks for once everything is listed.
    BuilderScriptHost scripts;
    // The same list starts the script host here and goes into the main data at the end, so the
    // game loads the assemblies the bundle was built with.
    const std::vector<std::string> assemblies = GameBundleAssemblyNames(options);
    WorldNames names;
    SceneAssetTable assets;
    WorldContent units, scenery;
    std::vector<WorldContentCheck::SceneryUse> sceneryUses;
    std::vector<std::string> textPaths;
    // The terms run from left to right and stop at the first failure. The script host has to start
    // first, as the names, the prefabs and the text content are read or built through it, and
    // units and scenery add to the same tables and assets in turn.
    if (!scripts.Start(dataFolder, assemblies, error) || !names.Read(scripts, error) ||
        !units.Create(PathJoin(scenesFolder, WorldContent::kUnitFolder), builtins, shaderFolder, scripts, tables,
                      assets, error) ||
        !WorldContentCheck::ReadSceneryUses(tablesFolder, sceneryUses, error) ||
        !scenery.Create(PathJoin(scenesFolder, WorldContent::kSceneryFolder), builtins, shaderFolder, scripts, tables,
                        assets, error) ||
        !AddTextFactoryContent(tables, scripts, builtins.GetShaders(), textPaths, error))
        return false;
    assets[kGameSpriteQuadPath] = quad;
    // The built-in font and its material serve the text meshes and draw the sprites' labels.
    Font* font = builtins.GetBuiltinFont();
    if (font == nullptr)
    {
        error = "the default resources have no built-in font";
        return false;
    }
    assets[kBuiltinFontAsset] = font;
    assets[kBuiltinFontMaterialAsset] = font->GetMaterial();
    std::vector<Object*> spriteTextures;
    // The result is kept instead of returning at once: textures created before a failure are in
    // spriteTextures, and the loop below must hand them to made first. Within the chain the
    // interface texts are read before the sprite list, which takes the script host.
    const bool spritesAdded =
        AddInterfaceStates(*sprite, font, scenesFolder, tables, assets, made, error) &&
        AddStandBase(*sprite, tables, assets, made, error) && AddTextMaterials(*font, tables, assets, error) &&
        ReadInterfaceTexts(tablesFolder, scripts, error) &&
        AddInterfaceSpriteList(PathJoin(scenesFolder, kMainSpriteList), *sprite, font, tables, assets, spriteTextures,
                               error, &scripts);
    for (Object* texture : spriteTextures)
        made.Keep(texture);
    if (!spritesAdded)
        return false;

    // Placed before the prefabs are built, so that the clips, the guide display and the part icons
    // are in assets for them to use.
    if (!AddClips(scripts, tables, assets, error) || !AddFontSets(scripts, *font, tables, error) ||
        !AddGuidePages(scripts, *sprite, font, tables, assets, made, error) ||
        !AddPartIcons(scripts, *sprite, font, tablesFolder, tables, assets, made, error))
        return false;

    // The prefabs live in the resources file with their scripts, the root under its path.
    std::vector<std::unique_ptr<SceneDescription>> prefabs;
    // The probe bundle tells the end-to-end scenarios where its buttons are.
    E2EPositions positions;
    std::vector<std::pair<std::string, std::string>> prefabEntries;
    if (!ListGamePrefabs(scenesFolder, scripts, prefabEntries, error))
        return false;
    for (const auto& [descriptionFile, path] : prefabEntries)
    {
        // Compares with all assets so far, not just prefabs, so a path equal to a material's or a
        // clip's name is refused as well.
        if (assets.count(path) != 0)
        {
            error = descriptionFile + ": a second prefab under " + path;
            return false;
        }
        if (!AddPrefabDescription(PathJoin(scenesFolder, descriptionFile), path, scripts, tables, assets, prefabs,
                                  error))
            return false;
        // The description just added is the last of the list. The empty level name makes the
        // entries start at the prefab's root.
        if (options.probe)
            positions.Add(*prefabs.back(), std::string(), scripts);
    }
    // Runs when the tables are complete and before they are written, so a failed check leaves no
    // resources file from this step.
    WorldContentCheck::Counts checked;
    if (!WorldContentCheck::Run(tables, scripts, names, sceneryUses, true, checked, error))
        return false;
    std::printf("%s\n", WorldContentCheck::Summary(checked).c_str());
    if (!tables.Write(dataFolder, store, error))
        return false;

    // Levels 1 on, each in its own file with the scripts its behaviours use.
    std::vector<std::string> levelNames;
    std::unique_ptr<SceneDescription> boot;
    std::vector<MonoScript*> bootScripts;
    // The index is the level's number. The first entry becomes level 0 in the main data file; the
    // others are written here, and their descriptions are destroyed at the end of each turn.
    for (size_t index = 0; index < std::size(kGameLevels); ++index)
    {
        levelNames.emplace_back(kGameLevels[index].levelName);
        // Each level starts its own script group, so its file lists the scripts of its own
        // behaviours.
        scripts.BeginScriptGroup();
        auto description = std::make_unique<SceneDescription>();
        if (!description->ReadFile(PathJoin(scenesFolder, kGameLevels[index].descriptionFile), error) ||
            !description->Build(scripts, assets, error) || !CheckSceneContentRules(*description, scripts, error) ||
            !CheckLoadedPanelNames(*description, kGameLevels[index].descriptionFile, scripts, error))
            return false;
        if (options.probe)
            positions.Add(*description, kGameLevels[index].levelName, scripts);
        if (index == 0)
        {
            // Level 0 is written last, so its description moves out of the loop to keep its
            // objects alive. Its scripts are copied now, because the next turn begins a new group.
            boot = std::move(description);
            bootScripts = scripts.GetGroupScripts();
            continue;
        }
        // The main level loads the battle scenery, which fills lightmap slots 0 and 1.
        const int lightmapEntries = std::strcmp(kGameLevels[index].levelName, "Campaign") == 0 ? 2 : 0;
        if (!WriteGameLevel(dataFolder, static_cast<int>(index), AsObjects(scripts.GetGroupScripts()),
                            description->GetGameObjects(), store, error, lightmapEntries))
            return false;
    }

    // Level 0 in the main data file, with the options' objects.
    std::vector<Object*> levelAssets = AsObjects(bootScripts);
    std::vector<Tovak::GameObject*> bootObjects = boot->GetGameObjects();
    std::vector<Object*> optionScripts;
    std::vector<Tovak::GameObject*> optionObjects;
    // As with the sprites above, the result is tested after the loops, so that objects made before
    // a failure still reach made.
    const bool addedOptions = AddGameBundleObjects(options, optionScripts, optionObjects, error);
    // Only the options' scripts go to made; those of the boot level are already in levelAssets and
    // have their own owner.
    for (Object* script : optionScripts)
        levelAssets.push_back(made.Keep(script));
    for (Tovak::GameObject* gameObject : optionObjects)
        bootObjects.push_back(made.Keep(gameObject));
    if (!addedOptions)
        return false;
    PreloadData* preload = made.Keep(CreateBuilderAsset<PreloadData>());
    Object* scene = made.Keep(CreateBuilderAsset<Tovak::Scene>());
    Object* renderSettings = made.Keep(CreateBuilderAsset<RenderSettings>());
    if (preload == nullptr || scene == nullptr || renderSettings == nullptr)
    {
        error = "cannot create the boot level's settings";
        return false;
    }
    MainDataOptions mainData;
    // Places the level before the shared assets are built, since both use the same store and
    // preload object. The lists have to be complete here, the options' objects included.
    mainData.sceneObjects = DemoLevel::PlaceLevel(store, *preload, levelAssets, bootObjects, {scene, renderSettings});
    const std::string sharedPath = PathJoin(dataFolder, DemoLevel::kSharedAssetsFileName);
    if (!SerializedFileWriter::WriteFile(sharedPath, DemoLevel::BuildSharedAssetsFile(store, *preload, levelAssets)))
    {
        error = "could not write " + sharedPath;
        return false;
    }
    mainData.assemblyNames = assemblies;
    mainData.defaultScreenOrientation = kDemoScreenOrientation;
    // The order is the built-in shaders, the sprite shader and then the units' shaders. The
    // pointers are borrowed, so their owners must live until the main data is written.
    mainData.mappedShaders.assign(builtins.GetShaders().begin(), builtins.GetShaders().end());
    mainData.mappedShaders.push_back(sprite);
    mainData.mappedShaders.insert(mainData.mappedShaders.end(), units.GetShaders().begin(), units.GetShaders().end());
    mainData.store = &store;
    // May be called with managers of several classes, so the class is compared before the cast. It
    // holds levelNames by reference, which stays valid because WriteMainData runs within this
    // function, and the names are in level order.
    mainData.adjustManager = [&levelNames](Object& manager) {
        if (manager.GetClassID() == BuildSettings::GetClassIDStatic())
            static_cast<BuildSettings&>(manager).SetLevels(levelNames);
    };
    // Completes the options with the tables' entries, so it has to come before the main data is
    // written.
    ListTablesInMainData(tables, mainData);
    const std::string mainDataPath = PathJoin(dataFolder, "mainData");
    if (!WriteMainData(mainDataPath, mainData))
    {
        error = "could not write " + mainDataPath;
        return false;
    }
    // Comes after the loops over prefabs and levels, when the positions are complete; without the
    // probe option no file is written.
    if (options.probe && !positions.Write(dataFolder, error))
        return false;
    std::printf("TovakDataBuilder: the game bundle's %zu levels in %s\n", levelNames.size(), dataFolder.c_str());
    return WriteDemoInfoPlist(dataFolder, error);
}

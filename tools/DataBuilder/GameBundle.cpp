#include "tools/DataBuilder/GameBundle.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameObject.h"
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
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/AudioClipWriter.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SceneDescription.h"
#include "tools/DataBuilder/SerializedFileWriter.h"
#include "tools/DataBuilder/WorldScenery.h"
#include "tools/DataBuilder/WorldTexts.h"
#include "tools/DataBuilder/WorldUnits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
constexpr int kSoundRate = 22050;
constexpr const char* kBuiltinFontAsset = "Fonts/Builtin";
constexpr const char* kBuiltinFontMaterialAsset = "Fonts/Builtin Material";
constexpr float kMusicSeconds = 8.0f;
constexpr float kEffectSeconds = 0.3f;
constexpr size_t kUnitSoundCount = 53;
constexpr size_t kGameSoundCount = 45;
constexpr const char* kMusicFolder = "Sounds/Music";

FastPropertyName Property(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// One sprite state of the interface: a material on the sprite shader whose A places and scales
// the quad and whose B gives the sprite's size, over a texture of a solid fill with a border.
struct SpriteState
{
    const char* name;
    float x, y, width, height;
    uint8_t fill[3];
    uint8_t border[3];
};

// The title's interface: the splash and the four menu buttons' normal and pressed states.
constexpr SpriteState kInterfaceStates[] = {
    {"UI/Title/Splash", 0, 0, 960, 640, {236, 214, 160}, {120, 70, 30}},
    {"UI/Title/Start Normal", 0, 0, 240, 50, {70, 110, 190}, {230, 230, 240}},
    {"UI/Title/Start Pressed", 0, 0, 240, 50, {40, 70, 130}, {250, 220, 90}},
    {"UI/Title/Settings Normal", 0, 0, 240, 50, {70, 150, 90}, {230, 230, 240}},
    {"UI/Title/Settings Pressed", 0, 0, 240, 50, {40, 100, 60}, {250, 220, 90}},
    {"UI/Title/Pictures Normal", 0, 0, 240, 50, {170, 120, 60}, {230, 230, 240}},
    {"UI/Title/Pictures Pressed", 0, 0, 240, 50, {120, 80, 40}, {250, 220, 90}},
    {"UI/Title/Fourth Normal", 0, 0, 240, 50, {140, 70, 150}, {230, 230, 240}},
    {"UI/Title/Fourth Pressed", 0, 0, 240, 50, {90, 40, 100}, {250, 220, 90}},
    // The message box: its panel, the icon's three states, the button backs and the buttons.
    {"UI/Message/Panel", 0, 0, 720, 320, {40, 44, 60}, {200, 180, 120}},
    {"UI/Message/Icon Info", 0, 0, 64, 64, {60, 120, 220}, {240, 240, 240}},
    {"UI/Message/Icon Question", 0, 0, 64, 64, {60, 180, 90}, {240, 240, 240}},
    {"UI/Message/Icon Warning", 0, 0, 64, 64, {220, 170, 40}, {240, 240, 240}},
    {"UI/Message/Button Back", 0, 0, 184, 60, {20, 22, 30}, {120, 110, 80}},
    {"UI/Message/Button Normal", 0, 0, 170, 48, {90, 90, 120}, {230, 230, 240}},
    {"UI/Message/Button Pressed", 0, 0, 170, 48, {60, 60, 90}, {250, 220, 90}},
    // The loading screen: three full-screen pictures and the four frames of its animation.
    {"UI/Loading/Picture 1", 0, 0, 960, 640, {30, 40, 70}, {30, 40, 70}},
    {"UI/Loading/Picture 2", 0, 0, 960, 640, {40, 60, 40}, {40, 60, 40}},
    {"UI/Loading/Picture 3", 0, 0, 960, 640, {70, 40, 30}, {70, 40, 30}},
    {"UI/Loading/Frame 1", 0, 0, 48, 48, {250, 250, 250}, {120, 120, 120}},
    {"UI/Loading/Frame 2", 0, 0, 48, 48, {200, 200, 200}, {120, 120, 120}},
    {"UI/Loading/Frame 3", 0, 0, 48, 48, {150, 150, 150}, {120, 120, 120}},
    {"UI/Loading/Frame 4", 0, 0, 48, 48, {100, 100, 100}, {120, 120, 120}},
};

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

// A small texture per state: the quad's scale stretches it.
constexpr int kStateTextureSize = 32;
constexpr int kStateBorder = 2;

// Everything the bundle makes, destroyed with it (last made first).
class Made
{
public:
    ~Made()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (auto* gameObject = dynamic_cast<Tovak::GameObject*>(*it))
                DestroyObjectImmediate(gameObject, true);
            else
                DestroySingleObject(*it);
    }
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

bool AddInterfaceStates(Shader& sprite, GameTables& tables, SceneAssetTable& assets, Made& made, std::string& error)
{
    for (const SpriteState& state : kInterfaceStates)
    {
        Texture2D* texture = made.Keep(CreateBuilderAsset<Texture2D>());
        if (texture == nullptr || !texture->InitTexture(kStateTextureSize, kStateTextureSize, kTexFormatRGBA32, 0, 1) ||
            texture->GetRawImageData() == nullptr)
        {
            error = std::string("cannot create the texture of ") + state.name;
            return false;
        }
        texture->SetName(state.name);
        uint8_t* pixels = texture->GetRawImageData();
        for (int y = 0; y < kStateTextureSize; ++y)
            for (int x = 0; x < kStateTextureSize; ++x)
            {
                const bool edge = x < kStateBorder || y < kStateBorder || x >= kStateTextureSize - kStateBorder ||
                                  y >= kStateTextureSize - kStateBorder;
                const uint8_t* colour = edge ? state.border : state.fill;
                uint8_t* pixel = pixels + (y * kStateTextureSize + x) * 4;
                std::memcpy(pixel, colour, 3);
                pixel[3] = 255;
            }
        Tovak::Material* material = CreateSpriteMaterial(sprite, state.name, ColorRGBAf(1, 1, 1, 1), state.x, state.y,
                                                         state.width, state.height, texture);
        if (material == nullptr)
        {
            error = std::string("cannot create the material ") + state.name;
            return false;
        }
        tables.AddObject(texture);
        tables.AddAsset(material, state.name);
        assets[state.name] = material;
    }
    return true;
}

// Owned by the tables once added.
AudioClip* MakeToneClip(const std::string& name, float seconds, float frequency)
{
    AudioClip* clip = CreateBuilderAsset<AudioClip>();
    if (clip == nullptr)
        return nullptr;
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
        if (names.size() != group.count)
        {
            error = std::string("the enumeration ") + group.enumeration + " has " + std::to_string(names.size()) +
                    " members, not " + std::to_string(group.count);
            return false;
        }
        for (size_t k = 0; k < names.size(); ++k)
            if (!add(group.folder, names[k], kEffectSeconds, group.base + 10.0f * static_cast<float>(k)))
                return false;
    }
    const char* musics[] = {"TitleMusic"};
    for (size_t m = 0; m < std::size(musics); ++m)
        if (!add(kMusicFolder, musics[m], kMusicSeconds, 110.0f * static_cast<float>(m + 1)))
            return false;
    return true;
}

std::vector<Object*> AsObjects(const std::vector<MonoScript*>& scripts)
{
    return std::vector<Object*>(scripts.begin(), scripts.end());
}
} // namespace

Tovak::Material* CreateSpriteMaterial(Shader& sprite, const char* name, const ColorRGBAf& tint, float x, float y,
                                      float width, float height, Texture2D* texture)
{
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(&sprite, 0);
    if (material == nullptr)
        return nullptr;
    material->SetName(name);
    if (texture != nullptr)
        material->SetTexture(Property("_MainTex"), texture);
    material->SetColor(Property("_Color"), tint);
    material->SetColor(Property("_LayoutA"), ColorRGBAf(x, y, width, height));
    material->SetColor(Property("_LayoutB"), ColorRGBAf(0, 0, width, height));
    return material;
}

bool AddPrefabDescription(const std::string& descriptionPath, const std::string& path, BuilderScriptHost& scripts,
                          GameTables& tables, SceneAssetTable& assets,
                          std::vector<std::unique_ptr<SceneDescription>>& prefabs, std::string& error)
{
    scripts.BeginScriptGroup();
    auto prefab = std::make_unique<SceneDescription>();
    if (!prefab->ReadFile(descriptionPath, error) || !prefab->Build(scripts, assets, error))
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
    bool root = true;
    for (Object* object : prefab->GetObjects())
    {
        tables.AddObject(object, root ? path : std::string());
        root = false;
    }
    assets[path] = prefab->GetRoots().front();
    prefabs.push_back(std::move(prefab));
    return true;
}

std::string DefaultGameScenesFolder()
{
    return TOVAK_GAME_SCENES_DIR;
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

    Made made;
    GameTables tables;
    Shader* sprite = nullptr;
    Mesh* quad = nullptr;
    if (!tables.Read(tablesFolder, error) || !AddGameSharedAssets(tables, shaderFolder, sprite, error, &quad))
        return false;
    // The unit prefabs take their names from the game assembly in the script host.
    BuilderScriptHost scripts;
    const std::vector<std::string> assemblies = GameBundleAssemblyNames(options);
    WorldNames names;
    WorldUnits units;
    if (!scripts.Start(dataFolder, assemblies, error) || !names.Read(scripts, error) ||
        !units.Create(builtins, shaderFolder, names, error))
        return false;
    units.AddTo(tables);
    // The battle scenery the tables use and the text factory's fonts and materials.
    std::vector<WorldScenery::Use> sceneryUses;
    WorldScenery scenery;
    std::vector<std::string> textPaths;
    if (!WorldScenery::ReadUses(tablesFolder, sceneryUses, error) ||
        !scenery.Create(builtins, scripts, sceneryUses, error) ||
        !AddTextFactoryContent(tables, scripts, builtins.GetShaders(), textPaths, error))
        return false;
    scenery.AddTo(tables);
    SceneAssetTable assets;
    assets[kGameSpriteQuadPath] = quad;
    if (!AddInterfaceStates(*sprite, tables, assets, made, error))
        return false;

    // The built-in font and its material serve the text meshes.
    if (Font* font = builtins.GetBuiltinFont())
    {
        assets[kBuiltinFontAsset] = font;
        assets[kBuiltinFontMaterialAsset] = font->GetMaterial();
    }

    if (!AddClips(scripts, tables, assets, error))
        return false;

    // The prefabs live in the resources file with their scripts, the root under its path.
    std::vector<std::unique_ptr<SceneDescription>> prefabs;
    for (const GamePrefabEntry& entry : kGamePrefabs)
        if (!AddPrefabDescription(PathJoin(scenesFolder, entry.descriptionFile), entry.path, scripts, tables, assets,
                                  prefabs, error))
            return false;
    if (!tables.Write(dataFolder, store, error))
        return false;

    // Levels 1 on, each in its own file with the scripts its behaviours use.
    std::vector<std::string> levelNames;
    std::unique_ptr<SceneDescription> boot;
    std::vector<MonoScript*> bootScripts;
    for (size_t index = 0; index < std::size(kGameLevels); ++index)
    {
        levelNames.emplace_back(kGameLevels[index].levelName);
        scripts.BeginScriptGroup();
        auto description = std::make_unique<SceneDescription>();
        if (!description->ReadFile(PathJoin(scenesFolder, kGameLevels[index].descriptionFile), error) ||
            !description->Build(scripts, assets, error))
            return false;
        if (index == 0)
        {
            boot = std::move(description);
            bootScripts = scripts.GetGroupScripts();
            continue;
        }
        if (!WriteGameLevel(dataFolder, static_cast<int>(index), AsObjects(scripts.GetGroupScripts()),
                            description->GetGameObjects(), store, error))
            return false;
    }

    // Level 0 in the main data file, with the options' objects.
    std::vector<Object*> levelAssets = AsObjects(bootScripts);
    std::vector<Tovak::GameObject*> bootObjects = boot->GetGameObjects();
    std::vector<Object*> optionScripts;
    std::vector<Tovak::GameObject*> optionObjects;
    const bool addedOptions = AddGameBundleObjects(options, optionScripts, optionObjects, error);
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
    mainData.sceneObjects = DemoLevel::PlaceLevel(store, *preload, levelAssets, bootObjects, {scene, renderSettings});
    const std::string sharedPath = PathJoin(dataFolder, DemoLevel::kSharedAssetsFileName);
    if (!SerializedFileWriter::WriteFile(sharedPath, DemoLevel::BuildSharedAssetsFile(store, *preload, levelAssets)))
    {
        error = "could not write " + sharedPath;
        return false;
    }
    mainData.assemblyNames = assemblies;
    mainData.defaultScreenOrientation = kDemoScreenOrientation;
    mainData.mappedShaders.assign(builtins.GetShaders().begin(), builtins.GetShaders().end());
    mainData.mappedShaders.push_back(sprite);
    mainData.mappedShaders.push_back(units.GetTrailShader());
    mainData.store = &store;
    mainData.adjustManager = [&levelNames](Object& manager) {
        if (manager.GetClassID() == BuildSettings::GetClassIDStatic())
            static_cast<BuildSettings&>(manager).SetLevels(levelNames);
    };
    ListTablesInMainData(tables, mainData);
    const std::string mainDataPath = PathJoin(dataFolder, "mainData");
    if (!WriteMainData(mainDataPath, mainData))
    {
        error = "could not write " + mainDataPath;
        return false;
    }
    std::printf("TovakDataBuilder: the game bundle's %zu levels in %s\n", levelNames.size(), dataFolder.c_str());
    return WriteDemoInfoPlist(dataFolder, error);
}

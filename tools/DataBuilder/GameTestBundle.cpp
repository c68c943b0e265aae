/*
 * Builds the Data folder that the game's script tests run in, and holds the pieces that other
 * bundles with game scripts share. BuildGameTestBundle drives it: default resources first, then
 * level 0's shared assets, then resources.assets, then the small scene levels, and mainData once
 * the shaders, scene objects and level names it lists are known. One BuilderObjectStore is passed
 * along through these steps. Failures come back as false or null with the reason in error, and
 * files already written stay on disk. Objects made for a level live until its files are written,
 * while those given to GameTables::AddAsset belong to the tables.
 */
#include "tools/DataBuilder/GameTestBundle.h"

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinFont.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/FixturePrefabs.h"
#include "tools/DataBuilder/GameBundle.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SceneryFixture.h"
#include "tools/DataBuilder/SerializedFileWriter.h"
#include "tools/DataBuilder/WorldContent.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
// Every object made here, destroyed with the level (last made first).
class Made
{
public:
    // Walks the list backwards, so an object made later, such as a game object whose component
    // uses a script, goes before what it refers to. The cast picks out the game objects because
    // their components are not in the list themselves and would otherwise be left behind.
    ~Made()
    {
        // Each game object goes with its components.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (auto* gameObject = dynamic_cast<Tovak::GameObject*>(*it))
                DestroyObjectImmediate(gameObject, true);
            else
                DestroySingleObject(*it);
    }
    // Takes over the object and returns it, so a call can wrap the creation. Null is passed
    // through without being recorded, which lets callers make several objects and test them
    // together afterwards.
    template <class T>
    T* Keep(T* object)
    {
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }

private:
    // In order of creation, which the destructor relies on. An object entered twice would be
    // destroyed twice.
    std::vector<Object*> m_Objects;
};

// The game object is owned by made and appended to objects, which places it in the level. Null
// means that it could not be created, and objects is then unchanged.
Camera* AddCamera(const char* name, std::vector<Tovak::GameObject*>& objects, Made& made)
{
    Tovak::GameObject* gameObject = made.Keep(CreateGameObject(name, "Transform", "Camera", nullptr));
    if (gameObject == nullptr)
        return nullptr;
    objects.push_back(gameObject);
    Camera* camera = gameObject->QueryComponent<Camera>();
    camera->Reset();
    return camera;
}

// 960 x 640 design units on a 960 x 640 screen, drawn over the main camera.
void SetUpInterfaceCamera(Camera& ui)
{
    ui.SetOrthographic(true);
    // The size is half the height of the view: 320 gives 640 units from bottom to top, and at 960
    // / 640 = 1.5 the width is 640 x 1.5 = 960.
    ui.SetOrthographicSize(320.0f);
    ui.SetDepth(10.0f);
    ui.SetClearFlags(3);
    // Set back along z, so that interface objects at z 0 lie 100 units in front of the camera.
    ui.GetGameObject()->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, -100.0f));
}

// Level index (1 on) of the bundle: its file "level<index - 1>" with a UI camera and the level's
// settings, and "sharedassets<index>.assets" with only its preload table.
bool WriteEmptyLevel(const std::string& dataFolder, int index, BuilderObjectStore& store, std::string& error)
{
    Made made;
    std::vector<Tovak::GameObject*> objects;
    Camera* ui = AddCamera(kGameUiCameraName, objects, made);
    if (ui == nullptr)
    {
        error = "cannot create the objects of level " + std::to_string(index);
        return false;
    }
    SetUpInterfaceCamera(*ui);
    // No assets and no lightmap count are passed, so the level gets no lightmap settings. The
    // camera's object stays with made and is destroyed after both files are written.
    return WriteGameLevel(dataFolder, index, {}, objects, store, error);
}

} // namespace

// Writes both files of a level from objects the caller keeps owning; only the preload table and
// the settings are made and destroyed here. PlaceLevel comes first, since it returns the local IDs
// under which the level file lists its objects. The index must be 1 or more: index 3 writes level2
// and sharedassets3.assets.
bool WriteGameLevel(const std::string& dataFolder, int index, const std::vector<Object*>& assets,
                    const std::vector<Tovak::GameObject*>& objects, BuilderObjectStore& store, std::string& error,
                    int lightmapEntries)
{
    Made made;
    PreloadData* preload = made.Keep(CreateBuilderAsset<PreloadData>());
    Object* scene = made.Keep(CreateBuilderAsset<Tovak::Scene>());
    Object* renderSettings = made.Keep(CreateBuilderAsset<RenderSettings>());
    // Zero or a negative count means no lightmap settings, so a null here is a failure only when
    // entries were asked for.
    LightmapSettings* lightmaps = lightmapEntries > 0 ? made.Keep(CreateBuilderAsset<LightmapSettings>()) : nullptr;
    if (preload == nullptr || scene == nullptr || renderSettings == nullptr ||
        (lightmapEntries > 0 && lightmaps == nullptr))
    {
        error = "cannot create the settings of level " + std::to_string(index);
        return false;
    }
    // The game's levels carry no lights: the units' diffuse colours show by the ambient alone, which
    // at the default fifth of white left them near black on the ground.
    static_cast<RenderSettings*>(renderSettings)->SetAmbientLight(ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    std::vector<Object*> settings = {scene, renderSettings};
    if (lightmaps != nullptr)
    {
        // The entries are default-made and only hold the slots open: a count of 2 gives slots 0
        // and 1.
        lightmaps->SetLightmaps(std::vector<LightmapData>(static_cast<size_t>(lightmapEntries)));
        settings.push_back(lightmaps);
    }
    const std::string levelFile = "level" + std::to_string(index - 1);
    const std::string sharedFile = "sharedassets" + std::to_string(index) + ".assets";
    const std::vector<std::pair<int, Object*>> sceneObjects = DemoLevel::PlaceLevel(
        store, *preload, assets, objects, settings, levelFile.c_str(), sharedFile.c_str());
    const std::string sharedPath = PathJoin(dataFolder, sharedFile);
    // The shared assets file is finished before BeginFile turns the store to the level file.
    if (!SerializedFileWriter::WriteFile(sharedPath,
                                         DemoLevel::BuildSharedAssetsFile(store, *preload, assets, sharedFile.c_str())))
    {
        error = "could not write " + sharedPath;
        return false;
    }
    store.BeginFile(levelFile);
    SerializedFileWriter writer;
    for (const auto& [localID, object] : sceneObjects)
        writer.AddObject(localID, *object);
    // The writer needs its list of other files before Build turns it into bytes, and the list has
    // to be the one for the file named in BeginFile.
    store.AddExternalsTo(writer);
    const std::string levelPath = PathJoin(dataFolder, levelFile);
    if (!SerializedFileWriter::WriteFile(levelPath, writer.Build()))
    {
        error = "could not write " + levelPath;
        return false;
    }
    return true;
}

// The text is read and checked before a shader is made, so those failures leave nothing to
// destroy. The caller owns the result. The error text is overwritten on the way: after a success
// it is empty, whatever it held before.
Shader* ReadGameShader(const std::string& shaderFolder, const char* file, std::string& error)
{
    const std::string path = PathJoin(shaderFolder, file);
    std::string text;
    if (!ReadFileToString(text, path))
    {
        error = "cannot read " + path;
        return nullptr;
    }
    error = CheckBuiltinShaderText(file, text);
    if (!error.empty())
        return nullptr;
    Shader* shader = CreateBuilderAsset<Shader>();
    if (shader == nullptr)
    {
        error = "cannot create a shader";
        return nullptr;
    }
    shader->SetScript(text);
    // The name is asked for only after SetScript has given the shader its text.
    // AddGameSharedAssets builds the asset's path from GetName as well.
    shader->SetName(shader->GetName());
    return shader;
}

namespace
{
// The bundle's Data/Managed is the build's managed folder, so the bundle runs the assemblies
// the build just compiled.
bool LinkManagedFolder(const std::string& dataFolder, const std::string& managedFolder, std::string& error)
{
    const std::filesystem::path link = std::filesystem::path(dataFolder) / "Managed";
    std::error_code code;
    // symlink_status looks at the entry itself and not at its target, so a link whose target is
    // gone counts as present, as does a real folder. Either is kept as it is, even when
    // managedFolder now names another place.
    if (std::filesystem::exists(std::filesystem::symlink_status(link, code)))
        return true;
    // The target is made absolute because a relative one would be resolved from the folder holding
    // the link, not from the tool's working directory.
    std::filesystem::create_directory_symlink(std::filesystem::absolute(managedFolder, code), link, code);
    if (code)
    {
        error = "cannot link " + link.string() + " to " + managedFolder + ": " + code.message();
        return false;
    }
    return true;
}

// The text factory's fixture: one face in its three sizes, each font with a plain and a shadow
// material on the font shader, under the names the game's factory builds from its enumerations
// ("Texts/Font<face>_<size>", "Texts/TextMaterial<face>_<size>_<style>").
bool AddTextFactoryFixture(GameTables& tables, const std::vector<Shader*>& shaders, std::string& error)
{
    auto shader = std::find_if(shaders.begin(), shaders.end(),
                               [](const Shader* s) { return std::string(s->GetName()) == "Font"; });
    if (shader == shaders.end())
    {
        error = "the text fixture needs the shader 'Font'";
        return false;
    }
    constexpr const char* kSizes[] = {"Small", "Medium", "Large"};
    // One atlas size serves: the factory sets the character size.
    constexpr int kPixels = 16;
    constexpr const char* kStyles[] = {"Plain", "Shadow"};
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    // Each pass adds an atlas, a font and two materials, 3 x 4 = 12 assets in all. The first pass
    // gives "Texts/FontSans_Small Atlas", "Texts/FontSans_Small",
    // "Texts/TextMaterialSans_Small_Plain" and "Texts/TextMaterialSans_Small_Shadow". The tables
    // own each asset from its AddAsset on, also when a later step fails.
    for (int size = 0; size < 3; ++size)
    {
        BakedFont baked;
        if (!BakeBuiltinFont(DefaultBuiltinFontFace(), kPixels, baked, error))
            return false;
        const std::string font = std::string("Texts/FontSans_") + kSizes[size];
        tables.AddAsset(baked.atlas, font + " Atlas");
        tables.AddAsset(baked.font, font);
        for (int style = 0; style < 2; ++style)
        {
            Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(*shader, 0);
            if (material == nullptr)
            {
                error = "cannot create a text fixture material";
                return false;
            }
            material->GetSavedProperties().texEnvs[mainTex].texture = baked.atlas;
            // The font gets the plain material as its own; the shadow one is just listed under its
            // path.
            if (style == 0)
                baked.font->SetMaterial(material);
            tables.AddAsset(material, std::string("Texts/TextMaterialSans_") + kSizes[size] + "_" + kStyles[style]);
        }
    }
    return true;
}

} // namespace

// Appends nothing and succeeds when neither option is set. A script or game object enters its list
// as soon as it exists, before the next step that can fail, so after false the caller still finds
// everything made so far and has to destroy it.
bool AddGameBundleObjects(const GameBundleOptions& options, std::vector<Object*>& scripts,
                          std::vector<Tovak::GameObject*>& objects, std::string& error)
{
    struct Entry
    {
        bool wanted;
        const char* className;
        const char* assembly;
        const char* objectName;
    };
    // The assembly named here must also be in the list from GameBundleAssemblyNames under the same
    // options, or the class has no loaded assembly to come from.
    const Entry entries[] = {
        {options.withTests, kGameTestRunnerClassName, kGameTestsAssemblyName, kGameTestRunnerObjectName},
        {options.probe, kGameProbeClassName, DemoLevel::kScriptAssemblyName, kGameProbeObjectName},
    };
    for (const Entry& entry : entries)
    {
        if (!entry.wanted)
            continue;
        MonoScript* script = DemoLevel::CreateScript(entry.className);
        if (script == nullptr)
        {
            error = std::string("cannot create the script ") + entry.className;
            return false;
        }
        scripts.push_back(script);
        script->SetAssemblyName(entry.assembly);
        Tovak::GameObject* gameObject = CreateGameObject(entry.objectName, "Transform", nullptr);
        if (gameObject == nullptr)
        {
            error = std::string("cannot create the object ") + entry.objectName;
            return false;
        }
        objects.push_back(gameObject);
        if (!DemoLevel::AddScript(*gameObject, *script, error))
            return false;
    }
    return true;
}

// The probe adds no name of its own, because its script is assigned to
// DemoLevel::kScriptAssemblyName, which is listed in any case.
std::vector<std::string> GameBundleAssemblyNames(const GameBundleOptions& options)
{
    std::vector<std::string> names = {"TovakEngine.dll", "Reserved.dll", DemoLevel::kScriptAssemblyName};
    if (options.withTests)
        names.push_back(kGameTestsAssemblyName);
    return names;
}

// Nothing reaches the tables until both assets exist. From then on the tables own them, and sprite
// and quadMesh hand back borrowed pointers. After false, sprite is null and the caller's quad
// pointer is untouched.
bool AddGameSharedAssets(GameTables& tables, const std::string& shaderFolder, Shader*& sprite, std::string& error,
                         Mesh** quadMesh)
{
    sprite = nullptr;
    Mesh* quad = CreateSpriteQuadMesh();
    if (quad == nullptr)
    {
        error = "cannot create the sprite quad";
        return false;
    }
    sprite = ReadGameShader(shaderFolder, kGameSpriteShaderFile, error);
    if (sprite == nullptr)
    {
        // The tables do not own the quad yet, so it has to be destroyed here.
        DestroySingleObject(quad);
        return false;
    }
    tables.AddAsset(quad, kGameSpriteQuadPath);
    if (quadMesh != nullptr)
        *quadMesh = quad;
    tables.AddAsset(sprite, std::string("Shaders/") + sprite->GetName());
    return true;
}

// Does the whole build in one scope, so that the objects stay alive until mainData is written: the
// tables and the options refer to them by pointer. A failing step ends the build at once and
// leaves the folder partly filled.
bool BuildGameTestBundle(const std::string& bundleFolder, const std::string& shaderFolder,
                         const std::string& tablesFolder, const std::string& managedFolder, std::string& error,
                         bool probe)
{
    const std::string dataFolder = PathJoin(bundleFolder, "Data");
    std::error_code code;
    std::filesystem::create_directories(dataFolder, code);
    if (code)
    {
        error = "cannot create " + dataFolder + ": " + code.message();
        return false;
    }
    // Declared before made and the tables, and so destroyed after them: what is made later may
    // refer to the built-in assets and the fixtures.
    BuilderObjectStore store;
    BuiltinAssets builtins;
    FixturePrefabs fixtures;
    if (!LinkManagedFolder(dataFolder, managedFolder, error) ||
        !WriteDefaultResources(dataFolder, shaderFolder, builtins, store, error) || !fixtures.Start(dataFolder, error))
        return false;

    Made made;
    // The level's shared assets: its preload table and the runner's (and probe's) scripts.
    PreloadData* preload = made.Keep(CreateBuilderAsset<PreloadData>());
    if (preload == nullptr)
    {
        error = "cannot create the game test level's assets";
        return false;
    }

    std::vector<Tovak::GameObject*> objects;
    Camera* main = AddCamera("Main Camera", objects, made);
    Camera* ui = AddCamera("UI Camera", objects, made);
    if (main == nullptr || ui == nullptr)
    {
        error = "cannot create the game test level's objects";
        return false;
    }
    GameBundleOptions bundleOptions;
    bundleOptions.withTests = true;
    bundleOptions.probe = probe;
    std::vector<Object*> scripts;
    std::vector<Tovak::GameObject*> added;
    const bool addedAll = AddGameBundleObjects(bundleOptions, scripts, added, error);
    // Both lists are taken over before addedAll is tested, so that a half-made set is destroyed
    // too. The scripts go in first and are therefore destroyed after the game objects that use
    // them.
    for (Object* script : scripts)
        made.Keep(script);
    for (Tovak::GameObject* gameObject : added)
        objects.push_back(made.Keep(gameObject));
    if (!addedAll)
        return false;
    main->GetGameObject()->SetTag(kMainCameraTag);
    main->SetClearFlags(2);
    main->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    std::string addError;
    if (AddComponentUnchecked(*main->GetGameObject(), AudioListener::GetClassIDStatic(), nullptr, &addError) == nullptr)
    {
        error = "cannot add the camera's audio listener: " + addError;
        return false;
    }
    SetUpInterfaceCamera(*ui);
    Object* scene = made.Keep(CreateBuilderAsset<Tovak::Scene>());
    Object* renderSettings = made.Keep(CreateBuilderAsset<RenderSettings>());
    // No lightmaps: the scenery tests install their own.
    Object* lightmapSettings = made.Keep(CreateBuilderAsset<LightmapSettings>());
    if (scene == nullptr || renderSettings == nullptr || lightmapSettings == nullptr)
    {
        error = "cannot create the game test level's settings";
        return false;
    }

    // Level 0 uses the default file names of PlaceLevel and BuildSharedAssetsFile. Its objects get
    // no level file: they are handed to WriteMainData through options.sceneObjects.
    const std::vector<std::pair<int, Object*>> sceneObjects =
        DemoLevel::PlaceLevel(store, *preload, scripts, objects, {scene, renderSettings, lightmapSettings});
    const std::string sharedPath = PathJoin(dataFolder, DemoLevel::kSharedAssetsFileName);
    if (!SerializedFileWriter::WriteFile(sharedPath, DemoLevel::BuildSharedAssetsFile(store, *preload, scripts)))
    {
        error = "could not write " + sharedPath;
        return false;
    }

    // The game's shared assets beside its tables.
    GameTables tables;
    if (!tables.Read(tablesFolder, error))
        return false;
    Shader* sprite = nullptr;
    Mesh* quad = nullptr;
    if (!AddGameSharedAssets(tables, shaderFolder, sprite, error, &quad))
        return false;
    // The prefabs the script tests instantiate, from their descriptions.
    if (!fixtures.Create(DefaultGameScenesFolder(), *sprite, *quad, builtins.GetBuiltinFont(), tables, error))
        return false;
    // The text factory's fixture serves the game's script tests, and so do the unit prefabs.
    SceneAssetTable unitAssets;
    WorldContent units;
    if (!AddTextFactoryFixture(tables, builtins.GetShaders(), error) ||
        !units.Create(PathJoin(DefaultGameScenesFolder(), WorldContent::kUnitFolder), builtins, shaderFolder,
                      fixtures.GetScripts(), tables, unitAssets, error))
        return false;
    SceneryFixture scenery;
    // A failed Create shows by the text it leaves in error, which the next test reads. That needs
    // error to be empty up to here: ReadGameShader cleared it, and the steps since then have
    // succeeded.
    if (error.empty() && sprite != nullptr && scenery.Create(*sprite, error))
        scenery.AddTo(tables);
    // Whatever belongs in resources.assets has to be added before this write.
    if (!error.empty() || !tables.Write(dataFolder, store, error))
        return false;

    MainDataOptions options;
    options.assemblyNames = GameBundleAssemblyNames(bundleOptions);
    options.defaultScreenOrientation = kDemoScreenOrientation;
    // The options hold plain pointers, so the shaders have to live until WriteMainData returns.
    // The sprite and unit shaders are added by hand because they are not among the built-in ones.
    options.mappedShaders.assign(builtins.GetShaders().begin(), builtins.GetShaders().end());
    options.mappedShaders.push_back(sprite);
    options.mappedShaders.insert(options.mappedShaders.end(), units.GetShaders().begin(), units.GetShaders().end());
    options.store = &store;
    options.sceneObjects = sceneObjects;
    std::vector<std::string> levels = {kGameTestLevelName};
    for (const char* name : kGameSceneLevelNames)
    {
        levels.emplace_back(name);
        // The name is added first, so the size less one is the level's index: after "Title" the
        // list holds two names, which gives index 1 and the file level0, and "Campaign" gives
        // index 4 and level3.
        if (!WriteEmptyLevel(dataFolder, static_cast<int>(levels.size()) - 1, store, error))
            return false;
    }
    // The list is captured by reference, so it must outlive WriteMainData. The class ID test picks
    // out the build settings and makes the static cast valid; other managers are left as they are.
    options.adjustManager = [&levels](Object& manager) {
        if (manager.GetClassID() == BuildSettings::GetClassIDStatic())
            static_cast<BuildSettings&>(manager).SetLevels(levels);
    };
    ListTablesInMainData(tables, options);
    const std::string mainDataPath = PathJoin(dataFolder, "mainData");
    if (!WriteMainData(mainDataPath, options))
    {
        error = "could not write " + mainDataPath;
        return false;
    }
    return WriteDemoInfoPlist(dataFolder, error);
}

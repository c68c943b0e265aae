/*
 * Builds a demo player's data folder from objects made with the engine's own classes: default
 * resources, the level's shared assets, optional game tables, the main data file, raw files and
 * the bundle's property list. BuildDemoDataFolder drives the sequence and passes one
 * BuilderObjectStore through it, so that objects written to earlier files can be referred to from
 * later ones. BuildMainData serialises the scene objects and then a temporary manager for each
 * slot, all steered by MainDataOptions. InitializeDataBuilderEngine has to run before any of this.
 * Steps that can fail return false, and most also put the reason in an error string.
 */
#include "tools/DataBuilder/MainDataBuilder.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace
{
// The interface orientation of the landscape-left screen orientation.
constexpr char kDemoInfoPlist[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>UIInterfaceOrientation</key>
  <string>UIInterfaceOrientationLandscapeRight</string>
</dict>
</plist>
)";


// A manager as a freshly made one is, before anything has loaded for it.
Object* CreateManagerForFile(int classID, const MainDataOptions& options)
{
    const RTTI* rtti = Object::ClassIDToRTTI(classID);
    // An unknown or abstract class yields null, which BuildMainData treats as a slot to leave
    // empty, not as a failure.
    if (rtti == nullptr || rtti->isAbstract)
        return nullptr;
    Object* object = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    // Defaults come first, because the settings below would be lost if the reset ran after them.
    object->ResetDefaults();
    if (classID == MonoManager::GetClassIDStatic())
        static_cast<MonoManager*>(object)->SetAssemblyNames(options.assemblyNames);
    // A 32-bit screen, so captured frames hold the demo's colours exactly.
    if (classID == PlayerSettings::GetClassIDStatic())
    {
        static_cast<PlayerSettings*>(object)->SetUse32BitDisplayBuffer(true);
        static_cast<PlayerSettings*>(object)->SetDefaultScreenOrientation(options.defaultScreenOrientation);
    }
    if (classID == ScriptMapper::GetClassIDStatic())
        for (const Shader* shader : options.mappedShaders)
            static_cast<ScriptMapper*>(object)->AddShader(*shader);
    // The hook runs last, so it sees the finished manager and can overrule anything set above.
    if (options.adjustManager)
        options.adjustManager(*object);
    return object;
}
} // namespace

// Repeated calls return at once through the static flag. The class registration precedes the
// engine start, and the graphics device is in place before the default shader is made on it.
void InitializeDataBuilderEngine()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    InitializeEngine();
    // The physics settings are written from the kit, so it runs here as in the player; the
    // process ends it through CleanupDataBuilderEngine.
    InitializePhysics();
    // The builder edits data; nothing it makes runs.
    SetIsWorldPlaying(false);
    // Kept for the process: shaders made by the builder refer to it until exit.
    static RecordingGfxDevice device(kGfxRendererOpenGLES20);
    SetGfxDevice(&device);
    Shader::InitializeSharedDefault();
}

// Belongs at the end of the process: the initialised flag stays set, so a later
// InitializeDataBuilderEngine returns early and does not start physics again.
void CleanupDataBuilderEngine()
{
    CleanupPhysics();
}

std::vector<uint8_t> BuildMainData(const MainDataOptions& options)
{
    // The store learns which file is being written before the first object is serialised; its
    // externals are added at the end, after the last object.
    if (options.store != nullptr)
        options.store->BeginFile("mainData");
    SerializedFileWriter writer;
    // The level's objects first: making and destroying the file's script manager below ends the
    // script instances of the builder's script host, and a behaviour written without its
    // instance loses the fields its class declares.
    for (const auto& [localID, object] : options.sceneObjects)
    {
        // Values are looked up by the behaviour's local ID. An object without an entry takes the
        // writer's ordinary path.
        auto fields = options.scriptFields.find(localID);
        if (fields == options.scriptFields.end())
        {
            writer.AddObject(localID, *object);
            continue;
        }
        // One pass over the behaviour and its field values, so the reader finds them aligned as
        // its own pass places them.
        ByteArray bytes{LabelledAllocator<uint8_t>(kMemSerialization)};
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
        transfer.Init(&cache);
        object->TransferBinaryWrite(transfer);
        for (const ScriptFieldValue& field : fields->second)
        {
            // The field is const, so the values are copied into locals for Transfer. A Bool keeps
            // 0 or 1 in intValue, and narrowing that to a byte loses nothing.
            PPtr<Object> reference(field.object);
            float floatValue = field.floatValue;
            int intValue = field.intValue;
            uint8_t byteValue = static_cast<uint8_t>(field.intValue);
            // Each value goes out under the same label, so only the order of the vector tells the
            // fields apart. For Bool(true) followed by Float(1.5), the byte 1 is written, then
            // padding, then the float on an aligned position.
            switch (field.kind)
            {
            case ScriptFieldValue::kReference:
                transfer.Transfer(reference, "field");
                break;
            case ScriptFieldValue::kFloat:
                transfer.Transfer(floatValue, "field");
                break;
            case ScriptFieldValue::kInt:
                transfer.Transfer(intValue, "field");
                break;
            case ScriptFieldValue::kBool:
                // One byte, aligned as the script reader aligns it.
                transfer.Transfer(byteValue, "field");
                transfer.Align();
                break;
            }
        }
        // The transfer has to be completed before the bytes are copied out on the next line.
        transfer.CompleteWriting();
        writer.AddObject(localID, static_cast<int16_t>(object->GetClassID()), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // The local ID follows from the slot alone: slot 4 is written as ID 5 even when slot 3 is
    // omitted, so gaps never shift the managers after them. Scene objects must not use the IDs the
    // managers take.
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        if (options.omittedSlots.count(slot) != 0)
            continue;
        // A class ID of -1 marks a slot with no manager class registered.
        const int classID = GetManagerContext().m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        Object* manager = CreateManagerForFile(classID, options);
        if (manager == nullptr)
            continue;
        writer.AddObject(slot + 1, *manager);
        // The manager exists only for this write. It is destroyed before Build runs, so nothing
        // later may rely on the object.
        DestroySingleObject(manager);
    }
    if (options.store != nullptr)
        options.store->AddExternalsTo(writer);
    return writer.Build();
}

// Gives no reason on failure; the caller words the message from the path.
bool WriteMainData(const std::string& path, const MainDataOptions& options)
{
    return SerializedFileWriter::WriteFile(path, BuildMainData(options));
}

// Stops at the first step that fails and leaves the files written so far in place. The order
// matters: built-in assets come before the level that uses them, and the main data file follows
// the files its objects refer to.
bool BuildDemoDataFolder(const std::string& dataFolder, const std::string& shaderFolder, std::string& error,
                         const std::function<void(MainDataOptions&)>& adjust, const std::string& tablesFolder)
{
    std::error_code code;
    std::filesystem::create_directories(dataFolder, code);
    if (code)
    {
        error = "cannot create " + dataFolder + ": " + code.message();
        return false;
    }
    BuilderObjectStore store;
    BuiltinAssets builtins;
    if (!WriteDefaultResources(dataFolder, shaderFolder, builtins, store, error))
        return false;
    DemoLevel level;
    const std::vector<Shader*>& shaders = builtins.GetShaders();
    // Shaders are found by name. A missing one is passed to the level as null and does not end the
    // build here.
    auto diffuse = std::find_if(shaders.begin(), shaders.end(),
                                [](const Shader* shader) { return std::string(shader->GetName()) == "Diffuse"; });
    level.SetBuiltins(diffuse != shaders.end() ? *diffuse : nullptr,
                      builtins.GetBuiltinFont() != nullptr ? builtins.GetBuiltinFont()->GetMaterial() : nullptr);
    auto particle = std::find_if(shaders.begin(), shaders.end(), [](const Shader* shader) {
        return std::string(shader->GetName()) == "Particle Alpha Blend";
    });
    level.SetParticleShader(particle != shaders.end() ? *particle : nullptr);
    for (Tovak::Material* material : builtins.GetMaterials())
        if (std::string(material->GetName()) == "Default-Particle")
            level.SetBuiltinParticleMaterial(material);
    // Create comes after the setters above, so the level has its built-in shaders and materials
    // when it makes its objects.
    if (!level.Create(store, error))
        return false;
    const std::string sharedAssetsPath = PathJoin(dataFolder, DemoLevel::kSharedAssetsFileName);
    if (!SerializedFileWriter::WriteFile(sharedAssetsPath, level.BuildSharedAssets(store)))
    {
        error = "could not write " + sharedAssetsPath;
        return false;
    }
    GameTables tables;
    // An empty tables folder skips both calls. The table list then stays empty, and the later
    // checks on it leave the resource manager alone.
    if (!tablesFolder.empty() &&
        (!tables.Read(tablesFolder, error) || !tables.Write(dataFolder, store, error)))
        return false;
    MainDataOptions options;
    options.defaultScreenOrientation = kDemoScreenOrientation;
    options.sceneObjects = level.GetSceneObjects();
    // Copied by iterators because a vector of Shader pointers does not convert to a vector of
    // const Shader pointers.
    options.mappedShaders.assign(builtins.GetShaders().begin(), builtins.GetShaders().end());
    options.store = &store;
    // The caller's changes precede ListTablesInMainData, which wraps whatever adjustManager is set
    // by then. In the other order, a hook assigned by the caller would replace the table listing.
    if (adjust)
        adjust(options);
    if (!tables.GetAssets().empty())
        ListTablesInMainData(tables, options);
    const std::string mainDataPath = PathJoin(dataFolder, "mainData");
    if (!WriteMainData(mainDataPath, options))
    {
        error = "could not write " + mainDataPath;
        return false;
    }
    if (!tables.GetAssets().empty())
        std::printf("TovakDataBuilder: %zu game tables in %s\n", tables.GetAssets().size(), GameTables::kFileName);
    // The streaming asset the demo script downloads.
    const std::string rawFolder = PathJoin(dataFolder, "Raw");
    std::filesystem::create_directories(rawFolder, code);
    const std::string welcomePath = PathJoin(rawFolder, "welcome.txt");
    static const char kWelcome[] = "Welcome to Tovak";
    // One less than sizeof leaves out the terminating zero, so 16 bytes are written. A folder that
    // could not be created is reported here too, under the file's path.
    if (code || !WriteBufferToFile(kWelcome, sizeof(kWelcome) - 1, welcomePath))
    {
        error = "could not write " + welcomePath;
        return false;
    }
    // The demo's movie: placeholder bytes, which nothing decodes.
    const std::string moviePath = PathJoin(rawFolder, "intro.mp4");
    std::string movie(64, '\0');
    // The bytes count up from 0 to 63.
    for (size_t i = 0; i < movie.size(); ++i)
        movie[i] = static_cast<char>(i);
    if (!WriteBufferToFile(movie.data(), movie.size(), moviePath))
    {
        error = "could not write " + moviePath;
        return false;
    }
    return WriteDemoInfoPlist(dataFolder, error);
}

bool WriteDefaultResources(const std::string& dataFolder, const std::string& shaderFolder, BuiltinAssets& builtins,
                           BuilderObjectStore& store, std::string& error)
{
    if (!builtins.Create(shaderFolder, store, error))
        return false;
    const std::string resourcesPath = PathJoin(dataFolder, kDefaultResourcesFileName);
    if (!SerializedFileWriter::WriteFile(resourcesPath, builtins.BuildDefaultResources(store)))
    {
        error = "could not write " + resourcesPath;
        return false;
    }
    // Comes after the file is written, since the skin is still needed while the resources are
    // serialised. The caller goes on using the shaders, font and materials of builtins.
    builtins.ReleaseSkin();
    return true;
}

void ListTablesInMainData(const GameTables& tables, MainDataOptions& options)
{
    // The previous hook is copied into the new one, so hooks chain and calling this twice lists
    // the tables twice. The tables are held by reference and must live until the main data is
    // built.
    options.adjustManager = [&tables, next = options.adjustManager](Object& manager) {
        if (manager.GetClassID() == ResourceManager::GetClassIDStatic())
            tables.AddToContainer(static_cast<ResourceManager&>(manager));
        // An empty std::function throws when called, so the earlier hook runs only if there was
        // one.
        if (next)
            next(manager);
    };
}

std::string DemoBundleFolder(const std::string& dataFolder)
{
    std::filesystem::path data = std::filesystem::path(dataFolder).lexically_normal();
    // A trailing slash leaves an empty file name, and one parent step only removes the slash.
    // "out/Demo/Data/" becomes "out/Demo/Data", whose parent is "out/Demo". A plain "Data" has an
    // empty parent, returned as ".".
    if (!data.has_filename())
        data = data.parent_path();
    const std::filesystem::path bundle = data.parent_path();
    return bundle.empty() ? std::string(".") : bundle.string();
}

bool WriteDemoInfoPlist(const std::string& dataFolder, std::string& error)
{
    // The launch orientation the bundle declares, the same landscape the settings ask for, so the
    // shell starts in it instead of turning to it after the first frame.
    const std::string infoPath = PathJoin(DemoBundleFolder(dataFolder), "Info.plist");
    if (!WriteBufferToFile(kDemoInfoPlist, sizeof(kDemoInfoPlist) - 1, infoPath))
    {
        error = "could not write " + infoPath;
        return false;
    }
    return true;
}

bool MakeBundleDataFolder(const std::string& dataFolder, const std::string& managedFolder, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(dataFolder, code);
    if (code)
    {
        error = "cannot create " + dataFolder + ": " + code.message();
        return false;
    }
    const std::string managedLink = PathJoin(dataFolder, "Managed");
    // symlink_status looks at the link itself, not its target, so even a link whose target is gone
    // counts as present and is kept.
    if (!std::filesystem::exists(std::filesystem::symlink_status(managedLink)))
    {
        // The target is made absolute because a relative one would be resolved from the link's own
        // folder, not from the working directory that managedFolder is relative to.
        std::filesystem::create_directory_symlink(std::filesystem::absolute(managedFolder), managedLink, code);
        if (code)
        {
            error = "cannot link " + managedLink + " to " + managedFolder + ": " + code.message();
            return false;
        }
    }
    return true;
}

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BuilderObjectStore;
class BuiltinAssets;
class Object;
class Shader;

// What goes into "mainData": a default manager of every creatable global-manager class, manager
// #i at local ID i + 1, and the script assemblies the scripting manager loads.
struct MainDataOptions
{
    // Left out of the file, as a broken or older main data file would leave them.
    std::set<int> omittedSlots;
    // File names inside Data/Managed. Index 0 must be the engine assembly; index 1 is never
    // loaded, so a placeholder keeps the game scripts at an index that is.
    std::vector<std::string> assemblyNames = {"TovakEngine.dll", "Reserved.dll", "Assembly-CSharp.dll"};
    // Listed by name in the ScriptMapper. They live in other files, which the store knows; it
    // must be given with them.
    std::vector<const Shader*> mappedShaders;
    BuilderObjectStore* store = nullptr;
    // The player settings' start orientation: 0 portrait, 1 upside down, 2 landscape right,
    // 3 landscape left, 4 automatic rotation.
    int defaultScreenOrientation = 0;
    // Level 0's scene objects, (local ID, object), written after the managers.
    std::vector<std::pair<int, Object*>> sceneObjects;
    // Stored values of script fields that reference objects, by the behaviour's local ID: the
    // builder runs no script runtime, so they are written after the behaviour's own fields, in
    // the order the script declares them.
    std::map<int, std::vector<Object*>> scriptReferenceFields;
    // Called with each manager after its defaults are set, before it is written (fixtures
    // change values through it).
    std::function<void(Object& manager)> adjustManager;
};

// The default-resources file of a Data folder, as the player looks for it.
constexpr const char* kDefaultResourcesFileName = "tovak default resources";

// The engine's classes and manager table, once per process: the builder makes its objects with
// the engine's own classes, on a recording device of the ES 2.0 renderer type so that shaders
// build without GL.
void InitializeDataBuilderEngine();
// Ends what InitializeDataBuilderEngine started that holds process resources (the physics kit).
void CleanupDataBuilderEngine();

// The file's bytes; requires InitializeDataBuilderEngine.
std::vector<uint8_t> BuildMainData(const MainDataOptions& options = MainDataOptions());
bool WriteMainData(const std::string& path, const MainDataOptions& options = MainDataOptions());
// The demo Data folder: its main data file with level 0, the level's shared-asset file and the
// default-resources file with the built-in shaders of shaderFolder (the assemblies are placed
// there by the build), and the bundle's "Info.plist" beside the folder: the demo plays in
// landscape from its first frame. False, with the
// reason, when a shader text has an error or a file cannot be written.
// adjust, when given, sees the main data file's options (and through them the scene objects)
// just before the file is written: fixtures damage the demo there. With a tables folder (the
// content tool's output) the game tables go into "resources.assets", listed by the resource
// manager, and one line reports how many.
// The default-resources file of the Data folder (made when missing), from the built-in shader texts of shaderFolder;
// the built-in skin is released once written. False, with the reason, as BuiltinAssets::Create.
bool WriteDefaultResources(const std::string& dataFolder, const std::string& shaderFolder, BuilderObjectStore& store,
                           BuiltinAssets& builtins, std::string& error);
// The bundle's "Info.plist" beside the Data folder: the demo bundles launch in landscape.
bool WriteDemoInfoPlist(const std::string& dataFolder, std::string& error);
// The player settings' landscape-left orientation the demo bundles start in.
constexpr int kDemoScreenOrientation = 3;

bool BuildDemoDataFolder(const std::string& dataFolder, const std::string& shaderFolder, std::string& error,
                         const std::function<void(MainDataOptions&)>& adjust = nullptr,
                         const std::string& tablesFolder = std::string());

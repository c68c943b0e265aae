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
class GameTables;
class Object;
class Shader;

// One stored value of a script field, as the builder writes it without a script runtime.
struct ScriptFieldValue
{
    enum Kind
    {
        kReference,
        kFloat,
        kInt,
        kBool,
    };
    ScriptFieldValue(Object* referenced) : kind(kReference), object(referenced) {}
    static ScriptFieldValue Float(float value)
    {
        ScriptFieldValue field(nullptr);
        field.kind = kFloat;
        field.floatValue = value;
        return field;
    }
    static ScriptFieldValue Int(int value)
    {
        ScriptFieldValue field(nullptr);
        field.kind = kInt;
        field.intValue = value;
        return field;
    }
    static ScriptFieldValue Bool(bool value)
    {
        ScriptFieldValue field(nullptr);
        field.kind = kBool;
        field.intValue = value ? 1 : 0;
        return field;
    }

    Kind kind;
    Object* object = nullptr;
    float floatValue = 0.0f;
    int intValue = 0;
};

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
    // Stored values of script fields, by the behaviour's local ID: the builder runs no script
    // runtime, so they are written after the behaviour's own fields, in the order the script
    // declares them.
    std::map<int, std::vector<ScriptFieldValue>> scriptFields;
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
bool BuildDemoDataFolder(const std::string& dataFolder, const std::string& shaderFolder, std::string& error,
                         const std::function<void(MainDataOptions&)>& adjust = nullptr,
                         const std::string& tablesFolder = std::string());

// The player settings' landscape-left orientation of the demo bundles.
constexpr int kDemoScreenOrientation = 3;
// The bundle folder that holds the Data folder.
std::string DemoBundleFolder(const std::string& dataFolder);
// The bundle's "Info.plist" beside its Data folder, naming the launch orientation the demo
// bundles' settings ask for. False, with the reason, when it cannot be written.
bool WriteDemoInfoPlist(const std::string& dataFolder, std::string& error);
// Makes the built-in assets from the shader texts of shaderFolder and writes the Data folder's
// default-resources file of them (the skin's script runtime is released after). False, with the
// reason, when a shader has an error or the file cannot be written.
bool WriteDefaultResources(const std::string& dataFolder, const std::string& shaderFolder, BuiltinAssets& builtins,
                           BuilderObjectStore& store, std::string& error);
// The main data file's resource manager lists the tables (which must outlive the write), after
// whatever else the options adjust.
void ListTablesInMainData(const GameTables& tables, MainDataOptions& options);
// Makes the bundle's Data folder, whose Managed folder links to the build's assemblies unless it
// holds its own: the demo bundles run the scripts the build compiled. False, with the reason.
bool MakeBundleDataFolder(const std::string& dataFolder, const std::string& managedFolder, std::string& error);

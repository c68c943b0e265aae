#pragma once

#include <string>
#include <vector>

class BuilderObjectStore;
class GameTables;
class Mesh;
class MonoScript;
class Object;
class Shader;
namespace Tovak
{
class GameObject;
}

// The names the game's scripts load their shared assets by (the game's literal registry holds
// the same texts): the sprite quad mesh through the resources, the sprite shader by name.
constexpr const char* kGameSpriteQuadPath = "Meshes/SpriteQuad";
constexpr const char* kGameSpriteShaderFile = "Game-Sprite.shader";
constexpr const char* kGameTestsAssemblyName = "GameTests.dll";
constexpr const char* kGameTestRunnerClassName = "GameTestRunner";
constexpr const char* kGameTestLevelName = "Game Tests";
constexpr const char* kGameTestRunnerObjectName = "Test Runner";
constexpr const char* kGameProbeClassName = "GameProbe";
constexpr const char* kGameProbeObjectName = "Game Probe";
// The game's levels after the boot scene, in build order, as the literal registry names them; the
// test bundle holds an empty one of each (its UI camera only) after its own level, so that the
// scenes' loads by name succeed.
constexpr const char* kGameSceneLevelNames[] = {"Title", "Home", "Story", "Campaign"};
constexpr const char* kGameUiCameraName = "UI Camera";

// What a bundle with game scripts carries besides its own level: --with-tests adds the game-tests
// assembly and an object with its runner, --probe an object with the game's probe.
struct GameBundleOptions
{
    bool withTests = false;
    bool probe = false;
};

// The scripts and objects of the options for level 0, appended to the level's asset and object
// lists (the caller owns and destroys them). False, with the reason, when one cannot be made.
bool AddGameBundleObjects(const GameBundleOptions& options, std::vector<Object*>& scripts,
                          std::vector<Tovak::GameObject*>& objects, std::string& error);

// The script assemblies of a bundle with game scripts under the options.
std::vector<std::string> GameBundleAssemblyNames(const GameBundleOptions& options);

// Writes level index (1 on) of a bundle: "level<index - 1>" with the game objects (each with its
// components; every object of the level listed, children too) and the level's scene and render
// settings, and "sharedassets<index>.assets" with its preload table and the assets. A level that
// loads battle scenery gets lightmap settings with that many placeholder entries (the scenery
// fills slots 0 and 1). False, with the reason, when a file cannot be written.
bool WriteGameLevel(const std::string& dataFolder, int index, const std::vector<Object*>& assets,
                    const std::vector<Tovak::GameObject*>& objects, BuilderObjectStore& store, std::string& error,
                    int lightmapEntries = 0);

// A shader of the game's own from the shader folder, checked as the built-in ones are; null, with
// the reason, when it cannot be read or does not compile.
Shader* ReadGameShader(const std::string& shaderFolder, const char* file, std::string& error);

// The shared assets every bundle with game scripts holds beside its tables: the sprite quad and
// the sprite shader (handed back so that the caller maps it for Shader.Find). False, with the
// reason, when either cannot be made.
// The quad is handed back too when asked for.
bool AddGameSharedAssets(GameTables& tables, const std::string& shaderFolder, Shader*& sprite, std::string& error,
                         Mesh** quadMesh = nullptr);

// The bundle the game's script tests run in: bundleFolder/Data with its main data file, the
// default resources, the level's shared assets and "resources.assets" (the game tables, the
// sprite quad, the sprite shader and the prefabs of the scenes folder's fixtures/ descriptions),
// Data/Managed linked to managedFolder when it is missing,
// and the landscape Info.plist. Level 0 "Game Tests" holds "Main Camera" (tag "MainCamera"),
// "UI Camera" (orthographic, size 320, depth 10, clearing depth only) and "Test Runner" with the
// game-tests runner (and with --probe the probe's object); levels 1 to 4 ("level0" to "level3")
// are the game's scene levels, each holding only such a UI camera. False, with the reason, when
// something cannot be made or written.
bool BuildGameTestBundle(const std::string& bundleFolder, const std::string& shaderFolder,
                         const std::string& tablesFolder, const std::string& managedFolder, std::string& error,
                         bool probe = false);

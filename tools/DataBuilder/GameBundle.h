#pragma once

#include "tools/DataBuilder/GameTestBundle.h"
#include "tools/DataBuilder/SceneDescription.h"

#include <memory>
#include <string>
#include <vector>

struct ColorRGBAf;
class Texture2D;
namespace Tovak
{
class Material;
}

class BuilderScriptHost;
class SceneDescription;

// The game's levels in build order, each described by content/scenes/<file>.json, and the
// registry names BuildSettings lists them under.
struct GameLevelEntry
{
    const char* levelName;
    const char* descriptionFile;
};
constexpr GameLevelEntry kGameLevels[] = {
    {"Boot", "boot.json"}, {"Title", "title.json"}, {"Home", "home.json"}, {"Story", "story.json"},
    {"Campaign", "main.json"},
};

// The main level's interface prefabs: every description of this folder of content/scenes, stored
// under the interface prefab folder by its name; and the list of their sprite families.
constexpr const char* kMainPrefabFolder = "prefabs/main";
constexpr const char* kMainSpriteList = "sprites-main.json";

// The game bundle: dataFolder/mainData (the global managers, the game's assemblies, BuildSettings
// with the five levels, level 0 "Boot"), "level0" to "level3" (title, home, story, main) with one
// "sharedassets<k>.assets" per level holding its scripts, the default resources, "resources.assets"
// (the tables, the sprite quad and shader, the interface materials, textures and clips, with
// their container entries), Data/Managed linked to managedFolder when missing, and the landscape
// Info.plist beside dataFolder. The levels come from the descriptions in scenesFolder, their script
// fields set in the builder's script host on the bundle's assemblies. False, with the reason
// (a description's error names its file and object path).
bool BuildGameBundle(const std::string& dataFolder, const std::string& shaderFolder, const std::string& tablesFolder,
                     const std::string& managedFolder, const std::string& scenesFolder,
                     const GameBundleOptions& options, std::string& error);

// The panels the main level's controllers load without looking for a scene object first (the
// registry's list): a scene object of such a name would stand beside the loaded copy, so a level
// may hold none. The panels the set-ups find before loading them (pause menu, settings panel) must
// be active at load where a level places them. False, with an error naming the file, the
// object's path and the prefab.
bool CheckLoadedPanelNames(const SceneDescription& level, const std::string& file, const BuilderScriptHost& scripts,
                           std::string& error);

// The source tree's content/scenes folder, where the game's descriptions live.
std::string DefaultGameScenesFolder();

// A material of the sprite shader: the tint, the quad's place and size in A and the sprite's size
// in B, over the texture when one is given (else the shader's white). Null when it cannot be made.
Tovak::Material* CreateSpriteMaterial(Shader& sprite, const char* name, const ColorRGBAf& tint, float x, float y,
                                      float width, float height, Texture2D* texture = nullptr);

// A prefab description built in the script host into the tables' file: its objects listed with
// the root under path, the scripts its behaviours use beside them, and the root kept in assets
// under path for later descriptions. The description lives in prefabs until the file is written.
// False, with the reason.
bool AddPrefabDescription(const std::string& descriptionPath, const std::string& path, BuilderScriptHost& scripts,
                          GameTables& tables, SceneAssetTable& assets,
                          std::vector<std::unique_ptr<SceneDescription>>& prefabs, std::string& error);

#pragma once

#include "tools/DataBuilder/SceneDescription.h"

#include <memory>
#include <string>
#include <vector>

class BuilderScriptHost;
class BuiltinAssets;
class GameTables;
class Object;
class Shader;

// A folder of world content under content/scenes/ (the unit prefabs with their effects, traps,
// parts and markers in "world", the battle scenery in "scenery"): its "assets.json" lists the
// meshes, textures, shaders, materials and clips the prefabs use, made here with the builder's
// helpers, and every other description below the folder is a prefab stored in the tables' file
// under its path there ("Prefabs/Units/Hero.json" is "Prefabs/Units/Hero"). The names the game's
// code asks for are checked against the assembly afterwards (WorldContentCheck).
class WorldContent
{
public:
    static constexpr const char* kAssetListName = "assets.json";
    // The folders of content/scenes/ the bundles that run the game's code read.
    static constexpr const char* kUnitFolder = "world";
    static constexpr const char* kSceneryFolder = "scenery";

    WorldContent() = default;
    ~WorldContent();
    WorldContent(const WorldContent&) = delete;
    WorldContent& operator=(const WorldContent&) = delete;

    // Makes the listed assets (into assets under their keys; a key the table already holds is an
    // error), builds every prefab in the script host and lists both in tables, the prefab roots
    // also into assets under their paths. False, with the file, the entry or object path and the
    // reason.
    bool Create(const std::string& folder, const BuiltinAssets& builtins, const std::string& shaderFolder,
                BuilderScriptHost& scripts, GameTables& tables, SceneAssetTable& assets, std::string& error);
    // The shaders the list read from the shader folder, for the bundle's shader map.
    const std::vector<Shader*>& GetShaders() const { return m_Shaders; }

private:
    std::vector<Object*> m_Assets;
    std::vector<Shader*> m_Shaders;
    std::vector<std::unique_ptr<SceneDescription>> m_Prefabs;
};

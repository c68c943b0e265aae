#pragma once

#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/SceneDescription.h"

#include <memory>
#include <string>
#include <vector>

class Font;
class GameTables;
class Mesh;
class Shader;

// The prefabs the game's script tests instantiate, from the descriptions under the scenes
// folder's fixtures/, built in a script host of their own on the test bundle's game assembly,
// with the plain sprite materials they name ("Tests/..."), the sprite quad and the built-in font.
// The objects live as long as this, so it must outlive the tables' write.
class FixturePrefabs
{
public:
    // The script host on the bundle's folder, started before the bundle makes behaviours of its
    // own (a host starting later would find them). False, with the reason.
    bool Start(const std::string& dataFolder, std::string& error);
    bool Create(const std::string& scenesFolder, Shader& sprite, Mesh& quad, Font* font, GameTables& tables,
                std::string& error);
    // The bundle's one script host: a second in the same process would replace its script manager.
    BuilderScriptHost& GetScripts() { return m_Scripts; }

private:
    BuilderScriptHost m_Scripts;
    std::vector<std::unique_ptr<SceneDescription>> m_Prefabs;
};

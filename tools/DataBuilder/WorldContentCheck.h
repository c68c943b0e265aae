#pragma once

#include <string>
#include <vector>

class BuilderScriptHost;
class GameTables;
struct WorldNames;

// The world content of a bundle's resources checked against the game's code before the file is
// written: every unit prefab of the unit builder's names with its collider, rigid body, model,
// battle unit, audio source and animation (a structure's on a child) holding each clip the
// model can ask for (every state and variant of its kind's table; the hero's for the three
// weapon kinds), variant counts within the curve tables' cells, the effects, trap effects, prop
// and marker with their animations, the mounted parts' two trail points, the scenery of every
// kind and variant in use with its ground collider on the ground layer and its lightmaps, the
// text factory's fonts and materials, and (when asked) every sound the world plays. A broken rule
// is an error naming the prefab and object path.
class WorldContentCheck
{
public:
    struct Counts
    {
        int tables = 0;
        int prefabs = 0;
        int clips = 0;
        int textures = 0;
    };

    // The battle scenery's ground layer, the battle unit's ground.
    static constexpr int kGroundLayer = 9;
    static constexpr const char* kSceneryUsesFileName = "scenery-uses";

    // A scenery kind and variant that a stage record or a territory uses.
    struct SceneryUse
    {
        int kind;
        int variant;
    };
    // The uses file the content tool writes beside the tables; false, with the reason, when it is
    // missing or damaged.
    static bool ReadSceneryUses(const std::string& tablesFolder, std::vector<SceneryUse>& uses, std::string& error);

    static bool Run(const GameTables& tables, const BuilderScriptHost& host, const WorldNames& names,
                    const std::vector<SceneryUse>& sceneryUses, bool withSounds, Counts& counts,
                    std::string& error);
    // "world content: T tables, P prefabs, C clips, X textures checked"
    static std::string Summary(const Counts& counts);
};

#pragma once

#include <set>
#include <string>
#include <vector>

class BuilderScriptHost;
class SceneDescription;

// The design positions of what the end-to-end scenarios tap: every button, every first-run guide
// tap target and every map-marker prototype of the game's levels and prefabs, as authored (prefab
// roots at the origin), one "<name> <x> <y>" a line. A level's objects are named
// "<level>/<path>", a prefab's by their path from the prefab root, which carries its name.
class E2EPositions
{
public:
    // Adds the description's tappable objects; levelName is empty for a prefab.
    void Add(const SceneDescription& description, const std::string& levelName, BuilderScriptHost& scripts);

    std::string Text() const;

    // Writes "e2e-positions.txt" beside the bundle's Data folder. False, with the reason.
    bool Write(const std::string& dataFolder, std::string& error) const;

private:
    struct Entry
    {
        std::string name;
        float x = 0.0f;
        float y = 0.0f;
    };
    std::vector<Entry> m_Entries;
    std::set<std::string> m_Names;
};

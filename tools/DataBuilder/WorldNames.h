#pragma once

#include <string>
#include <vector>

class BuilderScriptHost;

// The names and numbers the game's code keeps for its world content (prefab names and folders,
// the unit builder's type ids and 13-int clip-variant tables, the model's state and weapon names
// with the clip-name separators, the effect, trap, prop, marker, trail-point and attachment names),
// asked of the game assembly in the builder's script host, so content and code cannot drift.
struct WorldNames
{
    // One set of prefabs the unit builder loads by position.
    struct UnitSet
    {
        int kind = 0;
        bool structure = false;
        std::vector<std::string> names;
    };

    std::string unitFolder;
    std::string effectFolder;
    std::string trapFolder;
    std::string heroName;
    std::string shadowName;
    // Kinds 1 to 4, then the kind-1 and kind-3 structure sets.
    std::vector<UnitSet> unitSets;
    // KindTable0 to KindTable4, then VariantKindTable.
    std::vector<std::vector<int>> variantTables;
    std::vector<int> unitTypeIds;
    std::vector<int> kindThreeTypeIds;
    std::vector<std::string> stateNames;
    std::vector<std::string> weaponNames;
    std::string weaponSeparator;
    std::string variantSeparator;
    std::vector<std::string> effectNamesA;
    std::vector<std::string> effectNamesB;
    std::vector<std::string> trapEffectNames;
    std::vector<std::string> trapNames;
    std::string propName;
    std::string markerName;
    std::string trailPointA;
    std::string trailPointB;
    std::string mountA;
    std::string mountB;
    std::string mountC;
    // Per attachment group, the names of its numbered variant children.
    std::vector<std::vector<std::string>> variantChildren;

    // False, naming the member, when the assembly lacks one or its shape is not the expected one.
    bool Read(const BuilderScriptHost& host, std::string& error);

    // The model's clip name of (state, variant) for a weapon kind, as UnitCharactor forms it.
    std::string ClipName(int weaponKind, int state, int variant, int count) const;
    // Every clip a unit of the table asks for with that weapon kind: each state with variants.
    std::vector<std::string> ClipNames(const std::vector<int>& table, int weaponKind) const;
};

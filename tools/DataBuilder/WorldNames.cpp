/*
 * Fills a WorldNames from the game assembly through the script host and forms animation clip names
 * from what it read. Read asks for member after member, checks that it is present and has the
 * expected number of entries, and stops at the first mismatch with the reason in error, so after a
 * false return the fields are partly filled. ClipName and ClipNames index the state and weapon
 * names without checking them, so they need a Read that succeeded.
 */
#include "tools/DataBuilder/WorldNames.h"

#include "tools/DataBuilder/BuilderScriptHost.h"

namespace
{
// Length of a clip-variant table and number of AnimState members; the two must agree because a
// state number indexes both.
constexpr int kStateCount = 13;
constexpr const char* kBuilder = "UnitBuilder";
} // namespace

bool WorldNames::Read(const BuilderScriptHost& host, std::string& error)
{
    // An empty string counts as missing, so a path or clip name is not built from a blank part.
    auto text = [&](const char* className, const char* field, std::string& value) {
        if (host.GetStaticString(className, field, value) && !value.empty())
            return true;
        error = std::string("the game assembly has no text ") + className + "." + field;
        return false;
    };
    // The list must have exactly count entries; a count of 0 accepts a list of any length except
    // an empty one.
    auto texts = [&](const char* className, const char* field, size_t count, std::vector<std::string>& values) {
        values = host.GetStaticStrings(className, field);
        if (values.size() == count || (count == 0 && !values.empty()))
            return true;
        error = std::string("the game assembly's ") + className + "." + field + " holds " +
                std::to_string(values.size()) + " names, not " + std::to_string(count);
        return false;
    };
    auto ints = [&](const char* field, size_t count, std::vector<int>& values) {
        values = host.GetStaticInts(kBuilder, field);
        if (values.size() == count)
            return true;
        error = std::string("the game assembly's UnitBuilder.") + field + " holds " + std::to_string(values.size()) +
                " numbers, not " + std::to_string(count);
        return false;
    };
    struct SetField
    {
        const char* field;
        int kind;
        bool structure;
        size_t count;
    };
    // The order here becomes the order of unitSets. Kinds 1 and 3 occur twice and are told apart
    // by the structure flag.
    const SetField sets[] = {{"UnitPrefabNames", 1, false, 17},      {"KindTwoPrefabNames", 2, false, 9},
                             {"KindThreePrefabNames", 3, false, 5},  {"KindFourPrefabNames", 4, false, 3},
                             {"VariantOnePrefabNames", 1, true, 3},  {"VariantThreePrefabNames", 3, true, 3}};
    // Read appends to this list, so a second call would otherwise double the sets.
    unitSets.clear();
    for (const SetField& set : sets)
    {
        UnitSet unitSet;
        unitSet.kind = set.kind;
        unitSet.structure = set.structure;
        if (!texts(kBuilder, set.field, set.count, unitSet.names))
            return false;
        unitSets.push_back(unitSet);
    }
    // All six slots exist before the loop because ints fills them by index, in the order of the
    // tables array.
    variantTables.assign(6, {});
    const char* tables[] = {"KindTable0", "KindTable1", "KindTable2", "KindTable3", "KindTable4", "VariantKindTable"};
    for (size_t i = 0; i < std::size(tables); ++i)
        if (!ints(tables[i], kStateCount, variantTables[i]))
            return false;
    if (!ints("UnitTypeIds", 17, unitTypeIds) || !ints("KindThreeTypeIds", 5, kindThreeTypeIds))
        return false;
    stateNames = host.GetEnumNames("AnimState");
    weaponNames = host.GetEnumNames("WeaponKind");
    if (stateNames.size() != kStateCount || weaponNames.size() != 5)
    {
        error = "the game assembly's AnimState needs 13 members and WeaponKind 5";
        return false;
    }
    if (!text(kBuilder, "BasePrefabName", heroName) || !text(kBuilder, "ShadowPrefabName", shadowName) ||
        !text("GameLiterals", "UnitPrefabFolder", unitFolder) ||
        !text("GameLiterals", "EffectPrefabFolder", effectFolder) ||
        !text("GameLiterals", "TrapPrefabFolder", trapFolder) ||
        !text("GameLiterals", "ClipWeaponSeparator", weaponSeparator) ||
        !text("GameLiterals", "ClipVariantSeparator", variantSeparator) ||
        !text("GameLiterals", "PropPrefabName", propName) || !text("BattleInput", "MarkerPrefabName", markerName) ||
        !text("MeshStrip", "PointAName", trailPointA) || !text("MeshStrip", "PointBName", trailPointB) ||
        !text("AttachmentSpawner", "MountPointA", mountA) || !text("AttachmentSpawner", "MountPointB", mountB) ||
        !text("AttachmentSpawner", "MountPointC", mountC) ||
        !texts("EffectAnimator", "EffectNamesA", 15, effectNamesA) ||
        !texts("EffectAnimator", "EffectNamesB", 2, effectNamesB) ||
        !texts("BoobyTrap", "EffectNames", 7, trapEffectNames) || !texts("BoobyTrap", "TrapNames", 7, trapNames))
        return false;
    // A group's size is the number of its variants, and the assembly is asked for their names by
    // numbers counted from 1: a size of 3 asks for 1, 2 and 3, a size of 0 leaves the group's list
    // empty.
    const std::vector<int> groupSizes = host.GetStaticInts("AttachmentSpawner", "GroupSizes");
    if (groupSizes.size() != 3)
    {
        error = "the game assembly's AttachmentSpawner.GroupSizes needs 3 groups";
        return false;
    }
    variantChildren.assign(groupSizes.size(), {});
    for (size_t group = 0; group < groupSizes.size(); ++group)
        for (int number = 1; number <= groupSizes[group]; ++number)
        {
            std::string name;
            if (!host.CallStaticString("AttachmentSpawner", "VariantName", {static_cast<int>(group), number}, name))
            {
                error = "the game assembly's AttachmentSpawner.VariantName does not answer";
                return false;
            }
            variantChildren[group].push_back(name);
        }
    return true;
}

// Weapon kinds 0 and 4 use the bare state name; kinds 1 to 3 put the weapon name and its separator
// in front. The caller keeps state and weaponKind inside the name lists.
std::string WorldNames::ClipName(int weaponKind, int state, int variant, int count) const
{
    std::string name = weaponKind == 0 || weaponKind == 4
                           ? stateNames[static_cast<size_t>(state)]
                           : weaponNames[static_cast<size_t>(weaponKind)] + weaponSeparator +
                                 stateNames[static_cast<size_t>(state)];
    // The suffix appears when the state has several variants and counts from 1: variant 0 of 2
    // ends in 1, while the sole variant of a state has no number.
    if (count > 1)
        name += variantSeparator + std::to_string(variant + 1);
    return name;
}

// The table holds a variant count per state. A table starting 2, 1, 0 gives two numbered names for
// state 0, one plain name for state 1 and none for state 2. Stopping at kStateCount keeps the
// state inside stateNames when a table is longer.
std::vector<std::string> WorldNames::ClipNames(const std::vector<int>& table, int weaponKind) const
{
    std::vector<std::string> names;
    for (int state = 0; state < static_cast<int>(table.size()) && state < kStateCount; ++state)
        for (int variant = 0; variant < table[static_cast<size_t>(state)]; ++variant)
            names.push_back(ClipName(weaponKind, state, variant, table[static_cast<size_t>(state)]));
    return names;
}

/*
 * Checks that the built tables hold the assets the game's code will ask for by name. The names
 * come from the WorldNames argument and, through the script host, from static fields, enums and
 * methods of the game assembly. Run goes through units, effects, traps, parts, scenery, text
 * assets and, on request, sounds, and stops at the first failure. A Checker carries the shared
 * state of a run: inputs, counts, clips already counted and the hit times, which must be filled in
 * before the first unit is checked. ReadSceneryUses supplies the scenery pairs for Run, and
 * Summary words its counts.
 */
#include "tools/DataBuilder/WorldContentCheck.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/WorldNames.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
// Scenery of this kind also needs an extra part per variant and the six second parts.
constexpr int kFieldKind = 1;
constexpr int kLightmapSize = 64;
// States 6, 7 and 8 are the basic, special and third attacks.
constexpr int kAttackStates[3] = {6, 7, 8};
// Built units play their clips at a quarter speed.
constexpr float kSlowedPlay = 4.0f;

// The clip's length from its transform curves' keys (the clip's own range is cached once loaded).
float CurveLength(AnimationClip& clip)
{
    // The flag makes the first range replace the zeros instead of being merged with them: keys
    // from 1 to 3 seconds give a length of 2, not 3. A clip with no curves gives 0.
    float first = 0.0f, last = 0.0f;
    bool any = false;
    auto widen = [&](std::pair<float, float> range) {
        first = any ? std::min(first, range.first) : range.first;
        last = any ? std::max(last, range.second) : range.second;
        any = true;
    };
    for (const auto& record : clip.GetRotationCurves())
        widen(record.curve.GetRange());
    for (const auto& record : clip.GetPositionCurves())
        widen(record.curve.GetRange());
    for (const auto& record : clip.GetScaleCurves())
        widen(record.curve.GetRange());
    return last - first;
}

// Holds references to the arguments of Run, so it must not outlive that call. The static members
// just search and report nothing; the others set error, add to the counts or do both.
struct Checker
{
    const GameTables& tables;
    const BuilderScriptHost& host;
    const WorldNames& names;
    WorldContentCheck::Counts& counts;
    std::string& error;
    // Keeps an animation clip used by several objects from being counted more than once.
    std::set<const Object*> clipsSeen;
    // The last hit time of each kind's attacks.
    float lastHit[5] = {};

    bool Fail(const std::string& what)
    {
        error = "world content: " + what;
        return false;
    }

    // Counts on each successful call, not each distinct prefab, so a second lookup of the same
    // path would count twice. A path that holds another type of object fails like a missing one.
    Tovak::GameObject* Prefab(const std::string& path)
    {
        auto* root = dynamic_cast<Tovak::GameObject*>(tables.Find(path));
        if (root != nullptr)
            ++counts.prefabs;
        else
            Fail(path + ": no prefab under this name");
        return root;
    }

    // Looks at the object's own components, not its children, and compares the class name exactly;
    // a script derived from the wanted class does not match.
    static bool HasScript(Tovak::GameObject& object, const std::string& className)
    {
        for (int i = 0; i < object.GetComponentCount(); ++i)
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(object.GetComponentPtrAtIndex(i)))
                if (behaviour->GetScript() != nullptr &&
                    std::string(behaviour->GetScript()->GetScriptClassName().c_str()) == className)
                    return true;
        return false;
    }

    // Depth first, the root itself included, so the first match in child order is returned.
    static Tovak::GameObject* Descendant(Tovak::GameObject& root, const std::string& name)
    {
        if (root.GetName() == name)
            return &root;
        Transform* transform = root.QueryComponent<Transform>();
        for (int i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
            if (Tovak::GameObject* child = transform->GetChild(i)->GetGameObject())
                if (Tovak::GameObject* found = Descendant(*child, name))
                    return found;
        return nullptr;
    }
    // Direct children alone, unlike Descendant; a match deeper in the tree is not found.
    static Tovak::GameObject* Child(Tovak::GameObject& parent, const std::string& name)
    {
        Transform* transform = parent.QueryComponent<Transform>();
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (std::string(transform->GetChild(i)->GetGameObject()->GetName()) == name)
                return transform->GetChild(i)->GetGameObject();
        return nullptr;
    }

    // The first animation on the object or below it, with its path.
    static Animation* FindAnimation(Tovak::GameObject& object, bool below, std::string& path)
    {
        // below leaves out the starting object alone; the recursion passes false, so children are
        // tested themselves before their own children. path changes just when the animation is
        // found further down: "Units/Tower" becomes "Units/Tower/Body" if it sits on the child
        // Body.
        if (!below)
            if (auto* own = object.QueryComponent<Animation>())
                return own;
        Transform* transform = object.QueryComponent<Transform>();
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Tovak::GameObject* child = transform->GetChild(i)->GetGameObject();
            std::string childPath = path + "/" + child->GetName();
            if (Animation* found = FindAnimation(*child, false, childPath))
            {
                path = childPath;
                return found;
            }
        }
        return nullptr;
    }

    // Compares names, skips references that do not resolve and returns null without setting error,
    // leaving the message to the caller.
    AnimationClip* Clip(Animation& animation, const std::string& name)
    {
        for (const PPtr<AnimationClip>& clip : animation.GetClips())
            if (AnimationClip* found = clip.Resolve(); found != nullptr && name == found->GetName())
            {
                if (clipsSeen.insert(found).second)
                    ++counts.clips;
                return found;
            }
        return nullptr;
    }

    // tableAndWeapons and weapons run in parallel: entry i of the first is the variant table for
    // weapon i of the second and must exist for it. A table is indexed by state and gives the
    // number of variants. kind selects the last hit time; structure moves the animation to a child
    // and lifts the length rule.
    bool Unit(const std::string& name, int kind, bool structure, const std::vector<std::vector<int>>& tableAndWeapons,
              const std::vector<int>& weapons)
    {
        const std::string path = names.unitFolder + "/" + name;
        Tovak::GameObject* root = Prefab(path);
        if (root == nullptr)
            return false;
        if (root->QueryComponent<Collider>() == nullptr || root->QueryComponent<Rigidbody>() == nullptr ||
            root->QueryComponent<AudioSource>() == nullptr)
            return Fail(path + ": needs a collider, a rigid body and an audio source");
        for (const char* script : {"UnitCharactor", "BattleUnit"})
            if (!HasScript(*root, script))
                return Fail(path + ": needs the script " + script);
        std::string animationPath = path;
        Animation* animation = FindAnimation(*root, structure, animationPath);
        if (animation == nullptr)
            return Fail(path + ": needs an Animation" + (structure ? " on a child" : ""));
        for (size_t i = 0; i < weapons.size(); ++i)
            for (const std::string& clip : names.ClipNames(tableAndWeapons[i], weapons[i]))
                if (Clip(*animation, clip) == nullptr)
                    return Fail(animationPath + ": the Animation has no clip '" + clip + "'");
        for (size_t i = 0; i < weapons.size(); ++i)
            for (int state : kAttackStates)
                for (int variant = 0; variant < tableAndWeapons[i][static_cast<size_t>(state)]; ++variant)
                {
                    const std::string name = names.ClipName(weapons[i], state, variant,
                                                            tableAndWeapons[i][static_cast<size_t>(state)]);
                    AnimationClip* clip = Clip(*animation, name);
                    // A clip 0.5 s long lasts 4 times 0.5 = 2 s in play. With a last hit at 1.8 s
                    // it passes, with 2.1 s it fails. The small margin absorbs float rounding when
                    // both times are equal.
                    const float wait = clip != nullptr ? kSlowedPlay * CurveLength(*clip) : 0.0f;
                    if (clip != nullptr && !structure && wait + 1e-4f < lastHit[kind])
                        return Fail(animationPath + ": the attack clip '" + name + "' lasts " + std::to_string(wait) +
                                    " s at a quarter speed, before the last hit at " + std::to_string(lastHit[kind]) +
                                    " s");
                }
        return true;
    }

    // With below false the animation may sit on the root or deeper; with below true the root's own
    // is ignored. A default clip is counted if there is one, even when it is not required.
    bool Animated(const std::string& path, bool below, bool defaultClip)
    {
        Tovak::GameObject* root = Prefab(path);
        if (root == nullptr)
            return false;
        std::string animationPath = path;
        Animation* animation = FindAnimation(*root, below, animationPath);
        if (animation == nullptr)
            return Fail(path + ": needs an Animation" + (below ? " below it" : ""));
        AnimationClip* clip = animation->GetClip().Resolve();
        if (defaultClip && clip == nullptr)
            return Fail(animationPath + ": the Animation has no default clip");
        if (clip != nullptr && clipsSeen.insert(clip).second)
            ++counts.clips;
        return true;
    }

    // A size of 0 accepts a texture of any dimensions and format. Otherwise both sides must equal
    // size and the format must match; the message names RGB24, the format passed by the callers
    // that give a size.
    bool Texture(const std::string& path, int size, int format)
    {
        auto* texture = dynamic_cast<Texture2D*>(tables.Find(path));
        if (texture == nullptr)
            return Fail(path + ": no texture under this name");
        if (size > 0 && (texture->GetDataWidth() != size || texture->GetDataHeight() != size ||
                         texture->GetTextureFormat() != format))
            return Fail(path + ": a lightmap is " + std::to_string(size) + " x " + std::to_string(size) + " RGB24");
        ++counts.textures;
        return true;
    }

    // Asks the game assembly to work out a name, so the check follows the game's own naming rules
    // instead of repeating them.
    bool Call(const char* className, const char* method, const std::vector<int>& args, std::string& value)
    {
        if (host.CallStaticString(className, method, args, value))
            return true;
        return Fail(std::string("the game assembly's ") + className + "." + method + " does not answer");
    }
};
} // namespace

// Reads one pair of numbers from each line, skipping empty ones. uses is cleared once the file is
// open, so it keeps its old content if the file cannot be opened, and holds the pairs before the
// bad line if one is malformed.
bool WorldContentCheck::ReadSceneryUses(const std::string& tablesFolder, std::vector<SceneryUse>& uses,
                                        std::string& error)
{
    const std::string path = tablesFolder + "/" + kSceneryUsesFileName;
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read " + path + " (the content tool writes it beside the tables)";
        return false;
    }
    uses.clear();
    std::string line;
    int number = 0;
    while (std::getline(file, line))
    {
        ++number;
        if (line.empty())
            continue;
        std::istringstream fields(line);
        SceneryUse use{};
        std::string rest;
        // The third read has to fail: "1 2" is accepted, while "1", "1 2 3" and "1 -2" are
        // refused.
        if (!(fields >> use.kind >> use.variant) || (fields >> rest) || use.kind < 0 || use.variant < 0)
        {
            error = path + ": line " + std::to_string(number) + ": not a 'kind variant' pair: " + line;
            return false;
        }
        uses.push_back(use);
    }
    return true;
}

// Order matters in two places: hit times are loaded before Unit compares against them, and the
// scenery loop decides whether the second parts are needed. On failure error holds the first
// problem and counts the tally so far.
bool WorldContentCheck::Run(const GameTables& tables, const BuilderScriptHost& host, const WorldNames& names,
                            const std::vector<SceneryUse>& sceneryUses, bool withSounds, Counts& counts,
                            std::string& error)
{
    counts = Counts();
    Checker check{tables, host, names, counts, error, {}};
    counts.tables = static_cast<int>(tables.GetAssets().size());

    // The curve tables hold hit times for so many variants of each attack.
    const int limits[5][3] = {{7, 5, 7}, {4, 4, 2}, {0, 0, 0}, {2, 2, 2}, {1, 1, 1}};
    // Rows are kinds 0 to 4, columns the attack states 6, 7 and 8. Kind 1 may have 2 variants of
    // state 8, so a table with 3 there fails. Kind 2 is left out, as it has no hit table below.
    // Table 5, used for structures, is not compared.
    for (int kind = 0; kind < 5; ++kind)
        for (int a = 0; a < 3; ++a)
        {
            const int count = names.variantTables[static_cast<size_t>(kind)][static_cast<size_t>(kAttackStates[a])];
            if (kind != 2 && count > limits[kind][a])
                return check.Fail("UnitBuilder.KindTable" + std::to_string(kind) + ": " + std::to_string(count) +
                                  " variants of attack state " + std::to_string(kAttackStates[a]) +
                                  ", the curve tables hold " + std::to_string(limits[kind][a]));
        }

    // Every built unit plays at a quarter of clip speed: an attack clip lasts four times its
    // length, and must last at least until the last hit time the curve tables give its kind.
    const char* hitTables[5] = {"ModelTable0", "ModelTable1", nullptr, "ModelTable3", "ModelTable4"};
    // Kind 2 has no hit table, so its last hit time stays 0.
    for (int kind = 0; kind < 5; ++kind)
    {
        if (hitTables[kind] == nullptr)
            continue;
        const std::vector<float> hits = host.GetStaticFloats("CurveTables", hitTables[kind]);
        // An empty list is treated as a missing field and must stop here, since max_element would
        // have nothing to point at.
        if (hits.empty())
            return check.Fail(std::string("the game assembly has no CurveTables.") + hitTables[kind]);
        check.lastHit[kind] = *std::max_element(hits.begin(), hits.end());
    }

    const std::vector<int>& heroTable = names.variantTables[0];
    // The hero uses one variant table for weapons 1, 2 and 3, so it is passed three times to keep
    // the lists in step.
    if (!check.Unit(names.heroName, 0, false, {heroTable, heroTable, heroTable}, {1, 2, 3}))
        return false;
    // The attachment spawner searches the hero's tree for the mount points and looks for each
    // group's numbered variants among the hero's own children.
    const std::string heroPath = names.unitFolder + "/" + names.heroName;
    // Looked up directly rather than with Prefab, because Unit has already counted the hero.
    auto* hero = dynamic_cast<Tovak::GameObject*>(tables.Find(heroPath));
    if (hero == nullptr)
        return check.Fail(heroPath + ": no prefab under this name");
    for (const std::string& mount : {names.mountA, names.mountB, names.mountC})
        if (Checker::Descendant(*hero, mount) == nullptr)
            return check.Fail(heroPath + ": no mount point '" + mount + "' in the hero's tree");
    for (const std::vector<std::string>& group : names.variantChildren)
        for (const std::string& variant : group)
            if (Checker::Child(*hero, variant) == nullptr)
                return check.Fail(heroPath + ": no variant child '" + variant + "'");
    for (const WorldNames::UnitSet& set : names.unitSets)
    {
        // Structures share table 5 whatever their kind; other units use the table of their kind.
        // Clips are named for weapon 0 with kind 2 and for weapon 4 otherwise.
        const std::vector<int>& table = names.variantTables[set.structure ? 5 : static_cast<size_t>(set.kind)];
        for (const std::string& name : set.names)
            if (!check.Unit(name, set.kind, set.structure, {table}, {set.kind == 2 ? 0 : 4}))
                return false;
    }
    if (check.Prefab(names.effectFolder + "/" + names.shadowName) == nullptr)
        return false;
    std::vector<std::string> effects = names.effectNamesA;
    effects.insert(effects.end(), names.effectNamesB.begin(), names.effectNamesB.end());
    for (const std::string& effect : effects)
        if (!check.Animated(names.effectFolder + "/" + effect, false, true))
            return false;
    // trapEffectNames and trapNames share the index, so the first must be at least as long as the
    // second.
    for (size_t type = 0; type < names.trapNames.size(); ++type)
        if (!check.Animated(names.trapFolder + "/" + names.trapEffectNames[type], false, true) ||
            check.Prefab(names.trapFolder + "/" + names.trapNames[type]) == nullptr)
            return false;
    // The prop plays every animation on it and below it.
    if (!check.Animated(names.effectFolder + "/" + names.propName, false, false) ||
        !check.Animated(names.effectFolder + "/" + names.markerName, false, true))
        return false;

    // Every mounted part with a trail carries its two points.
    std::string partFolder, partPrefix;
    if (!host.GetStaticString("GameLiterals", "PartPrefabFolder", partFolder) ||
        !host.GetStaticString("PrefabPool", "namePrefix", partPrefix))
        return check.Fail("the game assembly has no part folder or part name prefix");
    for (const std::string& partName : host.GetStaticStrings("PrefabPool", "secondNames"))
        if (!partName.empty() && check.Prefab(partFolder + "/" + partName) == nullptr)
            return false;
    // Part ids may have gaps, so all numbers from 0 to 999 are tried and a missing one is passed
    // over. That is why Prefab, which reports an error, is not used and the count is raised here.
    for (int id = 0; id < 1000; ++id)
    {
        const std::string path = partFolder + "/" + partPrefix + std::to_string(id);
        auto* part = dynamic_cast<Tovak::GameObject*>(tables.Find(path));
        if (part == nullptr)
            continue;
        ++counts.prefabs;
        if (Checker::HasScript(*part, "MeshStrip"))
            for (const std::string& point : {names.trailPointA, names.trailPointB})
                if (Checker::Child(*part, point) == nullptr)
                    return check.Fail(path + ": the trail needs its point child '" + point + "'");
    }
    for (const std::string& trail : host.GetStaticStrings("MeshStrip", "TrailTextureNames"))
        if (!check.Texture("Materials/Trails/" + trail, 0, 0))
            return false;

    // The scenery of every kind and variant in use.
    std::string sceneFolder, lightmapFolder, ground;
    if (!host.GetStaticString("GameLiterals", "SceneryFolder", sceneFolder) ||
        !host.GetStaticString("GameLiterals", "SceneryLightmapFolder", lightmapFolder) ||
        !host.GetStaticString("GameLiterals", "SceneryColliderChild", ground))
        return check.Fail("the game assembly lacks the scenery names");
    bool field = false;
    for (const SceneryUse& use : sceneryUses)
    {
        std::string scene, lightmap;
        // Kind and variant are turned into names by the assembly; the scene name is looked up in
        // the scenery folder, the lightmap name in the lightmap folder.
        if (!check.Call("LightmapSwitcher", "SceneName", {use.kind, use.variant}, scene) ||
            !check.Call("LightmapSwitcher", "SceneLightmapName", {use.kind, use.variant}, lightmap))
            return false;
        const std::string path = sceneFolder + "/" + scene;
        Tovak::GameObject* root = check.Prefab(path);
        if (root == nullptr)
            return false;
        Tovak::GameObject* floor = Checker::Child(*root, ground);
        if (floor == nullptr || floor->QueryComponent<Collider>() == nullptr)
            return check.Fail(path + "/" + ground + ": the scenery needs its ground child with a collider");
        if (floor->GetLayer() != kGroundLayer)
            return check.Fail(path + "/" + ground + ": the ground is on layer " + std::to_string(floor->GetLayer()) +
                              ", not the ground layer " + std::to_string(kGroundLayer));
        if (!check.Texture(lightmapFolder + "/" + lightmap, kLightmapSize, kTexFormatRGB24))
            return false;
        if (use.kind != kFieldKind)
            continue;
        field = true;
        std::string extra;
        if (!check.Call("LightmapSwitcher", "ExtraPartName", {use.kind, use.variant}, extra) ||
            check.Prefab(sceneFolder + "/" + extra) == nullptr)
            return false;
    }
    // Runs once after the loop, and just if the field kind was in use, because these names depend
    // on side and section rather than on the variant: 2 sides by 3 sections make 6 prefabs and 6
    // lightmaps.
    for (int side = 0; field && side < 2; ++side)
        for (int section = 1; section <= 3; ++section)
        {
            std::string part, lightmap;
            if (!check.Call("LightmapSwitcher", "SecondPartName", {side, section}, part) ||
                !check.Call("LightmapSwitcher", "SecondLightmapName", {side, section}, lightmap) ||
                check.Prefab(sceneFolder + "/" + part) == nullptr ||
                !check.Texture(lightmapFolder + "/" + lightmap, kLightmapSize, kTexFormatRGB24))
                return false;
        }

    // The text factory's every face, size and style.
    std::string textFolder;
    host.GetStaticString("GameLiterals", "TextResourceFolder", textFolder);
    // The enums are used through their member counts, with values taken to run from 0 without
    // gaps.
    const size_t faces = host.GetEnumNames("TextFace").size(), sizes = host.GetEnumNames("TextSize").size(),
                 styles = host.GetEnumNames("TextStyle").size();
    for (int face = 0; face < static_cast<int>(faces); ++face)
        for (int size = 0; size < static_cast<int>(sizes); ++size)
        {
            std::string font;
            if (!check.Call("TextFactory", "FontName", {face, size}, font))
                return false;
            auto* asset = dynamic_cast<Font*>(tables.Find(textFolder + "/" + font));
            // The atlas is stored under the font's name with " Atlas" added. A missing atlas fails
            // with the same message as a missing font, which replaces the one set by Texture.
            if (asset == nullptr || !check.Texture(textFolder + "/" + font + " Atlas", 0, 0))
                return check.Fail(textFolder + "/" + font + ": the text factory has no font (and atlas) here");
            for (int style = 0; style < static_cast<int>(styles); ++style)
            {
                std::string material;
                if (!check.Call("TextFactory", "MaterialName", {face, size, style}, material))
                    return false;
                if (dynamic_cast<Tovak::Material*>(tables.Find(textFolder + "/" + material)) == nullptr)
                    return check.Fail(textFolder + "/" + material + ": the text factory has no material here");
            }
        }

    // Without sounds the run ends here as a success and the audio clips are left unchecked.
    if (!withSounds)
        return true;
    // Every voice the units play and the effects of the world's code.
    struct SoundSet
    {
        const char* enumeration;
        const char* folderField;
        std::vector<int> indices;
    };
    std::vector<int> voices;
    for (int i = 0; i <= 52; ++i)
        voices.push_back(i);
    // Five single indices and the run from 10 to 27 make 23 effects.
    std::vector<int> sounds = {6, 7, 8, 34, 43};
    for (int i = 10; i <= 27; ++i)
        sounds.push_back(i);
    const SoundSet sets[] = {{"UnitSound", "UnitSoundFolder", voices}, {"GameSound", "GameSoundFolder", sounds}};
    for (const SoundSet& set : sets)
    {
        std::string folder;
        host.GetStaticString("GameLiterals", set.folderField, folder);
        const std::vector<std::string> members = host.GetEnumNames(set.enumeration);
        for (int index : set.indices)
        {
            // The clip is stored under the enum member's name. An index beyond the members is used
            // as a number: with 40 members, index 45 is looked up as "45".
            const std::string path = folder + "/" + (index < static_cast<int>(members.size())
                                                         ? members[static_cast<size_t>(index)]
                                                         : std::to_string(index));
            auto* clip = dynamic_cast<AudioClip*>(tables.Find(path));
            if (clip == nullptr || clip->m_AudioData.Size() == 0)
                return check.Fail(path + ": sound " + std::to_string(index) + " of " + set.enumeration +
                                  " needs a clip with samples");
            // Audio clips add to the same count as animation clips, so the summary shows them
            // together.
            ++counts.clips;
        }
    }
    return true;
}

std::string WorldContentCheck::Summary(const Counts& counts)
{
    return "world content: " + std::to_string(counts.tables) + " tables, " + std::to_string(counts.prefabs) +
           " prefabs, " + std::to_string(counts.clips) + " clips, " + std::to_string(counts.textures) +
           " textures checked";
}

#pragma once

#include "tools/DataBuilder/WorldNames.h"

#include <map>
#include <string>
#include <vector>

class AnimationClip;
class BuilderScriptHost;
class BuiltinAssets;
class MonoScript;
class GameTables;
class Object;
class Shader;
namespace Tovak
{
class GameObject;
}

// The game's unit prefabs for the resources of the bundles that run game scripts, beside their
// tables, all under the names the game's code gives (WorldNames): the hero (a box collider of
// 2 x 1 x 2, rigid body, model, battle unit, effects, attachment spawner, audio source, a body and
// head rig with a sword arm, every clip of its table for the three weapon kinds and their cheers,
// three mount points and the 9 numbered variant children of each appearance group), the 9 home
// workers (kind 2), the 17 kind-1, 5 kind-3 and 3 kind-4 battle troops (capsule bodies, a
// body-sized collider, the state-named clips of their kind's table) and the 3 + 3 fortresses of
// the kind-1 and kind-3 structure sets (their clips on their body), coloured by army (side 0
// blue, side 1 red, kind 3 yellow, structures grey); the battle input's ring marker, the shadow
// quad, the effect prefabs (a tinted quad with a 0.5-s scale pulse each), the blade 100 with its
// trail points and its shield, the trail material with its three textures, the seven trap
// effects (a standing quad with a 0.5-s pulse, type 1's quad scrolling its texture) and
// armed-trap discs, and the hazard prop (a post with a 0.5-s swing).
class WorldUnits
{
public:
    WorldUnits() = default;
    ~WorldUnits();
    WorldUnits(const WorldUnits&) = delete;
    WorldUnits& operator=(const WorldUnits&) = delete;

    // Requires InitializeDataBuilderEngine and the built-in assets (their diffuse shader); the
    // trail shader is read from the shader folder. False, with the reason, when something cannot
    // be made.
    // The behaviours are bound to the game's classes in the script host, so their fields are
    // written as the classes declare them; the scripts go into the tables' file.
    bool Create(const BuiltinAssets& builtins, const std::string& shaderFolder, const WorldNames& names,
                BuilderScriptHost& scripts, std::string& error);
    // The game's trail shader, for the bundle's shader map (null before Create).
    Shader* GetTrailShader() const { return m_TrailShader; }
    // Lists everything in the tables' file, the prefab roots under their resource paths.
    void AddTo(GameTables& tables) const;

private:
    struct Entry
    {
        Object* object;
        std::string path;
    };
    Tovak::GameObject* NewObject(const char* name, Tovak::GameObject* parent, std::string& error);
    bool AddRig(Tovak::GameObject& root, const float color[3], const std::vector<std::string>& clips, bool structure,
                bool capsule, std::string& error);
    bool AddHeroParts(Tovak::GameObject& root, std::string& error);
    bool AddBox(Tovak::GameObject& object, Object* material, std::string& error);
    Object* NewMaterial(Shader* shader, const char* name, const float color[3], std::string& error);
    bool CreateEffects(std::string& error);
    bool CreateParts(std::string& error);
    bool CreateBoardMarker(std::string& error);
    bool CreateMarker(std::string& error);
    bool CreateTraps(std::string& error);
    bool AddQuad(Tovak::GameObject& object, Object* material, std::string& error);
    bool CreateTrailAssets(const std::string& shaderFolder, std::string& error);
    MonoScript* Script(const char* className);

    std::vector<Tovak::GameObject*> m_Roots;
    std::vector<Entry> m_Entries;
    std::vector<Object*> m_Assets;
    // Assets the scripts load by path.
    std::vector<Entry> m_NamedAssets;
    WorldNames m_Names;
    // The clips by rig and name, shared by the prefabs that play them.
    std::map<std::string, AnimationClip*> m_Clips;
    Shader* m_TrailShader = nullptr;
    Object* m_Capsule = nullptr;
    Object* m_Quad = nullptr;
    Object* m_Mesh = nullptr;
    Object* m_Shader = nullptr;
    Object* m_White = nullptr;
    Object* m_ModelScript = nullptr;
    Object* m_UnitScript = nullptr;
    BuilderScriptHost* m_Scripts = nullptr;
    // The host's scripts: listed in the tables' file, destroyed by the host.
    std::vector<Object*> m_HostScripts;
};

#pragma once

#include <string>
#include <vector>

class BuiltinAssets;
class GameTables;
class Object;
class Shader;
namespace Tovak
{
class GameObject;
}

// The game's unit prefabs for the resources of the bundles that run game scripts, beside their
// tables: the hero (a box collider of 2 x 1 x 2, rigid body, model, battle unit, effects,
// attachment spawner, audio source, a body and head rig with a sword arm, the blade clips, three
// mount points and the variant children), two home workers with their idle and walk clips, the
// two kind-1 and two kind-3 battle troops (ids 196, 197, 1 and 2, a body-sized collider, idle,
// ready, run, walk, attack, hit and dead clips), the kind-1 fortress "Tower0" (its clips on its
// body), the battle input's ring marker, the shadow quad, the effect
// prefabs (a tinted quad with a 0.5-s scale pulse each), the blade 100
// with its trail points and its shield, the trail material with its three textures, the seven
// trap effects (a standing quad with a 0.5-s pulse, type 1's quad scrolling its texture) and
// armed-trap discs, and the hazard prop (a post with a 0.5-s swing). The
// game scripts load them by their own names; the clip names are the model's.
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
    bool Create(const BuiltinAssets& builtins, const std::string& shaderFolder, std::string& error);
    // The game bundle's battle sceneries, by the names the scenery switcher builds: the town
    // (variant 0) and the field (variant 0, with its extra part), each a ground box with its
    // "Ground" collider on the ground layer and a few blocks, and the field's fortress parts for
    // both sides and the three territory levels. After Create; false, with the reason.
    bool CreateDemoSceneries(std::string& error);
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
                std::string& error);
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

    std::vector<Tovak::GameObject*> m_Roots;
    std::vector<Entry> m_Entries;
    std::vector<Object*> m_Assets;
    // Assets the scripts load by path.
    std::vector<Entry> m_NamedAssets;
    Shader* m_TrailShader = nullptr;
    Object* m_Quad = nullptr;
    Object* m_Mesh = nullptr;
    Object* m_Shader = nullptr;
    Object* m_White = nullptr;
    Object* m_ModelScript = nullptr;
    Object* m_UnitScript = nullptr;
};

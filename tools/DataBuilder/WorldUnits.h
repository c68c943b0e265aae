#pragma once

#include <string>
#include <vector>

class BuiltinAssets;
class GameTables;
class Object;
namespace Tovak
{
class GameObject;
}

// The game's unit prefabs for the world demo's resources, beside its tables: the hero (a box
// collider of 2 x 1 x 2, rigid body, model, battle unit, audio source and a two-bone rig with
// the blade clips), two home workers with their idle and walk clips, and the shadow quad. The
// game scripts load them by the unit builder's names; the clip names are the model's.
class WorldUnits
{
public:
    WorldUnits() = default;
    ~WorldUnits();
    WorldUnits(const WorldUnits&) = delete;
    WorldUnits& operator=(const WorldUnits&) = delete;

    // Requires InitializeDataBuilderEngine and the built-in assets (their diffuse shader). False,
    // with the reason, when something cannot be made.
    bool Create(const BuiltinAssets& builtins, std::string& error);
    // Lists everything in the tables' file, the prefab roots under their resource paths.
    void AddTo(GameTables& tables) const;

private:
    struct Entry
    {
        Object* object;
        std::string path;
    };
    Tovak::GameObject* NewObject(const char* name, Tovak::GameObject* parent, std::string& error);
    bool AddRig(Tovak::GameObject& root, const float color[3], const std::vector<std::string>& clips,
                std::string& error);

    std::vector<Tovak::GameObject*> m_Roots;
    std::vector<Entry> m_Entries;
    std::vector<Object*> m_Assets;
    Object* m_Mesh = nullptr;
    Object* m_Shader = nullptr;
    Object* m_White = nullptr;
    Object* m_ModelScript = nullptr;
    Object* m_UnitScript = nullptr;
};

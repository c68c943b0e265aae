#pragma once

#include <string>
#include <vector>

class GameTables;
class Object;
class Shader;
namespace Tovak
{
class GameObject;
}

// Bare battle scenery for the game's script tests, under the names the scenery switcher builds:
// town variants 0 (with its lightmap) and 1 (without one), field variant 1 with its extra part,
// and the field's fortress parts of sides 0 and 1 for section 3 (one nested, one disabled
// renderer each) with the enemy side's lightmap. The lightmaps are solid 2 x 2 textures: red for
// slot 0 scenes, green for the fortress.
class SceneryFixture
{
public:
    SceneryFixture() = default;
    ~SceneryFixture();
    SceneryFixture(const SceneryFixture&) = delete;
    SceneryFixture& operator=(const SceneryFixture&) = delete;

    bool Create(Shader& shader, std::string& error);
    void AddTo(GameTables& tables) const;

private:
    Tovak::GameObject* NewObject(const char* name, Tovak::GameObject* parent, std::string& error);
    bool AddQuad(Tovak::GameObject& object, bool enabled, std::string& error);
    Object* NewLightmap(const std::string& path, unsigned char r, unsigned char g, std::string& error);

    struct Entry
    {
        Object* object;
        std::string path;
    };
    std::vector<Tovak::GameObject*> m_Roots;
    std::vector<Entry> m_Prefabs;
    std::vector<Entry> m_Textures;
    Object* m_Mesh = nullptr;
    Object* m_Material = nullptr;
};

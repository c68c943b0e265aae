#pragma once

#include <string>
#include <vector>

class BuilderScriptHost;
class BuiltinAssets;
class GameTables;
class Object;
class Texture2D;
namespace Tovak
{
class GameObject;
}

// The battle scenery of the game bundles, under the scenery switcher's own names (asked of the
// game assembly): for every scenery kind and variant the stage records and territories use (the
// content tool's "scenery-uses"), a scene prefab whose ground child (the registry's collider child
// name) is a flat 80 x 1 x 40 box with its top at y = 0 on the ground layer, with its 64 x 64 RGB24
// gradient lightmap; the field kind adds its extra part per variant and the fortress parts of
// sides 0 and 1 for sections 1 to 3 with their six lightmaps. Lit by the built-in diffuse shader.
class WorldScenery
{
public:
    static constexpr int kGroundLayer = 9;
    static constexpr const char* kUsesFileName = "scenery-uses";

    struct Use
    {
        int kind;
        int variant;
    };

    WorldScenery() = default;
    ~WorldScenery();
    WorldScenery(const WorldScenery&) = delete;
    WorldScenery& operator=(const WorldScenery&) = delete;

    // The uses file of the tables folder; false, with the reason, when it is missing or damaged.
    static bool ReadUses(const std::string& tablesFolder, std::vector<Use>& uses, std::string& error);

    bool Create(const BuiltinAssets& builtins, const BuilderScriptHost& host, const std::vector<Use>& uses,
                std::string& error);
    void AddTo(GameTables& tables) const;

    // The resource paths of what was made (folder/name), prefabs first.
    const std::vector<std::string>& GetPrefabPaths() const { return m_PrefabPaths; }
    const std::vector<std::string>& GetLightmapPaths() const { return m_LightmapPaths; }

private:
    struct Entry
    {
        Object* object;
        std::string path;
    };
    Tovak::GameObject* NewObject(const std::string& name, Tovak::GameObject* parent, std::string& error);
    Object* NewMaterial(const std::string& name, float r, float g, float b, std::string& error);
    bool AddLightmap(const std::string& name, const unsigned char from[3], const unsigned char to[3], std::string& error);

    Object* m_Shader = nullptr;
    Object* m_White = nullptr;
    std::string m_SceneFolder;
    std::string m_LightmapFolder;
    std::vector<Tovak::GameObject*> m_Roots;
    std::vector<Entry> m_Prefabs;
    std::vector<Entry> m_Lightmaps;
    std::vector<Object*> m_Assets;
    std::vector<std::string> m_PrefabPaths;
    std::vector<std::string> m_LightmapPaths;
};

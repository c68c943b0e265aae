#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class BuilderScriptHost;
class Object;
namespace Tovak
{
class GameObject;
}

// The assets a description may name ({"asset": NAME}): generated materials, meshes, textures,
// clips, fonts and prefab roots, by the name the builder gave them.
using SceneAssetTable = std::map<std::string, Object*>;

// One scene or prefab description of content/scenes/ (the README documents the format), turned
// into engine objects with the engine's own classes: game objects with their transforms, native
// components with the fields the description sets, and script behaviours bound to instances of
// the game's classes in the builder's script host, whose fields are set there by name so that
// the engine's write pass stores what the class declares. Whatever does not resolve (a name, a
// class, a field, a type, a reference) is an error naming the file and the object's path.
class SceneDescription
{
public:
    SceneDescription();
    ~SceneDescription();
    SceneDescription(const SceneDescription&) = delete;
    SceneDescription& operator=(const SceneDescription&) = delete;

    // Reads the JSON text; sourceName is the file named in errors. False, with the reason.
    bool Parse(const std::string& text, const std::string& sourceName, std::string& error);
    bool ReadFile(const std::string& path, std::string& error);

    // The description's own name (its "name" member, else the file's stem) and whether it is a
    // prefab, whose references stay inside it.
    const std::string& GetName() const { return m_Name; }
    bool IsPrefab() const { return m_Prefab; }
    // The file named in errors.
    const std::string& GetSource() const { return m_Source; }

    // Makes the objects; prefab roots start inactive only when the description says so. False,
    // with the reason; what was made so far is released with the description.
    bool Build(BuilderScriptHost& scripts, const SceneAssetTable& assets, std::string& error);

    // Every game object made, parents before their children, and every object made (game
    // objects, each followed by its components).
    const std::vector<Tovak::GameObject*>& GetGameObjects() const { return m_GameObjects; }
    std::vector<Object*> GetObjects() const;
    // The top-level objects, in the description's order.
    const std::vector<Tovak::GameObject*>& GetRoots() const { return m_Roots; }
    // The object at a path of names from a root ("Menu/Start"); null when none.
    Tovak::GameObject* Find(const std::string& path) const;
    // The path of names from its root of an object made here; empty for any other object.
    std::string PathOf(const Tovak::GameObject* gameObject) const;

    // Destroys the objects made.
    void Release();

private:
    struct Document;
    std::unique_ptr<Document> m_Document;
    std::string m_Source;
    std::string m_Name;
    bool m_Prefab = false;
    std::vector<Tovak::GameObject*> m_GameObjects;
    std::vector<Tovak::GameObject*> m_Roots;
    std::map<std::string, Tovak::GameObject*> m_ByPath;
};

#pragma once

#include <string>
#include <utility>
#include <vector>

class BuilderObjectStore;
class Object;
class ResourceManager;
class TextAsset;
namespace Tovak
{
class GameObject;
}

// The game's enciphered tables, as the content tool writes them (one "<asset name>.txt" of
// Base64 text per table, and "resources-prefix" with the folder and separator the game loads
// them under), made into text assets of the Data folder's "resources.assets" and listed in the
// resource manager's container, so the game's loader finds each under folder + separator + name.
class GameTables
{
public:
    static constexpr const char* kFileName = "resources.assets";
    // The content tool's file naming the path prefix of every table.
    static constexpr const char* kPrefixFileName = "resources-prefix";

    GameTables() = default;
    ~GameTables();
    GameTables(const GameTables&) = delete;
    GameTables& operator=(const GameTables&) = delete;

    // One text asset per table file of the folder, in name order, its text kept as written.
    // False, with the reason, when the folder holds no tables or a file cannot be read.
    bool Read(const std::string& tablesFolder, std::string& error);
    // Places the assets in the store and writes dataFolder/resources.assets.
    bool Write(const std::string& dataFolder, BuilderObjectStore& store, std::string& error) const;
    // One entry per table, keyed by the lower-case path the container looks up.
    void AddToContainer(ResourceManager& manager) const;

    // Another asset of the file (owned from here on), listed under the path as given: the
    // game's shared assets beside its tables.
    void AddAsset(Object* asset, const std::string& path);
    // An object of the file that its caller owns (a prefab's game objects and components), listed
    // under the path unless it is empty.
    void AddObject(Object* object, const std::string& path = std::string());
    // A container entry for an object another file holds (the default resources' font under
    // the names the game loads its font sets by).
    void AddEntry(Object* object, const std::string& path);
    // A prefab owned by its caller: the root listed under the path, then each object with its
    // components, depth first.
    void AddPrefab(Tovak::GameObject* root, const std::string& path);

    // The object listed under the path (a table by its folder and name); null when none.
    Object* Find(const std::string& path) const;

    const std::vector<TextAsset*>& GetAssets() const { return m_Assets; }
    const std::string& GetPrefix() const { return m_Prefix; }

private:
    std::vector<TextAsset*> m_Assets;
    std::vector<std::pair<Object*, std::string>> m_Shared;
    std::vector<std::pair<Object*, std::string>> m_Objects;
    std::vector<std::pair<Object*, std::string>> m_Entries;
    std::string m_Prefix;
};

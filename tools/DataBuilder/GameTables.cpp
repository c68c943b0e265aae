/*
 * Gathers the objects of one resource file, writes that file and gives a ResourceManager the paths
 * they load by. Read turns a folder of text files into TextAssets, while the Add methods fill
 * three further lists. Write and AddToContainer both walk these lists without changing them, so
 * everything must be read and added before either runs. Objects given to AddEntry get a container
 * path but are not written to the file. The tables and the AddAsset objects are destroyed with
 * this object; the other two lists only borrow theirs.
 */
#include "tools/DataBuilder/GameTables.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace
{
constexpr const char* kTableExtension = ".txt";

// Changes only the letters A to Z, whatever the locale, and leaves other bytes alone: "UI/Quad"
// becomes "ui/quad". Write's duplicate check and AddToContainer's keys must both use it, or the
// check would miss paths that meet in the container.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
} // namespace

GameTables::~GameTables()
{
    // m_Objects and m_Entries are left out, as their objects belong to others. Both loops run
    // backwards, so the latest addition goes first.
    for (auto it = m_Shared.rbegin(); it != m_Shared.rend(); ++it)
        DestroySingleObject(it->first);
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        DestroySingleObject(*it);
}

bool GameTables::Read(const std::string& tablesFolder, std::string& error)
{
    std::error_code code;
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(tablesFolder, code))
        if (item.is_regular_file() && item.path().extension() == kTableExtension)
            files.push_back(item.path());
    // When the folder cannot be opened, the iterator starts at its end and the loop adds nothing,
    // so this test must come before the one for an empty folder.
    if (code)
    {
        error = "cannot list the game tables in " + tablesFolder + ": " + code.message();
        return false;
    }
    if (files.empty())
    {
        error = "there are no game tables in " + tablesFolder;
        return false;
    }
    const std::string prefixPath = PathJoin(tablesFolder, kPrefixFileName);
    if (!ReadFileToString(m_Prefix, prefixPath) || m_Prefix.empty())
    {
        error = "cannot read " + prefixPath;
        return false;
    }
    // Directory order is unspecified. Sorting fixes the order of m_Assets, and with it the local
    // ids Write hands out.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
    {
        std::string text;
        if (!ReadFileToString(text, file.string()))
        {
            error = "cannot read " + file.string();
            return false;
        }
        Object* object = CreateObjectOfClass(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
        {
            error = "cannot make a text asset";
            return false;
        }
        object->ResetDefaults();
        auto* asset = static_cast<TextAsset*>(object);
        // The name drops folder and extension, and the prefix is joined to it without a separator:
        // with the prefix "data/", items.txt is found as "data/items".
        asset->SetName(file.stem().string().c_str());
        asset->SetScript(text, true);
        m_Assets.push_back(asset);
    }
    return true;
}

bool GameTables::Write(const std::string& dataFolder, BuilderObjectStore& store, std::string& error) const
{
    // The container answers one object per path: a second one under the same path would make
    // loads pick either, so two fixtures claiming one name is the builder's error.
    std::set<std::string> paths;
    for (const auto& [asset, path] : m_Shared)
        if (!paths.insert(LowerAscii(path)).second)
        {
            error = "two objects of " + std::string(kFileName) + " are listed under the path " + path;
            return false;
        }
    // An empty path marks an object that is written but not listed, such as a prefab's components,
    // so any number may have one.
    for (const auto& [object, path] : m_Objects)
        if (!path.empty() && !paths.insert(LowerAscii(path)).second)
        {
            error = "two objects of " + std::string(kFileName) + " are listed under the path " + path;
            return false;
        }
    for (const auto& [object, path] : m_Entries)
        if (!paths.insert(LowerAscii(path)).second)
        {
            error = "two objects of " + std::string(kFileName) + " are listed under the path " + path;
            return false;
        }
    std::vector<Object*> objects(m_Assets.begin(), m_Assets.end());
    for (const auto& [asset, name] : m_Shared)
        objects.push_back(asset);
    for (const auto& [object, name] : m_Objects)
        objects.push_back(object);
    // Every object gets its id in the store before the first is added to the writer. The second
    // loop must count through the same vector from 1 again to match: with two tables and one
    // shared asset, the asset is 3 in both.
    int localID = 1;
    for (const Object* asset : objects)
        store.Assign(*asset, kFileName, localID++);
    store.BeginFile(kFileName);
    // Prefabs refer to the default resources' shaders.
    SerializedFileWriter writer;
    localID = 1;
    for (Object* object : objects)
        writer.AddObject(localID++, *object);
    store.AddExternalsTo(writer);
    const std::string path = PathJoin(dataFolder, kFileName);
    if (!SerializedFileWriter::WriteFile(path, writer.Build()))
    {
        error = "could not write " + path;
        return false;
    }
    return true;
}

void GameTables::AddAsset(Object* asset, const std::string& path)
{
    m_Shared.emplace_back(asset, path);
}

void GameTables::AddObject(Object* object, const std::string& path)
{
    m_Objects.emplace_back(object, path);
}

void GameTables::AddEntry(Object* object, const std::string& path)
{
    m_Entries.emplace_back(object, path);
}

// Walks the hierarchy depth first with a stack, listing each object just before its components.
// Only the root gets the path. Every object in the tree must have a Transform.
void GameTables::AddPrefab(Tovak::GameObject* root, const std::string& path)
{
    std::vector<Tovak::GameObject*> pending(1, root);
    bool first = true;
    while (!pending.empty())
    {
        Tovak::GameObject* object = pending.back();
        pending.pop_back();
        AddObject(object, first ? path : std::string());
        first = false;
        for (int i = 0; i < object->GetComponentCount(); ++i)
            AddObject(object->GetComponentPtrAtIndex(i));
        Transform* transform = object->QueryComponent<Transform>();
        // Pushed last to first so that they are popped in order: for children B and C, C is pushed
        // first and B is visited next, with its whole subtree before C.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            pending.push_back(transform->GetChild(i)->GetGameObject());
    }
}

// Matches the exact spelling, case included, unlike the container's keys. Added objects win over
// shared assets, and those over tables; AddEntry's objects are not searched. Null when nothing
// matches.
Object* GameTables::Find(const std::string& path) const
{
    for (const auto& [object, listed] : m_Objects)
        if (listed == path)
            return object;
    for (const auto& [object, listed] : m_Shared)
        if (listed == path)
            return object;
    for (TextAsset* asset : m_Assets)
        if (m_Prefix + asset->GetName() == path)
            return asset;
    return nullptr;
}

void GameTables::AddToContainer(ResourceManager& manager) const
{
    for (const auto& [object, path] : m_Entries)
        manager.GetContainer().emplace(LowerAscii(path), PPtr<Object>(object));
    for (const auto& [asset, path] : m_Shared)
        manager.GetContainer().emplace(LowerAscii(path), PPtr<Object>(asset));
    for (const auto& [object, path] : m_Objects)
        if (!path.empty())
            manager.GetContainer().emplace(LowerAscii(path), PPtr<Object>(object));
    for (TextAsset* asset : m_Assets)
        manager.GetContainer().emplace(LowerAscii(m_Prefix + asset->GetName()), PPtr<Object>(asset));
}

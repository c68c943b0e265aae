#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializedMultimap.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The assets of the project's resources folders by lower-case path, with the objects each one
// needs loaded beside it. Read from the main data file; never changed afterwards.
class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147)
    DECLARE_OBJECT_SERIALIZE()
public:
    using ContainerField = SerializedMultimap<std::string, PPtr<Object>>;
    using Container = ContainerField::Container;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    struct Dependency
    {
        PPtr<Object> m_Object;
        std::vector<PPtr<Object>> m_Dependencies;

        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    ResourceManager(MemoryLabel label, ObjectCreationMode mode);

    // Listing an object here keeps nothing alive.
    bool IgnoreInUnusedAssetScan() const override { return true; }

    // The entries under the path with A to Z folded to lower case, in file order.
    Range GetPathRange(const std::string& path) const;
    Range GetAllResources() const;
    // Loads what the object's entry lists, depth first in list order, and descends into every
    // listed object's own entry; each entry is visited once.
    void PreloadDependencies(int instanceID);

    Container& GetContainer() { return m_Container.entries; }
    std::vector<Dependency>& GetDependentAssets() { return m_DependentAssets; }
    // Restores the order the dependency search relies on.
    void SortDependentAssets();

private:
    ContainerField m_Container;
    std::vector<Dependency> m_DependentAssets;
};

ResourceManager& GetResourceManager();
// Null before the global managers are loaded.
ResourceManager* GetResourceManagerPtr();

// The object a resource lookup accepts for a container entry's object: the object itself, a
// component of it, or null. The resource API's bindings supply the managed type test.
using ResourceAcceptor = Object* (*)(Object& candidate, void* userData);
// The first accepted entry under the path (its dependencies preloaded), or null.
Object* FindResourceOfPath(const std::string& path, ResourceAcceptor accept, void* userData);
// Every accepted entry whose key is the path or lies below it ('/' follows), in key order; all
// entries for the empty path.
void FindAllResourcesOfPath(const std::string& path, ResourceAcceptor accept, void* userData,
                            std::vector<Object*>& out);

void RegisterResourceManagerClass();
void RegisterResourceManagerCallbacks();

// The engine's own resource file: built-in shaders, the default font, primitive meshes and
// materials, the GUI skin and a few script classes, by name and class. Objects load from the
// file on first use.
class DefaultResourceManager
{
public:
    struct Row
    {
        const char* name;
        int classID;
        int localID;
        int instanceID;
    };

    // Needs the persistent manager and the registered classes.
    void InitBuiltinResources();
    void RegisterBuiltinResource(int localID, const char* name, const char* className);
    void RegisterBuiltinShader(int localID, const char* fileName, const char* displayName);
    // Null for an unknown (name, class); logged when the row's object cannot be had.
    Object* GetResource(int classID, const std::string& name);
    // The row of exactly (name, class ID), or the end of the rows.
    std::vector<Row>::const_iterator Find(const std::string& name, int classID) const;

    bool IsReady() const { return m_Ready; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    const std::vector<Row>& GetRows() const { return m_Rows; }
    // Back to the empty table of program start.
    void Clear();

private:
    std::vector<Row> m_Rows;
    std::string m_ResourcePath;
    bool m_Ready = false;
};

DefaultResourceManager& GetDefaultResourceManager();

template <class T>
T* GetBuiltinResource(const std::string& name)
{
    return static_cast<T*>(GetDefaultResourceManager().GetResource(T::GetClassIDStatic(), name));
}

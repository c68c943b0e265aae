#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentObjectStore.h"

#include <map>
#include <string>
#include <vector>

class Object;
class SerializedFileWriter;

// The builder's side of the persistent-object seam: which file and local ID each object it
// writes goes to, so the engine's write pass stores references between the files it builds.
// Installs itself for its lifetime; it loads nothing.
class BuilderObjectStore : public PersistentObjectStore
{
public:
    BuilderObjectStore();
    ~BuilderObjectStore() override;
    BuilderObjectStore(const BuilderObjectStore&) = delete;
    BuilderObjectStore& operator=(const BuilderObjectStore&) = delete;

    // path is the name readers register the file under (as its externals will name it).
    void Assign(const Object& object, const std::string& path, int localID);
    // Starts writing the file: references to objects of other files become its externals, in
    // order of first use.
    void BeginFile(const std::string& path);
    const std::vector<std::string>& GetExternals() const { return m_Externals; }
    void AddExternalsTo(SerializedFileWriter& writer) const;

    Object* LoadObject(int) override { return nullptr; }
    Object* LoadObjectThreaded(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectUnpersistent(int instanceID, int mode) override;
    int FileLocalToInstanceID(const LocalSerializedObjectIdentifier&) override { return 0; }
    LocalSerializedObjectIdentifier InstanceIDToFileLocal(int instanceID) override;

private:
    struct Place
    {
        std::string path;
        int localID = 0;
    };
    std::map<int, Place> m_Places;
    std::string m_CurrentFile;
    std::vector<std::string> m_Externals;
    PersistentObjectStore* m_Previous = nullptr;
};

// A new object of the class with its defaults, as the builder makes every object it writes; null
// when the class cannot be made.
template <class T>
T* CreateBuilderAsset()
{
    Object* object = CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->ResetDefaults();
    return static_cast<T*>(object);
}

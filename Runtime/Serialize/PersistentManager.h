#pragma once

#include "Runtime/BaseClasses/PersistentObjectStore.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Sorted (key, value) pairs searched by binary search; inserting a key again replaces its value.
class FileIDRemapTable
{
public:
    void Insert(int key, int value);
    // False when the key is absent.
    bool Find(int key, int& value) const;
    size_t Size() const { return m_Pairs.size(); }

private:
    std::vector<std::pair<int, int>> m_Pairs;
};

// One file index: its open file (none while closed) and the highest local ID seen in it.
struct StreamSlot
{
    std::unique_ptr<SerializedFile> stream;
    int highestLocalID = 0;
    // Survives the unloading of unused streams.
    bool kept = false;
};

// The one owner of the link between objects in memory and serialized files: file registry,
// open files, identifier remapping and loading. Installs itself behind the object model's
// persistent-object seam for its lifetime.
class PersistentManager : public PersistentObjectStore
{
public:
    static constexpr uint32_t kBuiltinResourcesLoadFlag = SerializedFile::kBuiltinResourcesFile;

    explicit PersistentManager(int cachedBlockCount);
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The path registry, supplied by the derived manager.
    virtual int InsertPathName(const std::string& path, bool create) = 0;
    virtual int InsertPathNameInternal(const std::string& path, bool create) = 0;
    virtual std::string PathIDToPathName(int fileIndex) = 0;
    virtual FileIdentifier PathIDToFileIdentifier(int fileIndex) = 0;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Identifiers.
    int GetInstanceIDFromPathAndLocalID(const std::string& path, int localID);
    std::string GetPathNameOfInstanceID(int instanceID);
    // Relative to the file on top of the active-file stack; 0 / (0, 0) when no read is running.
    int FileLocalToInstanceID(const LocalSerializedObjectIdentifier& local) override;
    LocalSerializedObjectIdentifier InstanceIDToFileLocal(int instanceID) override;
    void CollectLoadedInstanceIDsOfPath(const std::string& path, std::set<int>& out);
    bool ForgetObjectsOfPath(const std::string& path);
    void ReserveLowInstanceIDs();
    Remapper& GetRemapper() { return *m_Remapper; }

    // Streams.
    SerializedFile* GetSerializedFile(int fileIndex);
    SerializedFile* GetSerializedFileOfPath(const std::string& path);
    void OpenStreamOnDemand(int fileIndex);
    bool LoadStreamFromFile(const std::string& path, const std::string& realPath, uint32_t loadFlags, size_t baseOffset);
    bool LoadStreamFromMemory(const std::string& path, uint8_t* const* blocks, size_t length, size_t baseOffset);
    bool LoadCachedStream(const std::string& path, const std::string& realPath);
    bool IsStreamLoaded(const std::string& path);
    bool IsPathExplicitlyLoaded(const std::string& path);
    void SetPathRedirect(const std::string& path, const std::string& realPath);
    std::string ResolveRealPath(const std::string& path);
    void ReleaseStream(StreamSlot& slot) { slot.stream.reset(); }
    // Closes the stream of the path (a registered path only); its mappings stay.
    void UnloadStream(const std::string& path);

    // Objects.
    Object* LoadObject(int instanceID) override;
    // Threaded reading is not built yet: answers none.
    Object* LoadObjectThreaded(int instanceID) override;
    bool IsObjectAvailable(int instanceID) override;
    void MakeObjectUnpersistent(int instanceID, int mode) override;
    int GetClassIDAtPath(const std::string& path, int localID);

    int GetStreamCount() const { return static_cast<int>(m_Streams.size()); }
    int GetHighestLocalID(int fileIndex) const { return m_Streams[static_cast<size_t>(fileIndex)].highestLocalID; }

protected:
    // A new file index: an empty slot and two empty tables.
    void AddStreamSlot();

private:
    void RegisterStreamExternals(int fileIndex);
    void ReadObjectFromFile(int fileIndex, SerializedFile& file, int localID, int instanceID, ObjectCreationMode mode,
                            bool isPersistent, Object** slot);
    void AddExplicitlyLoadedPath(const std::string& path);

    std::vector<StreamSlot> m_Streams;
    std::vector<FileIDRemapTable> m_GlobalToLocal;
    std::vector<FileIDRemapTable> m_LocalToGlobal;
    std::unique_ptr<Remapper> m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRedirects;
    int m_CachedBlockCount;
    std::deque<int> m_ActiveFiles;
    std::set<std::string> m_ExplicitlyLoadedPaths;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_LoadedPathsMutex;
};

// Null before the manager is made and after it is gone.
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();

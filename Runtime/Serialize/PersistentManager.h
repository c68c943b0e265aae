#pragma once

#include "Runtime/BaseClasses/PersistentObjectStore.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PoolNodeAllocator.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/WakeupEvent.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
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
    // The file is there but its header was refused; it is not tried (and reported) again.
    bool refused = false;
    // The file was not there (or is a folder) when last asked for: reported once, looked for
    // again at the next demand.
    bool missing = false;
};

class AfterLoadQueue;

// One object read on the loading thread, waiting to be integrated on the main thread. The
// loading thread fills the object and then sets done; the main thread takes the object only
// once done is set.
struct ThreadedLoadRecord
{
    explicit ThreadedLoadRecord(int id) : instanceID(id) {}

    int instanceID;
    std::atomic<Object*> object{nullptr};
    std::atomic<bool> done{false};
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
    // References of the file being read to its own objects are checked against its object table.
    int FileLocalToInstanceIDOfClass(const LocalSerializedObjectIdentifier& local, int declaredClassID) override;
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
    // True when the path's file could not be opened as a serialized file, or was not there
    // when it was asked for.
    bool IsStreamRefused(const std::string& path);
    bool IsPathExplicitlyLoaded(const std::string& path);
    void SetPathRedirect(const std::string& path, const std::string& realPath);
    std::string ResolveRealPath(const std::string& path);
    void ReleaseStream(StreamSlot& slot) { slot.stream.reset(); }
    // Closes the stream of the path (a registered path only); its mappings stay.
    void UnloadStream(const std::string& path);

    // Objects, main thread: read at once, AfterLoad mode 1 (mode 3 when the object was
    // waiting to be integrated).
    Object* LoadObject(int instanceID) override;
    // Any other thread: read now, integrated later with the other waiting objects.
    Object* LoadObjectThreaded(int instanceID) override;
    bool IsObjectAvailable(int instanceID) override;
    void MakeObjectUnpersistent(int instanceID, int mode) override;
    int GetClassIDAtPath(const std::string& path, int localID);
    // Reads the object's fields again from its file; false (logged) when it has none.
    bool ReloadFromDisk(Object& object);

    // Bulk reads on the loading thread; the manager mutex is held for the whole call.
    // count -1 reads every object of the file and fills localIDs and instanceIDs; otherwise the
    // first count local IDs are read and instanceIDs receives their IDs (0 for those skipped).
    // Scene mode gives the objects consecutive IDs from a preallocated range and no mapping
    // after the load. 1 when the file does not open, else 0.
    int LoadWholeFileThreaded(const std::string& path, std::vector<int>& localIDs, std::vector<int>& instanceIDs,
                              int count, bool sceneMode, LoadProgress* progress);
    void LoadObjectListThreaded(const int* instanceIDs, int count, LoadProgress* progress);
    // Lets the main thread integrate and waits (polling every 0.1 s) until it has integrated
    // everything. Loading thread; the manager mutex must not be held. The integrator's event,
    // when given, is woken once integration is allowed, so that a main thread waiting for work
    // starts at once instead of at the end of its own wait.
    void AllowIntegrationAndWait(WakeupEvent* integrator = nullptr);
    // Zeroes the IDs that wait for integration or name a live object.
    void ClearAlreadyLoadedIDs(int* instanceIDs, int count);

    // Integration, main thread.
    // Integrates waiting objects in read order until the budget is spent (at least one);
    // nothing unless the loading thread allows it and the integration lock is free.
    void IntegrateWithinBudget(double seconds);
    // The waiting object of the ID, integrated now; null when none waits (or it is unfinished).
    Object* IntegrateObjectNow(int instanceID);
    void IntegrateAll();
    // The halves of IntegrateAll: Extract takes the integration lock and keeps it until Awake.
    void ExtractThreadedObjects(AfterLoadQueue& queue);
    void AwakeExtractedObjects(AfterLoadQueue& queue);
    bool HasThreadedObjectsToIntegrate();
    bool IsThreadLoadedOrQueued(int instanceID);
    // A waiting object, not integrated.
    Object* FindThreadedObject(int instanceID);
    bool IsIntegrationAllowed() const { return m_IntegrationAllowed.load(std::memory_order_acquire); }

    // Closes every stream that was opened on demand (memory and kept streams stay).
    void UnloadUnusedStreams();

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
    void ReleaseStreamAndTables(int fileIndex);
    // The open file of the ID's key (opened on demand); null when unmapped or not openable.
    SerializedFile* FindFileOfInstanceID(int instanceID, SerializedObjectKey& key);

    using RecordList = std::list<ThreadedLoadRecord, PoolNodeAllocator<ThreadedLoadRecord>>;
    static size_t RecordBlockSize();
    // Integration lock held; appends an empty record.
    ThreadedLoadRecord& AddRecord(int instanceID);
    // Reads into the record on the loading thread, steps the progress and finishes the record.
    void ReadIntoRecord(int fileIndex, SerializedFile& file, int localID, ThreadedLoadRecord& record, bool isPersistent,
                        LoadProgress* progress);
    RecordList::iterator FindRecord(int instanceID);
    // Integration lock held on entry (once), released on exit.
    Object* IntegrateRecordAndUnlock(RecordList::iterator record);
    // Manager lock held.
    bool IsThreadLoaded(int instanceID);
    void ClearThreadLoadedIDs();

    std::vector<StreamSlot> m_Streams;
    std::vector<FileIDRemapTable> m_GlobalToLocal;
    std::vector<FileIDRemapTable> m_LocalToGlobal;
    std::unique_ptr<Remapper> m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRedirects;
    int m_CachedBlockCount;
    // The files being read, innermost last.
    std::vector<int> m_ActiveFiles;
    std::set<std::string> m_ExplicitlyLoadedPaths;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_LoadedPathsMutex;
    std::atomic<bool> m_IntegrationAllowed{false};
    // Woken by the main thread when it empties the integration list, so that the loading thread
    // waiting in AllowIntegrationAndWait goes on at once instead of at its next poll.
    WakeupEvent m_IntegrationDrained;
    MemoryPool m_RecordPool;
    RecordList m_IntegrationList;
    // The list's length, changed under the integration lock: a load on the main thread looks
    // for a waiting record only when there is one.
    std::atomic<size_t> m_WaitingRecords{0};
    std::set<int> m_ThreadLoadedIDs;
};

// Null before the manager is made and after it is gone.
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();

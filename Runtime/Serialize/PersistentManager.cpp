/*
 * Maps instance IDs to objects in serialized files, opens those files on demand and reads objects
 * from them, directly or on a loading thread. A direct load resolves the ID to a file index and
 * local ID, opens the stream if needed and reads with that file on top of m_ActiveFiles, against
 * which references are resolved. A threaded load queues a record in m_IntegrationList; integrating
 * it registers the object and runs its AfterLoad. m_Mutex is taken again by nested calls, so it
 * has to be recursive, and it comes before m_IntegrationMutex wherever both are held.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/BaseClasses/InstanceIDBatch.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/TypeNameConversion.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>

namespace
{
PersistentManager* s_PersistentManager = nullptr;

constexpr int kReservedInstanceIDs = 10000;
const char* const kDefaultResourcesPath = "library/tovak default resources";
const char* const kResourceImageExtensions[SerializedFile::kResourceImageCount] = {"resG", "res", "resS"};
// Index of "resS" in kResourceImageExtensions; reordering that array means changing this too.
constexpr int kStreamedResourceImage = 2;
constexpr size_t kRecordPoolChunkSize = 0x4000;
// Longest sleep of AllowIntegrationAndWait between two looks at the list, so a missed wake delays
// it by about a tenth of a second at most.
constexpr double kIntegrationPollSeconds = 0.1;
// Object::AfterLoad modes.
constexpr int kAfterLoadMainThread = 1;
constexpr int kAfterLoadFromLoadingThread = 3;
// Eight objects ahead: two of the instance-ID map's cache lines.
constexpr int kPrefetchIDsAhead = 16;

bool IsDefaultResourcesPath(const std::string& path)
{
    return CompareIgnoreCase(path.c_str(), kDefaultResourcesPath) == 0;
}
} // namespace

// Keeps the pairs sorted by key with no key twice, which the binary search here and in Find relies
// on. With keys 1 and 4 present, inserting 3 places it between them, while inserting 4 again only
// replaces its value.
void FileIDRemapTable::Insert(int key, int value)
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                               [](const std::pair<int, int>& pair, int k) { return pair.first < k; });
    if (at != m_Pairs.end() && at->first == key)
        at->second = value;
    else
        m_Pairs.insert(at, {key, value});
}

// On a miss the value is left as the caller set it.
bool FileIDRemapTable::Find(int key, int& value) const
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                               [](const std::pair<int, int>& pair, int k) { return pair.first < k; });
    if (at == m_Pairs.end() || at->first != key)
        return false;
    value = at->second;
    return true;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

// Needs a live manager, since the pointer is dereferenced unchecked; GetPersistentManagerPtr gives
// null when there is none.
PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

size_t PersistentManager::RecordBlockSize()
{
    // A list node holds its links besides the record, so the pool's block size is measured from a
    // real node rather than taken from sizeof the record. It is measured once and kept.
    static const size_t size = MeasureNodeSize<std::list<ThreadedLoadRecord, NodeSizeMeter<ThreadedLoadRecord>>>(
        [](auto& list) { list.emplace_back(0); });
    return size;
}

namespace
{
// The highest instance ID a live object holds, 0 when none is above 0.
int HighestLiveInstanceID()
{
    // Keeps objects from being registered or removed by other threads while the map is walked.
    ObjectCreationLock lock;
    int highest = 0;
    if (const InstanceIDToObjectMap* map = GetInstanceIDMap())
        for (const auto& entry : *map)
            highest = std::max(highest, static_cast<int>(entry.first));
    return highest;
}
} // namespace

// The newest manager becomes the global one and the object store. The integration list allocates
// its nodes from m_RecordPool, so the pool has to be constructed before the list and outlive it.
PersistentManager::PersistentManager(int cachedBlockCount)
    : m_Remapper(std::make_unique<Remapper>()),
      m_CachedBlockCount(cachedBlockCount),
      m_RecordPool("Remapper pool", RecordBlockSize(), kRecordPoolChunkSize, kMemSerialization),
      m_IntegrationList(PoolNodeAllocator<ThreadedLoadRecord>(&m_RecordPool))
{
    s_PersistentManager = this;
    SetPersistentObjectStore(this);
    RegisterTypeNameConversions();
    // Objects a manager made before this one may still live: the IDs handed out here start above
    // theirs, or a file's object would take a live object's place in the ID map.
    m_Remapper->RaiseHighestInstanceID(HighestLiveInstanceID());
}

PersistentManager::~PersistentManager()
{
    MutexLock lock(m_Mutex);
    {
        // Objects read on the loading thread and never integrated belong to nobody else.
        MutexLock integrationLock(m_IntegrationMutex);
        for (ThreadedLoadRecord& record : m_IntegrationList)
            DeleteObject(record.object.load(std::memory_order_acquire));
        m_IntegrationList.clear();
        m_WaitingRecords.store(0, std::memory_order_release);
    }
    for (StreamSlot& slot : m_Streams)
        ReleaseStream(slot);
    m_Remapper.reset();
    // A manager constructed later may have taken over both globals; they are cleared only while
    // they still point here, or its registration would be lost.
    if (GetPersistentObjectStore() == this)
        SetPersistentObjectStore(nullptr);
    if (s_PersistentManager == this)
        s_PersistentManager = nullptr;
}

// The slot and the two remap tables are parallel arrays indexed by file index, so they must always
// grow together. Growing them may move the slots, which is why callers fetch a slot again after
// registering a path.
void PersistentManager::AddStreamSlot()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Registers the path when it is new but does not open the file, so an ID can be had for an object
// whose file is not loaded yet.
int PersistentManager::GetInstanceIDFromPathAndLocalID(const std::string& path, int localID)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, true);
    return m_Remapper->KeyToInstanceID({fileIndex, localID});
}

std::string PersistentManager::GetPathNameOfInstanceID(int instanceID)
{
    MutexLock lock(m_Mutex);
    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key))
        return std::string();
    return PathIDToPathName(key.serializedFileIndex);
}

// Resolves a reference as stored in the file now being read, the top of m_ActiveFiles. Zero stands
// for no object, and is also the result when no read is in progress or the file ID is not in the
// table.
int PersistentManager::FileLocalToInstanceID(const LocalSerializedObjectIdentifier& local)
{
    if (local.localIdentifierInFile == 0 || m_ActiveFiles.empty())
        return 0;
    const int activeFile = m_ActiveFiles.back();
    int fileIndex = activeFile;
    // File ID 0 means the active file itself. With file 3 active, {0, 5} becomes key {3, 5}; {2,
    // 7} looks up external 2, and if that maps to file 9 the key is {9, 7}.
    if (local.localSerializedFileIndex != 0 &&
        !m_LocalToGlobal[static_cast<size_t>(activeFile)].Find(local.localSerializedFileIndex, fileIndex))
        return 0;
    return m_Remapper->KeyToInstanceID({fileIndex, local.localIdentifierInFile});
}

// Turns a reference within the active file into 0 when the file's own check rejects the target for
// the declared class, so the caller gets an empty reference instead of an object of the wrong
// kind.
int PersistentManager::FileLocalToInstanceIDOfClass(const LocalSerializedObjectIdentifier& local, int declaredClassID)
{
    const int instanceID = FileLocalToInstanceID(local);
    // A reference into another file is not checked: which of the two is damaged cannot be told,
    // and that file need not be open.
    if (instanceID == 0 || local.localSerializedFileIndex != 0)
        return instanceID;
    const SerializedFile* file = m_Streams[static_cast<size_t>(m_ActiveFiles.back())].stream.get();
    return file == nullptr || file->CheckOwnReference(local.localIdentifierInFile, declaredClassID) ? instanceID : 0;
}

// The reverse of FileLocalToInstanceID, for the file on top of m_ActiveFiles. An ID of 0, one
// without a key, or a call outside a read gives a default identifier.
LocalSerializedObjectIdentifier PersistentManager::InstanceIDToFileLocal(int instanceID)
{
    LocalSerializedObjectIdentifier local;
    SerializedObjectKey key;
    if (instanceID == 0 || m_ActiveFiles.empty() || !m_Remapper->InstanceIDToKey(instanceID, key))
        return local;
    const int activeFile = m_ActiveFiles.back();
    const size_t active = static_cast<size_t>(activeFile);
    int fileID = 0;
    if (!m_GlobalToLocal[active].Find(key.serializedFileIndex, fileID))
    {
        SerializedFile* file = m_Streams[active].stream.get();
        if (file == nullptr)
            return local;
        // The target file is not yet among the active file's externals, so it is added. File IDs
        // count from 1, so the new list size is the new entry's ID: after two externals the third
        // gets 3. Both tables take the pair, or the ID written could not be resolved back.
        file->AddExternalRef(PathIDToFileIdentifier(key.serializedFileIndex));
        fileID = static_cast<int>(file->GetExternalRefs().size());
        m_GlobalToLocal[active].Insert(key.serializedFileIndex, fileID);
        m_LocalToGlobal[active].Insert(fileID, key.serializedFileIndex);
    }
    local.localSerializedFileIndex = fileID;
    local.localIdentifierInFile = key.localIdentifierInFile;
    return local;
}

void PersistentManager::CollectLoadedInstanceIDsOfPath(const std::string& path, std::set<int>& out)
{
    MutexLock lock(m_Mutex);
    // Passing false keeps a mere query from registering a path; an unknown one leaves the output
    // set untouched.
    const int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex != -1)
        m_Remapper->CollectLoadedIDsOfFile(fileIndex, out);
}

// Drops the ID mappings of the path's objects but leaves its stream open. The result tells whether
// the path is registered, not whether anything was removed.
bool PersistentManager::ForgetObjectsOfPath(const std::string& path)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1)
        return false;
    std::vector<int> removed;
    m_Remapper->RemoveFile(fileIndex, removed);
    return true;
}

void PersistentManager::ReserveLowInstanceIDs()
{
    MutexLock lock(m_Mutex);
    m_Remapper->RaiseHighestInstanceID(kReservedInstanceIDs);
    Object::CapInstanceIDCounter();
}

// Returns null for an index out of range and for a file that could not be opened. The range check
// also covers the -1 that a path lookup gives for an unknown path.
SerializedFile* PersistentManager::GetSerializedFile(int fileIndex)
{
    MutexLock lock(m_Mutex);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    OpenStreamOnDemand(fileIndex);
    return m_Streams[static_cast<size_t>(fileIndex)].stream.get();
}

SerializedFile* PersistentManager::GetSerializedFileOfPath(const std::string& path)
{
    MutexLock lock(m_Mutex);
    return GetSerializedFile(InsertPathNameInternal(path, true));
}

void PersistentManager::RegisterStreamExternals(int fileIndex)
{
    // Registering an external path may add slots, so the slot is looked up again afterwards.
    const size_t self = static_cast<size_t>(fileIndex);
    // The file is held through a pointer in its slot, so this reference stays valid even if adding
    // paths moves the slots.
    SerializedFile& file = *m_Streams[self].stream;
    const std::deque<FileIdentifier>& externals = file.GetExternalRefs();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        const int global = InsertPathName(externals[i].pathName, true);
        // File IDs are one-based positions in the external list, so the first external is 1 and 0
        // is left for the file itself.
        const int fileID = static_cast<int>(i + 1);
        m_GlobalToLocal[self].Insert(global, fileID);
        m_LocalToGlobal[self].Insert(fileID, global);
    }
    // Done after the externals so that it wins: if a file lists itself, say as external 2, the
    // loop maps its index to 2 and this puts it back to 0.
    m_GlobalToLocal[self].Insert(fileIndex, 0);
    m_LocalToGlobal[self].Insert(0, fileIndex);
    StreamSlot& slot = m_Streams[self];
    // Only ever raised here, so reopening a file with fewer objects does not lower the mark.
    slot.highestLocalID = std::max(slot.highestLocalID, file.GetLastLocalID());
}

void PersistentManager::AddExplicitlyLoadedPath(const std::string& path)
{
    // The set of paths has its own lock, so IsPathExplicitlyLoaded does not have to wait for a
    // long load that holds the manager lock.
    MutexLock lock(m_LoadedPathsMutex);
    m_ExplicitlyLoadedPaths.insert(path);
}

void PersistentManager::OpenStreamOnDemand(int fileIndex)
{
    MutexLock lock(m_Mutex);
    // A file whose header was refused is not parsed again on each demand.
    if (m_Streams[static_cast<size_t>(fileIndex)].stream || m_Streams[static_cast<size_t>(fileIndex)].refused)
        return;
    const std::string storedPath = PathIDToPathName(fileIndex);
    if (storedPath.empty())
        return;
    const std::string realPath = ResolveRealPath(storedPath);
    StreamSlot& slot = m_Streams[static_cast<size_t>(fileIndex)];
    if (!RegularFileExists(realPath))
    {
        // Named once, like a file whose header is refused: a level whose assets are missing must
        // not run on with its references silently empty. It is looked for again on demand.
        if (!slot.missing)
            ErrorString(FormatString("Failed to read file '%s': %s.", realPath.c_str(),
                                     DirectoryExists(realPath) ? "it is a folder, not a file" : "the file does not exist")
                            .c_str());
        slot.missing = true;
        return;
    }
    slot.missing = false;
    const uint32_t loadFlags = IsDefaultResourcesPath(storedPath) ? kBuiltinResourcesLoadFlag : 0;
    std::unique_ptr<ResourceImage> images[SerializedFile::kResourceImageCount];
    // Each image sits beside the file with its extension appended, so "a.assets" may have
    // "a.assets.resS". Those not present stay null in the array, which keeps the position of the
    // others.
    for (int i = 0; i < SerializedFile::kResourceImageCount; ++i)
    {
        const std::string imagePath = realPath + "." + kResourceImageExtensions[i];
        if (RegularFileExists(imagePath))
            images[i] = std::make_unique<ResourceImage>(imagePath, i == kStreamedResourceImage);
    }
    auto file = std::make_unique<SerializedFile>();
    if (!file->InitializeRead(realPath, images, SerializedFile::kFileBlockSize, static_cast<size_t>(m_CachedBlockCount),
                              loadFlags, 0))
    {
        m_Streams[static_cast<size_t>(fileIndex)].refused = true;
        return;
    }
    m_Streams[static_cast<size_t>(fileIndex)].stream = std::move(file);
    // Has to follow the move into the slot, because the externals are read from the stream found
    // there.
    RegisterStreamExternals(fileIndex);
}

// Opens a file under a path that may differ from where it lies on disk. It returns false when the
// path already has a stream, when the file is absent or when its header is refused; the path stays
// registered in each case.
bool PersistentManager::LoadStreamFromFile(const std::string& path, const std::string& realPath, uint32_t loadFlags,
                                           size_t baseOffset)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, true);
    if (m_Streams[static_cast<size_t>(fileIndex)].stream || !RegularFileExists(realPath))
        return false;
    auto file = std::make_unique<SerializedFile>();
    if (!file->InitializeRead(realPath, nullptr, SerializedFile::kFileBlockSize, static_cast<size_t>(m_CachedBlockCount),
                              loadFlags, baseOffset))
        return false;
    StreamSlot& slot = m_Streams[static_cast<size_t>(fileIndex)];
    slot.stream = std::move(file);
    slot.missing = false;
    // Shields the stream from UnloadUnusedStreams; it then stays until UnloadStream is called for
    // its path.
    slot.kept = true;
    RegisterStreamExternals(fileIndex);
    AddExplicitlyLoadedPath(path);
    return true;
}

bool PersistentManager::LoadStreamFromMemory(const std::string& path, uint8_t* const* blocks, size_t length,
                                             size_t baseOffset)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, true);
    const uint32_t loadFlags = IsDefaultResourcesPath(path) ? 0x1000100u : 0x100u;
    auto file = std::make_unique<SerializedFile>();
    if (!file->InitializeReadFromMemory(ResolveRealPath(path), blocks, length, baseOffset, loadFlags))
        return false;
    // The kept flag is not set here because UnloadUnusedStreams recognises memory files by
    // themselves and passes them over.
    StreamSlot& slot = m_Streams[static_cast<size_t>(fileIndex)];
    slot.stream = std::move(file);
    slot.missing = false;
    RegisterStreamExternals(fileIndex);
    AddExplicitlyLoadedPath(path);
    return true;
}

// Unlike LoadStreamFromFile, an open stream does not make this fail: it is reported and replaced.
// The old one is released before the new file is looked for, so a false result can leave the path
// without a stream.
bool PersistentManager::LoadCachedStream(const std::string& path, const std::string& realPath)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, true);
    if (m_Streams[static_cast<size_t>(fileIndex)].stream)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        ReleaseStream(m_Streams[static_cast<size_t>(fileIndex)]);
    }
    if (!RegularFileExists(realPath))
        return false;
    auto file = std::make_unique<SerializedFile>();
    if (!file->InitializeRead(realPath, nullptr, SerializedFile::kFileBlockSize, static_cast<size_t>(m_CachedBlockCount),
                              0x100, 0))
        return false;
    StreamSlot& slot = m_Streams[static_cast<size_t>(fileIndex)];
    slot.stream = std::move(file);
    slot.missing = false;
    slot.kept = true;
    RegisterStreamExternals(fileIndex);
    AddExplicitlyLoadedPath(path);
    return true;
}

// True when the last attempt on demand failed, whether the file was missing or its header was
// refused. A path never registered gives false, as nothing has been tried for it.
bool PersistentManager::IsStreamRefused(const std::string& path)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, false);
    return fileIndex != -1 && (m_Streams[static_cast<size_t>(fileIndex)].refused ||
                               m_Streams[static_cast<size_t>(fileIndex)].missing);
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, false);
    return fileIndex != -1 && m_Streams[static_cast<size_t>(fileIndex)].stream != nullptr;
}

bool PersistentManager::IsPathExplicitlyLoaded(const std::string& path)
{
    MutexLock lock(m_LoadedPathsMutex);
    return m_ExplicitlyLoadedPaths.count(path) != 0;
}

// Sets, replaces or, with an empty real path, removes the redirect of a path. Redirects are
// consulted when a file is opened, so a stream already open keeps reading from its old place.
void PersistentManager::SetPathRedirect(const std::string& path, const std::string& realPath)
{
    MutexLock lock(m_Mutex);
    // The list is kept sorted by case-insensitive comparison, and ResolveRealPath searches it with
    // the same one; the two must stay alike or entries would not be found.
    auto at = std::lower_bound(m_PathRedirects.begin(), m_PathRedirects.end(), path,
                               [](const std::pair<std::string, std::string>& pair, const std::string& p) {
                                   return CompareIgnoreCase(pair.first, p) < 0;
                               });
    const bool present = at != m_PathRedirects.end() && CompareIgnoreCase(at->first, path) == 0;
    if (realPath.empty())
    {
        if (present)
            m_PathRedirects.erase(at);
    }
    else if (present)
        at->second = realPath;
    else
        m_PathRedirects.insert(at, {path, realPath});
}

std::string PersistentManager::ResolveRealPath(const std::string& path)
{
    MutexLock lock(m_Mutex);
    auto at = std::lower_bound(m_PathRedirects.begin(), m_PathRedirects.end(), path,
                               [](const std::pair<std::string, std::string>& pair, const std::string& p) {
                                   return CompareIgnoreCase(pair.first, p) < 0;
                               });
    if (at != m_PathRedirects.end() && CompareIgnoreCase(at->first, path) == 0)
        return at->second;
    return MakeAbsolutePath(path);
}

// Closes the stream but keeps the path's index and the ID mappings of its objects, so a later load
// by instance ID can open the file again.
void PersistentManager::UnloadStream(const std::string& path)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1)
        return;
    if (!m_Streams[static_cast<size_t>(fileIndex)].stream)
        return;
    ReleaseStreamAndTables(fileIndex);
    MutexLock pathsLock(m_LoadedPathsMutex);
    m_ExplicitlyLoadedPaths.erase(path);
}

// The tables hold positions in the closed file's external list, which another file opened at this
// path need not share, so they are emptied and RegisterStreamExternals fills them anew.
void PersistentManager::ReleaseStreamAndTables(int fileIndex)
{
    const size_t index = static_cast<size_t>(fileIndex);
    ReleaseStream(m_Streams[index]);
    m_Streams[index].kept = false;
    // Can still be set if an explicit load followed a refused attempt on demand; clearing it lets
    // the next demand try the file again.
    m_Streams[index].refused = false;
    m_GlobalToLocal[index] = FileIDRemapTable();
    m_LocalToGlobal[index] = FileIDRemapTable();
}

void PersistentManager::UnloadUnusedStreams()
{
    MutexLock lock(m_Mutex);
    int unloaded = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamSlot& slot = m_Streams[i];
        if (!slot.stream)
            continue;
        // Streams that were opened on demand can be reopened from their path. Memory files and
        // those loaded explicitly cannot be restored that way, so they stay.
        if (slot.stream->IsMemoryFile() || slot.kept)
        {
            ++kept;
            continue;
        }
        ReleaseStreamAndTables(static_cast<int>(i));
        ++unloaded;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                  unloaded, kept, 0);
}

void PersistentManager::ReadObjectFromFile(int fileIndex, SerializedFile& file, int localID, int instanceID,
                                           ObjectCreationMode mode, bool isPersistent, Object** slot)
{
    // A stack, because reading one object may load another from a different file. While file 2 is
    // read and needs an object of file 5 it holds 2, 5; the pop makes 2 current again, so its
    // remaining references resolve against the right tables.
    m_ActiveFiles.push_back(fileIndex);
    bool didTypeTreeChange = false;
    file.ReadObject(localID, instanceID, mode, isPersistent, slot, &didTypeTreeChange);
    m_ActiveFiles.pop_back();
}

// Fills the key for the caller, who needs its local ID to read the object. Null means either that
// the ID has no key or that its file could not be opened.
SerializedFile* PersistentManager::FindFileOfInstanceID(int instanceID, SerializedObjectKey& key)
{
    if (!m_Remapper->InstanceIDToKey(instanceID, key))
        return nullptr;
    // The caller holds the manager lock; an open stream needs nothing more.
    const size_t index = static_cast<size_t>(key.serializedFileIndex);
    if (key.serializedFileIndex >= 0 && index < m_Streams.size() && m_Streams[index].stream)
        return m_Streams[index].stream.get();
    return GetSerializedFile(key.serializedFileIndex);
}

Object* PersistentManager::LoadObject(int instanceID)
{
    // The object enters the map once it is created; finding the file and reading it hide the fetch.
    // A file's objects are mostly loaded in ID order and neighbouring IDs share the map's cache
    // lines, so the line of an ID a few loads ahead is fetched too.
    PrefetchInstanceIDMapSlots(instanceID, instanceID + kPrefetchIDsAhead);
    MutexLock lock(m_Mutex);
    // An object already read on the loading thread is taken from its record; reading it again
    // would create a second object with the same ID.
    if (Object* integrated = IntegrateObjectNow(instanceID))
        return integrated;
    SerializedObjectKey key;
    SerializedFile* file = FindFileOfInstanceID(instanceID, key);
    if (file == nullptr)
        return nullptr;
    Object* object = nullptr;
    ReadObjectFromFile(key.serializedFileIndex, *file, key.localIdentifierInFile, instanceID, kCreateObjectDefault, true,
                       &object);
    // Runs after ReadObjectFromFile has popped the active file, so loads started from AfterLoad do
    // not resolve references against this one.
    if (object != nullptr)
        InvokeAfterLoad(*object, kAfterLoadMainThread);
    return object;
}

bool PersistentManager::ReloadFromDisk(Object& object)
{
    MutexLock lock(m_Mutex);
    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(object.GetInstanceID(), key))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = GetSerializedFile(key.serializedFileIndex);
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    // The slot already holds the object, whereas LoadObject passes a null one; the read is
    // directed at this object, and its address and instance ID stay the same.
    Object* slot = &object;
    ReadObjectFromFile(key.serializedFileIndex, *file, key.localIdentifierInFile, object.GetInstanceID(),
                       kCreateObjectDefault, true, &slot);
    InvokeAfterLoad(object, kAfterLoadMainThread);
    return true;
}

// The reference outlives the lock because list nodes do not move when others are added or erased.
// It is valid until this record itself is erased.
ThreadedLoadRecord& PersistentManager::AddRecord(int instanceID)
{
    MutexLock lock(m_IntegrationMutex);
    ThreadedLoadRecord& record = m_IntegrationList.emplace_back(instanceID);
    // Mirrors the list size, updated under the integration lock wherever the list changes, so that
    // IntegrateObjectNow can test for an empty list without locking.
    m_WaitingRecords.store(m_IntegrationList.size(), std::memory_order_release);
    return record;
}

// Reads the object on the loading thread and publishes it in two steps: first the pointer, which
// FindThreadedObject can return early, then the done flag once the thread's own after-load work is
// over. Progress moves by one even when nothing could be read.
void PersistentManager::ReadIntoRecord(int fileIndex, SerializedFile& file, int localID, ThreadedLoadRecord& record,
                                       bool isPersistent, LoadProgress* progress)
{
    Object* object = nullptr;
    ReadObjectFromFile(fileIndex, file, localID, record.instanceID, kCreateObjectFromNonMainThread, isPersistent,
                       &object);
    record.object.store(object, std::memory_order_release);
    if (progress != nullptr)
        progress->Step();
    if (object != nullptr)
        object->AfterLoadOnLoadingThread();
    // The main thread may integrate the record from here on.
    record.done.store(true, std::memory_order_release);
}

// A linear search over the waiting records; the caller must hold the integration lock for the call
// and for as long as it uses the iterator.
PersistentManager::RecordList::iterator PersistentManager::FindRecord(int instanceID)
{
    for (auto i = m_IntegrationList.begin(); i != m_IntegrationList.end(); ++i)
        if (i->instanceID == instanceID)
            return i;
    return m_IntegrationList.end();
}

// Enter with the integration lock held; it is released here, so the caller must neither unlock
// again nor touch the list without locking anew.
Object* PersistentManager::IntegrateRecordAndUnlock(RecordList::iterator record)
{
    // Read before the erase, which destroys the record.
    Object* object = record->object.load(std::memory_order_acquire);
    m_IntegrationList.erase(record);
    m_WaitingRecords.store(m_IntegrationList.size(), std::memory_order_release);
    // Noted while the lock is held, as the list may change as soon as it is released.
    const bool drained = m_IntegrationList.empty();
    // Registered under the same lock that covers the erase, so a thread holding the integration
    // lock sees the object either queued or live, never neither.
    if (object != nullptr)
        Object::RegisterInstanceID(*object);
    // AfterLoad may load further objects, so it runs outside the integration lock.
    m_IntegrationMutex.Unlock();
    if (drained)
        m_IntegrationDrained.Wake();
    if (object != nullptr)
        InvokeAfterLoad(*object, kAfterLoadFromLoadingThread);
    return object;
}

Object* PersistentManager::IntegrateObjectNow(int instanceID)
{
    // The usual case of no waiting records costs one atomic read instead of a lock.
    if (m_WaitingRecords.load(std::memory_order_acquire) == 0)
        return nullptr;
    m_IntegrationMutex.Lock();
    auto record = FindRecord(instanceID);
    if (record == m_IntegrationList.end())
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    if (!record->done.load(std::memory_order_acquire))
    {
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    return IntegrateRecordAndUnlock(record);
}

// Integrates records from the front until the time is used up. The clock is checked after each
// object, so one is integrated even with a tiny budget, and a slow AfterLoad can overrun it.
void PersistentManager::IntegrateWithinBudget(double seconds)
{
    // TryLock keeps the main thread from stalling behind a loading thread; when the lock is busy
    // the work is left for the next call. Permission is tested again below because it can be
    // withdrawn under that lock.
    if (!IsIntegrationAllowed() || !m_IntegrationMutex.TryLock())
        return;
    if (m_IntegrationList.empty() || !IsIntegrationAllowed())
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    const double start = GetMonotonicTimeSeconds();
    for (;;)
    {
        auto front = m_IntegrationList.begin();
        // This path does not hold the manager lock, so it can meet a record still being read. It
        // stops there rather than skipping ahead, which keeps objects integrated in the order they
        // were queued.
        if (!front->done.load(std::memory_order_acquire))
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            m_IntegrationMutex.Unlock();
            return;
        }
        IntegrateRecordAndUnlock(front);

        if (!IsIntegrationAllowed() || !m_IntegrationMutex.TryLock())
            return;
        const double now = GetMonotonicTimeSeconds();
        if (m_IntegrationList.empty() || now - start > seconds)
        {
            m_IntegrationMutex.Unlock();
            return;
        }
    }
}

// The manager lock comes first and is held until AwakeExtractedObjects, as the loading thread
// takes the two: a caller may close a stream between the halves, and awakened objects may load
// others, both under the manager lock.
void PersistentManager::ExtractThreadedObjects(AfterLoadQueue& queue)
{
    // Loading threads hold this lock from adding a record until it is done, so once it is taken
    // here no other thread is halfway through a read and the done flags need no check. Both locks
    // stay held on return, so AwakeExtractedObjects must follow on the same thread.
    m_Mutex.Lock();
    m_IntegrationMutex.Lock();
    ObjectCreationLock creationLock;
    queue.Reserve(m_IntegrationList.size());
    std::vector<Object*> objects;
    objects.reserve(m_IntegrationList.size());
    for (ThreadedLoadRecord& record : m_IntegrationList)
        if (Object* object = record.object.load(std::memory_order_acquire))
            objects.push_back(object);
    m_IntegrationList.clear();
    // With the count at 0, a LoadObject made by an awakened object passes IntegrateObjectNow
    // without asking for the integration lock, which is still held.
    m_WaitingRecords.store(0, std::memory_order_release);
    // A batch refused for an ID the map cannot store goes in object by object, leaving out only that one.
    if (!RegisterInstanceIDBatch(objects.data(), objects.size()))
        for (Object* object : objects)
            Object::RegisterInstanceIDNoLock(*object);
    for (Object* object : objects)
        queue.Add(object);
}

// Second half of ExtractThreadedObjects: releases the two locks taken there, in reverse order, and
// only then wakes whoever waits for the list to drain.
void PersistentManager::AwakeExtractedObjects(AfterLoadQueue& queue)
{
    queue.SortAndAwakeAll(kAfterLoadFromLoadingThread);
    m_IntegrationMutex.Unlock();
    m_Mutex.Unlock();
    m_IntegrationDrained.Wake();
}

void PersistentManager::IntegrateAll()
{
    AfterLoadQueue queue;
    ExtractThreadedObjects(queue);
    AwakeExtractedObjects(queue);
}

// Called by a loading thread to let the integrating thread work through the list, and blocks until
// it is empty. It must not be called while holding locks that AfterLoad needs, such as the manager
// lock, or the integrator could not finish.
void PersistentManager::AllowIntegrationAndWait(WakeupEvent* integrator)
{
    m_IntegrationMutex.Lock();
    m_IntegrationAllowed.store(true, std::memory_order_release);
    m_IntegrationMutex.Unlock();
    if (integrator != nullptr)
        integrator->Wake();
    // The list is checked again after each wait, so neither an early wake nor a timeout ends the
    // loop while records remain.
    while (HasThreadedObjectsToIntegrate())
        m_IntegrationDrained.WaitFor(kIntegrationPollSeconds);
    MutexLock lock(m_IntegrationMutex);
    m_IntegrationAllowed.store(false, std::memory_order_release);
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    MutexLock lock(m_IntegrationMutex);
    return !m_IntegrationList.empty();
}

bool PersistentManager::IsThreadLoadedOrQueued(int instanceID)
{
    MutexLock lock(m_IntegrationMutex);
    return m_ThreadLoadedIDs.count(instanceID) != 0 || FindRecord(instanceID) != m_IntegrationList.end();
}

// May return an object whose after-load work on the loading thread is not over; null means no
// record, or one whose read has not finished.
Object* PersistentManager::FindThreadedObject(int instanceID)
{
    MutexLock lock(m_IntegrationMutex);
    auto record = FindRecord(instanceID);
    return record != m_IntegrationList.end() ? record->object.load(std::memory_order_acquire) : nullptr;
}

bool PersistentManager::IsThreadLoaded(int instanceID)
{
    // Every change of the set happens under the manager lock, which the caller holds: no
    // integration lock per object of a file.
    return m_ThreadLoadedIDs.count(instanceID) != 0;
}

void PersistentManager::ClearThreadLoadedIDs()
{
    MutexLock lock(m_IntegrationMutex);
    m_ThreadLoadedIDs.clear();
}

// Zeroes, in place, the IDs that need no loading because their object is queued or already live,
// so positions still match the caller's other arrays.
void PersistentManager::ClearAlreadyLoadedIDs(int* instanceIDs, int count)
{
    {
        MutexLock lock(m_IntegrationMutex);
        for (int i = 0; i < count; ++i)
            if (instanceIDs[i] != 0 && FindRecord(instanceIDs[i]) != m_IntegrationList.end())
                instanceIDs[i] = 0;
    }
    // The queue has to be checked before the live objects. A record integrated between the two
    // steps has become live and is caught here; in the opposite order it could slip through both
    // checks and be loaded twice.
    ObjectCreationLock creationLock;
    ClearIdsOfLiveObjects(instanceIDs, count);
}

// Loads one object on the loading thread, for instance when another object being read there needs
// it. A record already waiting is reused instead of reading the object again.
Object* PersistentManager::LoadObjectThreaded(int instanceID)
{
    MutexLock lock(m_Mutex);
    {
        MutexLock integrationLock(m_IntegrationMutex);
        auto waiting = FindRecord(instanceID);
        if (waiting != m_IntegrationList.end())
            return waiting->object.load(std::memory_order_acquire);
    }
    SerializedObjectKey key;
    SerializedFile* file = FindFileOfInstanceID(instanceID, key);
    if (file == nullptr)
        return nullptr;
    // Queued and noted in m_ThreadLoadedIDs before the read, so if the object's own references
    // lead back to it, the nested request finds the record and returns, with null until the read
    // has finished, instead of recursing.
    ThreadedLoadRecord& record = AddRecord(instanceID);
    {
        MutexLock integrationLock(m_IntegrationMutex);
        m_ThreadLoadedIDs.insert(instanceID);
    }
    // IDs in the preallocated range belong to a scene being loaded by LoadWholeFileThreaded, whose
    // objects are not persistent; one pulled in early through a reference must be treated the same
    // way.
    const bool isPersistent = !m_Remapper->IsInPreallocatedRange(instanceID);
    ReadIntoRecord(key.serializedFileIndex, *file, key.localIdentifierInFile, record, isPersistent, nullptr);
    return record.object.load(std::memory_order_relaxed);
}

// Reads the listed objects of a file, or all of them when count is -1, and fills instanceIDs in
// step with localIDs. Returns 0 on success and 1 when the file cannot be opened. The manager lock
// is held throughout.
int PersistentManager::LoadWholeFileThreaded(const std::string& path, std::vector<int>& localIDs,
                                             std::vector<int>& instanceIDs, int count, bool sceneMode,
                                             LoadProgress* progress)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, true);
    SerializedFile* file = GetSerializedFile(fileIndex);
    if (file == nullptr)
        return 1;
    if (count == -1)
    {
        localIDs.clear();
        file->GetAllFileIDs(localIDs);
        count = static_cast<int>(localIDs.size());
        if (progress != nullptr)
            progress->total += static_cast<float>(count);
    }
    // Guards the indexing below: a count of 10 with 4 local IDs is cut to 4.
    count = std::min(count, static_cast<int>(localIDs.size()));
    instanceIDs.assign(static_cast<size_t>(count), 0);

    // The range has to exist before the IDs are resolved, as KeyToInstanceID then draws from it.
    // It is sized by the largest local ID, so IDs 1, 5 and 9 ask for a range up to 9.
    if (sceneMode)
    {
        int largest = 0;
        for (int j = 0; j < count; ++j)
            largest = std::max(largest, localIDs[static_cast<size_t>(j)]);
        m_Remapper->SetPreallocatedRange(fileIndex, largest);
    }
    // In scene mode the listed IDs come from the range; negative local IDs have no place in it
    // and go through the maps.
    for (int j = 0; j < count; ++j)
    {
        const size_t at = static_cast<size_t>(j);
        instanceIDs[at] = m_Remapper->KeyToInstanceID({fileIndex, localIDs[at]});
    }
    if (!sceneMode)
        ClearAlreadyLoadedIDs(instanceIDs.data(), count);

    for (int j = 0; j < count; ++j)
    {
        const int instanceID = instanceIDs[static_cast<size_t>(j)];
        // Zero marks an object found already loaded. The set catches those read through a
        // reference earlier in this loop, even if the main thread has integrated them since and
        // their records are gone. Skipped ones still count as progress.
        if (instanceID == 0 || IsThreadLoaded(instanceID))
        {
            if (progress != nullptr)
                progress->Step();
            continue;
        }
        ReadIntoRecord(fileIndex, *file, localIDs[static_cast<size_t>(j)], AddRecord(instanceID), !sceneMode, progress);
    }

    // The set only serves the load in progress; left filled, it would make a later load skip
    // objects that have been destroyed in the meantime.
    ClearThreadLoadedIDs();
    if (sceneMode)
        m_Remapper->ClearPreallocatedRange();
    return 0;
}

// Like LoadWholeFileThreaded, but the IDs may come from several files, so the file is looked up
// for each one. Every entry advances progress once, whether it is read or skipped.
void PersistentManager::LoadObjectListThreaded(const int* instanceIDs, int count, LoadProgress* progress)
{
    if (count <= 0)
        return;
    MutexLock lock(m_Mutex);
    // ClearAlreadyLoadedIDs writes zeros into the array it is given, so it works on a copy and the
    // caller's list stays as it was.
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    ClearAlreadyLoadedIDs(ids.data(), count);
    for (int instanceID : ids)
    {
        SerializedObjectKey key;
        SerializedFile* file = instanceID != 0 && !IsThreadLoaded(instanceID) ? FindFileOfInstanceID(instanceID, key)
                                                                               : nullptr;
        if (file == nullptr)
        {
            if (progress != nullptr)
                progress->Step();
            continue;
        }
        ReadIntoRecord(key.serializedFileIndex, *file, key.localIdentifierInFile, AddRecord(instanceID), true,
                       progress);
    }
    ClearThreadLoadedIDs();
}

// Tells whether a load could succeed without creating the object, though it may open the file. Its
// class must be known and not abstract, as an abstract one cannot be instantiated.
bool PersistentManager::IsObjectAvailable(int instanceID)
{
    MutexLock lock(m_Mutex);
    if (IsThreadLoadedOrQueued(instanceID))
        return true;
    SerializedObjectKey key;
    SerializedFile* file = FindFileOfInstanceID(instanceID, key);
    if (file == nullptr || !file->IsAvailable(key.localIdentifierInFile))
        return false;
    const RTTI* rtti = Object::ClassIDToRTTI(file->GetClassID(key.localIdentifierInFile));
    return rtti != nullptr && !rtti->isAbstract;
}

// Registers and opens the path if necessary; -1 stands for a file that cannot be opened or a local
// ID it does not offer.
int PersistentManager::GetClassIDAtPath(const std::string& path, int localID)
{
    MutexLock lock(m_Mutex);
    SerializedFile* file = GetSerializedFile(InsertPathNameInternal(path, true));
    if (file == nullptr || !file->IsAvailable(localID))
        return -1;
    return file->GetClassID(localID);
}

// Cuts the tie between an ID and its file. An object that is live but not persistent has none, so
// nothing happens; one that is not loaded is still processed, because its mapping exists without
// it. Modes 1 and 2 also mark the object destroyed in its file.
void PersistentManager::MakeObjectUnpersistent(int instanceID, int mode)
{
    Object* object = FindObjectByInstanceId(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    MutexLock lock(m_Mutex);
    if (mode == 1 || mode == 2)
    {
        SerializedObjectKey key;
        if (m_Remapper->InstanceIDToKey(instanceID, key))
            if (SerializedFile* file = GetSerializedFile(key.serializedFileIndex))
                file->MarkDestroyed(key.localIdentifierInFile);
    }
    // Comes after the lookup above, which needs the mapping to find the file and local ID.
    m_Remapper->Remove(instanceID);
    if (object != nullptr)
        object->SetPersistent(false);
}

#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Serialize/TypeNameConversion.h"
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
constexpr int kStreamedResourceImage = 2;

bool IsDefaultResourcesPath(const std::string& path)
{
    return CompareIgnoreCase(path.c_str(), kDefaultResourcesPath) == 0;
}
} // namespace

void FileIDRemapTable::Insert(int key, int value)
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                               [](const std::pair<int, int>& pair, int k) { return pair.first < k; });
    if (at != m_Pairs.end() && at->first == key)
        at->second = value;
    else
        m_Pairs.insert(at, {key, value});
}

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

PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

PersistentManager::PersistentManager(int cachedBlockCount)
    : m_Remapper(std::make_unique<Remapper>()), m_CachedBlockCount(cachedBlockCount)
{
    s_PersistentManager = this;
    SetPersistentObjectStore(this);
    RegisterTypeNameConversions();
}

PersistentManager::~PersistentManager()
{
    MutexLock lock(m_Mutex);
    for (StreamSlot& slot : m_Streams)
        ReleaseStream(slot);
    m_Remapper.reset();
    if (GetPersistentObjectStore() == this)
        SetPersistentObjectStore(nullptr);
    if (s_PersistentManager == this)
        s_PersistentManager = nullptr;
}

void PersistentManager::AddStreamSlot()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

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

int PersistentManager::FileLocalToInstanceID(const LocalSerializedObjectIdentifier& local)
{
    if (local.localIdentifierInFile == 0 || m_ActiveFiles.empty())
        return 0;
    const int activeFile = m_ActiveFiles.back();
    int fileIndex = activeFile;
    if (local.localSerializedFileIndex != 0 &&
        !m_LocalToGlobal[static_cast<size_t>(activeFile)].Find(local.localSerializedFileIndex, fileIndex))
        return 0;
    return m_Remapper->KeyToInstanceID({fileIndex, local.localIdentifierInFile});
}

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
    const int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex != -1)
        m_Remapper->CollectLoadedIDsOfFile(fileIndex, out);
}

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

SerializedFile* PersistentManager::GetSerializedFile(int fileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    MutexLock lock(m_Mutex);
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
    SerializedFile& file = *m_Streams[self].stream;
    const std::deque<FileIdentifier>& externals = file.GetExternalRefs();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        const int global = InsertPathName(externals[i].pathName, true);
        const int fileID = static_cast<int>(i + 1);
        m_GlobalToLocal[self].Insert(global, fileID);
        m_LocalToGlobal[self].Insert(fileID, global);
    }
    m_GlobalToLocal[self].Insert(fileIndex, 0);
    m_LocalToGlobal[self].Insert(0, fileIndex);
    StreamSlot& slot = m_Streams[self];
    slot.highestLocalID = std::max(slot.highestLocalID, file.GetLastLocalID());
}

void PersistentManager::AddExplicitlyLoadedPath(const std::string& path)
{
    MutexLock lock(m_LoadedPathsMutex);
    m_ExplicitlyLoadedPaths.insert(path);
}

void PersistentManager::OpenStreamOnDemand(int fileIndex)
{
    MutexLock lock(m_Mutex);
    if (m_Streams[static_cast<size_t>(fileIndex)].stream)
        return;
    const std::string storedPath = PathIDToPathName(fileIndex);
    if (storedPath.empty())
        return;
    const std::string realPath = ResolveRealPath(storedPath);
    if (!RegularFileExists(realPath))
        return;
    const uint32_t loadFlags = IsDefaultResourcesPath(storedPath) ? kBuiltinResourcesLoadFlag : 0;
    std::unique_ptr<ResourceImage> images[SerializedFile::kResourceImageCount];
    for (int i = 0; i < SerializedFile::kResourceImageCount; ++i)
    {
        const std::string imagePath = realPath + "." + kResourceImageExtensions[i];
        if (RegularFileExists(imagePath))
            images[i] = std::make_unique<ResourceImage>(imagePath, i == kStreamedResourceImage);
    }
    auto file = std::make_unique<SerializedFile>();
    if (!file->InitializeRead(realPath, images, SerializedFile::kFileBlockSize, static_cast<size_t>(m_CachedBlockCount),
                              loadFlags, 0))
        return;
    m_Streams[static_cast<size_t>(fileIndex)].stream = std::move(file);
    RegisterStreamExternals(fileIndex);
}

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
    StreamSlot& slot = m_Streams[static_cast<size_t>(fileIndex)];
    slot.stream = std::move(file);
    RegisterStreamExternals(fileIndex);
    AddExplicitlyLoadedPath(path);
    return true;
}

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
    slot.kept = true;
    RegisterStreamExternals(fileIndex);
    AddExplicitlyLoadedPath(path);
    return true;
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

void PersistentManager::SetPathRedirect(const std::string& path, const std::string& realPath)
{
    MutexLock lock(m_Mutex);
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

void PersistentManager::UnloadStream(const std::string& path)
{
    MutexLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1)
        return;
    ReleaseStream(m_Streams[static_cast<size_t>(fileIndex)]);
    m_Streams[static_cast<size_t>(fileIndex)].kept = false;
    MutexLock pathsLock(m_LoadedPathsMutex);
    m_ExplicitlyLoadedPaths.erase(path);
}

void PersistentManager::ReadObjectFromFile(int fileIndex, SerializedFile& file, int localID, int instanceID,
                                           ObjectCreationMode mode, bool isPersistent, Object** slot)
{
    m_ActiveFiles.push_back(fileIndex);
    bool didTypeTreeChange = false;
    file.ReadObject(localID, instanceID, mode, isPersistent, slot, &didTypeTreeChange);
    m_ActiveFiles.pop_back();
}

Object* PersistentManager::LoadObject(int instanceID)
{
    MutexLock lock(m_Mutex);
    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key))
        return nullptr;
    SerializedFile* file = GetSerializedFile(key.serializedFileIndex);
    if (file == nullptr)
        return nullptr;
    Object* object = nullptr;
    ReadObjectFromFile(key.serializedFileIndex, *file, key.localIdentifierInFile, instanceID, kCreateObjectDefault, true,
                       &object);
    if (object != nullptr)
        object->AfterLoad(1);
    return object;
}

Object* PersistentManager::LoadObjectThreaded(int)
{
    return nullptr;
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    MutexLock lock(m_Mutex);
    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key))
        return false;
    SerializedFile* file = GetSerializedFile(key.serializedFileIndex);
    if (file == nullptr || !file->IsAvailable(key.localIdentifierInFile))
        return false;
    const RTTI* rtti = Object::ClassIDToRTTI(file->GetClassID(key.localIdentifierInFile));
    return rtti != nullptr && !rtti->isAbstract;
}

int PersistentManager::GetClassIDAtPath(const std::string& path, int localID)
{
    MutexLock lock(m_Mutex);
    SerializedFile* file = GetSerializedFile(InsertPathNameInternal(path, true));
    if (file == nullptr || !file->IsAvailable(localID))
        return -1;
    return file->GetClassID(localID);
}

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
    m_Remapper->Remove(instanceID);
    if (object != nullptr)
        object->SetPersistent(false);
}

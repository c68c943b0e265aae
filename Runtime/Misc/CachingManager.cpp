/*
 * Creates the process-wide cache manager under a lock and maps (url, version) requests to download
 * folders of the open cache. Lookups go through GetCachedFiles, which trusts the download's info
 * file; MarkAsUsed updates that file and the open cache's index together. A second list, built on
 * demand, holds separate Cache objects for the folders under the root, the open one included, and
 * it must be disposed before a cache folder is deleted.
 */
#include "Runtime/Misc/CachingManager.h"

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Misc/CacheInfoFiles.h"
#include "Runtime/Misc/CachePaths.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathUtility.h"

#include <set>

namespace
{
Mutex& CachingManagerMutex()
{
    static Mutex mutex;
    return mutex;
}

std::unique_ptr<CachingManager>& CachingManagerInstance()
{
    static std::unique_ptr<CachingManager> instance;
    return instance;
}
} // namespace

CachingManager& GetCachingManager()
{
    // The constructor runs under this lock while the instance is still null, so nothing it calls
    // may ask for the manager.
    MutexLock lock(CachingManagerMutex());
    std::unique_ptr<CachingManager>& instance = CachingManagerInstance();
    if (!instance)
        instance = std::make_unique<CachingManager>();
    return *instance;
}

void DestroyCachingManager()
{
    // Declared outside the locked block so that the manager is destroyed after the lock is
    // released; its destructor waits for scan threads.
    std::unique_ptr<CachingManager> instance;
    {
        MutexLock lock(CachingManagerMutex());
        instance = std::move(CachingManagerInstance());
    }
}

void CloseCachingManager()
{
    MutexLock lock(CachingManagerMutex());
    if (CachingManager* instance = CachingManagerInstance().get())
        instance->Close();
}

CachingManager::CachingManager() : m_CacheIndexBuilt(false), m_Enabled(false)
{
    OpenCache("Shared", kDefaultMaximumSpace);
    CleanCacheTempFolder();
    m_Enabled = true;
}

CachingManager::~CachingManager()
{
    DisposeCacheIndex();
    m_Current.reset();
}

void CachingManager::Close()
{
    m_Enabled = false;
    if (m_Current)
        m_Current->StopScan();
    for (const std::unique_ptr<Cache>& cache : m_CacheIndex)
        cache->StopScan();
}

void CachingManager::OpenCache(const std::string& name, int64_t maximumSpace)
{
    // Destroying the old cache joins its scan and invalidates references from GetCurrentCache.
    m_Current.reset();
    m_Current = std::make_unique<Cache>();
    const std::string folder = GetCacheRootSubPath(name, false);
    if (!folder.empty() && DirectoryExists(folder))
    {
        // WriteInfo finds the folder by the cache's name.
        m_Current->Init(name, false);
        // Opening renews the expiration: now + delay goes to disk, and the second Init reads it
        // back before it starts the scan. The oldest time is written as 0 here, since the index is
        // still empty, and the scan's end replaces it.
        m_Current->WriteInfo(true);
    }
    m_Current->SetMaximumAvailableDiskSpace(maximumSpace);
    m_Current->Init(name, true);
}

bool CachingManager::GetCachedFiles(const std::string& url, int version, std::vector<std::string>& paths)
{
    const std::string folder = GetCachePath(*m_Current, GetCacheFolderName(url, version), false);
    std::vector<std::string> names;
    if (folder.empty() || !ReadBundleInfo(folder, nullptr, &names))
        return false;
    // The caller's list stays untouched on failure. The listed files themselves are not checked
    // for existence.
    paths.clear();
    for (const std::string& name : names)
        paths.push_back(folder + "/" + name);
    return true;
}

bool CachingManager::IsVersionCached(const std::string& url, int version)
{
    std::vector<std::string> paths;
    return GetCachedFiles(url, version, paths);
}

bool CachingManager::MarkAsUsed(const std::string& url, int version)
{
    const std::string folder = GetCachePath(*m_Current, GetCacheFolderName(url, version), false);
    std::vector<std::string> names;
    if (folder.empty() || !ReadBundleInfo(folder, nullptr, &names))
        return false;
    const int64_t now = GetCacheTimeNow();
    // The file is rewritten whole, which is why the names were read. The same time goes to disk
    // and index, so a later scan restores the same order.
    WriteBundleInfo(folder, names, now);
    m_Current->MarkUsed(folder, now);
    return true;
}

void CachingManager::SetNoBackupFlag(const std::string& url, int version)
{
    std::vector<std::string> paths;
    if (GetCachedFiles(url, version, paths))
        for (const std::string& path : paths)
            SetNoBackupAttribute(path);
}

void CachingManager::ResetNoBackupFlag(const std::string& url, int version)
{
    std::vector<std::string> paths;
    if (GetCachedFiles(url, version, paths))
        for (const std::string& path : paths)
            RemoveNoBackupAttribute(path);
}

bool CachingManager::DeleteCache(const std::string& name)
{
    const std::string path = GetCacheRootSubPath(name, false);
    if (path.empty() || IsFileLocked(path))
        return false;
    // Ends the index's scans, which could otherwise still read or write inside the folder, and
    // invalidates references from GetCacheIndex. The open cache's own scan is not stopped here;
    // Cache::Clean does that before calling.
    DisposeCacheIndex();
    return RemovePathRecursive(path);
}

std::vector<std::unique_ptr<Cache>>& CachingManager::GetCacheIndex()
{
    if (m_CacheIndexBuilt)
        return m_CacheIndex;
    m_CacheIndexBuilt = true;
    std::set<std::string> entries;
    const std::string root = GetCacheRootPath();
    if (!root.empty())
        ListDirectory(root, entries);
    const int64_t now = GetCacheTimeNow();
    for (const std::string& entry : entries)
    {
        const std::string name = PathLastComponent(entry);
        if (name == "Temp" || !DirectoryExists(entry))
            continue;
        auto cache = std::make_unique<Cache>();
        cache->Init(name, true);
        // Init has set the expiration by the time it returns, so the scan need not be awaited.
        // With now at 1700000000, a stored 1699999999 is expired and 1700000000 is kept. A cache
        // without a valid info file got now + delay and stays.
        if (cache->GetExpirationTime() >= now)
        {
            m_CacheIndex.push_back(std::move(cache));
        }
        else
        {
            // The scan must be over before its folder goes.
            cache.reset();
            RemovePathRecursive(entry);
        }
    }
    return m_CacheIndex;
}

void CachingManager::DisposeCacheIndex()
{
    // Each Cache joins its scan as it is destroyed, so this can block. Clearing the flag makes the
    // next GetCacheIndex list the root afresh.
    m_CacheIndex.clear();
    m_CacheIndexBuilt = false;
}

void CleanCacheTempFolder()
{
    const std::string temp = GetCacheRootSubPath("Temp", false);
    if (temp.empty() || !DirectoryExists(temp))
        return;
    std::set<std::string> entries;
    ListDirectory(temp, entries);
    for (const std::string& entry : entries)
    {
        const std::string lock = PathJoin(entry, "__lock");
        // A "__lock" file alone does not keep an entry; it must also be reported as locked, so a
        // leftover file does not preserve an abandoned download.
        if (RegularFileExists(lock) && IsFileLocked(entry))
            continue;
        RemovePathRecursive(entry);
    }
}

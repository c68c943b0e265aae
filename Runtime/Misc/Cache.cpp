/*
 * Tracks the download folders of one cache in a multiset sorted by last-use time, with the sum of
 * their sizes. Init takes the name and expiration time, then starts a scan thread that passes the
 * folders through AddToIndex, writes the cache's info file and sets m_Ready. FreeSpace evicts from
 * the old end of the set, and MarkUsed re-sorts an entry under its new time. The scan is joined
 * before m_Mutex is taken, because it needs that mutex to finish.
 */
#include "Runtime/Misc/Cache.h"

#include "Runtime/Misc/CacheInfoFiles.h"
#include "Runtime/Misc/CachePaths.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <climits>
#include <cstdlib>

std::string GetCachePath(const Cache& cache, const std::string& sub, bool create)
{
    return GetCacheRootSubPath(sub.empty() ? cache.GetName() : cache.GetName() + "/" + sub, create);
}

Cache::Cache()
    : m_ExpirationTime(INT32_MAX), m_SpaceOccupied(0), m_MaximumAvailableDiskSpace(0),
      m_ExpirationDelay(kMaximumExpirationDelay), m_Ready(false)
{
}

Cache::~Cache()
{
    // The scan thread works on this object through a raw pointer, so it must have ended before the
    // members go.
    StopScan();
    MutexLock lock(m_Mutex);
    m_Index.clear();
}

void Cache::StopScan()
{
    // The scan loop tests m_Ready before each folder, so it ends there instead of measuring the
    // rest.
    m_Ready = true;
    m_ScanThread.StopAndJoin(true);
}

bool Cache::Init(const std::string& name, bool scan)
{
    m_Name = name;
    m_ExpirationTime = static_cast<int32_t>(GetCacheTimeNow() + m_ExpirationDelay);
    int64_t stored = 0;
    if (ReadCacheInfo(GetCachePath(*this, "__info", false), &stored, nullptr))
        m_ExpirationTime = static_cast<int32_t>(stored);
    if (scan)
    {
        m_ScanThread.StopAndJoin(true);
        // Cleared after the join, as an ending scan sets it to true, and before the start, as the
        // new scan would stop at its first entry.
        m_Ready = false;
        {
            MutexLock lock(m_Mutex);
            m_SpaceOccupied = 0;
            m_Index.clear();
        }
        m_ScanThread.SetName("TovakCacheScan");
        m_ScanThread.Start(&Cache::ScanThread, this);
    }
    return true;
}

void* Cache::ScanThread(void* self)
{
    Cache& cache = *static_cast<Cache*>(self);
    std::set<std::string> entries;
    const std::string folder = GetCachePath(cache, "", false);
    if (!folder.empty())
        ListDirectory(folder, entries);
    for (const std::string& entry : entries)
    {
        if (cache.m_Ready || cache.m_ScanThread.IsQuitSignaled())
            break;
        if (DirectoryExists(entry))
            cache.AddToIndex(entry, GetFolderSize(entry));
    }
    MutexLock lock(cache.m_Mutex);
    // WriteInfo locks m_Mutex again under this lock, so the mutex must allow re-entry by its own
    // thread.
    cache.WriteInfo(false);
    cache.m_Ready = true;
    return nullptr;
}

void Cache::WriteInfo(bool refresh)
{
    const std::string folder = GetCachePath(*this, "", false);
    if (folder.empty() || !DirectoryExists(folder))
        return;
    if (refresh)
        m_ExpirationTime = static_cast<int32_t>(GetCacheTimeNow() + m_ExpirationDelay);
    MutexLock lock(m_Mutex);
    const int64_t oldest = m_Index.empty() ? 0 : m_Index.begin()->lastUsed;
    WriteCacheInfo(PathJoin(folder, "__info"), m_ExpirationTime, oldest);
}

void Cache::AddToIndex(const std::string& path, int64_t size)
{
    int64_t time = 0;
    if (!ReadBundleInfo(path, &time, nullptr))
        time = 0;
    // With a delay of 12960000 and now at 1700000000, a download last used before 1687040000 is
    // deleted. Time 0, set when the info file is not valid, is exempt but sorts ahead of dated
    // entries for eviction.
    if (time > 0 && time < GetCacheTimeNow() - m_ExpirationDelay)
    {
        RemovePathRecursive(path);
        return;
    }
    const std::string last = PathLastComponent(path);
    const size_t at = last.rfind('@');
    CacheEntry entry;
    entry.path = path;
    entry.size = static_cast<int32_t>(size);
    entry.version = at == std::string::npos ? 0 : StringToInt(last.substr(at + 1));
    entry.lastUsed = static_cast<int32_t>(time);
    MutexLock lock(m_Mutex);
    m_SpaceOccupied += size;
    m_Index.insert(entry);
}

bool Cache::FreeSpace(int64_t needed)
{
    MutexLock lock(m_Mutex);
    auto it = m_Index.begin();
    // With a maximum of 100, 90 occupied and 30 needed, 10 are free; evicting an entry of 25
    // leaves 35 and ends the loop. A folder already gone from disk just gives its size back.
    while (it != m_Index.end() && m_MaximumAvailableDiskSpace - m_SpaceOccupied < needed)
    {
        const bool gone = !DirectoryExists(it->path);
        if (gone || (!IsFileLocked(it->path) && RemovePathRecursive(it->path)))
        {
            m_SpaceOccupied -= it->size;
            it = m_Index.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return m_MaximumAvailableDiskSpace - m_SpaceOccupied >= needed;
}

void Cache::MarkUsed(const std::string& path, int64_t time)
{
    MutexLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->path != path)
            continue;
        // The set is ordered by lastUsed and its elements are const, so a new time takes a copy,
        // an erase and an insert.
        CacheEntry entry = *it;
        m_Index.erase(it);
        entry.lastUsed = static_cast<int32_t>(time);
        m_Index.insert(entry);
        return;
    }
}

bool Cache::Clean()
{
    // Joining under m_Mutex would deadlock with a scan waiting in AddToIndex.
    if (!m_Ready)
        m_ScanThread.StopAndJoin(true);
    // The manager first: its making takes the singleton's lock, which must not nest in ours.
    CachingManager& manager = GetCachingManager();
    MutexLock lock(m_Mutex);
    const bool deleted = manager.DeleteCache(m_Name);
    if (deleted)
    {
        m_SpaceOccupied = 0;
        m_Index.clear();
    }
    return deleted;
}

void Cache::SetExpirationDelay(int32_t seconds)
{
    m_ExpirationDelay = seconds;
    if (seconds > kMaximumExpirationDelay)
    {
        ErrorString(FormatString("Cache expiration may not be higher then %d", kMaximumExpirationDelay).c_str());
        m_ExpirationDelay = kMaximumExpirationDelay;
    }
    WriteInfo(true);
}

int64_t Cache::GetSpaceOccupied()
{
    MutexLock lock(m_Mutex);
    return m_SpaceOccupied;
}

std::multiset<CacheEntry, CacheEntryByLastUse> Cache::GetIndex()
{
    MutexLock lock(m_Mutex);
    return m_Index;
}

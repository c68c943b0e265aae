#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

// One cached download: its folder, size, version and last use (seconds since 1970).
struct CacheEntry
{
    std::string path;
    int32_t size = 0;
    int32_t version = 0;
    int32_t lastUsed = 0;
};

struct CacheEntryByLastUse
{
    bool operator()(const CacheEntry& a, const CacheEntry& b) const { return a.lastUsed < b.lastUsed; }
};

// One cache folder of the web cache: an index of its downloads ordered by last use (built by a
// scan thread), the space budget with eviction of the least recently used downloads, and expiry.
// The index and the occupied space change only under the cache's mutex.
class Cache
{
public:
    static constexpr int32_t kMaximumExpirationDelay = 12960000;

    Cache();
    // Stops the scan and joins it.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Always true; every caller asks for the scan.
    bool Init(const std::string& name, bool scan);
    // Only when the cache folder exists; refresh first moves the expiration to now + delay.
    void WriteInfo(bool refresh);
    void AddToIndex(const std::string& path, int64_t size);
    // Evicts least recently used downloads (skipping locked or undeletable ones) until needed
    // bytes are free; true when they are.
    bool FreeSpace(int64_t needed);
    void MarkUsed(const std::string& path, int64_t time);
    bool Clean();
    void SetExpirationDelay(int32_t seconds);
    void SetMaximumAvailableDiskSpace(int64_t bytes) { m_MaximumAvailableDiskSpace = bytes; }
    // Waits for the index scan to end (tests and shutdown); the scan is not stopped early.
    void WaitForScan() { m_ScanThread.StopAndJoin(false); }
    // Shutdown: the scan is stopped and joined; the cache stays usable for whoever still holds it.
    void StopScan();

    const std::string& GetName() const { return m_Name; }
    bool IsReady() const { return m_Ready.load(); }
    int32_t GetExpirationTime() const { return m_ExpirationTime; }
    void SetExpirationTime(int32_t time) { m_ExpirationTime = time; }
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    int64_t GetSpaceOccupied();
    int64_t GetMaximumAvailableDiskSpace() const { return m_MaximumAvailableDiskSpace; }
    int64_t GetSpaceFree() { return m_MaximumAvailableDiskSpace - GetSpaceOccupied(); }
    // A copy of the index in last-use order.
    std::multiset<CacheEntry, CacheEntryByLastUse> GetIndex();

private:
    static void* ScanThread(void* self);

    std::string m_Name;
    // Read by the scan thread and the decompression threads while the main thread may set them.
    std::atomic<int32_t> m_ExpirationTime;
    int64_t m_SpaceOccupied;
    std::atomic<int64_t> m_MaximumAvailableDiskSpace;
    std::atomic<int32_t> m_ExpirationDelay;
    Thread m_ScanThread;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    std::multiset<CacheEntry, CacheEntryByLastUse> m_Index;
};

// GetCacheRootSubPath of the cache's name joined with sub.
std::string GetCachePath(const Cache& cache, const std::string& sub, bool create);

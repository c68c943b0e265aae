#pragma once

#include "Runtime/Misc/Cache.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AsyncCachedTovakWebStream;

// Owner of the web cache: the one open cache ("Shared"), the enabled switch and, on demand, an
// index of every cache folder under the root.
class CachingManager
{
public:
    static constexpr int64_t kDefaultMaximumSpace = INT64_MAX;

    // Opens "Shared" with its scan, cleans the temporary folder, enables the cache.
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    void OpenCache(const std::string& name, int64_t maximumSpace);
    Cache& GetCurrentCache() { return *m_Current; }

    bool IsVersionCached(const std::string& url, int version);
    // A queued load of the cached download (AsyncCachedTovakWebStream.cpp); the caller holds the
    // creator's reference.
    AsyncCachedTovakWebStream* LoadFromCache(const std::string& url, int version);
    bool MarkAsUsed(const std::string& url, int version);
    void SetNoBackupFlag(const std::string& url, int version);
    void ResetNoBackupFlag(const std::string& url, int version);
    // Deletes the cache folder with its contents unless a file in it is locked.
    bool DeleteCache(const std::string& name);
    // Every cache folder under the root except "Temp"; expired caches are deleted instead.
    std::vector<std::unique_ptr<Cache>>& GetCacheIndex();
    void DisposeCacheIndex();

    // The scans of the open cache and of the index stop; caching is switched off.
    void Close();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

private:
    // The listed files of a cached download, addressed inside its folder; false when its info
    // file is not valid.
    bool GetCachedFiles(const std::string& url, int version, std::vector<std::string>& paths);

    std::unique_ptr<Cache> m_Current;
    std::vector<std::unique_ptr<Cache>> m_CacheIndex;
    bool m_CacheIndexBuilt;
    std::atomic<bool> m_Enabled;
};

// Made on first use; any thread may ask.
CachingManager& GetCachingManager();
// Tests: the next GetCachingManager makes a new one.
void DestroyCachingManager();
// Shutdown, once nothing writes into the cache any more (the web streams are stopped): the scans
// end and caching is switched off. The manager itself is kept, not freed, because a download or a
// cached load that a script still holds may ask it for its cache until the process ends. Without
// a manager nothing is made.
void CloseCachingManager();

// Every entry of the root's "Temp" survives only while a download holds its "__lock".
void CleanCacheTempFolder();

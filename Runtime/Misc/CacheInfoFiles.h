#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The "__info" files of the web cache. A download folder's file holds "-1", the last-use time,
// the file count and one name per line; a cache folder's file holds the cache's expiration time,
// the constant 1 and the oldest last-use time in its index.

// Bytes written; 0 on failure. The form without a time uses the current time.
size_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time);
size_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& names);
// True when the folder's info file is valid; time and names may be null.
bool ReadBundleInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names);

// Writes "%llu\n%d\n%llu\n" (expiration sign-extended, 1, oldest); false when it cannot be opened.
bool WriteCacheInfo(const std::string& path, int32_t expiration, int64_t oldest);
bool ReadCacheInfo(const std::string& path, int64_t* expiration, int64_t* oldest);

// Seconds since 1970.
int64_t GetCacheTimeNow();

#pragma once

#include <cstdint>
#include <string>

// Folder layout of the web cache: root = Library + "/TovakCache", one folder per cache below it,
// one folder per download in a cache, and "Temp" for downloads in progress.

// Empty when the platform gives no Library folder.
std::string GetCacheRootPath();
// root + "/" + sub (the root itself for an empty sub). With create the folder and its missing
// parents are made; empty when that fails, and always empty without a root.
std::string GetCacheRootSubPath(const std::string& sub, bool create);
// A new, created folder named by 32 hexadecimal digits of a new UUID inside the root's "Temp";
// empty when it cannot be made.
std::string GetCacheTempFolder();
// The 40-digit download folder name of (url, version): the SHA-1 of the URL's last path
// component cut at its first "?", with "@<version>" appended when version is not 0.
std::string GetCacheFolderName(const std::string& url, int version);

// Makes the folder and its missing parents (0755); false over a regular file.
bool CreateDirectoryRecursive(const std::string& path);
// Bytes of all files below the folder; 0 for a path that is not a folder.
int64_t GetFolderSize(const std::string& path);

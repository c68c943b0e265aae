/*
 * Builds the cache's paths and folder names, creates folders and measures them. An empty string
 * stands for failure and is passed up from GetCacheRootPath through GetCacheRootSubPath to the
 * callers, which must test for it before touching the disk.
 */
#include "Runtime/Misc/CachePaths.h"

#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Misc/SHA1.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathUtility.h"
#include "Runtime/Utilities/UUID.h"

#include <cstdio>
#include <set>

std::string GetCacheRootPath()
{
    const std::string library = GetStandardFolderPath(kStandardFolderLibrary);
    if (library.empty())
        return std::string();
    return library + "/TovakCache";
}

std::string GetCacheRootSubPath(const std::string& sub, bool create)
{
    const std::string root = GetCacheRootPath();
    // Without a root the path would land at the top of the file system.
    if (root.empty())
        return std::string();
    const std::string path = sub.empty() ? root : root + "/" + sub;
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

std::string GetCacheTempFolder()
{
    uint8_t bytes[16];
    MakeUUIDBytes(bytes);
    return GetCacheRootSubPath("Temp/" + UUIDBytesToHex(bytes), true);
}

std::string GetCacheFolderName(const std::string& url, int version)
{
    // "files/pack.bin?x=1" with version 3 is hashed as "pack.bin@3", with version 0 as "pack.bin".
    // Host and directories do not take part, so URLs that differ just there share a folder.
    std::string name = url;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t query = name.find('?');
    if (query != std::string::npos)
        name.resize(query);
    if (version != 0)
    {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "@%d", version);
        name += suffix;
    }
    return SHA1HexString(name.data(), name.size());
}

bool CreateDirectoryRecursive(const std::string& path)
{
    const std::string parent = PathParentDirectory(path);
    // Recursion climbs until a parent exists. With "/a" present, "/a/b/c" first makes "/a/b" and
    // then itself. A relative path whose first folder is missing ends at a name without a slash
    // and fails.
    if (parent.empty() ? path.find('/') == 0 : DirectoryExists(parent))
    {
        if (DirectoryExists(path))
            return true;
        if (RegularFileExists(path))
            return false;
        return CreateDirectoryIfMissing(path);
    }
    if (path.find('/') == std::string::npos)
        return false;
    return CreateDirectoryRecursive(parent) && CreateDirectoryIfMissing(path);
}

int64_t GetFolderSize(const std::string& path)
{
    if (!DirectoryExists(path))
        return 0;
    std::set<std::string> entries;
    ListDirectory(path, entries);
    int64_t total = 0;
    for (const std::string& entry : entries)
    {
        // Subfolders are summed recursively, and info files count like other files.
        if (DirectoryExists(entry))
            total += GetFolderSize(entry);
        else
            total += static_cast<int64_t>(GetFileLength(entry));
    }
    return total;
}

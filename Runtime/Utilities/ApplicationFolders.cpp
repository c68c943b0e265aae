/*
 * Builds the folder paths the program uses and creates those it writes into. Relative paths
 * resolve against one shared base string, which SetApplicationBaseFolder replaces without a lock,
 * so it must run before other threads read it. The caches and documents getters touch the disk on
 * each call, while the data and streaming-assets getters join names without creating anything.
 */
#include "Runtime/Utilities/ApplicationFolders.h"

#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathUtility.h"

namespace
{
std::string& BaseFolder()
{
    // Built on the first call, so use from another file's static initialisation still finds a
    // constructed string.
    static std::string folder;
    return folder;
}

bool CreateDirectoryWithParents(const std::string& path)
{
    if (DirectoryExists(path))
        return true;
    const std::string parent = PathParentDirectory(path);
    // Missing parents are made from the top down: for /a/b/c with only /a present, b is made
    // before c. An empty parent or one equal to the path ends the recursion.
    if (!parent.empty() && parent != path && !CreateDirectoryWithParents(parent))
        return false;
    return CreateDirectoryIfMissing(path);
}

std::string EnsuredFolder(const std::string& folder)
{
    if (folder.empty() || !CreateDirectoryWithParents(folder))
        return std::string();
    return folder;
}
} // namespace

void SetApplicationBaseFolder(const std::string& path)
{
    BaseFolder() = path;
}

const std::string& GetApplicationBaseFolder()
{
    return BaseFolder();
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string MakeAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    return PathJoin(GetApplicationBaseFolder(), path);
}

std::string GetDataFolderPath()
{
    return PathJoin(GetApplicationBundlePath(), "Data");
}

std::string GetStreamingAssetsPath()
{
    return PathJoin(GetDataFolderPath(), "Raw");
}

std::string GetTemporaryCachePath()
{
    return EnsuredFolder(GetCachesFolderPath());
}

std::string GetPersistentDataPath()
{
    return EnsuredFolder(GetDocumentsFolderPath());
}

bool CreateSandboxFolders()
{
    const std::string library = GetStandardFolderPath(kStandardFolderLibrary);
    if (library.empty())
        return true;
    bool created = true;
    for (const std::string& folder :
         {GetDocumentsFolderPath(), PathJoin(library, "Preferences"), GetCachesFolderPath()})
    {
        if (CreateDirectoryWithParents(folder))
            continue;
        ErrorString(("Could not create the sandbox folder '" + folder + "'").c_str());
        created = false;
    }
    return created;
}

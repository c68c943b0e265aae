/*
 * Works out the bundle path and the sandbox folders from settings kept in one process-wide state.
 * The bundle path is resolved once and cached, while the sandbox root is stored as given and
 * resolved again on each query. The standard folders are text built on that root; nothing here
 * creates them or checks that they exist.
 */
#include "Platform/Foundation/PlatformFolders.h"

#include "Runtime/Threads/Mutex.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
// The mutex guards all the other fields. Getters return copies, so no caller holds a reference
// into the state after the lock is released.
struct FolderState
{
    Mutex mutex;
    bool bundleCached = false;
    std::string bundlePath;
    bool rootSet = false;
    std::string sandboxRoot;
};

FolderState& GetFolderState()
{
    static FolderState state;
    return state;
}

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // An executable directly in the root folder gives "/" rather than an empty string.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string WithoutTrailingSlashes(std::string path)
{
    // Stops at one character so that the root "/" survives: "/data//" becomes "/data", "//"
    // becomes "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string MakeAbsoluteAgainstWorkingDirectory(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return std::string();
    std::string result(buffer);
    // The working directory ends in a slash only when it is the root; "data" becomes "/data" there
    // and "/home/data" under "/home".
    if (result.back() != '/')
        result += '/';
    return result + path;
}
} // namespace

void SetApplicationBundlePath(const std::string& path)
{
    FolderState& state = GetFolderState();
    MutexLock lock(state.mutex);
    state.bundlePath = WithoutTrailingSlashes(MakeAbsoluteAgainstWorkingDirectory(path));
    // An empty path clears the flag, so the next query computes the executable's folder again.
    state.bundleCached = !path.empty();
}

std::string GetApplicationBundlePath()
{
    FolderState& state = GetFolderState();
    MutexLock lock(state.mutex);
    if (!state.bundleCached)
    {
        state.bundlePath = ExecutableFolder();
        state.bundleCached = true;
    }
    return state.bundlePath;
}

void SetSandboxRootFolder(const std::string& path)
{
    FolderState& state = GetFolderState();
    MutexLock lock(state.mutex);
    state.sandboxRoot = path;
    state.rootSet = true;
}

std::string GetSandboxRootFolder()
{
    FolderState& state = GetFolderState();
    std::string root;
    {
        MutexLock lock(state.mutex);
        // A root set to the empty string still counts as set: it switches the folders off and
        // hides the environment variable.
        if (state.rootSet)
            root = state.sandboxRoot;
        else if (const char* fromEnvironment = std::getenv("TOVAK_SANDBOX_ROOT"))
            root = fromEnvironment;
    }
    if (root.empty())
        return root;
    // Resolved on each query, so a relative root follows later changes of the working directory.
    return WithoutTrailingSlashes(MakeAbsoluteAgainstWorkingDirectory(root));
}

std::string GetStandardFolderPath(int kind)
{
    const std::string root = GetSandboxRootFolder();
    if (root.empty())
        return root;
    // With the root "/" the base is empty, which gives "/Library" instead of "//Library".
    const std::string base = root == "/" ? std::string() : root;
    switch (kind)
    {
        case kStandardFolderLibrary: return base + "/Library";
        case kStandardFolderDocuments: return base + "/Documents";
        case kStandardFolderCaches: return base + "/Library/Caches";
        default: return std::string();
    }
}

std::string GetCachesFolderPath()
{
    return GetStandardFolderPath(kStandardFolderCaches);
}

std::string GetDocumentsFolderPath()
{
    return GetStandardFolderPath(kStandardFolderDocuments);
}

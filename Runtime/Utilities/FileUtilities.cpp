/*
 * Reads, writes, lists and removes files and folders, reporting failure through return values. The
 * whole-file readers open a stdio handle, ask LengthOfOpenFile for a size and refuse what it
 * rejects; scoped owners close their handles on each return path. Listing skips hidden and
 * temporary names, so IsFileLocked, which builds on it, ignores those entries below a folder,
 * while RemovePathRecursive reads the folder itself and removes them too. Existence checks use
 * stat, which follows links; removal uses lstat, which does not.
 */
#include "Runtime/Utilities/FileUtilities.h"

#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdio>
#include <dirent.h>
#include <exception>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ScopedFile = std::unique_ptr<std::FILE, FileCloser>;

struct DirectoryCloser
{
    void operator()(DIR* directory) const { closedir(directory); }
};
using ScopedDirectory = std::unique_ptr<DIR, DirectoryCloser>;

bool IsSkippedListingName(const char* name)
{
    const std::string text(name);
    if (text.empty() || text[0] == '.')
        return true;
    if (CompareIgnoreCase(text.c_str(), "cvs") == 0)
        return true;
    if (text.back() == '~')
        return true;
    // The length check keeps the pointer inside the text: for "a.tmp", 5 - 4 = 1 starts the
    // comparison at the dot.
    if (text.size() >= 4 && CompareIgnoreCase(text.c_str() + text.size() - 4, ".tmp") == 0)
        return true;
    return false;
}

// Larger files are not read whole into memory; no data file of the engine comes near it.
constexpr long long kMaxWholeFileLength = 1LL << 30;

// The length of an open regular file, or -1 for folders, devices, pipes and lengths past the
// whole-file limit (whose reads would block, fail or exhaust memory).
long LengthOfOpenFile(std::FILE* file)
{
    struct stat status;
    // Asking the open handle rather than the path ties the answer to the same file that is then
    // read.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    // A file of exactly 1073741824 bytes still passes; one byte more is refused.
    if (status.st_size < 0 || static_cast<long long>(status.st_size) > kMaxWholeFileLength)
        return -1;
    return static_cast<long>(status.st_size);
}
} // namespace

size_t GetFileLength(const std::string& path)
{
    ScopedFile file(OpenFileWithMode(path, kFileReadMode));
    if (!file)
        return 0;
    const long length = LengthOfOpenFile(file.get());
    return length < 0 ? 0 : static_cast<size_t>(length);
}

bool ReadFileToString(std::string& contents, const std::string& path)
{
    ScopedFile file(OpenFileWithMode(path, kFileReadMode));
    if (!file)
        return false;
    const long length = LengthOfOpenFile(file.get());
    if (length < 0)
        return false;
    // Reading goes into a local string that is swapped in at the end, so the caller's contents
    // stay untouched on failure.
    std::string read;
    try
    {
        // A failed allocation becomes a false result here instead of an exception in the caller.
        read.resize(static_cast<size_t>(length));
    }
    catch (const std::exception&)
    {
        return false;
    }
    if (length > 0 && std::fread(read.data(), 1, read.size(), file.get()) != read.size())
        return false;
    contents.swap(read);
    return true;
}

bool ReadFileIntoBuffer(const std::string& path, void* buffer, size_t length)
{
    ScopedFile file(OpenFileWithMode(path, kFileReadMode));
    if (!file)
        return false;
    const long fileLength = LengthOfOpenFile(file.get());
    // A longer file is accepted and just its first length bytes are read; a length of 0 succeeds
    // without reading.
    if (fileLength < 0 || static_cast<size_t>(fileLength) < length)
        return false;
    return std::fread(buffer, 1, length, file.get()) == length;
}

bool WriteBufferToFile(const void* buffer, size_t length, const std::string& path)
{
    File file;
    if (!file.Open(path, kFileWriteMode))
        return false;
    const bool written = file.Write(buffer, static_cast<int>(length));
    file.Close();
    return written;
}

bool DirectoryExists(const std::string& path)
{
    struct stat status;
    return stat(MakeAbsolutePath(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool RegularFileExists(const std::string& path)
{
    struct stat status;
    return stat(MakeAbsolutePath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool CreateDirectoryIfMissing(const std::string& path)
{
    if (RegularFileExists(path))
        return false;
    if (DirectoryExists(path))
        return true;
    return mkdir(MakeAbsolutePath(path).c_str(), 0755) == 0;
}

bool ListDirectory(const std::string& path, std::set<std::string>& paths)
{
    ScopedDirectory directory(opendir(MakeAbsolutePath(path).c_str()));
    if (!directory)
        return false;
    while (const dirent* entry = readdir(directory.get()))
    {
        // "." and ".." fall under the leading-dot rule.
        if (IsSkippedListingName(entry->d_name))
            continue;
        paths.insert(PathJoin(path, entry->d_name));
    }
    return true;
}

bool RemovePathRecursive(const std::string& path)
{
    const std::string absolute = MakeAbsolutePath(path);
    struct stat status;
    // lstat describes a link itself, so a link to a folder fails the folder test and goes to
    // unlink, leaving its target alone.
    if (lstat(absolute.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
        return unlink(absolute.c_str()) == 0;

    {
        // The enclosing block closes the directory handle before rmdir runs.
        ScopedDirectory directory(opendir(absolute.c_str()));
        if (!directory)
            return false;
        while (const dirent* entry = readdir(directory.get()))
        {
            const std::string name(entry->d_name);
            // Following ".." would climb out of the folder and delete its surroundings.
            if (name == "." || name == "..")
                continue;
            if (!RemovePathRecursive(PathJoin(absolute, name)))
                return false;
        }
    }
    return rmdir(absolute.c_str()) == 0;
}

bool IsFileLocked(const std::string& path)
{
    if (DirectoryExists(path))
    {
        std::set<std::string> entries;
        if (!ListDirectory(path, entries))
            return false;
        for (const std::string& entry : entries)
            if (IsFileLocked(entry))
                return true;
        return false;
    }
    if (!RegularFileExists(path))
        return false;

    File file;
    if (!file.Open(path, kFileReadMode))
        return true;
    // The lock is requested without waiting, as a probe. flock ties locks to each open, so a lock
    // this process holds through another File also shows as taken, as does a shared one.
    const bool gotLock = file.Lock(kFileLockExclusive, false);
    if (gotLock)
        file.Lock(kFileUnlock, false);
    file.Close();
    return !gotLock;
}

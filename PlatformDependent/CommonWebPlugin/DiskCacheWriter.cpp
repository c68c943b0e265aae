/*
 * Stages a download in a temporary folder and renames that folder into the cache when it is
 * committed. WritePiece maps pieces of the payload to the byte ranges of the stream's entries, and
 * keeps its place between calls in the open file, its name and the completion flags. Commit adds
 * the info file, removes an older copy and renames; Discard, which the destructor also runs,
 * deletes a folder that was not moved. Failures after construction go to the stream passed in.
 */
#include "PlatformDependent/CommonWebPlugin/DiskCacheWriter.h"

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Misc/CacheInfoFiles.h"
#include "Runtime/Misc/CachePaths.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathUtility.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char kCacheFileError[] = "Couldn't write to cache file!";
}

DiskCacheWriter::DiskCacheWriter(const std::string& url, uint32_t version)
    : m_TempFolder(GetCacheTempFolder()), m_Url(url), m_Version(version), m_BytesWritten(0)
{
    // No error can be set here, as there is no stream yet; WritePiece reports the empty folder
    // name when the first bytes come.
    if (m_TempFolder.empty())
        return;
    if (m_LockFile.Open(PathJoin(m_TempFolder, "__lock"), kFileWriteMode))
        m_LockFile.Lock(kFileLockExclusive, false);
}

DiskCacheWriter::~DiskCacheWriter()
{
    Discard();
}

void DiskCacheWriter::Discard()
{
    m_CacheFile.Close();
    m_CurrentFileName.clear();
    // After a successful Commit the folder has been renamed and no longer exists under this name,
    // so the destructor leaves the cached copy alone.
    if (m_TempFolder.empty() || !DirectoryExists(m_TempFolder))
        return;
    m_LockFile.Close();
    RemovePathRecursive(m_TempFolder);
}

bool DiskCacheWriter::EnsureSpace(int64_t needed, FileStream& stream)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    if (cache.GetSpaceFree() < needed && !cache.FreeSpace(needed))
    {
        stream.SetError("Not enough space in cache to write file.");
        return false;
    }
    return true;
}

bool DiskCacheWriter::IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        // Whole path components are compared: "a/../b" is refused for its middle part, while
        // "a..b" is an ordinary name and passes.
        size_t stop = name.find('/', start);
        if (stop == std::string::npos)
            stop = name.size();
        if (name.compare(start, stop - start, "..") == 0)
            return false;
        start = stop + 1;
    }
    return true;
}

void DiskCacheWriter::WritePiece(FileStream& stream, uint32_t base, const uint8_t* bytes, size_t length)
{
    // Without a temporary folder a name would be taken against the application folder.
    if (m_TempFolder.empty())
    {
        stream.SetError(kCacheFileError);
        return;
    }
    const std::vector<FileStreamEntry>& files = stream.GetFiles();
    // Growing keeps the flags from earlier calls, so entry indices must stay stable between
    // pieces.
    m_Completed.resize(files.size(), false);
    const int64_t n = static_cast<int64_t>(length);
    bool passComplete = false;
    bool progressed = true;
    while (!passComplete && progressed)
    {
        passComplete = true;
        progressed = false;
        for (size_t i = 0; i < files.size(); ++i)
        {
            const FileStreamEntry& entry = files[i];
            if (m_Completed[i])
                continue;
            // The entry's range relative to this piece, cut off at 0. With base 1000, length 500
            // and an entry 900 to 1200 this gives 0 to 200, so count is 200 and fileOffset is 100.
            // The subtraction is done in 64 bits because an entry may start before base.
            const int64_t relStart = std::max<int64_t>(static_cast<int64_t>(entry.start) - base, 0);
            const int64_t relEnd = std::max<int64_t>(static_cast<int64_t>(entry.end) - base, 0);
            if (relStart >= n || relEnd <= 0)
                continue;
            if (entry.name != m_CurrentFileName || !m_CacheFile.IsOpen())
            {
                if (m_CacheFile.IsOpen())
                {
                    // Another file is still open, so this entry waits for the next pass. With
                    // entries 100 to 200 and 0 to 100, the second left open by an earlier piece, a
                    // piece covering 50 to 200 first finishes the second entry and then writes the
                    // first.
                    passComplete = false;
                    continue;
                }
                if (!IsSafeEntryName(entry.name) ||
                    !m_CacheFile.Open(PathJoin(m_TempFolder, entry.name), kFileWriteMode, kFileOpenSilent))
                {
                    stream.SetError(kCacheFileError);
                    // Marked as completed although nothing was stored, so that neither a further
                    // pass nor a later piece tries to open it again.
                    m_Completed[i] = true;
                    continue;
                }
                m_CurrentFileName = entry.name;
            }
            const int64_t count = std::min(n - relStart, relEnd - relStart);
            const int64_t fileOffset = static_cast<int64_t>(base) + relStart - entry.start;
            if (count > 0 &&
                !m_CacheFile.WriteAt(static_cast<int>(fileOffset), bytes + relStart, static_cast<int>(count)))
                stream.SetError(kCacheFileError);
            m_BytesWritten += static_cast<int32_t>(std::max<int64_t>(count, 0));
            progressed = true;
            // The entry ends within this piece. Otherwise the file stays open, and the next piece
            // goes on in it without truncating it.
            if (relEnd <= n)
            {
                m_CacheFile.Close();
                m_CurrentFileName.clear();
                m_Completed[i] = true;
            }
        }
    }
    // Overlapping entries could wait for each other for ever; their bytes cannot all be stored.
    if (!passComplete)
        stream.SetError(kCacheFileError);
}

void DiskCacheWriter::Commit(FileStream& stream)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    GetCachePath(cache, "", true);

    std::vector<std::string> names;
    for (const FileStreamEntry& entry : stream.GetFiles())
        names.push_back(entry.name);
    const size_t infoLength = WriteBundleInfo(m_TempFolder, names);
    if (infoLength == 0)
    {
        stream.SetError("Couldn't write cache header file.");
        return;
    }
    // The info file counts towards the size that is entered in the cache index below.
    m_BytesWritten += static_cast<int32_t>(infoLength);

    const std::string dest = GetCachePath(cache, GetCacheFolderName(m_Url, static_cast<int>(m_Version)), false);
    // The old folder has to go first, since a directory cannot be renamed onto one that still has
    // files in it.
    if (dest.empty() || (DirectoryExists(dest) && !RemovePathRecursive(dest)))
    {
        stream.SetError("Couldn't remove existing cached file.");
        return;
    }

    // The lock file lies inside the folder about to be moved, so it is closed and deleted first
    // and does not end up in the cache.
    m_LockFile.Close();
    RemovePathRecursive(PathJoin(m_TempFolder, "__lock"));
    if (std::rename(MakeAbsolutePath(m_TempFolder).c_str(), MakeAbsolutePath(dest).c_str()) != 0)
    {
        // The temporary folder is still in place here, and Discard or the destructor removes it.
        stream.SetError("Couldn't move cache data into place.");
        return;
    }

    for (const std::string& name : names)
        SetNoBackupAttribute(dest + "/" + name);
    ConsolePrintf("%s cached to %s\n", m_Url.c_str(), dest.c_str());
    // Indexed last, so a download that failed at an earlier step gets no index entry.
    cache.AddToIndex(dest, m_BytesWritten);
}

/*
 * Covers the download cache on disk, from the SHA-1 digest and the info files up to the manager
 * that scans, evicts and cleans. The WebCache tests work in a temporary sandbox: they first lay
 * out folders with MakeDownload and then start the manager, whose scan indexes what it finds, so
 * the folders have to exist beforehand. The tests without the fixture check digests and the way
 * cache paths are built.
 */
#include "Runtime/Misc/CachingManager.h"

#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Misc/CacheInfoFiles.h"
#include "Runtime/Misc/CachePaths.h"
#include "Runtime/Misc/SHA1.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

TEST(SHA1, KnownDigests)
{
    struct Case
    {
        std::string text;
        const char* digest;
    };
    // SHA-1 pads a message with one byte and an 8-byte length up to a multiple of 64. So 56 bytes
    // need 65 and spill into a second block, 64 bytes fill one block and leave the padding for
    // another, and the last text runs through many blocks.
    const std::vector<Case> cases = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first padding block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SHA1HexString(c.text.data(), c.text.size()), c.digest) << c.text.size();
}

TEST(WebCachePaths, FolderNameFromTheUrlsLastComponent)
{
    // What gets hashed is the last path component without the query. Version 3 adds "@3" to it,
    // while version 0 leaves the name plain.
    const std::string plain = "b.bundle";
    const std::string versioned = "b.bundle@3";
    EXPECT_EQ(GetCacheFolderName("http://host/a/b.bundle?x=1", 0), SHA1HexString(plain.data(), plain.size()));
    EXPECT_EQ(GetCacheFolderName("http://host/a/b.bundle?x=1", 3), SHA1HexString(versioned.data(), versioned.size()));
    // Another folder, the same file name: the same download folder.
    EXPECT_EQ(GetCacheFolderName("https://other/z/b.bundle", 3), GetCacheFolderName("http://host/a/b.bundle?x=1", 3));
    // A name without any slash is its own last component, and the 20 digest bytes give 40 hex
    // digits.
    EXPECT_EQ(GetCacheFolderName("b.bundle", 0).size(), 40u);
}

namespace
{
class WebCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is global, so one left from an earlier test has to go before the root
        // changes; the next GetCachingManager call then starts with the new folder.
        DestroyCachingManager();
        SetSandboxRootFolder(m_Folder.Path());
    }
    void TearDown() override
    {
        // The manager goes first here too, while its root is still set. m_Folder is destroyed
        // after TearDown, so the files outlive the manager.
        DestroyCachingManager();
        SetSandboxRootFolder("");
    }

    std::string Root() const { return m_Folder.Path() + "/Library/TovakCache"; }
    // A download folder with its info file and one file of size bytes.
    std::string MakeDownload(const std::string& cache, const std::string& name, int64_t lastUsed, size_t size)
    {
        const std::string folder = Root() + "/" + cache + "/" + name;
        EXPECT_TRUE(CreateDirectoryRecursive(folder));
        // The temporary string lives until the end of the whole statement, so the pointer from
        // data() stays valid during the write.
        WriteBufferToFile(std::string(size, 'x').data(), size, folder + "/data");
        // The scan orders and expires downloads by the time in this info file, so a test can make
        // a download old without waiting.
        EXPECT_GT(WriteBundleInfo(folder, {"data"}, lastUsed), 0u);
        return folder;
    }
    Cache& StartManager()
    {
        Cache& cache = GetCachingManager().GetCurrentCache();
        // Waiting here means that the index, the sizes and the deletions are settled before a test
        // looks at them.
        cache.WaitForScan();
        return cache;
    }

    TestTempFolder m_Folder;
};
} // namespace

TEST_F(WebCache, BundleInfoFiles)
{
    const std::string folder = Root() + "/info";
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    const size_t written = WriteBundleInfo(folder, {"one", "two"}, 1234);
    // One line each for -1, the time, the number of names and every name: 3 + 5 + 2 + 4 + 4 = 18
    // bytes.
    EXPECT_EQ(written, std::string("-1\n1234\n2\none\ntwo\n").size());
    int64_t time = 0;
    std::vector<std::string> names;
    EXPECT_TRUE(ReadBundleInfo(folder, &time, &names));
    EXPECT_EQ(time, 1234);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));

    struct Case
    {
        const char* what;
        std::string text;
        bool valid;
    };
    // Once empty lines are dropped, the third line is the count and the names follow. A count of 3
    // with only "a" and "b" after it is refused, while a count of 1 takes "a" and leaves "b"
    // unread.
    const std::vector<Case> cases = {
        {"extra names are ignored", "-1\n5\n1\na\nb\n", true},
        {"empty lines are dropped", "-1\n\n5\n1\n\na\n", true},
        {"no files", "-1\n5\n0\n", false},
        {"no files, a stray line", "-1\n5\n0\na\n", false},
        {"positive first line", "1\n5\n1\na\n", false},
        {"fewer names than counted", "-1\n5\n3\na\nb\n", false},
        {"corrupt count", "-1\n5\n2000000000\na\n", false},
        {"negative count", "-1\n5\n-4\na\n", false},
        {"no count", "-1\n5\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases)
    {
        WriteBufferToFile(c.text.data(), c.text.size(), folder + "/__info");
        std::vector<std::string> read;
        EXPECT_EQ(ReadBundleInfo(folder, nullptr, &read), c.valid) << c.what;
        // No text holds more than two names, so a list sized by the claimed count, such as
        // 2000000000, would be caught here.
        EXPECT_LE(read.size(), 2u) << c.what;
    }
    // Without a names request three lines are enough.
    const std::string noFiles = "-1\n5\n0\n";
    WriteBufferToFile(noFiles.data(), noFiles.size(), folder + "/__info");
    EXPECT_TRUE(ReadBundleInfo(folder, &time, nullptr));
    EXPECT_FALSE(ReadBundleInfo(Root() + "/absent", &time, nullptr));
}

TEST_F(WebCache, CacheInfoFileKeepsANegativeExpiration)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Root()));
    const std::string path = Root() + "/__info";
    ASSERT_TRUE(WriteCacheInfo(path, -5, 77));
    std::string text;
    ReadFileToString(text, path);
    // The expiration is widened to 64 bits with its sign and then printed as unsigned, so -5
    // becomes 2^64 - 5.
    EXPECT_EQ(text, "18446744073709551611\n1\n77\n");
    int64_t expiration = 0;
    int64_t oldest = 0;
    ASSERT_TRUE(ReadCacheInfo(path, &expiration, &oldest));
    // Narrowing to 32 bits gives -5 again, whichever way the 64-bit value was read.
    EXPECT_EQ(static_cast<int32_t>(expiration), -5);
    EXPECT_EQ(oldest, 77);
    // With 0 on the second line, where the writer puts 1, the file is refused.
    const std::string zeroSecond = "5\n0\n7\n";
    WriteBufferToFile(zeroSecond.data(), zeroSecond.size(), path);
    EXPECT_FALSE(ReadCacheInfo(path, &expiration, &oldest));
}

TEST_F(WebCache, ScanIndexesDownloadsAndDeletesExpiredOnes)
{
    const int64_t now = GetCacheTimeNow();
    const std::string recent = MakeDownload("Shared", "recent", now - 10, 100);
    const std::string older = MakeDownload("Shared", "older@7", now - 1000, 50);
    // Its age is 100 more than the longest delay allowed, so it is expired under any permitted
    // setting; the other two are far younger.
    const std::string expired = MakeDownload("Shared", "expired", now - Cache::kMaximumExpirationDelay - 100, 1000);
    const std::string unreadable = Root() + "/Shared/unreadable";
    ASSERT_TRUE(CreateDirectoryRecursive(unreadable));

    Cache& cache = StartManager();
    EXPECT_TRUE(cache.IsReady());
    EXPECT_FALSE(DirectoryExists(expired));
    // Held in a variable of its own, so the iterators taken below all belong to the same
    // container.
    const auto index = cache.GetIndex();
    std::vector<std::string> order;
    for (const CacheEntry& entry : index)
        order.push_back(entry.path);
    // Least recently used first; a folder without info counts as never used.
    EXPECT_EQ(order, (std::vector<std::string>{unreadable, older, recent}));
    // The second entry is "older@7", and its version is the number after the "@".
    EXPECT_EQ(std::next(index.begin())->version, 7);
    const int64_t infoSizes = static_cast<int64_t>(GetFileLength(recent + "/__info") + GetFileLength(older + "/__info"));
    // The files of 100 and 50 bytes plus their two info files. The expired download no longer
    // counts, and the folder without info adds nothing.
    EXPECT_EQ(cache.GetSpaceOccupied(), 150 + infoSizes);
    EXPECT_EQ(cache.GetMaximumAvailableDiskSpace(), INT64_MAX);
    EXPECT_TRUE(GetCachingManager().GetEnabled());

    // The cache's own info: expiration, 1, the oldest last use.
    int64_t expiration = 0;
    int64_t oldest = -1;
    ASSERT_TRUE(ReadCacheInfo(Root() + "/Shared/__info", &expiration, &oldest));
    // This is the last use of the folder without info, which comes first in the order.
    EXPECT_EQ(oldest, 0);
    // The clock was read before the scan, so the stored expiration may be somewhat later than this
    // sum but not earlier.
    EXPECT_GE(expiration, now + Cache::kMaximumExpirationDelay);
}

TEST_F(WebCache, ExpirationDelayIsCapped)
{
    Cache& cache = StartManager();
    LogCapture log;
    // 20000000 is above the limit, so it is cut to 12960000 with one message. The later 1000 is
    // taken as it is and logs nothing, which leaves the count at 1.
    cache.SetExpirationDelay(20000000);
    EXPECT_EQ(log.Count("Cache expiration may not be higher then 12960000"), 1u);
    EXPECT_EQ(cache.GetExpirationDelay(), 12960000);
    cache.SetExpirationDelay(1000);
    EXPECT_EQ(cache.GetExpirationDelay(), 1000);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(WebCache, FreeSpaceEvictsLeastRecentlyUsedAndSkipsLockedOnes)
{
    const int64_t now = GetCacheTimeNow();
    const std::string oldest = MakeDownload("Shared", "a", now - 300, 1000);
    const std::string middle = MakeDownload("Shared", "b", now - 200, 1000);
    const std::string newest = MakeDownload("Shared", "c", now - 100, 1000);
    Cache& cache = StartManager();
    const int64_t occupied = cache.GetSpaceOccupied();
    // This leaves room for exactly 10 more bytes, so asking for 10 evicts nothing and asking for
    // 11 would.
    cache.SetMaximumAvailableDiskSpace(occupied + 10);

    EXPECT_TRUE(cache.FreeSpace(10));
    EXPECT_EQ(cache.GetIndex().size(), 3u);

    File lock;
    // While this lock is held, eviction has to pass over the folder even though it is first in
    // line.
    ASSERT_TRUE(lock.Open(oldest + "/data", kFileReadMode));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive, false));
    // At least 490 bytes must be freed, and each folder holds over 1000, so one eviction is
    // enough. The oldest is locked, so the middle one goes and the newest stays.
    EXPECT_TRUE(cache.FreeSpace(500));
    EXPECT_TRUE(DirectoryExists(oldest));
    EXPECT_FALSE(DirectoryExists(middle));
    EXPECT_TRUE(DirectoryExists(newest));
    EXPECT_EQ(cache.GetIndex().size(), 2u);
    EXPECT_LT(cache.GetSpaceOccupied(), occupied);

    // More than can ever be freed while the oldest stays locked.
    EXPECT_FALSE(cache.FreeSpace(occupied * 2));
    EXPECT_TRUE(DirectoryExists(oldest));
    lock.Close();

    // Marking as used moves a download to the end of the order.
    cache.MarkUsed(oldest, now);
    EXPECT_EQ(std::prev(cache.GetIndex().end())->path, oldest);
}

TEST_F(WebCache, TemporaryFoldersSurviveOnlyWhileLocked)
{
    const std::string temp = Root() + "/Temp";
    // The three folders have no lock file, a lock file that nobody holds, and one locked by this
    // test. The existence of the file alone does not protect a folder.
    ASSERT_TRUE(CreateDirectoryRecursive(temp + "/nolock"));
    ASSERT_TRUE(CreateDirectoryRecursive(temp + "/unlocked"));
    ASSERT_TRUE(CreateDirectoryRecursive(temp + "/held"));
    WriteBufferToFile("", 0, temp + "/unlocked/__lock");
    File held;
    ASSERT_TRUE(held.Open(temp + "/held/__lock", kFileWriteMode));
    ASSERT_TRUE(held.Lock(kFileLockExclusive, false));

    StartManager();
    std::set<std::string> left;
    ListDirectory(temp, left);
    EXPECT_EQ(left, std::set<std::string>{temp + "/held"});
}

TEST_F(WebCache, IndexOfCachesSkipsTempAndDropsExpiredCaches)
{
    MakeDownload("Other", "x", GetCacheTimeNow(), 10);
    MakeDownload("Gone", "y", GetCacheTimeNow(), 10);
    // The cache's own expiration lies in the past, so the whole cache goes although the download
    // in it was used just now.
    ASSERT_TRUE(WriteCacheInfo(Root() + "/Gone/__info", static_cast<int32_t>(GetCacheTimeNow() - 100), 0));
    ASSERT_TRUE(CreateDirectoryRecursive(Root() + "/Temp"));
    CachingManager& manager = GetCachingManager();

    std::set<std::string> names;
    for (const auto& cache : manager.GetCacheIndex())
    {
        // Each cache is waited for, so no scan is still running when the folders are checked.
        cache->WaitForScan();
        names.insert(cache->GetName());
    }
    // "Shared" has no folder until a download is committed into it.
    EXPECT_EQ(names, std::set<std::string>{"Other"});
    EXPECT_FALSE(DirectoryExists(Root() + "/Gone"));
    EXPECT_TRUE(DirectoryExists(Root() + "/Temp"));
}

TEST_F(WebCache, MarkAsUsedAndClean)
{
    const std::string url = "http://host/bundles/level.bundle";
    // The folder gets the name that the manager computes for this URL and version 2, so the
    // manager finds it without a download.
    const std::string folder = MakeDownload("Shared", GetCacheFolderName(url, 2), GetCacheTimeNow() - 500, 10);
    CachingManager& manager = GetCachingManager();
    manager.GetCurrentCache().WaitForScan();
    EXPECT_TRUE(manager.IsVersionCached(url, 2));
    EXPECT_TRUE(manager.MarkAsUsed(url, 2));
    int64_t time = 0;
    ASSERT_TRUE(ReadBundleInfo(folder, &time, nullptr));
    // The stored time was 500 old. A value within 100 of now shows that it was rewritten, with
    // some leeway for a slow run.
    EXPECT_GE(time, GetCacheTimeNow() - 100);
    EXPECT_EQ(manager.GetCurrentCache().GetIndex().begin()->lastUsed, static_cast<int32_t>(time));
    // Version 3 hashes to another folder name, and no such folder exists.
    EXPECT_FALSE(manager.MarkAsUsed(url, 3));

    // Cleaning removes the cache's folder itself, yet the cache can still be asked and reports no
    // space used and no cached version.
    EXPECT_TRUE(manager.GetCurrentCache().Clean());
    EXPECT_FALSE(DirectoryExists(Root() + "/Shared"));
    EXPECT_EQ(manager.GetCurrentCache().GetSpaceOccupied(), 0);
    EXPECT_FALSE(manager.IsVersionCached(url, 2));
}

TEST(WebCachePaths, NoLibraryFolderGivesNoPaths)
{
    // With an empty root each path function answers with an empty string, not with a path relative
    // to the working directory.
    SetSandboxRootFolder("");
    EXPECT_EQ(GetCacheRootPath(), "");
    EXPECT_EQ(GetCacheRootSubPath("Shared", true), "");
    EXPECT_EQ(GetCacheTempFolder(), "");
}

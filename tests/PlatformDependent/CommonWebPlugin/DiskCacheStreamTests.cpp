/*
 * Exercises the web streams that store a downloaded bundle in the cache on disk, and the WWW
 * object that feeds them. The tests build a container in memory, feed it to a stream made with a
 * URL and a version, wait for its thread and compare the cached files with the bytes that went in.
 * A download grows under "Temp" and moves to its folder under "Shared" once it succeeds; failed or
 * abandoned ones leave neither. The fixture points the process-wide caching manager at a fresh
 * sandbox folder, which must happen before a stream is made.
 */
#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamDiskCache.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamTestSupport.h"

#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Misc/CacheInfoFiles.h"
#include "Runtime/Misc/CachePaths.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/ScriptedUrlConnection.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace
{
const char kUrl[] = "http://example.com/bundles/b.bundle?x=1";

class WebCacheStreams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSandboxRootFolder(m_Folder.Path());
        // The root is set first and the old manager dropped after it, so the manager that the next
        // call makes starts on the new folder. Waiting for its scan keeps the scan from running
        // alongside the test's own changes to the cache.
        DestroyCachingManager();
        GetCachingManager().GetCurrentCache().WaitForScan();
    }
    void TearDown() override
    {
        // The manager goes first, while the sandbox root it worked with is still set.
        DestroyCachingManager();
        SetSandboxRootFolder("");
    }

    std::string Download(int version) const
    {
        return GetCacheRootSubPath("Shared/" + GetCacheFolderName(kUrl, version), false);
    }
    static std::set<std::string> List(const std::string& path)
    {
        std::set<std::string> entries;
        ListDirectory(path, entries);
        return entries;
    }
    static std::string Contents(const std::string& path)
    {
        std::string text;
        ReadFileToString(text, path);
        return text;
    }
    static std::string Text(const WebBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    TestTempFolder m_Folder;
};

std::vector<WebStreamBuilder::File> Files()
{
    return {{"CustomAssetBundle-a", PatternBytes(300000, 3)}, {"CustomAssetBundle-b", PatternBytes(4000, 4)}};
}
} // namespace

TEST_F(WebCacheStreams, CompressedDownloadIsMovedIntoTheCacheAtTheEnd)
{
    const auto files = Files();
    WebStreamBuilder builder;
    builder.signature = "TovakWeb";
    const WebBytes payload = WebStreamBuilder::Payload(files);
    const WebBytes coded = WebStreamBuilder::LzmaAlone(payload);
    // A level is given by where it ends in the transmitted bytes and in the decoded payload. Level
    // 0 needs just 1000 decoded bytes, so it is the one that could complete early.
    builder.levels = {{static_cast<uint32_t>(coded.size() / 2), 1000},
                      {static_cast<uint32_t>(coded.size()), static_cast<uint32_t>(payload.size())}};
    const WebBytes container = builder.Container(coded, static_cast<uint32_t>(payload.size()));

    LogCapture log;
    StreamHandle stream(kUrl, 3);
    // Holding back ten bytes, with the last-piece flag off, keeps the stream unfinished while the
    // thread decodes what it has.
    stream->FeedData(container.data(), container.size() - 10, false);
    // The first level's bytes are long decoded, but the cached files only exist at the end.
    ASSERT_TRUE(WaitUntil([&] { return stream->GetFileStream() != nullptr && stream->GetFileStream()->GetProcessedSize() > 1000; }));
    // Levels are counted by UpdateProgress, not by the thread, so the zero below means something
    // only after this call.
    stream->UpdateProgress();
    EXPECT_EQ(stream->GetLevelsComplete(), 0);
    // The download in progress holds the lock of its temporary folder.
    EXPECT_TRUE(IsFileLocked(GetCacheRootSubPath("Temp", false)));

    stream->FeedData(container.data() + container.size() - 10, 10, true);
    stream->WaitUntilDone();
    ASSERT_FALSE(stream->HasError()) << stream->GetErrorText();
    EXPECT_EQ(stream->GetFileStream()->GetKind(), kCompressedFileStreamDiskCache);
    EXPECT_EQ(stream->GetLevelsComplete(), 2);
    EXPECT_TRUE(stream->IsReady());

    const std::string dest = Download(3);
    EXPECT_EQ(List(dest), (std::set<std::string>{dest + "/CustomAssetBundle-a", dest + "/CustomAssetBundle-b", dest + "/__info"}));
    EXPECT_EQ(Contents(dest + "/CustomAssetBundle-a"), Text(files[0].bytes));
    EXPECT_EQ(Contents(dest + "/CustomAssetBundle-b"), Text(files[1].bytes));
    EXPECT_TRUE(List(GetCacheRootSubPath("Temp", false)).empty());
    EXPECT_EQ(log.CountInConsole(std::string(kUrl) + " cached to " + dest + "\n"), 1);

    CachingManager& manager = GetCachingManager();
    EXPECT_TRUE(manager.IsVersionCached(kUrl, 3));
    EXPECT_FALSE(manager.IsVersionCached(kUrl, 0));
    const auto index = manager.GetCurrentCache().GetIndex();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.begin()->path, dest);
    // Files plus the info file.
    const int64_t info = static_cast<int64_t>(GetFileLength(dest + "/__info"));
    EXPECT_EQ(index.begin()->size, static_cast<int32_t>(300000 + 4000 + info));
    EXPECT_EQ(manager.GetCurrentCache().GetSpaceOccupied(), index.begin()->size);

    // Every stored file is kept out of device backups.
    char value = 0;
    const std::string file = dest + "/CustomAssetBundle-a";
    // errno is read only after a failed call. An unsupported attribute skips the rest of the test,
    // after the cache checks above have run; a supported but absent one falls through and fails
    // the next expectation.
    if (getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1) < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    EXPECT_EQ(getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(value, 1);
    manager.ResetNoBackupFlag(kUrl, 3);
    EXPECT_EQ(getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), -1);
    manager.SetNoBackupFlag(kUrl, 3);
    EXPECT_EQ(getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
}

TEST_F(WebCacheStreams, StoredDownloadReplacesAnOlderCopy)
{
    const auto files = Files();
    const std::string dest = Download(0);
    ASSERT_TRUE(CreateDirectoryRecursive(dest));
    // WriteFile takes a path relative to the test folder. With a root of 4 characters, substr(5)
    // drops the root and the slash behind it; this holds because dest lies inside the root.
    m_Folder.WriteFile(dest.substr(m_Folder.Path().size() + 1) + "/stale", "old");

    WebStreamBuilder builder;
    const WebBytes container = builder.Raw(files);
    StreamHandle stream(kUrl, 0);
    FeedInPieces(*stream, container, 65536);
    stream->WaitUntilDone();
    ASSERT_FALSE(stream->HasError()) << stream->GetErrorText();
    EXPECT_EQ(stream->GetFileStream()->GetKind(), kUncompressedFileStreamDiskCache);
    // The old folder is replaced as a whole, not merged: a file that the new bundle lacks has to
    // vanish.
    EXPECT_FALSE(RegularFileExists(dest + "/stale"));
    EXPECT_EQ(Contents(dest + "/CustomAssetBundle-a"), Text(files[0].bytes));
    EXPECT_EQ(Contents(dest + "/CustomAssetBundle-b"), Text(files[1].bytes));
    std::vector<std::string> names;
    EXPECT_TRUE(ReadBundleInfo(dest, nullptr, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"CustomAssetBundle-a", "CustomAssetBundle-b"}));
}

TEST_F(WebCacheStreams, FilesWaitingForAnOpenFileAreWrittenAfterIt)
{
    // The directory lists the small file first, but its bytes follow the big one, which spans
    // two pieces: the small file must wait until the big one is closed.
    const WebBytes big = PatternBytes(400000, 5);
    const WebBytes small = PatternBytes(5000, 6);
    WebBytes payload;
    // Four bytes of count, then for each file its name with the closing NUL, a four-byte offset
    // and a four-byte size: 4 + 14 + 15 = 33. Offsets count from the start of the payload, so
    // "bigbig" starts at 33 and "small" at 400033.
    const uint32_t directory = 4 + (6 + 8) + (7 + 8);
    WebStreamBuilder::PutU32(payload, 2);
    WebStreamBuilder::PutString(payload, "small");
    WebStreamBuilder::PutU32(payload, directory + static_cast<uint32_t>(big.size()));
    WebStreamBuilder::PutU32(payload, static_cast<uint32_t>(small.size()));
    WebStreamBuilder::PutString(payload, "bigbig");
    WebStreamBuilder::PutU32(payload, directory);
    WebStreamBuilder::PutU32(payload, static_cast<uint32_t>(big.size()));
    ASSERT_EQ(payload.size(), directory);
    payload.insert(payload.end(), big.begin(), big.end());
    payload.insert(payload.end(), small.begin(), small.end());

    for (const char* signature : {"TovakRaw", "TovakWeb"})
    {
        WebStreamBuilder builder;
        builder.signature = signature;
        const bool compressed = builder.signature == "TovakWeb";
        const WebBytes transmitted = compressed ? WebStreamBuilder::LzmaAlone(payload) : payload;
        const WebBytes container = builder.Container(transmitted, static_cast<uint32_t>(payload.size()));
        StreamHandle stream(kUrl, 0);
        FeedInPieces(*stream, container, container.size());
        stream->WaitUntilDone();
        ASSERT_FALSE(stream->HasError()) << signature << ": " << stream->GetErrorText();
        EXPECT_EQ(Contents(Download(0) + "/bigbig"), Text(big)) << signature;
        EXPECT_EQ(Contents(Download(0) + "/small"), Text(small)) << signature;
    }
}

TEST_F(WebCacheStreams, UnfinishedOrFailedDownloadsLeaveNothing)
{
    const auto files = Files();
    WebStreamBuilder builder;
    const WebBytes container = builder.Raw(files);
    {
        StreamHandle stream(kUrl, 0);
        // Half of roughly 304000 bytes is more than one full buffer of 131072, so the thread has
        // something to parse although the last piece never comes.
        stream->FeedData(container.data(), container.size() / 2, false);
        ASSERT_TRUE(WaitUntil([&] { return stream->GetFileStream() != nullptr; }));
        EXPECT_EQ(List(GetCacheRootSubPath("Temp", false)).size(), 1u);
    }
    // Leaving the scope releases the stream, which must take its temporary folder with it.
    EXPECT_TRUE(List(GetCacheRootSubPath("Temp", false)).empty());

    // The length check fails: the payload lacks its end.
    WebStreamBuilder shortBuilder;
    shortBuilder.signature = "TovakRaw";
    WebBytes payload = WebStreamBuilder::Payload(files);
    const uint32_t fullSize = static_cast<uint32_t>(payload.size());
    payload.resize(payload.size() - 100);
    // An empty container is just a header, so this is the length the container would have with its
    // whole payload: header + 304060, while header + 303960 bytes arrive. The expression runs
    // before the override is set, so it measures an ordinary header.
    shortBuilder.completeFileSizeOverride = static_cast<int64_t>(shortBuilder.Container(WebBytes(), 0).size() + fullSize);
    WebBytes cut = shortBuilder.Container(payload, fullSize);
    {
        StreamHandle stream(kUrl, 0);
        FeedInPieces(*stream, cut, cut.size());
        stream->WaitUntilDone();
        EXPECT_EQ(stream->GetErrorText(), "Bad file length.");
        EXPECT_FALSE(DirectoryExists(Download(0)));
        EXPECT_FALSE(GetCachingManager().IsVersionCached(kUrl, 0));
    }
    EXPECT_TRUE(List(GetCacheRootSubPath("Temp", false)).empty());
    EXPECT_TRUE(List(GetCacheRootSubPath("Shared", false)).size() <= 1u); // at most its "__info"
}

TEST_F(WebCacheStreams, NamesThatLeaveTheDownloadFolderAreRefused)
{
    // One name climbs out directly, one is absolute, and one enters a subfolder first, so looking
    // at the start of the name alone would not catch it.
    for (const char* name : {"../../escaped", "/tmp/escaped-absolute", "sub/../../escaped"})
    {
        WebStreamBuilder builder;
        const WebBytes container = builder.Raw({{name, PatternBytes(100, 7)}});
        StreamHandle stream(kUrl, 0);
        FeedInPieces(*stream, container, container.size());
        stream->WaitUntilDone();
        EXPECT_EQ(stream->GetErrorText(), "Couldn't write to cache file!") << name;
        // Download folders lie two levels below the cache root, so "../../escaped" would land in
        // the root itself. The check on /tmp needs that no such file exists beforehand.
        EXPECT_FALSE(RegularFileExists(GetCacheRootSubPath("escaped", false))) << name;
        EXPECT_FALSE(RegularFileExists(GetCacheRootPath() + "/../escaped")) << name;
        EXPECT_FALSE(RegularFileExists("/tmp/escaped-absolute")) << name;
    }
}

TEST_F(WebCacheStreams, DownloadFeedsAStreamOnceTheHeaderIsIn)
{
    const auto files = Files();
    WebStreamBuilder builder;
    const WebBytes container = builder.Compressed(files);

    ScriptedUrlLoading loading;
    loading.Serve(kUrl, container);
    static const char kPage[] = "<html>\0 not a bundle";
    // The length is passed explicitly because a plain C string would end at the NUL in the middle;
    // minus one leaves out the literal's own closing NUL.
    const std::string page(kPage, sizeof(kPage) - 1);
    loading.Serve("http://example.com/page", page);

    WWW* www = WWW::Create(kUrl, nullptr, 0, {}, true, 4);
    www->Retain();
    ScriptedUrlConnection* connection = loading.Last();
    EXPECT_EQ(www->GetPriority(), 2);
    // The header arrives over several pieces; the stream is made only once it parses.
    int piecesBeforeStream = 0;
    // The counter includes the piece that brings the stream about, so more than 3 means at least
    // four deliveries. Running out of pieces ends the loop too, which the ASSERT below catches.
    while (www->GetWebStream() == nullptr && connection->DeliverNextPiece(7))
        ++piecesBeforeStream;
    EXPECT_GT(piecesBeforeStream, 3);
    ASSERT_NE(www->GetWebStream(), nullptr);
    EXPECT_EQ(www->GetWebStream()->GetCacheUrl(), kUrl);
    EXPECT_EQ(www->GetWebStream()->GetCacheVersion(), 4);
    EXPECT_EQ(www->GetWebStream()->GetRefCount(), 1);
    www->BlockUntilDone();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(www->GetError(), nullptr);
    EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
    EXPECT_TRUE(GetCachingManager().IsVersionCached(kUrl, 4));
    www->Release();

    // Bytes that are no container: marked once the first string has ended.
    WWW* plain = WWW::Create("http://example.com/page", nullptr, 0, {}, false, 0);
    plain->Retain();
    connection = loading.Last();
    connection->DeliverNextPiece(3);
    EXPECT_FALSE(plain->IsNotAStream());
    // The NUL is the seventh byte of the page: three bytes do not reach it, eight do.
    connection->DeliverNextPiece(5);
    EXPECT_TRUE(plain->IsNotAStream());
    // Without a stream there is nothing to wait for: the rest comes from the connection.
    plain->BlockUntilDone();
    EXPECT_FALSE(plain->IsDone());
    while (connection->DeliverNextPiece(64))
    {
    }
    EXPECT_EQ(plain->GetWebStream(), nullptr);
    EXPECT_TRUE(plain->IsDone());
    plain->Release();
}

/*
 * Drives the threaded web stream in memory, without a cache URL, and the block storage beneath it.
 * A test builds a container, feeds it whole or in pieces, and waits; the stream parses the header,
 * passes buffers through a queue to its thread, and the payload lands in a file stream as blocks
 * plus a directory of files. Levels and readiness change when progress is updated on the calling
 * side, not when the thread finishes. The tests check error texts, counts of buffers and bytes,
 * and that the stored files equal their input.
 */
#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamTestSupport.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Both names have 19 characters, so the directory takes 4 + 2 * (19 + 1 + 8) = 60 bytes and the
// payload is 60 plus the two sizes. Worked numbers in the tests below rest on that.
std::vector<WebStreamBuilder::File> TwoFiles(size_t firstSize, size_t secondSize)
{
    return {{"CustomAssetBundle-1", PatternBytes(firstSize, 1)}, {"CustomAssetBundle-2", PatternBytes(secondSize, 2)}};
}

// The stored files of a finished in-memory stream, checked against what went in.
void ExpectFilesStored(TovakWebStream& stream, const std::vector<WebStreamBuilder::File>& files)
{
    // An ASSERT in a helper returns from the helper alone, so the calling test goes on after a
    // failure here.
    FileStream* fileStream = stream.GetFileStream();
    ASSERT_NE(fileStream, nullptr);
    const std::vector<FileStreamEntry>& entries = fileStream->GetFiles();
    ASSERT_EQ(entries.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(entries[i].name, files[i].name);
        ASSERT_NE(entries[i].blocks, nullptr);
        EXPECT_EQ(entries[i].end - entries[i].start, files[i].bytes.size());
        EXPECT_TRUE(ReadBlocks(entries[i].blocks, entries[i].start, entries[i].end) == files[i].bytes) << i;
    }
}

// Feeds the whole container, waits for the thread and answers the stream's error text.
std::string RunToEnd(TovakWebStream& stream, const WebBytes& container, size_t chunk)
{
    FeedInPieces(stream, container, chunk);
    stream.WaitUntilDone();
    // An empty string stands for success. WaitUntilDone has by then also updated the levels, so
    // callers can check them directly.
    return stream.HasError() ? stream.GetErrorText() : std::string();
}
} // namespace

TEST(TovakWebStream, StoredPayloadInPiecesEndsReadyWithEveryFile)
{
    const auto files = TwoFiles(150000, 70000);
    WebStreamBuilder builder;
    const WebBytes container = builder.Raw(files);
    StreamHandle stream;
    EXPECT_EQ(stream->GetRefCount(), 1);
    EXPECT_FLOAT_EQ(stream->GetProgress(), 0.0f);
    EXPECT_EQ(RunToEnd(*stream, container, 1000), "");
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_TRUE(stream->IsReady());
    EXPECT_EQ(stream->GetLevelsComplete(), 1);
    EXPECT_FALSE(stream->IsInStreamList());
    EXPECT_EQ(stream->GetFileStream()->GetKind(), kUncompressedFileStream);
    // Processed bytes are counted without the header; for a stored payload that equals the payload
    // size, here 60 + 220000.
    EXPECT_EQ(stream->GetBytesProcessed(), static_cast<int>(container.size() - stream->GetHeader().headerSize));
    EXPECT_FLOAT_EQ(stream->GetProgress(), 1.0f);
    ExpectFilesStored(*stream, files);
}

TEST(TovakWebStream, CompressedPayloadAcrossManyBlocks)
{
    // Larger than several 256 KiB output steps and 100 KiB blocks, and fed as one last piece.
    const auto files = TwoFiles(600000, 123457);
    WebStreamBuilder builder;
    builder.signature = "TovakWeb";
    const WebBytes payload = WebStreamBuilder::Payload(files);
    const WebBytes coded = WebStreamBuilder::LzmaAlone(payload);
    // Directory plus first file: 723517 - 123457 = 600060, so level 0 ends exactly where the
    // second file begins. The whole payload needs 8 blocks of 102400 bytes, the last one partly
    // filled.
    const uint32_t firstEnd = static_cast<uint32_t>(payload.size() - 123457);
    builder.requiredLevelCount = 1;
    builder.levels = {{static_cast<uint32_t>(coded.size() / 2), firstEnd},
                      {static_cast<uint32_t>(coded.size()), static_cast<uint32_t>(payload.size())}};
    const WebBytes container = builder.Container(coded, static_cast<uint32_t>(payload.size()));

    StreamHandle stream;
    EXPECT_EQ(RunToEnd(*stream, container, container.size()), "");
    EXPECT_EQ(stream->GetFileStream()->GetKind(), kCompressedFileStreamMemory);
    EXPECT_EQ(stream->GetFileStream()->GetProcessedSize(), static_cast<int>(payload.size()));
    EXPECT_EQ(stream->GetLevelsComplete(), 2);
    EXPECT_TRUE(stream->IsReady());
    ExpectFilesStored(*stream, files);
}

TEST(TovakWebStream, CompressedPayloadInSmallPieces)
{
    const auto files = TwoFiles(40000, 300);
    WebStreamBuilder builder;
    // The container is smaller than one buffer of 131072 bytes, so the 777-byte pieces collect in
    // the queue and reach the thread with the last one.
    const WebBytes container = builder.Compressed(files);
    StreamHandle stream;
    EXPECT_EQ(RunToEnd(*stream, container, 777), "");
    ExpectFilesStored(*stream, files);
}

TEST(TovakWebStream, PayloadErrors)
{
    const auto files = TwoFiles(5000, 10);
    const WebBytes payload = WebStreamBuilder::Payload(files);
    const WebBytes coded = WebStreamBuilder::LzmaAlone(payload);

    WebBytes badProperties = coded;
    // The first byte of an LZMA header packs three settings and must be below 225 (9 * 5 * 5), so
    // 255 is refused.
    badProperties[0] = 0xff;
    WebBytes hugeSize = coded;
    // Bytes 5 to 12 hold the decoded size, lowest byte first. Byte 8 is the fourth of them, so
    // 0x80 there adds 2^31 and 0x06 adds 0x06000000, which is 96 MiB.
    hugeSize[8] = 0x80;
    // 96 MiB from a few hundred coded bytes: more than LZMA can expand them to.
    WebBytes implausibleSize = coded;
    implausibleSize[8] = 0x06;
    // The LZMA header is intact, so decoding starts normally and the missing half shows up as a
    // length error at the end.
    WebBytes truncated(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(coded.size() / 2));

    struct Case
    {
        const char* what;
        WebBytes transmitted;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"payload shorter than the LZMA header", WebBytes(12, 0x5d),
         "Invalid Tovak Web File (LZMA header to short, got 12, needed 13)."},
        {"refused properties", badProperties,
         "Invalid Tovak Web File (Couldn't Decode LZMA Header, Error 8, props: ff" +
             std::string(coded[1] < 16 ? "0" : "") + [&] {
                 char hex[16];
                 // The first value here is printed without a leading zero, so the "0" in front of
                 // it is added by hand when it is below 16: 0 gives "00", 0x5d gives "5d".
                 std::snprintf(hex, sizeof(hex), "%x%02x%02x%02x", coded[1], coded[2], coded[3], coded[4]);
                 return std::string(hex);
             }() + ")"},
        {"size of 2^31 or more", hugeSize, "Invalid Tovak Web File (Decompression Failure)."},
        {"size the coded data cannot decode to", implausibleSize, "Invalid Tovak Web File (Decompression Failure)."},
        {"coded data cut in half", truncated, "Bad file length."},
    };
    for (const Case& c : cases)
    {
        WebStreamBuilder builder;
        builder.signature = "TovakWeb";
        const WebBytes container = builder.Container(c.transmitted, static_cast<uint32_t>(payload.size()));
        StreamHandle stream;
        EXPECT_EQ(RunToEnd(*stream, container, container.size()), c.error) << c.what;
        // A refused size sized no block table.
        if (c.error == "Invalid Tovak Web File (Decompression Failure).")
        {
            // The cast is valid because a "TovakWeb" container without a cache URL gets this
            // in-memory type. The file stream does exist after a refused size; it is the block
            // table that was never made.
            auto* memory = static_cast<CompressedFileStreamMemory*>(stream->GetFileStream());
            ASSERT_NE(memory, nullptr) << c.what;
            EXPECT_EQ(memory->GetBlocks(), nullptr) << c.what;
        }
        // An error freezes the progress.
        stream->UpdateProgress();
        EXPECT_EQ(stream->GetLevelsComplete(), 0) << c.what;
        EXPECT_FALSE(stream->IsReady()) << c.what;
    }
}

TEST(TovakWebStream, StoredPayloadOneByteOverTheExpectedSize)
{
    const auto files = TwoFiles(3000, 10);
    WebStreamBuilder builder;
    const WebBytes payload = WebStreamBuilder::Payload(files);
    WebBytes container = builder.Container(payload, static_cast<uint32_t>(payload.size()));
    // The first build serves to learn the true length; the second declares one byte less. With a
    // payload of 3070 bytes the stream expects 3069 and logs "3070 < 3069".
    builder.completeFileSizeOverride = static_cast<int64_t>(container.size()) - 1;
    container = builder.Container(payload, static_cast<uint32_t>(payload.size()));
    const int expected = static_cast<int>(payload.size()) - 1;

    LogCapture log;
    StreamHandle stream;
    EXPECT_EQ(RunToEnd(*stream, container, container.size()), "Bad file length.");
    EXPECT_EQ(log.Count("Processing more than expected, " + std::to_string(expected + 1) + " < " +
                        std::to_string(expected)),
              1u);
    EXPECT_TRUE(stream->IsFinished());
}

TEST(TovakWebStream, VersionOneStoredContainerAllocatesNothingNegative)
{
    // Version 1 stores no complete size: the expected size is negative.
    const auto files = TwoFiles(200, 10);
    WebStreamBuilder builder;
    builder.version = 1;
    const WebBytes container = builder.Raw(files);
    LogCapture log;
    StreamHandle stream;
    EXPECT_EQ(RunToEnd(*stream, container, container.size()), "Bad file length.");
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(stream->GetFileStream()->GetFiles().empty());
}

TEST(TovakWebStream, HeaderThatDoesNotFitTheFirstBuffer)
{
    WebStreamBuilder builder;
    // The padding alone is larger than a buffer, so the first full buffer still holds an
    // unfinished header. The stream gives up there instead of collecting more, and without a
    // header no file stream is made.
    builder.headerPadding = TovakWebStream::kBufferSize + 100;
    const WebBytes container = builder.Raw(TwoFiles(100, 10));
    StreamHandle stream;
    EXPECT_EQ(RunToEnd(*stream, container, 50000), "Invalid Tovak Web File (Can't parse header).");
    EXPECT_FALSE(stream->IsHeaderParsed());
    EXPECT_EQ(stream->GetFileStream(), nullptr);
}

TEST(TovakWebStream, OnlyFullBuffersAreTakenUntilTheLastPiece)
{
    const auto files = TwoFiles(300000, 10);
    WebStreamBuilder builder;
    const WebBytes container = builder.Raw(files);
    // Guards the subtraction further down: the last piece must not be empty, and the unsigned
    // difference must not wrap.
    ASSERT_GT(container.size(), 300000u);
    StreamHandle stream;
    stream->FeedData(container.data(), 300000, false);
    // An empty container is just the header. Header bytes take up room in the buffers but are not
    // counted as processed, so 300000 fed bytes give 262144 - headerSize processed and 300000 -
    // 262144 = 37856 queued.
    const int headerSize = static_cast<int>(builder.Container(WebBytes(), 0).size());
    // Two full buffers go to the thread; the rest waits in the queue for the last piece.
    ASSERT_TRUE(WaitUntil([&] { return stream->GetBytesProcessed() == 2 * 131072 - headerSize; }));
    // The braces make a queue with one entry of 37856; parentheses would make that many zeros.
    EXPECT_EQ(stream->GetQueuedBufferFills(), std::deque<int>{37856});
    stream->FeedData(container.data() + 300000, container.size() - 300000, true);
    stream->WaitUntilDone();
    EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
    EXPECT_TRUE(stream->GetQueuedBufferFills().empty());
    ExpectFilesStored(*stream, files);
}

TEST(TovakWebStream, BuffersInFlightAreBoundedAndPooled)
{
    StreamHandle stream;
    const std::string junk = "not a container";
    // The closing NUL is sent too, so the stream sees a finished first string that does not start
    // a container. The test needs the resulting error, since it turns a wait for a buffer into a
    // null result.
    stream->FeedData(reinterpret_cast<const uint8_t*>(junk.c_str()), junk.size() + 1, true);
    stream->WaitUntilDone();
    ASSERT_TRUE(stream->HasError());
    EXPECT_EQ(stream->GetBuffersInFlight(), 0);

    std::vector<uint8_t*> held;
    for (int i = 0; i < TovakWebStream::kMaxBuffersInFlight; ++i)
        held.push_back(AcquireStreamBuffer(*stream));
    for (uint8_t* buffer : held)
        EXPECT_NE(buffer, nullptr);
    // The tenth would wait for the thread; a stream with an error gets none instead.
    EXPECT_EQ(AcquireStreamBuffer(*stream), nullptr);
    EXPECT_EQ(stream->GetBuffersInFlight(), TovakWebStream::kMaxBuffersInFlight);
    // Feeding stops as well, and the bytes go nowhere.
    stream->FeedData(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), true);
    EXPECT_TRUE(stream->GetQueuedBufferFills().empty());

    for (uint8_t* buffer : held)
        ReleaseStreamBuffer(*stream, buffer);
    EXPECT_EQ(stream->GetBuffersInFlight(), 0);
    EXPECT_EQ(GetPooledStreamBufferCount(), TovakWebStream::kMaxPooledBuffers);
    // Last in, first out.
    uint8_t* buffer = AcquireStreamBuffer(*stream);
    EXPECT_EQ(GetPooledStreamBufferCount(), TovakWebStream::kMaxPooledBuffers - 1);
    ReleaseStreamBuffer(*stream, buffer);
    EXPECT_EQ(AcquireStreamBuffer(*stream), buffer);
    ReleaseStreamBuffer(*stream, buffer);
}

TEST(TovakWebStream, ProgressOfLevels)
{
    const auto files = TwoFiles(2000, 10);
    WebStreamBuilder builder;
    const WebBytes payload = WebStreamBuilder::Payload(files);
    // Level 0 completes; level 1 announces few transmitted bytes but more payload than exists,
    // so it never completes; level 2 has no transmitted bytes to wait for.
    builder.requiredLevelCount = 2;
    builder.levels = {{10, 100}, {20, 1000000}, {0, 2000000}};
    const WebBytes container = builder.Container(payload, static_cast<uint32_t>(payload.size()));

    StreamHandle stream;
    EXPECT_FLOAT_EQ(stream->GetProgress(), 0.0f);
    RunToEnd(*stream, container, container.size());
    ASSERT_FALSE(stream->HasError()) << stream->GetErrorText();
    // Completion goes by payload: 2070 bytes reach the 100 of level 0 but not the 1000000 of level
    // 1. Two levels are required, so the stream is not ready.
    EXPECT_EQ(stream->GetLevelsComplete(), 1);
    EXPECT_FALSE(stream->IsReady());

    LogCapture log;
    EXPECT_FLOAT_EQ(stream->GetProgressForLevel(0), 1.0f);
    // More bytes than compressedEnd announces: capped.
    EXPECT_FLOAT_EQ(stream->GetProgressForLevel(1), 1.0f);
    // Progress goes by transmitted bytes and completion by payload, so progress can read 1.0 on a
    // stream that is not ready.
    EXPECT_FLOAT_EQ(stream->GetProgress(), 1.0f);
    EXPECT_FLOAT_EQ(stream->GetProgressForLevel(2), 1.0f);
    EXPECT_EQ(log.Count(), 0u);
    // Valid indexes are 0 to 2 here. Those on either side log a message and give 0 instead of
    // reading outside the levels.
    EXPECT_FLOAT_EQ(stream->GetProgressForLevel(3), 0.0f);
    EXPECT_FLOAT_EQ(stream->GetProgressForLevel(-1), 0.0f);
    EXPECT_EQ(log.Count("GetProgressForLevel level index is out of range"), 2u);

    // Not every level is complete, so the frame update keeps visiting it.
    UpdateAllWebStreams();
    EXPECT_TRUE(stream->IsInStreamList());
}

TEST(TovakWebStream, FrameUpdateCompletesLevelsAndLeavesTheList)
{
    const auto files = TwoFiles(1000, 10);
    WebStreamBuilder builder;
    const WebBytes container = builder.Raw(files);
    StreamHandle stream;
    FeedInPieces(*stream, container, 100);
    // Waits for the thread with IsFinished and not WaitUntilDone, which would update the levels
    // itself and leave nothing for UpdateAllWebStreams to do.
    ASSERT_TRUE(WaitUntil([&] { return stream->IsFinished(); }));
    EXPECT_TRUE(stream->IsInStreamList());
    EXPECT_EQ(stream->GetLevelsComplete(), 0);
    UpdateAllWebStreams();
    EXPECT_EQ(stream->GetLevelsComplete(), 1);
    EXPECT_TRUE(stream->IsReady());
    EXPECT_FALSE(stream->IsInStreamList());
}

TEST(TovakWebStream, ReleaseOfAnUnfinishedStreamStopsItsThread)
{
    const auto files = TwoFiles(400000, 10);
    WebStreamBuilder builder;
    const WebBytes container = builder.Compressed(files);
    StreamHandle stream;
    stream->Retain();
    EXPECT_EQ(stream->GetRefCount(), 2);
    stream->Release();
    stream->FeedData(container.data(), container.size() / 2, false);
    EXPECT_TRUE(stream->IsInStreamList());
    // Drops the last reference while the download is half fed. The stream has to stop its thread
    // before its memory goes; a failure here shows as a hang or a crash, as nothing is left to
    // check afterwards.
    stream.Reset();
}

TEST(FileStream, InMemoryStreamListsOnlyCompleteFiles)
{
    const auto files = TwoFiles(1000, 500);
    const WebBytes payload = WebStreamBuilder::Payload(files);
    UncompressedFileStream stream;
    stream.SetExpectedSize(static_cast<int32_t>(payload.size()));
    EXPECT_TRUE(stream.UpdateDirectory(true));

    // A cut-off directory is normal early on: not readable, but no error is left behind.
    stream.Write(payload.data(), 6);
    EXPECT_FALSE(stream.UpdateDirectory(true));
    EXPECT_FALSE(stream.HasError());

    // The payload has 60 + 1000 + 500 = 1560 bytes, so the first file ends at 1060. Writing up to
    // 1070 completes it and brings 10 of the 500 bytes of the second, which must not be listed
    // yet.
    const size_t firstEnd = payload.size() - 500;
    stream.Write(payload.data() + 6, firstEnd + 10 - 6);
    ASSERT_TRUE(stream.UpdateDirectory(true));
    ASSERT_EQ(stream.GetFiles().size(), 1u);
    EXPECT_EQ(stream.GetFiles()[0].name, files[0].name);

    stream.Write(payload.data() + firstEnd + 10, payload.size() - firstEnd - 10);
    ASSERT_TRUE(stream.UpdateDirectory(true));
    EXPECT_EQ(stream.GetFiles().size(), 2u);
    EXPECT_EQ(stream.GetProcessedSize(), stream.GetExpectedSize());
}

TEST(FileStream, DirectoryCutOffReportsItsError)
{
    const WebBytes payload = WebStreamBuilder::Payload(TwoFiles(10, 10));
    // Count, then two names of 19 characters with their NUL, offset and size.
    const size_t directory = 4 + 2 * (19 + 1 + 8);
    UncompressedFileStream stream;
    // The cuts leave nothing at all, part of the count, part of the first name, and everything but
    // the last byte of the second size (59 of 60).
    for (size_t cut : {size_t(0), size_t(3), size_t(10), directory - 1})
    {
        // Without this the text left by the previous cut would satisfy the check by itself.
        stream.ClearError();
        EXPECT_FALSE(stream.ReadDirectory(payload.data(), cut)) << cut;
        EXPECT_EQ(stream.GetError(), "Invalid Tovak Web File (Can't read Directory).");
    }
    stream.ClearError();
    EXPECT_TRUE(stream.ReadDirectory(payload.data(), directory));
}

// A header may declare any size up to 2 GB; blocks are made only as bytes reach them, so what a
// stream holds in memory follows what really arrived.
TEST(FileStream, BlocksAreMadeAsBytesReachThem)
{
    FileStreamBlocks blocks;
    // Rounds up to 20972 blocks of 102400 bytes for 2147483632 bytes. Allocate makes the table of
    // pointers, so even this size costs little memory.
    const size_t count = 0x7ffffff0u / kFileStreamBlockSize + 1;
    ASSERT_TRUE(blocks.Allocate(count, 0x7ffffff0));
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(blocks.GetTable()[i], nullptr) << i;
    const WebBytes bytes = PatternBytes(kFileStreamBlockSize + 10, 3);
    // The write takes the last 5 bytes of block 0, the whole of block 1 and the first 5 of block
    // 2: 5 + 102400 + 5. Block 3 is not touched and stays null.
    ASSERT_TRUE(blocks.Store(kFileStreamBlockSize - 5, bytes.data(), bytes.size()));
    EXPECT_NE(blocks.GetTable()[0], nullptr);
    EXPECT_NE(blocks.GetTable()[1], nullptr);
    EXPECT_NE(blocks.GetTable()[2], nullptr);
    EXPECT_EQ(blocks.GetTable()[3], nullptr);
    EXPECT_TRUE(ReadBlocks(blocks.GetTable(), kFileStreamBlockSize - 5, 2 * kFileStreamBlockSize + 5) == bytes);
}

TEST(TovakWebStream, StoredContainerDeclaringAHugeSizeEndsWithWhatArrived)
{
    const auto files = TwoFiles(300, 10);
    WebStreamBuilder builder;
    builder.completeFileSizeOverride = 0x7ffffff0;
    const WebBytes container = builder.Raw(files);
    LogCapture log;
    StreamHandle stream;
    EXPECT_EQ(RunToEnd(*stream, container, container.size()), "Bad file length.");
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_FALSE(stream->IsReady());
    // All of it had arrived before the header was read: no table was sized by the claim.
    EXPECT_EQ(stream->GetFileStream(), nullptr);
}

// With every buffer in flight the feeder does not wait for the thread: the bytes wait behind the
// queue and reach the stored files in the order they were fed.
TEST(TovakWebStream, BytesFedWhileEveryBufferIsInFlightFollowInOrder)
{
    const auto files = TwoFiles(700000, 5000);
    WebStreamBuilder builder;
    const WebBytes container = builder.Raw(files);
    const int headerSize = static_cast<int>(builder.Container(WebBytes(), 0).size());
    StreamHandle stream;
    const size_t first = 2 * TovakWebStream::kBufferSize;
    stream->FeedData(container.data(), first, false);
    // The thread has to be through with the first two buffers before the loop takes the full
    // number; otherwise they would count against the limit and the loop could have to wait.
    ASSERT_TRUE(WaitUntil([&] { return stream->GetBytesProcessed() == static_cast<int>(first) - headerSize; }));
    std::vector<uint8_t*> held;
    for (int i = 0; i < TovakWebStream::kMaxBuffersInFlight; ++i)
        held.push_back(AcquireStreamBuffer(*stream));
    // Returns at once although no buffer can be had until the held ones go back.
    stream->FeedData(container.data() + first, container.size() - first, true);
    EXPECT_EQ(stream->GetBuffersInFlight(), TovakWebStream::kMaxBuffersInFlight);
    EXPECT_TRUE(stream->GetQueuedBufferFills().empty());
    // The test still holds the buffers here, so the stream must be able to finish from the backlog
    // without getting one of them.
    stream->WaitUntilDone();
    for (uint8_t* buffer : held)
        ReleaseStreamBuffer(*stream, buffer);
    EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
    EXPECT_EQ(stream->GetBacklogSize(), 0u);
    EXPECT_EQ(stream->GetBytesProcessed(), static_cast<int>(container.size()) - headerSize);
    ExpectFilesStored(*stream, files);
}

// A stored container fed whole in one piece is stored by the feeder, before FeedData returns;
// fed in pieces it goes through the queue and the thread. Both end alike: the same error, the
// same bytes processed, the same files and progress, on a table of payloads and headers.
TEST(TovakWebStream, StoredContainerFedWholeEndsAsInPieces)
{
    struct Case
    {
        const char* what;
        size_t first, second;
        int version;
        int64_t sizeChange; // added to the declared complete size
        size_t headerPadding;
    };
    // A zero-length first file and a second of exactly one block test the edges of the block
    // arithmetic. The huge size change stays below 2^31 after the few hundred bytes of the
    // container are added.
    const Case cases[] = {
        {"small", 3000, 10, 3, 0, 0},
        {"across blocks", 150000, 70000, 3, 0, 0},
        {"an empty file", 0, kFileStreamBlockSize, 3, 0, 0},
        {"version 2", 40000, 1, 2, 0, 0},
        {"version 1 (no size)", 200, 10, 1, 0, 0},
        {"one byte short of the payload", 3000, 10, 3, -1, 0},
        {"one byte more than arrives", 3000, 10, 3, 1, 0},
        {"a huge declared size", 300, 10, 3, 0x7fff0000, 0},
        {"a header larger than a buffer", 100, 10, 3, 0, TovakWebStream::kBufferSize + 100},
    };
    for (const Case& c : cases)
    {
        const auto files = TwoFiles(c.first, c.second);
        WebStreamBuilder builder;
        builder.version = static_cast<uint32_t>(c.version);
        builder.headerPadding = c.headerPadding;
        WebBytes container = builder.Raw(files);
        if (c.sizeChange != 0)
        {
            builder.completeFileSizeOverride = static_cast<int64_t>(container.size()) + c.sizeChange;
            container = builder.Raw(files);
        }
        struct Outcome
        {
            std::string error;
            bool finished, ready;
            int processed, levels;
            std::vector<std::string> names;
        };
        // One run with its own stream. It copies what is needed out of the stream, since the
        // handle goes at the end of the call.
        auto run = [&](size_t chunk, bool whole) {
            LogCapture log;
            StreamHandle stream;
            FeedInPieces(*stream, container, chunk);
            // A padded header is left out: it does not fit one buffer, and the stream ends in an
            // error before anything is stored.
            if (whole && c.headerPadding == 0)
            {
                // Stored before the feed returned; the thread has only the length check left.
                EXPECT_EQ(stream->GetBuffersInFlight(), 0) << c.what;
                if (c.sizeChange <= 0)
                {
                    EXPECT_TRUE(stream->IsHeaderParsed()) << c.what;
                    EXPECT_EQ(stream->GetBytesProcessed(),
                              static_cast<int>(container.size() - stream->GetHeader().headerSize))
                        << c.what;
                }
            }
            stream->WaitUntilDone();
            Outcome outcome{stream->HasError() ? stream->GetErrorText() : "", stream->IsFinished(),
                            stream->IsReady(), stream->GetBytesProcessed(), stream->GetLevelsComplete(), {}};
            if (FileStream* fileStream = stream->GetFileStream())
            {
                // The names are compared even after an error, the contents only without one, since
                // a failed stream need not hold complete files.
                for (const FileStreamEntry& entry : fileStream->GetFiles())
                    outcome.names.push_back(entry.name);
                if (outcome.error.empty())
                    ExpectFilesStored(*stream, files);
            }
            return outcome;
        };
        const Outcome whole = run(container.size(), true);
        for (size_t chunk : {size_t(1000), size_t(50000)})
        {
            const Outcome pieces = run(chunk, false);
            EXPECT_EQ(whole.error, pieces.error) << c.what << " in pieces of " << chunk;
            EXPECT_EQ(whole.finished, pieces.finished) << c.what;
            EXPECT_EQ(whole.ready, pieces.ready) << c.what;
            // A claim beyond what arrives is refused before anything is stored when all of it
            // is at hand, and found by the length check at the end otherwise.
            if (c.sizeChange > 0)
                continue;
            EXPECT_EQ(whole.processed, pieces.processed) << c.what;
            EXPECT_EQ(whole.levels, pieces.levels) << c.what;
            EXPECT_EQ(whole.names, pieces.names) << c.what;
        }
    }
}

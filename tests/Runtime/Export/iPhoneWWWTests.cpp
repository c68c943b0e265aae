// The platform download's own logic, on scripted connections.
#include "Runtime/Export/iPhoneWWW.h"

#include "PlatformDependent/CommonWebPlugin/TovakWebStream.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/ScriptedUrlConnection.h"
#include "tests/TestSupport/WebStreamBuilder.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Time stands still between assignments, so a test moves it by hand and the estimates come out as
// exact numbers.
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}
bool s_FailAllocations = false;
// While the flag is set this returns null without touching the block, as a failing realloc does,
// so the old bytes stay readable and owned by the caller.
void* FailingRealloc(void* block, size_t size)
{
    return s_FailAllocations ? nullptr : std::realloc(block, size);
}

// The clock and the allocator are static hooks on the download class and would outlive a test, so
// both are put back after each one, even when an assertion ended it early.
class PlatformDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 100.0;
        iPhoneWWW::SetClockForTests(&TestClock);
    }
    void TearDown() override
    {
        iPhoneWWW::SetClockForTests(nullptr);
        iPhoneWWW::SetReallocateForTests(nullptr);
        s_FailAllocations = false;
    }
    iPhoneWWW* Start(const std::string& url, bool cached = false, int version = 0)
    {
        // The cast is unchecked and relies on Create making the platform's own kind of download,
        // whose delegate the tests look into.
        auto* www = static_cast<iPhoneWWW*>(WWW::Create(url.c_str(), nullptr, 0, {}, cached, version));
        // This reference belongs to the test, which gives it back with Release. Until then the
        // object can be read after its connection has ended.
        www->Retain();
        return www;
    }

    // Last() follows the newest connection, so a test takes its reference right after Start,
    // before another download replaces it.
    ScriptedUrlLoading m_Loading{0};
};

// Since 7 is odd, the sequence runs through all 256 byte values before it repeats (1, 8, 15 and so
// on), so a lost or shifted piece shows. A shorter pattern is also the beginning of a longer one,
// which lets partial data be compared with Pattern(received).
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}
} // namespace

TEST(DownloadUserInfo, TheUserInfoLeavesTheUrl)
{
    struct Case
    {
        std::string url, stripped, user, passwd;
        bool credentials;
    };
    // Longer than the 255 characters kept of a user name. The cut name is also what the request
    // carries.
    const std::string longUser(300, 'n');
    // An at sign ends the user info only ahead of the path. The first colon parts name and
    // password, so "u:p:q" gives "u" and "p:q", while the port after the host stays in the URL. A
    // name without a password, or a URL without a scheme, still yields credentials.
    const Case cases[] = {
        {"http://u:p@h/x", "http://h/x", "u", "p", true},
        {"u@h", "h", "u", "", true},
        {"http://u:p:q@h:81/", "http://h:81/", "u", "p:q", true},
        {"http://h/x?a=@b", "http://h/x?a=@b", "", "", false},
        {"http://h/x#@f", "http://h/x#@f", "", "", false},
        {"http://h/p@x", "http://h/p@x", "", "", false},
        {"http://" + longUser + ":pw@h/", "http://h/", std::string(255, 'n'), "pw", true},
        {"http://h/plain", "http://h/plain", "", "", false},
    };
    ScriptedUrlLoading loading{0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        WWW* www = WWW::Create(c.url.c_str(), nullptr, 0, {}, false, 0);
        www->Retain();
        auto* download = static_cast<iPhoneWWW*>(www);
        EXPECT_EQ(std::string(www->GetUrl()), c.stripped);
        EXPECT_EQ(std::string(download->GetDelegate().user), c.user);
        EXPECT_EQ(std::string(download->GetDelegate().passwd), c.passwd);
        const UrlRequest& request = loading.Last()->GetRequest();
        EXPECT_EQ(request.url, c.stripped);
        EXPECT_EQ(request.hasCredentials, c.credentials);
        EXPECT_EQ(request.user, c.user);
        www->Release();
    }
}

TEST(DownloadEstimate, TimeLeftAtChosenClockReadings)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        uint64_t received, expected;
        double start, now, result;
    };
    // The estimate is the remaining bytes times the elapsed time, divided by the received bytes:
    // 50 of 100 in 1 s leaves 50 * 1 / 50 = 1 s. With nothing received there is no rate yet, so
    // the answer is infinity rather than a division by zero.
    const Case cases[] = {
        {0, 100, 0.0, 1.0, inf},
        {50, 100, 0.0, 1.0, 1.0},
        {50, 100, 0.0, 0.05, 0.1},   // elapsed floored at 0.1 s
        {50, 100, 5.0, 1.0, 0.1},    // a clock that went back counts as 0.1 s too
        {200, 100, 0.0, 1.0, 0.0},   // more than expected
        {50, 0, 0.0, 1.0, 0.0},      // no length
        {1, 1ull << 40, 0.0, 1.0, 2147483647.0}, // the difference stays below 2 GiB
    };
    for (const Case& c : cases)
    {
        const double eta = ComputeDownloadETA(c.received, c.expected, c.start, c.now);
        // Infinity is checked by kind and sign. The finite results are narrowed to float so that
        // rounding in the double arithmetic cannot fail a row.
        if (std::isinf(c.result))
            EXPECT_TRUE(std::isinf(eta) && eta > 0) << c.received;
        else
            EXPECT_FLOAT_EQ(static_cast<float>(eta), static_cast<float>(c.result)) << c.received << " " << c.expected;
    }
}

TEST(DownloadGrowth, CapacityRules)
{
    struct Case
    {
        uint64_t alloc, size, packet, expected, result;
    };
    const uint64_t mib = 1024 * 1024;
    // In the fifth row size and capacity are both 4 MiB, and the result is the two together plus
    // the packet. In the last row size plus packet wraps past 64 bits to 4, which would pass for a
    // tiny buffer that is large enough, so zero reports that no capacity fits.
    const Case cases[] = {
        {2, 0, 10, 1000, 1000},                        // a length jumps once
        {2, 0, 10, 0, 13},                             // 10 + 1.5 * 2
        {13, 10, 10, 0, 29},                           // 10 + 19.5, truncated
        {2, 0, 10, 4000000000ull, mib + 10},           // a huge length is capped
        {4 * mib, 4 * mib, 10, 64 * mib, 8 * mib + 10}, // and grows geometrically past the cap
        {2, 0, 10, 5, 13},                             // a length below what is needed is ignored
        {2, std::numeric_limits<uint64_t>::max() - 5, 10, 0, 0}, // overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeDownloadCapacity(c.alloc, c.size, c.packet, c.expected), c.result)
            << c.alloc << " " << c.size << " " << c.packet << " " << c.expected;
}

TEST_F(PlatformDownload, PacketsGrowTheBufferAndTheEstimates)
{
    m_Loading.Serve("http://h/a", Pattern(1000));
    iPhoneWWW* www = Start("http://h/a");
    // A reference to the live delegate, so each later read shows what the last packet did to it.
    const ConnectionDelegate& state = www->GetDelegate();
    EXPECT_EQ(state.alloc_size, 2u);
    EXPECT_EQ(state.size, 0u);
    EXPECT_TRUE(std::isinf(www->GetETA()));
    EXPECT_EQ(www->GetKind(), 1);

    // One second after the start at 100, 250 bytes have come: the rate is 250 per second, and the
    // 750 left take 3 s.
    s_Now = 101.0;
    m_Loading.Last()->DeliverNextPiece(250);
    EXPECT_EQ(state.alloc_size, 1000u);
    EXPECT_EQ(state.reallocCount, 1);
    EXPECT_FLOAT_EQ(www->GetProgress(), 0.25f);
    EXPECT_FLOAT_EQ(www->GetETA(), 3.0f);
    while (m_Loading.Last()->DeliverNextPiece(250))
    {
    }
    // The announced 1000 bytes were taken in one step at the first packet, so the other three fit
    // without another reallocation.
    EXPECT_EQ(state.reallocCount, 1);
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(www->GetETA(), 0.0f);
    EXPECT_EQ(std::vector<uint8_t>(www->GetData(), www->GetData() + www->GetSize()), Pattern(1000));
    // Finished: a cancel changes nothing.
    www->Cancel();
    EXPECT_FALSE(state.aborted);
    EXPECT_EQ(www->GetError(), nullptr);
    www->Release();
}

TEST_F(PlatformDownload, WithoutALengthTheBufferGrowsByHalfAndAFailedGrowthKeepsTheBytes)
{
    // The hook is in place before the start but passes calls through until the flag is set, so the
    // first growth succeeds and the second fails.
    iPhoneWWW::SetReallocateForTests(&FailingRealloc);
    m_Loading.SetSendLength(false);
    m_Loading.Serve("http://h/a", Pattern(100));
    iPhoneWWW* www = Start("http://h/a");
    ScriptedUrlConnection& connection = *m_Loading.Last();
    const ConnectionDelegate& state = www->GetDelegate();
    connection.DeliverNextPiece(40);
    // The packet's 40 bytes plus one and a half times the starting capacity of 2. Without a
    // length, progress and time left both read zero instead of guessing.
    EXPECT_EQ(state.alloc_size, 43u);
    EXPECT_EQ(www->GetProgress(), 0.0f);
    EXPECT_EQ(www->GetETA(), 0.0f);
    // The next 30 bytes need room for 70, more than the 43 at hand, so this packet has to grow the
    // buffer and cannot.
    s_FailAllocations = true;
    LogCapture log;
    EXPECT_FALSE(connection.DeliverNextPiece(30));
    EXPECT_EQ(log.Count("WWW: out of memory"), 1u);
    EXPECT_TRUE(connection.IsCancelled());
    EXPECT_TRUE(www->IsDone());
    EXPECT_STREQ(www->GetError(), "WWW: out of memory");
    EXPECT_EQ(state.alloc_size, 43u);
    // The failed packet adds nothing: size and capacity keep the values of the last good one, and
    // the 40 bytes stay readable beside the error.
    ASSERT_EQ(www->GetSize(), 40u);
    EXPECT_EQ(std::vector<uint8_t>(www->GetData(), www->GetData() + 40), Pattern(40));
    www->Release();
}

TEST_F(PlatformDownload, AWebStreamAttachesAndIsWaitedFor)
{
    WebStreamBuilder builder;
    const auto container = builder.Raw({{"CustomAssetBundle-a", Pattern(5000)}});
    m_Loading.Serve("http://h/bundle", container);
    // A cached download hands its URL and version to the stream.
    iPhoneWWW* cached = Start("http://h/bundle", true, 7);
    // How many bytes the stream needs before it attaches is not fixed here, so pieces are fed
    // until it appears or the body runs out.
    while (cached->GetWebStream() == nullptr && m_Loading.Last()->DeliverNextPiece(64))
    {
    }
    ASSERT_NE(cached->GetWebStream(), nullptr);
    EXPECT_EQ(cached->GetWebStream()->GetCacheUrl(), "http://h/bundle");
    EXPECT_EQ(cached->GetWebStream()->GetCacheVersion(), 7);
    cached->Release();

    iPhoneWWW* www = Start("http://h/bundle");
    ScriptedUrlConnection& connection = *m_Loading.Last();
    int pieces = 0;
    // Five bytes at a time split the container's start over several packets, so attaching has to
    // be tried again as bytes gather. The attaching piece is counted too, so more than two pieces
    // means that ten bytes were not enough.
    while (www->GetWebStream() == nullptr && connection.DeliverNextPiece(5))
        ++pieces;
    ASSERT_NE(www->GetWebStream(), nullptr);
    EXPECT_GT(pieces, 2);
    EXPECT_EQ(www->GetWebStream()->GetCacheUrl(), "");
    while (connection.DeliverNextPiece(1000))
    {
    }
    EXPECT_TRUE(www->IsDownloadFinished());
    // The connection finished; the stream has not said so yet.
    EXPECT_FALSE(www->IsDone());
    www->BlockUntilDone();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(www->GetError(), nullptr);
    www->Release();
}

TEST_F(PlatformDownload, AFailureAfterTheStreamAttachedEndsDone)
{
    WebStreamBuilder builder;
    const auto container = builder.Raw({{"CustomAssetBundle-a", Pattern(5000)}});
    m_Loading.Serve("http://h/bundle", container);
    iPhoneWWW* www = Start("http://h/bundle");
    ScriptedUrlConnection& connection = *m_Loading.Last();
    while (www->GetWebStream() == nullptr && connection.DeliverNextPiece(64))
    {
    }
    ASSERT_NE(www->GetWebStream(), nullptr);
    // Unlike a normal finish, a failure ends the download without waiting for the stream, whose
    // remaining bytes will not come. BlockUntilDone below must therefore return at once.
    connection.Fail("The network connection was lost.");
    EXPECT_TRUE(www->IsDone());
    www->BlockUntilDone();
    ASSERT_NE(www->GetError(), nullptr);
    EXPECT_FALSE(std::string(www->GetError()).empty());
    EXPECT_FALSE(connection.DeliverNextPiece(64));
    www->Release();
}

TEST_F(PlatformDownload, ADeadDownloadCancelsAtTheNextPacket)
{
    m_Loading.Serve("http://h/a", Pattern(100));
    iPhoneWWW* www = Start("http://h/a");
    ScriptedUrlConnection& connection = *m_Loading.Last();
    connection.DeliverNextPiece(10);
    // The test gives up its reference while the connection still runs and from here on touches
    // only the connection, which learns of it when the next packet arrives.
    www->Release();
    EXPECT_FALSE(connection.DeliverNextPiece(10));
    EXPECT_TRUE(connection.IsCancelled());

    // A cancel takes effect at the next packet; nothing follows it.
    www = Start("http://h/a");
    ScriptedUrlConnection& second = *m_Loading.Last();
    second.DeliverNextPiece(10);
    www->Cancel();
    EXPECT_FALSE(second.DeliverNextPiece(10));
    EXPECT_TRUE(second.IsCancelled());
    // The packet that meets the cancel is still stored, 10 + 10 bytes, and only then is the
    // connection stopped. No completion follows, so the download stays not done and without its
    // remaining bytes.
    EXPECT_EQ(www->GetSize(), 20u);
    EXPECT_FALSE(www->IsDone());
    www->Release();
}

TEST_F(PlatformDownload, AReaderCopiesPartialDataWhilePacketsArrive)
{
    m_Loading.Serve("http://h/a", Pattern(200000));
    iPhoneWWW* www = Start("http://h/a");
    ScriptedUrlConnection* connection = m_Loading.Last();
    // The feeder delivers on its own thread. 997 does not divide 200000, so the last of the 201
    // packets holds only 600 bytes.
    std::thread feeder([connection] {
        while (connection->DeliverNextPiece(997))
        {
        }
    });
    const std::vector<uint8_t> expected = Pattern(200000);
    size_t seen = 0;
    while (seen < expected.size())
    {
        // Growth can move the buffer, so the size and the pointer are read, and the bytes
        // compared, within one lock.
        www->LockPartialData();
        const size_t size = www->GetSize();
        const bool prefix = std::equal(www->GetData(), www->GetData() + size, expected.begin());
        www->UnlockPartialData();
        // Asserted after unlocking, because a failed ASSERT leaves the function at once and would
        // leave the lock held.
        ASSERT_TRUE(prefix);
        seen = size;
    }
    // All bytes can be visible before the connection has reported its end, so the done state is
    // read only after the feeder has finished.
    feeder.join();
    EXPECT_TRUE(www->IsDone());
    www->Release();
}

TEST_F(PlatformDownload, TextWithoutAnEndedFirstStringIsNoContainerAfterNineBytes)
{
    // Otherwise every packet would have the whole text scanned again for the signature's end.
    m_Loading.Serve("http://h/text", std::string(4096, 't'));
    iPhoneWWW* www = Start("http://h/text");
    m_Loading.Last()->DeliverNextPiece(8);
    // Eight bytes leave the question open and the ninth settles it, since the text holds no zero
    // byte that would end a first string.
    EXPECT_FALSE(www->IsNotAStream());
    m_Loading.Last()->DeliverNextPiece(1);
    EXPECT_TRUE(www->IsNotAStream());
    www->Release();
}

TEST_F(PlatformDownload, ADownloadPastTheSizeLimitFailsNamingTheLimit)
{
    EXPECT_EQ(iPhoneWWW::GetMaxDownloadSize(), 256u * 1024 * 1024);
    struct Case
    {
        uint64_t limit;
        bool sendLength;
        const char* error;
    };
    const Case cases[] = {
        // No length announced: the packets within the limit arrive, the one past it fails.
        {1000, false, "WWW: download exceeds the size limit of 1000 bytes"},
        // A length past the limit fails at the first packet, before its bytes are taken.
        {1000, true, "WWW: download exceeds the size limit of 1000 bytes"},
        {1024 * 1024, false, "WWW: download exceeds the size limit of 1 MiB (1048576 bytes)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // The limit is static and has to be set before the download starts. Setting zero after the
        // loop brings the default back for later tests.
        iPhoneWWW::SetMaxDownloadSize(c.limit);
        m_Loading.SetSendLength(c.sendLength);
        m_Loading.Serve("http://h/endless", Pattern(static_cast<size_t>(c.limit) * 3));
        LogCapture log;
        iPhoneWWW* www = Start("http://h/endless");
        ScriptedUrlConnection& connection = *m_Loading.Last();
        constexpr size_t kPiece = 512;
        while (connection.DeliverNextPiece(kPiece))
        {
        }
        EXPECT_TRUE(connection.IsCancelled());
        EXPECT_TRUE(www->IsDone());
        EXPECT_TRUE(www->IsDownloadFinished());
        ASSERT_NE(www->GetError(), nullptr);
        EXPECT_EQ(std::string(www->GetError()), c.error);
        // With a limit of 1000 the first 512 bytes fit and the next packet would reach 1024, so
        // 512 remain. 1 MiB is a whole number of pieces, so there the buffer fills exactly before
        // the next one fails.
        EXPECT_EQ(www->GetSize(), c.sendLength ? 0 : c.limit / kPiece * kPiece);
        // Growth is held to the limit as well. The 2 is the capacity a download starts with, which
        // a smaller limit would not undercut.
        EXPECT_LE(www->GetDelegate().alloc_size, std::max<uint64_t>(c.limit, 2));
        EXPECT_EQ(log.CountInConsole(c.error), 1) << log.Console();
        www->Release();
    }
    iPhoneWWW::SetMaxDownloadSize(0);
    EXPECT_EQ(iPhoneWWW::GetMaxDownloadSize(), 256u * 1024 * 1024);
}

TEST_F(PlatformDownload, LargeBodiesArriveWholeAndStayPutOnceReserved)
{
    struct Case
    {
        const char* name;
        bool sendLength;
        int64_t announced; // -1: the body's own length
        size_t body;
        // Times the bytes move after the buffer first reached a megabyte.
        int laterMoves;
    };
    const size_t mib = 1024 * 1024;
    const Case cases[] = {
        {"announced", true, -1, 3 * mib + 5, 0},
        {"no length", false, -1, 3 * mib, 0},
        {"longer than announced", true, static_cast<int64_t>(mib + mib / 2), 5 * mib, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Loading.SetSendLength(c.sendLength);
        m_Loading.SetAnnouncedLength(c.announced);
        m_Loading.Serve("http://h/large", Pattern(c.body));
        iPhoneWWW* www = Start("http://h/large");
        ScriptedUrlConnection& connection = *m_Loading.Last();
        const ConnectionDelegate& state = www->GetDelegate();
        const uint8_t* reserved = nullptr;
        int moves = 0;
        // 65533 bytes per piece keeps packet ends off page boundaries.
        while (connection.DeliverNextPiece(65536 - 3))
        {
            // Below a megabyte the buffer may move freely, so counting starts with the first
            // larger capacity. A body longer than announced outgrows the space set aside for the
            // announced length and moves once more.
            if (state.alloc_size < 1024 * 1024)
                continue;
            if (reserved != nullptr && www->GetData() != reserved)
                ++moves;
            reserved = www->GetData();
        }
        EXPECT_EQ(moves, c.laterMoves);
        ASSERT_TRUE(www->IsDone());
        EXPECT_EQ(www->GetError(), nullptr);
        EXPECT_GE(state.alloc_size, c.body);
        ASSERT_EQ(www->GetSize(), c.body);
        EXPECT_TRUE(std::vector<uint8_t>(www->GetData(), www->GetData() + c.body) == Pattern(c.body));
        www->Release();
    }
    m_Loading.SetAnnouncedLength(-1);
}

TEST_F(PlatformDownload, ALyingLengthTakesAddressSpaceButNoMemoryAheadOfTheBytes)
{
    // Below the default limit of 256 MiB, so the size check lets this length through and only the
    // reservation is tested.
    const size_t announced = 200 * 1024 * 1024;
    m_Loading.SetAnnouncedLength(static_cast<int64_t>(announced));
    m_Loading.Serve("http://h/lying", Pattern(300000));
    iPhoneWWW* www = Start("http://h/lying");
    ScriptedUrlConnection& connection = *m_Loading.Last();
    connection.DeliverNextPiece(100000);
    connection.DeliverNextPiece(100000);
    ASSERT_EQ(www->GetSize(), 200000u);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Whatever holds the bytes is at least the announced length long, or a heap block.
    const uintptr_t start = reinterpret_cast<uintptr_t>(www->GetData()) & ~(page - 1);
    std::vector<unsigned char> resident(announced / page);
    // mincore wants a page-aligned start and fails when part of the range is not mapped, as behind
    // a heap block. The count is then skipped, and the byte comparisons still run.
    if (mincore(reinterpret_cast<void*>(start), announced, resident.data()) == 0)
    {
        // The low bit marks a page in memory. The capacity rule gives 1 MiB + 100000 bytes, which
        // fits one 2 MiB page, so the 4 MiB bound leaves slack yet stays far below the announced
        // 200 MiB.
        const size_t pages = static_cast<size_t>(std::count_if(resident.begin(), resident.end(),
                                                               [](unsigned char r) { return (r & 1) != 0; }));
        // The capacity rules' megabyte and a packet, rounded to whole large pages.
        EXPECT_LE(pages * page, 4u * 1024 * 1024);
    }
    EXPECT_TRUE(std::vector<uint8_t>(www->GetData(), www->GetData() + 200000) == Pattern(200000));
    while (connection.DeliverNextPiece(100000))
    {
    }
    EXPECT_TRUE(std::vector<uint8_t>(www->GetData(), www->GetData() + www->GetSize()) == Pattern(300000));
    www->Release();
    m_Loading.SetAnnouncedLength(-1);
}

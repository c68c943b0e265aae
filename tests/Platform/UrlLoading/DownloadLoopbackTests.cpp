// Downloads end to end: the URL loading layer on libcurl against the loopback server.
#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/Export/iPhoneWWW.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/LoopbackHttpServer.h"
#include "TestSupport/TestTempFolder.h"
#include "TestSupport/UrlLoadingWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

namespace
{
using Route = LoopbackHttpServer::Route;

// Holds one download for the length of a scope, so that a test that returns early on a failed
// assertion still releases it.
struct Download
{
    // The default body has length 0, which makes the request a GET; a body with bytes makes it a
    // POST.
    explicit Download(const std::string& url, const std::string& body = "", const WWW::HeaderMap& headers = {})
        : www(static_cast<iPhoneWWW*>(WWW::Create(url.c_str(), reinterpret_cast<const uint8_t*>(body.data()),
                                                  body.size(), headers, false, 0)))
    {
        // Paired with the Release in the destructor.
        www->Retain();
    }
    ~Download()
    {
        if (www != nullptr)
            www->Release();
    }
    // Pumps the loading layer until the download is done. Progress depends on pumping, so a test
    // that only slept would see nothing arrive. The result is false if the wait gives up, hence
    // the assertions around the calls.
    bool Wait() const
    {
        return PumpUntil([this] { return www->IsDone(); });
    }
    // Built from pointer and size, so zero bytes in the data are kept.
    std::string Bytes() const
    {
        return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize());
    }
    // Turns a null error into an empty string. Tests that must tell "no error" from "empty error"
    // ask GetError directly.
    std::string Error() const { return www->GetError() != nullptr ? www->GetError() : ""; }
    iPhoneWWW* www;
};

// Gives each test its own running server and clears up the state of the loading layer that would
// outlast the test.
class DownloadLoopback : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Server.Start()) << m_Server.Error(); }
    void TearDown() override
    {
        // Connections of released downloads close here, before the server goes.
        PumpUntil([] { return GetRunningUrlConnectionCount() == 0; });
        // Timeouts, trust anchor and size limit are global to the layer, so whatever a test
        // changed is reset here for the next one.
        SetUrlLoadingTimeouts(0, 0);
        SetUrlLoadingTrustAnchor("");
        iPhoneWWW::SetMaxDownloadSize(0);
    }
    // The plain case: a body whose length is announced, with status 200 unless another is given.
    void Serve(const std::string& path, const std::string& body, int status = 200)
    {
        Route route;
        route.status = status;
        route.body = body;
        m_Server.AddRoute(path, route);
    }
    // One byte every 50 ms: 20 bytes a second.
    Route ServeDrip(const std::string& path, size_t bytes)
    {
        // The caller gets the route back to compare sizes and contents. At 20 bytes a second, 40
        // bytes take about 2 seconds and 400 about 20.
        Route drip;
        drip.kind = Route::kTrickle;
        drip.body = std::string(bytes, 'd');
        drip.chunkSize = 1;
        drip.intervalMilliseconds = 50;
        m_Server.AddRoute(path, drip);
        return drip;
    }

    // Started in SetUp and destroyed after TearDown, so it is still answering while the last
    // connections close.
    LoopbackHttpServer m_Server;
};
} // namespace

// Compares three ways of marking the end of a body: an announced length, closing the connection,
// and chunks. Progress can be worked out only for the first.
TEST_F(DownloadLoopback, GetWithLengthAndWithout)
{
    Serve("/page", "0123456789");
    Route closeDelimited;
    closeDelimited.kind = Route::kCloseDelimited;
    closeDelimited.body = "no length here";
    m_Server.AddRoute("/open", closeDelimited);
    Route chunked;
    chunked.kind = Route::kChunked;
    chunked.body = "chunks of three";
    // The 15 bytes go out as five chunks of three.
    chunked.chunkSize = 3;
    m_Server.AddRoute("/chunked", chunked);

    Download page(m_Server.Url("/page"));
    // Nothing is answered inside the start.
    EXPECT_FALSE(page.www->IsDone());
    // Before the first pump the upload has not begun, and the remaining time is infinite because
    // there is no speed to work it out from.
    EXPECT_EQ(page.www->GetUploadProgress(), 0.0f);
    EXPECT_TRUE(std::isinf(page.www->GetETA()));
    ASSERT_TRUE(page.Wait());
    EXPECT_EQ(page.Bytes(), "0123456789");
    EXPECT_EQ(page.www->GetProgress(), 1.0f);
    // Upload progress reaches 1 for a GET too, although there was no body to send.
    EXPECT_EQ(page.www->GetUploadProgress(), 1.0f);
    EXPECT_EQ(page.www->GetETA(), 0.0f);
    EXPECT_EQ(page.www->GetError(), nullptr);
    EXPECT_EQ(page.www->GetExpectedSize(), 10u);

    for (const char* path : {"/open", "/chunked"})
    {
        SCOPED_TRACE(path);
        Download download(m_Server.Url(path));
        // A body this short may arrive whole in a single pump, so the wait also ends on done, and
        // the remaining time below is checked only if the transfer is still running.
        ASSERT_TRUE(PumpUntil([&] { return download.www->GetSize() > 0 || download.www->IsDone(); }));
        EXPECT_EQ(download.www->GetProgress(), 0.0f);
        if (!download.www->IsDone())
        {
            EXPECT_EQ(download.www->GetETA(), 0.0f);
        }
        ASSERT_TRUE(download.Wait());
        EXPECT_EQ(download.Bytes(), path == std::string("/open") ? "no length here" : "chunks of three");
        // Without an announced length progress stays at 0 even after success, so callers must use
        // IsDone to learn of the end.
        EXPECT_EQ(download.www->GetProgress(), 0.0f);
        EXPECT_EQ(download.www->GetError(), nullptr);
    }

    // An error status is a body like any other.
    Serve("/gone", "missing page", 404);
    Download gone(m_Server.Url("/gone"));
    ASSERT_TRUE(gone.Wait());
    EXPECT_EQ(gone.Bytes(), "missing page");
    // Only a failed transfer sets an error. A 404 leaves it null, with the server's page as the
    // data.
    EXPECT_EQ(gone.www->GetError(), nullptr);

    const auto requests = m_Server.Requests();
    // One request for each of /page, /open, /chunked and /gone.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].line, "GET /page HTTP/1.1");
    // Compression is not asked for, so the bytes and the length match what the server holds.
    EXPECT_FALSE(requests[0].HasHeader("Accept-Encoding"));
}

// Each case compares the headers three times: the warnings at creation, the prepared request, and
// what the server received.
TEST_F(DownloadLoopback, PostCarriesTheBodyAndTheScriptsHeaders)
{
    Serve("/form", "thanks");
    // The headers a script passes in, the list that should go out, and the number of warnings
    // expected on the way.
    struct Case
    {
        const char* name;
        WWW::HeaderMap headers;
        std::vector<std::pair<std::string, std::string>> sent; // expected, in order
        size_t warnings;
    };
    // The body "hello" is 5 bytes, so a script's length of 3 is replaced by 5 with one warning. A
    // value with a line break, an empty name and a name with a space are each dropped with a
    // warning, three in all. The value that is not UTF-8 goes out empty without one.
    const Case cases[] = {
        {"table headers in name order", {{"X-B", "2"}, {"A-First", "1"}},
         {{"A-First", "1"}, {"Content-Length", "5"}, {"X-B", "2"}}, 0},
        {"an equal length is kept", {{"Content-Length", "5"}}, {{"Content-Length", "5"}}, 0},
        {"another length is dropped", {{"Content-Length", "3"}}, {{"Content-Length", "5"}}, 1},
        {"no injected lines", {{"X-Evil", "x\r\nHost: evil"}, {"", "empty name"}, {"Bad Name", "v"}},
         {{"Content-Length", "5"}}, 3},
        {"text that is no UTF-8 becomes empty", {{"X-Bytes", std::string("\xff\xfe", 2)}},
         {{"Content-Length", "5"}, {"X-Bytes", ""}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The server keeps its requests across the cases, so the count is taken relative to this
        // one.
        const size_t before = m_Server.RequestCount();
        Download post(m_Server.Url("/form"), "hello", c.headers);
        // Checked before any pump: headers are filtered while the download is created.
        EXPECT_EQ(log.Count(), c.warnings);
        if (c.name == std::string("another length is dropped"))
        {
            EXPECT_EQ(log.Count("WWW: ignoring Content-Length header 3, body is 5 bytes"), 1u);
        }
        EXPECT_EQ(post.www->GetRequest().headers, c.sent);
        ASSERT_TRUE(post.Wait());
        EXPECT_EQ(post.Bytes(), "thanks");
        const auto requests = m_Server.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const LoopbackHttpServer::Request& got = requests.back();
        EXPECT_EQ(got.method, "POST");
        EXPECT_EQ(got.body, "hello");
        EXPECT_EQ(got.surplus, "");
        EXPECT_EQ(got.Header("Content-Length"), "5");
        // If the line break in the X-Evil value got through, the server would see a Host header of
        // its own from it.
        EXPECT_FALSE(got.HasHeader("Host") && got.Header("Host") == "evil");
        for (const auto& [name, value] : c.sent)
            EXPECT_EQ(got.Header(name), value) << name;
        EXPECT_FALSE(got.HasHeader("X-Evil"));
    }

    // A null body or one of length 0 sends a GET without the table.
    for (const char* body : {static_cast<const char*>(nullptr), "x"})
    {
        // Created by hand because Download takes a std::string and cannot pass a null body. The
        // second round has a valid pointer with length 0, which shows that the length decides.
        auto* www = WWW::Create(m_Server.Url("/form").c_str(), reinterpret_cast<const uint8_t*>(body), 0,
                                {{"X-Only-With-Post", "1"}}, false, 0);
        www->Retain();
        ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
        const auto got = m_Server.Requests().back();
        EXPECT_EQ(got.method, "GET");
        EXPECT_FALSE(got.HasHeader("X-Only-With-Post"));
        EXPECT_FALSE(got.HasHeader("Content-Length"));
        www->Release();
    }
}

// The user name and password are cut out of the URL before the request and are sent only after the
// server has asked for them.
TEST_F(DownloadLoopback, UserInfoLeavesTheUrlAndAnswersTheChallenge)
{
    Route secret;
    secret.kind = Route::kBasicAuth;
    secret.user = "u";
    // The colon in the password checks the split: "u:p:w" divides at its first colon into "u" and
    // "p:w".
    secret.password = "p:w";
    secret.body = "welcome";
    m_Server.AddRoute("/secret", secret);
    const std::string host = "127.0.0.1:" + std::to_string(m_Server.Port());

    Download good("http://u:p:w@" + host + "/secret");
    EXPECT_EQ(std::string(good.www->GetUrl()), "http://" + host + "/secret");
    EXPECT_STREQ(good.www->GetDelegate().user, "u");
    EXPECT_STREQ(good.www->GetDelegate().passwd, "p:w");
    ASSERT_TRUE(good.Wait());
    EXPECT_EQ(good.Bytes(), "welcome");
    auto requests = m_Server.Requests();
    // The first request goes out without credentials and is refused; the second carries the
    // answer.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].line, "GET /secret HTTP/1.1");
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[0].Header("Host"), host);
    EXPECT_TRUE(requests[1].HasHeader("Authorization"));

    // A refused password: one answer, then the 401 body as a success.
    Download wrong("http://u:nope@" + host + "/secret");
    ASSERT_TRUE(wrong.Wait());
    EXPECT_EQ(wrong.Bytes(), "denied");
    EXPECT_EQ(wrong.www->GetError(), nullptr);
    // Two requests more than before. A refused answer is not tried again, so a wrong password
    // cannot loop.
    EXPECT_EQ(m_Server.RequestCount(), 4u);
}

// Whatever goes wrong, the download ends as done and finished with an error text, and keeps the
// bytes that arrived before the failure.
TEST_F(DownloadLoopback, FailuresEndFinishedWithTheLayersText)
{
    Route early;
    early.body = "abc";
    // Three bytes are sent out of 100 announced, which gives the 97 missing bytes in the expected
    // text.
    early.declaredLength = 100;
    m_Server.AddRoute("/early", early);
    Route lying;
    lying.body = "0123456789";
    // Announces 200 million bytes and sends 10. The check on alloc_size below holds the buffer to
    // 2 MiB, so the announced length must not be reserved unseen.
    lying.declaredLength = 200000000;
    m_Server.AddRoute("/lying", lying);
    m_Server.AddRedirect("/loop", "/loop");
    // A web server must not be able to steer a download to a local file, although file URLs are
    // allowed when asked for directly.
    m_Server.AddRedirect("/local", "file:///etc/hostname");

    // A port nobody listens on: bind one, then give it up.
    LoopbackHttpServer closed;
    // Starting the server yields a port that was free a moment ago; after the stop a connection to
    // it is refused.
    ASSERT_TRUE(closed.Start());
    const std::string refusedUrl = closed.Url("/x");
    closed.Stop();

    struct Case
    {
        std::string url;
        std::string error; // empty: any non-empty text
        std::string bytes;
    };
    // Rows without an error text only require that there is one. Rows with a text pin it word for
    // word.
    const Case cases[] = {
        {refusedUrl, "", ""},
        {m_Server.Url("/early"), "transfer closed with 97 bytes remaining to read", "abc"},
        {m_Server.Url("/lying"), "", "0123456789"},
        {m_Server.Url("/loop"), "Maximum (16) redirects followed", ""},
        {m_Server.Url("/local"), "Protocol \"file\" not supported or disabled in libcurl", ""},
        {"ftp://127.0.0.1/file", "Protocol \"ftp\" not supported or disabled in libcurl", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        const size_t before = m_Server.RequestCount();
        Download download(c.url);
        // Even an empty URL does not fail inside the creation. The failure comes through the pump
        // like any other result, so callers need one path for both.
        EXPECT_FALSE(download.www->IsDone());
        ASSERT_TRUE(download.Wait());
        EXPECT_TRUE(download.www->IsDownloadFinished());
        EXPECT_FALSE(download.Error().empty());
        if (!c.error.empty())
        {
            EXPECT_EQ(download.Error(), c.error);
        }
        EXPECT_EQ(download.Bytes(), c.bytes);
        if (c.url == m_Server.Url("/lying"))
        {
            EXPECT_LE(download.www->GetDelegate().alloc_size, 2u * 1024 * 1024);
        }
        if (c.url == m_Server.Url("/loop"))
        {
            // The first request plus 16 followed redirects makes 17.
            EXPECT_EQ(m_Server.RequestCount() - before, 17u);
        }
    }
}

TEST_F(DownloadLoopback, AStalledServerFailsAfterTheLowSpeedTime)
{
    Route silence;
    silence.kind = Route::kSilence;
    m_Server.AddRoute("/silence", silence);
    // The second value is the window in seconds and the third the limit in bytes a second, as the
    // expected error text below shows.
    SetUrlLoadingTimeouts(0, 1, 1);
    Download download(m_Server.Url("/silence"));
    ASSERT_TRUE(download.Wait());
    EXPECT_EQ(download.Error(), "Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds");
}

TEST_F(DownloadLoopback, ASlowDripCompletesWithEveryByte)
{
    const Route drip = ServeDrip("/drip", 40);
    // The transfer library updates its speed only when the wall clock's second changes, so with
    // a 1 s window a first byte that comes after the first change (seen under load) reads as a
    // second of nothing; 5 s still holds a 20 bytes/s drip to a limit it clears by far.
    SetUrlLoadingTimeouts(0, 5, 1);
    Download download(m_Server.Url("/drip"));
    // The highest progress seen so far and the number of times it rose, gathered while waiting.
    float last = 0.0f;
    int rises = 0;
    // The condition doubles as the sampler. It reads the progress before it returns the done flag,
    // so the last sample is the final 1.0.
    ASSERT_TRUE(PumpUntil([&] {
        const float progress = download.www->GetProgress();
        if (progress > last)
            ++rises;
        last = progress;
        return download.www->IsDone();
    }));
    EXPECT_EQ(download.Error(), "");
    EXPECT_EQ(download.Bytes(), drip.body);
    EXPECT_EQ(last, 1.0f);
    // Up to 40 single-byte steps are possible. Asking for more than 10 leaves room for several
    // bytes arriving in one pump but would catch progress that jumps straight to the end.
    EXPECT_GT(rises, 10);
}

TEST_F(DownloadLoopback, ARedirectIsFollowedAndOnlyTheFinalBodyArrives)
{
    m_Server.AddRedirect("/old", "/new");
    Serve("/new", "final body");
    Download download(m_Server.Url("/old"));
    ASSERT_TRUE(download.Wait());
    EXPECT_EQ(download.Bytes(), "final body");
    // The size is that of the final answer, 10 bytes for "final body".
    EXPECT_EQ(download.www->GetExpectedSize(), 10u);
    EXPECT_EQ(m_Server.RequestCount(), 2u);
}

// Ends a running transfer in three ways: by cancelling, by dropping the last reference, and by a
// release from a second thread.
TEST_F(DownloadLoopback, CancelAndReleaseEndTheConnection)
{
    Route drip;
    drip.kind = Route::kTrickle;
    // 200 bytes at 20 ms each last about 4 seconds, so the transfers below are still running when
    // they are cut off.
    drip.body = std::string(200, 'c');
    drip.chunkSize = 1;
    drip.intervalMilliseconds = 20;
    m_Server.AddRoute("/drip", drip);

    // Cancelled mid-way: the connection stops at its next packet and nothing follows.
    Download cancelled(m_Server.Url("/drip"));
    // Waits for some data, so that the cancel meets a transfer under way and not one still
    // connecting.
    ASSERT_TRUE(PumpUntil([&] { return cancelled.www->GetSize() >= 3; }));
    cancelled.www->Cancel();
    ASSERT_TRUE(PumpUntil([] { return GetRunningUrlConnectionCount() == 0; }));
    const size_t size = cancelled.www->GetSize();
    // Keeps pumping while the server would still have bytes to send; the size must not move.
    for (int i = 0; i < 5; ++i)
        UrlLoadingPump(20);
    EXPECT_EQ(cancelled.www->GetSize(), size);
    // A cancelled download reports neither done nor finished, so a loop waiting for IsDone would
    // not end.
    EXPECT_FALSE(cancelled.www->IsDone());
    EXPECT_FALSE(cancelled.www->IsDownloadFinished());

    // Released before done: the layer closes the connection at its next pump.
    {
        Download released(m_Server.Url("/drip"));
        ASSERT_TRUE(PumpUntil([&] { return released.www->GetSize() >= 1; }));
    }
    // A single pump without waiting is enough to drop the connection of the released download.
    UrlLoadingPump(0);
    EXPECT_EQ(GetRunningUrlConnectionCount(), 0u);

    // A release from another thread while this one pumps: it takes effect in the main thread.
    WWW* www = WWW::Create(m_Server.Url("/drip").c_str(), nullptr, 0, {}, false, 0);
    // This reference belongs to the other thread, whose call gives it up. The main thread must not
    // release it as well.
    www->Retain();
    std::thread finalizer([www] { www->CancelAndReleaseFromAnyThread(true); });
    for (int i = 0; i < 10; ++i)
        UrlLoadingPump(5);
    // Joined before the queue is emptied. Otherwise the other thread might queue its release after
    // ReleaseQueuedWWW had run, and the connection would stay open.
    finalizer.join();
    WWW::ReleaseQueuedWWW();
    ASSERT_TRUE(PumpUntil([] { return GetRunningUrlConnectionCount() == 0; }));
}

// Has no server of its own because the test needs several, each with a different certificate.
class DownloadLoopbackTls : public ::testing::Test
{
protected:
    // Options for a TLS server whose certificate is made out to these DNS names and IP addresses.
    static LoopbackHttpServer::Options Tls(std::vector<std::string> dns, std::vector<std::string> ip)
    {
        LoopbackHttpServer::Options options;
        options.tls = true;
        options.dnsNames = std::move(dns);
        options.ipAddresses = std::move(ip);
        return options;
    }
    void TearDown() override
    {
        // The servers are locals of the test and already gone; this lets the layer finish with
        // their connections before the next test counts the running ones.
        PumpUntil([] { return GetRunningUrlConnectionCount() == 0; });
        SetUrlLoadingTrustAnchor("");
    }
};

// A connection has to pass two checks, a trusted certificate and a matching name. The three
// downloads fail the first, pass both, and fail the second.
TEST_F(DownloadLoopbackTls, TrustComesFromTheRootsAndTheHostName)
{
    LoopbackHttpServer good(Tls({"localhost"}, {"127.0.0.1"}));
    ASSERT_TRUE(good.Start()) << good.Error();
    Route route;
    route.body = "secure";
    good.AddRoute("/s", route);
    // Its certificate names a host that is not the one in the URL.
    LoopbackHttpServer otherName(Tls({"elsewhere.test"}, {}));
    ASSERT_TRUE(otherName.Start()) << otherName.Error();
    otherName.AddRoute("/s", route);

    // Not trusted: refused.
    {
        Download untrusted(good.Url("/s"));
        ASSERT_TRUE(untrusted.Wait());
        // Refused during the handshake, so there is an error and not one byte of the body.
        EXPECT_FALSE(untrusted.Error().empty());
        EXPECT_EQ(untrusted.Bytes(), "");
    }
    // Trusted through the anchor, the roots still apply.
    SetUrlLoadingTrustAnchor(good.CertificatePem());
    {
        Download trusted(good.Url("/s"));
        ASSERT_TRUE(trusted.Wait());
        EXPECT_EQ(trusted.Error(), "");
        EXPECT_EQ(trusted.Bytes(), "secure");
    }
    // Trusted certificate, wrong name.
    SetUrlLoadingTrustAnchor(otherName.CertificatePem());
    {
        // The anchor is now this server's own certificate, so trust is given and only the name can
        // be the cause of the refusal.
        Download wrongName(otherName.Url("/s"));
        ASSERT_TRUE(wrongName.Wait());
        EXPECT_FALSE(wrongName.Error().empty());
        EXPECT_EQ(wrongName.Bytes(), "");
    }
}

TEST_F(DownloadLoopback, ADripBelowTheLowSpeedLimitFails)
{
    // Under the default limit of 1024 bytes a second.
    const Route drip = ServeDrip("/drip", 400);
    // The third value is left out to get the default limit, which the drip's 20 bytes a second
    // stay well under.
    SetUrlLoadingTimeouts(0, 1);
    Download download(m_Server.Url("/drip"));
    ASSERT_TRUE(download.Wait());
    EXPECT_EQ(download.Error(), "Operation too slow. Less than 1024 bytes/sec transferred the last 1 seconds");
    // The full body would take about 20 seconds, so a window of 1 second must cut it short.
    EXPECT_LT(download.www->GetSize(), drip.body.size());
}

TEST_F(DownloadLoopback, AnEndlessBodyStopsAtTheSizeLimit)
{
    Route chunked;
    chunked.kind = Route::kChunked;
    // 1 MiB in chunks, 16 times the limit set below. Chunks announce no total, so the limit has to
    // act on the bytes as they arrive.
    chunked.body = std::string(1024 * 1024, 'c');
    chunked.chunkSize = 4096;
    m_Server.AddRoute("/endless", chunked);
    iPhoneWWW::SetMaxDownloadSize(64 * 1024);
    Download download(m_Server.Url("/endless"));
    ASSERT_TRUE(download.Wait());
    EXPECT_TRUE(download.www->IsDownloadFinished());
    EXPECT_EQ(download.Error(), "WWW: download exceeds the size limit of 65536 bytes");
    // The data kept stays within the limit; the chunk that would pass it is not stored beyond
    // that.
    EXPECT_LE(download.www->GetSize(), 64u * 1024);
}

// file:// URLs are read by the layer in bounded steps, and only regular files.
TEST_F(DownloadLoopback, FileUrlsReadRegularFilesInStepsAndRefuseEverythingElse)
{
    TestTempFolder folder;
    // Larger than two steps of 4 MiB and not a round number, so the last step is a partial one.
    std::string content(10 * 1024 * 1024 + 123, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13 + 5);
    const std::string path = folder.WriteFile("big.bin", content);
    Download big("file://" + path);
    EXPECT_EQ(big.www->GetSize(), 0u) << "nothing is read before the pump";
    size_t pumps = 0;
    size_t previous = 0;
    // Pumps by hand to measure each step. The cap of 1000 keeps a read that makes no progress from
    // hanging the test.
    while (!big.www->IsDone() && pumps < 1000)
    {
        UrlLoadingPump(0);
        ++pumps;
        const size_t size = big.www->GetSize();
        // The bound is 16 x 256 KiB = 4 MiB a pump, so a large file cannot hold up the thread that
        // pumps.
        EXPECT_LE(size - previous, 16u * 256 * 1024) << "one pump reads a bounded step";
        previous = size;
    }
    // At 4 MiB at most, 10 MiB and 123 bytes need three pumps for the data alone.
    EXPECT_GT(pumps, 3u);
    EXPECT_EQ(big.Error(), "");
    EXPECT_EQ(big.Bytes(), content);
    EXPECT_EQ(big.www->GetExpectedSize(), content.size());

    const std::string empty = folder.WriteFile("empty.txt", std::string());
    // The host "localhost" is accepted like an empty one, and an empty file is a success with no
    // data.
    Download nothing("file://localhost" + empty);
    ASSERT_TRUE(nothing.Wait());
    EXPECT_EQ(nothing.Error(), "");
    EXPECT_EQ(nothing.Bytes(), "");
    folder.WriteFile("two words.txt", std::string("spaced"));
    // The %20 is decoded to a space, and the query and fragment are not taken as part of the file
    // name.
    Download spaced("file://" + folder.Join("two%20words.txt") + "?query#part");
    ASSERT_TRUE(spaced.Wait());
    EXPECT_EQ(spaced.Bytes(), "spaced");

    struct Case
    {
        std::string url;
        std::string error;
    };
    // Each refusal has its own reason: a device that would never end, a folder, a missing file, a
    // foreign host, an encoded zero byte, which the message shows undecoded, and a path without a
    // leading slash.
    const Case cases[] = {
        {"file:///dev/zero", "Couldn't open file /dev/zero: not a regular file"},
        {"file://" + folder.Path(), "Couldn't open file " + folder.Path() + ": not a regular file"},
        {"file://" + folder.Join("missing.txt"), "Couldn't open file " + folder.Join("missing.txt")},
        {"file://elsewhere/etc/hostname", "Couldn't open file: the URL names the host 'elsewhere'"},
        {"file:///tmp/a%00b", "Couldn't open file /tmp/a%00b"},
        {"file:relative.txt", "Couldn't open file relative.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        Download download(c.url);
        // One pump without waiting must settle it, since a refusal needs no reading.
        UrlLoadingPump(0);
        EXPECT_TRUE(download.www->IsDone()) << "refused at the first pump";
        EXPECT_EQ(download.Error(), c.error);
        EXPECT_EQ(download.www->GetSize(), 0u);
    }
}

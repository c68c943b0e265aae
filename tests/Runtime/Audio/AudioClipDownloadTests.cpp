/*
 * Checks how an audio clip takes its sound from a web download, whether the data is complete or
 * still arriving. A scripted connection serves each download's bytes, and the tests decide how
 * many have arrived before they call the clip, the file callbacks or the mixer. The clip and the
 * download refer to each other, and the file callbacks receive the download's address in place of
 * a file name. Each test holds its own reference to a download and gives it back with Release.
 */
#include "AudioTestSupport.h"

#include "Runtime/Audio/AudioClipCallbacks.h"
#include "Runtime/Export/iPhoneWWW.h"
#include "Runtime/ExportGenerated/WWWBindings.h"
#include "Runtime/Threads/Mutex.h"
#include "tests/TestSupport/ScriptedUrlConnection.h"

#include <map>
#include <thread>

using namespace audiokit;

namespace
{
// A download whose progress the test sets: the host download always knows its expected size.
class FixedProgressWWW : public WWW
{
public:
    // Takes a reference on construction, as NewDownload does for host downloads, so the test ends
    // its use with one Release.
    FixedProgressWWW(std::vector<uint8_t> data, float progress)
        : WWW(false, 0), m_Data(std::move(data)), m_Progress(progress)
    {
        Retain();
    }
    void LockPartialData() override { m_Mutex.Lock(); }
    void UnlockPartialData() override { m_Mutex.Unlock(); }
    void Cancel() override {}
    const char* GetUrl() const override { return "http://h/fixed.wav"; }
    // Completion follows the fixed progress: at 0.0 the download counts as unfinished, so a short
    // read is "not ready" and not the end of the file.
    bool IsDownloadFinished() const override { return m_Progress >= 1.0f; }
    const uint8_t* GetData() override { return m_Data.data(); }
    size_t GetSize() override { return m_Data.size(); }
    float GetProgress() const override { return m_Progress; }

private:
    std::vector<uint8_t> m_Data;
    float m_Progress;
    Mutex m_Mutex;
};

// Values run from 1/2048 to 1000/2048 and repeat after 1000 samples. None is zero, which lets the
// streaming test drop zeros as gaps, and each is a multiple of 1/32768, so 16-bit PCM has a step
// for it.
std::vector<float> Ramp(size_t count)
{
    std::vector<float> ramp(count);
    for (size_t i = 0; i < count; ++i)
        ramp[i] = static_cast<float>(i % 1000 + 1) / 2048.0f;
    return ramp;
}

class AudioClipDownloadTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Manager->AfterLoad(0);
    }
    // A retained host download of the bytes, with the first `delivered` of them received.
    iPhoneWWW* NewDownload(const std::string& url, std::vector<uint8_t> content, size_t delivered)
    {
        // The content must be registered before Create asks for the URL.
        m_Loading.Serve(url, std::move(content));
        auto* download = static_cast<iPhoneWWW*>(WWW::Create(url.c_str(), nullptr, 0, {}, false, 0));
        download->Retain();
        // Last() is the newest connection, so it is stored now; another NewDownload would change
        // what Last() returns.
        m_Connections[download] = m_Loading.Last();
        if (delivered > 0)
            m_Loading.Last()->DeliverNextPiece(delivered);
        return download;
    }
    // The scripted connection serving the download.
    ScriptedUrlConnection& ConnectionOf(WWW* download) { return *m_Connections.at(download); }

    // The clip is also listed in m_Clips, so a test that destroys it early must take it off the
    // list first.
    AudioClip* NewClip()
    {
        auto* clip = NewTestObject<AudioClip>();
        m_Clips.push_back(clip);
        clip->m_3D = false;
        return clip;
    }

    ScriptedUrlLoading m_Loading{0};
    std::map<WWW*, ScriptedUrlConnection*> m_Connections;
};
} // namespace

TEST_F(AudioClipDownloadTest, TheTypeComesFromTheURLUnlessGiven)
{
    struct Case
    {
        const char* url;
        int type;
        int expected; // 0: refused with the message
    };
    // The extension is matched without regard to case and runs to the end of the URL, so
    // "x.mp3?a=1" is refused. A dot in the host name gives no type either. An explicit type wins
    // over the extension, as in the last row.
    const Case cases[] = {
        {"http://h/a.MP3", 0, kSoundTypeMpeg},
        {"http://h/b.mp2", 0, kSoundTypeMpeg},
        {"c.wav", 0, kSoundTypeWav},
        {"d.it", 0, kSoundTypeIt},
        {"e.xm", 0, kSoundTypeXm},
        {"f.s3m", 0, kSoundTypeS3m},
        {"g.mod", 0, kSoundTypeMod},
        {"a.ogg", 0, 0},
        {"http://h.com/noextension", 0, 0},
        {"x.mp3?a=1", 0, 0},
        {"a.ogg", kSoundTypeWav, kSoundTypeWav},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        LogCapture log;
        iPhoneWWW* download = NewDownload(c.url, {1, 2, 3}, 0);
        AudioClip* clip = NewClip();
        const bool made = clip->InitStream(download, false, c.type);
        EXPECT_EQ(made, c.expected != 0);
        if (made)
        {
            EXPECT_EQ(clip->m_Type, c.expected);
            EXPECT_EQ(download->GetAudioClip(), clip);
            EXPECT_EQ(log.Count(), 0u);
        }
        else
        {
            // A refused clip must leave no link in either direction, or one side could later reach
            // a destroyed object.
            EXPECT_EQ(clip->GetDownload(), nullptr);
            EXPECT_EQ(download->GetAudioClip(), nullptr);
            EXPECT_EQ(log.Count(std::string("Unable to determine the audio type from the URL (") + c.url +
                                ") . Please specify the type."),
                      1u);
        }
        // The clip's reference goes with it; the download outlives it.
        m_Clips.pop_back();
        DestroySingleObject(clip);
        // Destroying the clip also clears the download's pointer back to it.
        EXPECT_EQ(download->GetAudioClip(), nullptr);
        download->Release();
    }
}

TEST_F(AudioClipDownloadTest, FileCallbackResults)
{
    std::vector<uint8_t> content(1000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i);
    unsigned size = 0;
    void* handle = nullptr;
    void* user = nullptr;
    uint8_t buffer[2000] = {};
    unsigned got = 0;

    // Nothing received yet: not ready; null handles are invalid for all four.
    iPhoneWWW* download = NewDownload("a.wav", content, 0);
    // The "file name" is the download's address. The cast to WWW* comes first because the bytes
    // are read back as that base class, whose address may differ from the derived object's.
    const char* name = reinterpret_cast<const char*>(static_cast<WWW*>(download));
    EXPECT_EQ(AudioClipFileOpen(name, 0, &size, &handle, &user), kResultNotReady);
    EXPECT_EQ(AudioClipFileOpen(nullptr, 0, &size, &handle, &user), kResultInvalidParam);
    EXPECT_EQ(AudioClipFileClose(nullptr, nullptr), kResultInvalidParam);
    EXPECT_EQ(AudioClipFileRead(nullptr, buffer, 10, &got, nullptr), kResultInvalidParam);
    EXPECT_EQ(AudioClipFileSeek(nullptr, 0, nullptr), kResultInvalidParam);

    // Half received: the estimate is the whole; reads past what arrived are not ready, a short
    // read copies what there is and is not ready either.
    ConnectionOf(download).DeliverNextPiece(500);
    // 500 bytes at progress 0.5 give the estimate of 1000.
    ASSERT_EQ(AudioClipFileOpen(name, 0, &size, &handle, &user), kResultOk);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(handle, static_cast<void*>(static_cast<WWW*>(download)));
    EXPECT_EQ(AudioClipFileRead(handle, buffer, 400, &got, user), kResultOk);
    EXPECT_EQ(got, 400u);
    // The first read left the position at 400, so only 100 of the 500 received bytes remain for
    // this one.
    EXPECT_EQ(AudioClipFileRead(handle, buffer, 400, &got, user), kResultNotReady);
    EXPECT_EQ(got, 100u);
    // Byte i holds i modulo 256, so position 400 reads as 144. This shows the second read
    // continued where the first one stopped.
    EXPECT_EQ(buffer[0], 144);
    EXPECT_EQ(buffer[99], static_cast<uint8_t>(499));
    // The short read moved the position to 500, where nothing has arrived yet.
    EXPECT_EQ(AudioClipFileRead(handle, buffer, 10, &got, user), kResultNotReady);
    EXPECT_EQ(got, 0u);
    // Seeking beyond the received bytes is accepted within the size; a read there waits.
    EXPECT_EQ(AudioClipFileSeek(handle, 900, user), kResultOk);
    EXPECT_EQ(AudioClipFileRead(handle, buffer, 10, &got, user), kResultNotReady);
    EXPECT_EQ(AudioClipFileSeek(handle, 1001, user), kResultSeekFailed);

    // Finished: the last bytes come short with the end of file; the size is a valid position.
    ConnectionOf(download).DeliverNextPiece(500);
    // Ten bytes lie between 990 and the end, so a request for 100 gets 10. The last is 999 modulo
    // 256, or 231.
    EXPECT_EQ(AudioClipFileSeek(handle, 990, user), kResultOk);
    EXPECT_EQ(AudioClipFileRead(handle, buffer, 100, &got, user), kResultEndOfFile);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(buffer[9], static_cast<uint8_t>(999));
    EXPECT_EQ(AudioClipFileSeek(handle, 1000, user), kResultOk);
    EXPECT_EQ(AudioClipFileSeek(handle, 1001, user), kResultSeekFailed);
    EXPECT_EQ(AudioClipFileClose(handle, user), kResultOk);

    // A clip that streams while downloading refuses every seek.
    AudioClip* clip = NewClip();
    // Only the streaming flag differs now: the download is complete, yet even a seek to 0 is
    // refused.
    ASSERT_TRUE(clip->InitStream(download, true, kSoundTypeRaw));
    ASSERT_EQ(AudioClipFileOpen(name, 0, &size, &handle, &user), kResultOk);
    EXPECT_EQ(AudioClipFileSeek(handle, 0, user), kResultSeekFailed);
    EXPECT_EQ(AudioClipFileClose(handle, user), kResultOk);
    download->Release();

    // The estimate: received ÷ progress, or unknown when there is no finite one that fits.
    EXPECT_EQ(EstimateDownloadSize(1000, 0.5f), 2000u);
    EXPECT_EQ(EstimateDownloadSize(1000, 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(EstimateDownloadSize(1000, -1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(EstimateDownloadSize(1000, 1e-7f), 0xFFFFFFFFu);
    EXPECT_EQ(EstimateDownloadSize(4294967295u, 1.0f), 4294967295u);
    // Ten bytes with zero progress: opening works with an unknown size, and a read of 20 copies
    // the ten and asks to wait.
    auto* unknown = new FixedProgressWWW(std::vector<uint8_t>(10, 7), 0.0f);
    ASSERT_EQ(AudioClipFileOpen(reinterpret_cast<const char*>(static_cast<WWW*>(unknown)), 0, &size, &handle, &user),
              kResultOk);
    EXPECT_EQ(size, 0xFFFFFFFFu);
    EXPECT_EQ(AudioClipFileRead(handle, buffer, 20, &got, user), kResultNotReady);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(AudioClipFileClose(handle, user), kResultOk);
    unknown->Release();
}

TEST_F(AudioClipDownloadTest, ASampleClipIsReadyOnlyOnceTheDownloadIsComplete)
{
    const std::vector<float> samples = Ramp(2000);
    std::vector<uint8_t> wav = EncodeWavFromFloat(samples.data(), samples.size(), 1, 44100, kFormatPcm16);
    iPhoneWWW* download = NewDownload("http://h/ramp.wav", wav, wav.size() / 2);
    AudioClip* clip = NewClip();
    ASSERT_TRUE(clip->InitStream(download, false, 0));
    EXPECT_FALSE(clip->HasSound());
    EXPECT_FALSE(clip->IsReadyToPlay());
    EXPECT_EQ(clip->GetLoadState(), AudioClip::kUnloaded);
    // Half of the file is left, so a piece of the full size delivers all the rest.
    ConnectionOf(download).DeliverNextPiece(wav.size());
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(clip->GetLoadState(), AudioClip::kLoaded);
    EXPECT_EQ(clip->GetSampleCount(), 2000u);
    EXPECT_EQ(clip->GetChannelCount(), 1);
    EXPECT_EQ(clip->GetFrequency(), 44100);
    download->Release();
}

TEST_F(AudioClipDownloadTest, AStreamPlaysWhileItDownloadsWithoutEndingEarly)
{
    // 8192 bytes in pieces of 256: every progress is an exact fraction, so the size estimate is exact.
    const std::vector<float> samples = Ramp((8192 - 44) / 2);
    // A 44-byte header and 4074 samples of two bytes make 8192. The first piece is 1/32 of that,
    // and 256 ÷ (1/32) is again 8192.
    std::vector<uint8_t> wav = EncodeWavFromFloat(samples.data(), samples.size(), 1, 44100, kFormatPcm16);
    ASSERT_EQ(wav.size(), 8192u);
    // The first piece must hold the whole header, since the clip is expected to be ready straight
    // after InitStream. It leaves room for just 106 samples, so playback can run dry and has to
    // wait.
    iPhoneWWW* download = NewDownload("http://h/stream.wav", wav, 256);
    AudioClip* clip = NewClip();
    ASSERT_TRUE(clip->InitStream(download, true, 0));
    ASSERT_TRUE(clip->IsReadyToPlay());
    Channel channel = clip->CreateChannel();
    ASSERT_TRUE(channel != Channel{});
    channel.setPaused(false);

    // The rest arrives from another thread while the kit's threads read and mix.
    ScriptedUrlConnection* connection = &ConnectionOf(download);
    // The feeder gets the connection's pointer and so never touches the fixture's map. It stops
    // when no piece is left.
    std::thread feeder([connection] {
        while (connection->DeliverNextPiece(256))
        {
        }
    });
    bool playing = true;
    std::vector<float> heard;
    // The bound turns a stream that never ends into a failed check on `playing` instead of a hang.
    for (int block = 0; block < 20000 && playing; ++block)
    {
        ASSERT_EQ(test::Mix(m_Manager->GetAudioKitSystem(), 1), kResultOk);
        // A channel that has ended may no longer answer; an error therefore counts as stopped.
        if (channel.isPlaying(&playing) != kResultOk)
            playing = false;
        const std::vector<float> capture = test::TakeCapture(m_Manager->GetAudioKitSystem());
        // The capture is interleaved stereo and the clip is mono, so one side is enough.
        for (size_t i = 0; i < capture.size(); i += 2)
            if (capture[i] != 0.0f)
                heard.push_back(capture[i]);
    }
    feeder.join();
    EXPECT_FALSE(playing);
    // The gaps were silence; every sample came, in order.
    ASSERT_EQ(heard.size(), samples.size());
    // The tolerance is one 16-bit step.
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(heard[i], samples[i], 1.0f / 32768.0f) << i;
    download->Release();
}

TEST_F(AudioClipDownloadTest, TheDownloadHookMakesAClipOrNone)
{
    InstallWWWAudioClipHook();
    ASSERT_NE(GetWWWMediaHooks().getAudioClip, nullptr);
    // Counts the live clips, so a leaked one shows as a difference from `before`.
    auto count = [] {
        std::vector<Object*> clips;
        Object::FindAllDerivedObjectPointers(AudioClip::GetClassIDStatic(), &clips, false);
        return clips.size();
    };
    const size_t before = count();
    // The name gives no known type, so the first call below is refused; the second passes a type
    // and succeeds with the same download.
    iPhoneWWW* download = NewDownload("http://h/a.ogg", {1, 2, 3}, 3);
    {
        LogCapture log;
        EXPECT_EQ(GetWWWMediaHooks().getAudioClip(*download, true, false, 0), nullptr);
        EXPECT_EQ(count(), before) << "a refused clip is destroyed";
    }
    // No managed clip class in this build: no wrapper, but the clip exists and plays the download.
    GetWWWMediaHooks().getAudioClip(*download, true, true, kSoundTypeRaw);
    EXPECT_EQ(count(), before + 1);
    auto* clip = download->GetAudioClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->m_3D);
    EXPECT_TRUE(clip->GetDownloadStreams());
    // The hook made this clip, so it is not in m_Clips and the test destroys it itself.
    DestroySingleObject(clip);
    download->Release();
}

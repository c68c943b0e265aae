/*
 * Checks how createSound turns bytes into sounds, whether they come from memory, from a range of a
 * file or from user callbacks, and how samples, compressed samples and streams keep their data.
 * Inputs are encoded at test time and read back through lock, or played with test::Mix and judged
 * by the capture or a spectrum. The callbacks reach a test's local state through the global
 * pointers s_File and s_Pcm, so a test must set its pointer before createSound and clear it only
 * when no further callback can come.
 */
#include "AudioKitEncoders.h"
#include "AudioKitFixture.h"

#include "TestSupport/TestTempFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <random>

using namespace audiokit;

using AudioKitSoundTests = AudioKitTest;

namespace
{
CreateSoundInfo MemoryInfo(const std::vector<uint8_t>& bytes)
{
    CreateSoundInfo info;
    info.cbsize = kCreateSoundInfoSize;
    info.length = static_cast<unsigned>(bytes.size());
    return info;
}

// With suggested left at 0 the type has to be found from the bytes. The data is passed by pointer,
// so the caller keeps the vector alive for a stream made from it.
Result CreateFromMemory(System* system, const std::vector<uint8_t>& bytes, unsigned mode, Sound* sound, int suggested = 0)
{
    CreateSoundInfo info = MemoryInfo(bytes);
    info.suggestedsoundtype = suggested;
    return system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | kModeOpenMemory, &info, sound);
}

// Copies out a sample's whole PCM data. A lock that starts at 0 and covers the full length does
// not wrap, so the first region holds everything; the copy is made before unlock gives the regions
// back.
std::vector<uint8_t> LockAll(Sound sound)
{
    unsigned bytes = 0;
    EXPECT_EQ(sound.getLength(&bytes, kTimeUnitPcmBytes), kResultOk);
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    EXPECT_EQ(sound.lock(0, bytes, &p1, &p2, &l1, &l2), kResultOk);
    std::vector<uint8_t> out(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + l1);
    EXPECT_EQ(sound.unlock(p1, p2, l1, l2), kResultOk);
    return out;
}

// The peak bin of a channel's spectrum after mixing a few blocks of the sound.
int PeakBin(System* system, Sound sound, int n)
{
    Channel channel;
    EXPECT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    // Four blocks are 4096 frames, enough to fill the 2n frames the spectrum needs and to get past
    // the start of the decoded sound. The spectrum is the channel's own, so sounds still playing
    // elsewhere do not disturb it.
    EXPECT_EQ(test::Mix(system, 4), kResultOk);
    std::vector<float> spectrum(static_cast<size_t>(n));
    EXPECT_EQ(channel.getSpectrum(spectrum.data(), n, 0, kFFTWindowHanning), kResultOk);
    return static_cast<int>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
}
} // namespace

// Five formats in three layouts must come back from lock byte for byte, along with their header
// values. The odd count of 301 frames makes a rounded size show up.
TEST_F(AudioKitSoundTests, WavOfEveryFormatAndLayoutReadsBackBitExactThroughLock)
{
    System* system = Started();
    for (int format = 1; format <= 5; ++format)
        for (int channels : {1, 2, 7})
        {
            // Seeding from format and layout gives each case data of its own that is the same on
            // every run.
            std::mt19937 random(static_cast<unsigned>(format * 10 + channels));
            const int bytes = BytesPerSample(format);
            std::vector<uint8_t> pcm(static_cast<size_t>(301 * channels * bytes));
            for (uint8_t& b : pcm)
                b = static_cast<uint8_t>(random());
            // Random bytes could form NaNs or huge values as floats, so this format gets plain
            // numbers from -0.5 to just below 0.5 instead.
            if (format == 5)
                for (size_t i = 0; i < pcm.size(); i += 4)
                {
                    const float v = static_cast<float>(i % 1000) / 1000.0f - 0.5f;
                    std::memcpy(&pcm[i], &v, 4);
                }
            const std::vector<uint8_t> wav = EncodeWav(pcm.data(), 301, channels, 22050, format);
            Sound sound;
            ASSERT_EQ(CreateFromMemory(system, wav, kModeCreateSample, &sound), kResultOk) << format << "/" << channels;
            int type = 0, gotFormat = 0, gotChannels = 0, bits = 0;
            ASSERT_EQ(sound.getFormat(&type, &gotFormat, &gotChannels, &bits), kResultOk);
            EXPECT_EQ(type, kSoundTypeWav);
            EXPECT_EQ(gotFormat, format);
            EXPECT_EQ(gotChannels, channels);
            EXPECT_EQ(bits, bytes * 8);
            float frequency = 0;
            ASSERT_EQ(sound.getDefaults(&frequency, nullptr, nullptr, nullptr), kResultOk);
            EXPECT_EQ(frequency, 22050.0f);
            unsigned frames = 0, ms = 0;
            ASSERT_EQ(sound.getLength(&frames, kTimeUnitPcm), kResultOk);
            ASSERT_EQ(sound.getLength(&ms, kTimeUnitMs), kResultOk);
            EXPECT_EQ(frames, 301u);
            // 301 frames last 13.65 ms, and the length is cut to 13.
            EXPECT_EQ(ms, 301u * 1000u / 22050u);
            EXPECT_EQ(LockAll(sound), pcm) << format << "/" << channels;
            sound.release();
        }
}

TEST_F(AudioKitSoundTests, AiffAndRawPcmDecode)
{
    System* system = Started();
    // Six interleaved values make three stereo frames, with both 16-bit extremes among them.
    const std::vector<int32_t> samples{0, 1000, -1000, 32767, -32768, 7};
    Sound aiff;
    ASSERT_EQ(CreateFromMemory(system, EncodeAiff(samples, 2, 11025, 16), 0, &aiff), kResultOk);
    int type = 0, channels = 0;
    ASSERT_EQ(aiff.getFormat(&type, nullptr, &channels, nullptr), kResultOk);
    EXPECT_EQ(type, kSoundTypeAiff);
    EXPECT_EQ(channels, 2);
    const std::vector<uint8_t> pcm = LockAll(aiff);
    ASSERT_EQ(pcm.size(), 12u);
    // AIFF stores its samples with the high byte first, while lock returns them low byte first, so
    // a missing swap would fail here.
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)), samples[i]);

    const std::vector<uint8_t> raw{1, 2, 3, 4, 5, 6, 7, 8};
    // Raw data has no header, so format, channel count and rate must all come from the info. Eight
    // bytes of 16-bit mono are four frames.
    CreateSoundInfo info = MemoryInfo(raw);
    info.format = kFormatPcm16;
    info.numchannels = 1;
    info.defaultfrequency = 8000;
    Sound sound;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(raw.data()), kModeOpenMemory | kModeOpenRaw, &info, &sound), kResultOk);
    EXPECT_EQ(LockAll(sound), raw);
    unsigned frames = 0;
    ASSERT_EQ(sound.getLength(&frames, kTimeUnitPcm), kResultOk);
    EXPECT_EQ(frames, 4u);
}

TEST_F(AudioKitSoundTests, MpegAndOggEncodedAtTestTimeDecodeToTheirTone)
{
    System* system = Started();
    const int n = 1024;
    const int bin = 40; // centred: 40 cycles per 2n frames
    // 40 cycles in 2048 frames are about 861.3 Hz, which lies exactly on bin 40, so a wrong
    // decoding rate or channel count would move the peak.
    const std::vector<float> tone = Sine(44100, 44100.0 * bin / (2 * n), 44100, 0.8f);
    const std::vector<uint8_t> mp3 = EncodeMp3(tone, 44100);
    const std::vector<uint8_t> ogg = EncodeOgg(tone, 44100);
    // Guards against an encoder that produced nothing, which would make the failures below
    // misleading.
    ASSERT_GT(mp3.size(), 1000u);
    ASSERT_GT(ogg.size(), 1000u);

    Sound sound;
    EXPECT_EQ(CreateFromMemory(system, mp3, 0, &sound), kResultFormat) << "bare MPEG needs the search or its type";
    ASSERT_EQ(CreateFromMemory(system, mp3, kModeMpegSearch, &sound), kResultOk);
    int type = 0, format = 0;
    ASSERT_EQ(sound.getFormat(&type, &format, nullptr, nullptr), kResultOk);
    EXPECT_EQ(type, kSoundTypeMpeg);
    EXPECT_EQ(format, kFormatPcm16);
    EXPECT_EQ(PeakBin(system, sound, n), bin);
    Sound typed;
    // Naming the type replaces the search flag, for a sample and for a stream alike.
    ASSERT_EQ(CreateFromMemory(system, mp3, 0, &typed, kSoundTypeMpeg), kResultOk);
    Sound queued;
    ASSERT_EQ(CreateFromMemory(system, mp3, kModeCreateStream, &queued, kSoundTypeAudioQueue), kResultOk);
    // A ten-byte ID3 header with an empty tag in front is enough to have the data recognised
    // without the flag or a type.
    std::vector<uint8_t> tagged{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    Sound withTag;
    ASSERT_EQ(CreateFromMemory(system, tagged, 0, &withTag), kResultOk);

    Sound vorbis;
    ASSERT_EQ(CreateFromMemory(system, ogg, 0, &vorbis), kResultOk);
    ASSERT_EQ(vorbis.getFormat(&type, &format, nullptr, nullptr), kResultOk);
    EXPECT_EQ(type, kSoundTypeOggVorbis);
    EXPECT_EQ(format, kFormatPcm16);
    unsigned frames = 0;
    ASSERT_EQ(vorbis.getLength(&frames, kTimeUnitPcm), kResultOk);
    // The Vorbis length must match the source exactly, with no padding from the encoder.
    EXPECT_EQ(frames, 44100u);
    EXPECT_EQ(PeakBin(system, vorbis, n), bin);
    Sound oggStream;
    ASSERT_EQ(CreateFromMemory(system, ogg, kModeCreateStream, &oggStream), kResultOk);
    EXPECT_EQ(PeakBin(system, oggStream, n), bin);
}

// Each case spoils one thing in an otherwise valid file, and all of them must give the same format
// error instead of a sound or some other failure.
TEST_F(AudioKitSoundTests, BrokenInputIsUnsupportedFormat)
{
    System* system = Started();
    const std::vector<float> tone = Sine(100, 440, 8000);
    // The WAV header takes 44 bytes, with the channel count at byte 22, the rate at 24, the bits
    // per sample at 34 and the data size at 40, low byte first. The cases below patch these
    // places.
    const std::vector<uint8_t> good = EncodeWavFromFloat(tone.data(), tone.size(), 1, 8000, kFormatPcm16);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // 30 bytes end in the middle of the format fields.
    cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
    std::vector<uint8_t> longData = good;
    // The size field now says 65535 while only 200 bytes of samples follow.
    longData[40] = 0xFF;
    longData[41] = 0xFF;
    cases.push_back({"data size beyond the bytes", longData});
    std::vector<uint8_t> noChannels = good;
    noChannels[22] = 0;
    cases.push_back({"0 channels", noChannels});
    std::vector<uint8_t> nineChannels = good;
    nineChannels[22] = 9;
    cases.push_back({"9 channels", nineChannels});
    std::vector<uint8_t> noRate = good;
    std::memset(&noRate[24], 0, 4);
    cases.push_back({"rate 0", noRate});
    std::vector<uint8_t> bits = good;
    bits[34] = 12;
    cases.push_back({"12-bit", bits});
    cases.push_back({"garbage Ogg", {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}});
    // The outer size of 4 covers just the form type, so no chunk with a format or samples follows.
    cases.push_back({"AIFF without data", std::vector<uint8_t>{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'}});
    for (const Case& c : cases)
    {
        Sound sound;
        EXPECT_EQ(CreateFromMemory(system, c.bytes, 0, &sound), kResultFormat) << c.what;
    }
    // A suggested type must not turn 64 filler bytes into a sound.
    for (int type : {9, 10, 12, 17, 21, 22})
    {
        Sound sound;
        EXPECT_EQ(CreateFromMemory(system, std::vector<uint8_t>(64, 0x11), 0, &sound, type), kResultFormat) << type;
    }
}

TEST_F(AudioKitSoundTests, FileRangesSelectTheBytesAndARangePastTheEndIsRefused)
{
    System* system = Started();
    const std::vector<float> tone = Sine(100, 440, 8000);
    const std::vector<uint8_t> wav = EncodeWavFromFloat(tone.data(), tone.size(), 1, 8000, kFormatPcm16);
    // The WAV lies between 37 bytes of filler and 11 more, so a reader that ignores the offset
    // meets filler in place of a header.
    std::vector<uint8_t> file(37, 0xAB);
    file.insert(file.end(), wav.begin(), wav.end());
    file.insert(file.end(), 11, 0xCD);
    TestTempFolder folder;
    const std::string path = folder.WriteFile("pack.bin", file);
    CreateSoundInfo info;
    info.cbsize = kCreateSoundInfoSize;
    info.fileoffset = 37;
    info.length = static_cast<unsigned>(wav.size());
    Sound sound;
    ASSERT_EQ(system->createSound(path.c_str(), 0, &info, &sound), kResultOk);
    unsigned frames = 0;
    ASSERT_EQ(sound.getLength(&frames, kTimeUnitPcm), kResultOk);
    EXPECT_EQ(frames, 100u);
    // A compressed sample keeps its own copy of the range: the file may go at once.
    Sound compressed;
    ASSERT_EQ(system->createSound(path.c_str(), kModeCreateCompressedSample, &info, &compressed), kResultOk);
    // Removed before the first play, so whatever is heard below comes from the sound's own copy,
    // which the memory figure must also account for.
    std::filesystem::remove(path);
    unsigned memory = 0;
    ASSERT_EQ(compressed.getMemoryInfo(~0u, 0, &memory, nullptr), kResultOk);
    EXPECT_GE(memory, wav.size());
    Channel channel;
    ASSERT_EQ(system->playSound(-1, compressed, false, &channel), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    const std::vector<float> capture = test::TakeCapture(system);
    // 100 frames at 8000 Hz last about 551 output frames, so frame 10 lies well inside the sound.
    EXPECT_NE(At(capture, 10), 0.0f);
    // The file is written back because the next check needs one that exists with a range that does
    // not fit.
    folder.WriteFile("pack.bin", file);
    // Only 11 bytes follow the WAV, so 12 more reach one byte past the end of the file.
    info.length = static_cast<unsigned>(wav.size()) + 12;
    EXPECT_EQ(system->createSound(path.c_str(), 0, &info, &sound), kResultBadFileRange);
    EXPECT_EQ(system->createSound(folder.Join("missing.wav").c_str(), 0, nullptr, &sound), kResultFileNotFound);
}

TEST_F(AudioKitSoundTests, SampleCompressedSampleAndStreamKeepTheirBytesTheirWay)
{
    System* system = Started();
    const std::vector<float> tone = Sine(20000, 440, 44100, 0.5f);
    const std::vector<uint8_t> mp3 = EncodeMp3(tone, 44100);
    Sound sample, compressed, stream;
    {
        std::vector<uint8_t> bytes = mp3;
        ASSERT_EQ(CreateFromMemory(system, bytes, kModeCreateSample | kModeMpegSearch, &sample), kResultOk);
        ASSERT_EQ(CreateFromMemory(system, bytes, kModeCreateCompressedSample | kModeMpegSearch, &compressed), kResultOk);
        // Zeroing before the vector goes away means a sound that still pointed at these bytes
        // would lose its tone below.
        std::fill(bytes.begin(), bytes.end(), 0); // the caller frees its bytes at once
    }
    // The stream is made from mp3 itself, which stays intact to the end of the test.
    ASSERT_EQ(CreateFromMemory(system, mp3, kModeCreateStream | kModeMpegSearch, &stream), kResultOk);
    unsigned sampleMemory = 0, compressedMemory = 0, streamMemory = 0;
    ASSERT_EQ(sample.getMemoryInfo(~0u, 0, &sampleMemory, nullptr), kResultOk);
    ASSERT_EQ(compressed.getMemoryInfo(~0u, 0, &compressedMemory, nullptr), kResultOk);
    ASSERT_EQ(stream.getMemoryInfo(~0u, 0, &streamMemory, nullptr), kResultOk);
    unsigned decodedBytes = 0;
    ASSERT_EQ(sample.getLength(&decodedBytes, kTimeUnitPcmBytes), kResultOk);
    // The sample pays for the decoded data and the compressed one for the encoded bytes only. The
    // stream stays below even those, as it holds just what it needs while playing.
    EXPECT_GE(sampleMemory, decodedBytes);
    EXPECT_GE(compressedMemory, mp3.size());
    EXPECT_LT(compressedMemory, decodedBytes);
    EXPECT_LT(streamMemory, mp3.size());

    void* p1 = nullptr;
    unsigned l1 = 0;
    // Neither keeps its whole sound as PCM, so there is nothing to lock.
    EXPECT_EQ(compressed.lock(0, 16, &p1, nullptr, &l1, nullptr), kResultUnsupported);
    EXPECT_EQ(stream.lock(0, 16, &p1, nullptr, &l1, nullptr), kResultUnsupported);

    // The sample and the compressed sample play the same tone although their bytes are gone.
    Channel a, b;
    ASSERT_EQ(system->playSound(-1, sample, false, &a), kResultOk);
    ASSERT_EQ(system->playSound(-1, compressed, false, &b), kResultOk);
    // Both channels were started before the same block, so their waves line up frame by frame and
    // can be compared exactly. The peak check after it rules out two equal silences.
    ASSERT_EQ(test::Mix(system, 2), kResultOk);
    std::vector<float> waveA(1024), waveB(1024);
    ASSERT_EQ(a.getWaveData(waveA.data(), 1024, 0), kResultOk);
    ASSERT_EQ(b.getWaveData(waveB.data(), 1024, 0), kResultOk);
    EXPECT_EQ(waveA, waveB);
    EXPECT_GT(*std::max_element(waveA.begin(), waveA.end()), 0.3f);

    // A stream plays on one channel: playing it again ends the first.
    Channel first, second;
    ASSERT_EQ(system->playSound(-1, stream, false, &first), kResultOk);
    ASSERT_EQ(system->playSound(-1, stream, false, &second), kResultOk);
    bool playing = false;
    EXPECT_EQ(first.isPlaying(&playing), kResultInvalidHandle);
    EXPECT_EQ(second.isPlaying(&playing), kResultOk);
}

// A sample's memory acts as a ring for lock: a range that runs over the end continues at the start
// as a second region.
TEST_F(AudioKitSoundTests, LockGivesTwoRegionsPastTheEndAndRefusesBadRanges)
{
    System* system = Started();
    std::vector<float> ramp(10);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    Sound sound = MakeSound(system, ramp, 1, 8000);
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    // Ten floats are 40 bytes. 16 bytes from offset 32 give frames 8 and 9 in the first region,
    // then frames 0 and 1 in the second.
    ASSERT_EQ(sound.lock(32, 16, &p1, &p2, &l1, &l2), kResultOk);
    EXPECT_EQ(l1, 8u);
    EXPECT_EQ(l2, 8u);
    float values[4];
    std::memcpy(values, p1, 8);
    std::memcpy(values + 2, p2, 8);
    EXPECT_EQ(values[0], 8.0f);
    EXPECT_EQ(values[1], 9.0f);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], 1.0f);
    // An offset equal to the length is refused, and so is a range longer than the whole sample.
    EXPECT_EQ(sound.lock(40, 4, &p1, &p2, &l1, &l2), kResultInvalidParam);
    EXPECT_EQ(sound.lock(0, 44, &p1, &p2, &l1, &l2), kResultInvalidParam);
}

namespace
{
// A file served through the user callbacks, with switches for its answers.
struct CallbackFile
{
    std::vector<uint8_t> bytes;
    // One read cursor, moved by FileRead and FileSeek; opening does not rewind it.
    size_t position = 0;
    bool openNotReady = false;
    bool readNotReady = false;
    size_t endAt = ~size_t{0}; // reads answer end of file from here
    int opens = 0, closes = 0;
};
// FileOpen has no argument that could carry the file, and FileClose counts through this pointer
// too, so it must stay set until the sound is released.
CallbackFile* s_File = nullptr;

Result FileOpen(const char*, int, unsigned* size, void** handle, void** userdata)
{
    // Counted before the not-ready answer, so a refused open has no matching close.
    ++s_File->opens;
    if (s_File->openNotReady)
        return kResultNotReady;
    *size = static_cast<unsigned>(s_File->bytes.size());
    *handle = s_File;
    *userdata = nullptr;
    return kResultOk;
}
Result FileClose(void*, void*)
{
    ++s_File->closes;
    return kResultOk;
}
Result FileRead(void* handle, void* buffer, unsigned bytes, unsigned* got, void*)
{
    CallbackFile* f = static_cast<CallbackFile*>(handle);
    // Nothing is handed out and the cursor stays put, so a later retry continues at the same byte.
    if (f->readNotReady)
    {
        *got = 0;
        return kResultNotReady;
    }
    // The file ends at its size or at endAt, whichever comes first. A cursor already past that
    // point yields 0 bytes instead of a wrapped subtraction.
    const size_t end = std::min(f->bytes.size(), f->endAt);
    const size_t count = std::min<size_t>(bytes, end > f->position ? end - f->position : 0);
    std::memcpy(buffer, f->bytes.data() + f->position, count);
    f->position += count;
    *got = static_cast<unsigned>(count);
    // A short read reports the end of the file together with the bytes it did deliver, so a caller
    // has to use both.
    return count < bytes ? kResultEndOfFile : kResultOk;
}
Result FileSeek(void* handle, unsigned position, void*)
{
    CallbackFile* f = static_cast<CallbackFile*>(handle);
    // Seeking to exactly the end is allowed; one byte further fails.
    if (position > f->bytes.size())
        return kResultSeekFailed;
    f->position = position;
    return kResultOk;
}

CreateSoundInfo CallbackInfo()
{
    CreateSoundInfo info;
    info.cbsize = kCreateSoundInfoSize;
    info.useropen = FileOpen;
    info.userclose = FileClose;
    info.userread = FileRead;
    info.userseek = FileSeek;
    return info;
}
} // namespace

// A stream must tell bytes that are not there yet from the end of the data: the first gives
// silence and a later resume, the second ends the channel.
TEST_F(AudioKitSoundTests, FileCallbacksNotReadyAtCreationThenMidStreamThenEndOfFile)
{
    System* system = Started();
    std::vector<float> ramp(6000);
    // Starting at 1/8192 keeps every frame different from 0, so a zero in the capture can only be
    // silence.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1) / 8192.0f;
    CallbackFile file;
    file.bytes = EncodeWavFromFloat(ramp.data(), ramp.size(), 1, 44100, kFormatPcmFloat);
    s_File = &file;
    CreateSoundInfo info = CallbackInfo();
    Sound sound;
    file.openNotReady = true;
    EXPECT_EQ(system->createSound("download", kModeCreateStream, &info, &sound), kResultNotReady);
    file.openNotReady = false;
    file.readNotReady = true;
    EXPECT_EQ(system->createSound("download", kModeCreateStream, &info, &sound), kResultNotReady);
    // The first attempt counted an open that was refused and needs no close. The second opened and
    // then failed to read, so it had to close: two opens, one close.
    EXPECT_EQ(file.closes, file.opens - 1) << "the failed creation closed what it opened";
    file.readNotReady = false;
    ASSERT_EQ(system->createSound("download", kModeCreateStream, &info, &sound), kResultOk);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    // One block is mixed while reads are refused; the channel has to live through it and pick up
    // again.
    file.readNotReady = true;
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    file.readNotReady = false;
    ASSERT_EQ(test::Mix(system, 1), kResultOk);
    const std::vector<float> capture = test::TakeCapture(system);
    EXPECT_EQ(At(capture, 0), ramp[0]);
    EXPECT_EQ(At(capture, 1023), ramp[1023]);
    // The window held two frames beyond the first block; then silence, then the data resumes.
    EXPECT_EQ(At(capture, 1025), ramp[1025]);
    EXPECT_EQ(At(capture, 1026), 0.0f);
    EXPECT_EQ(At(capture, 2049), 0.0f);
    // 1026 frames had played when the data ran out, and the silence lasts exactly one block, 1026
    // to 2049. Nothing is skipped: the stream goes on with frame 1026.
    EXPECT_EQ(At(capture, 2050), ramp[1026]);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kResultOk);

    // An end of file from the callbacks ends the stream with the bytes it got.
    file.endAt = 44 + 4 * 3000;
    // Playing the stream again starts it from the beginning. The end now comes after the 44-byte
    // header and 3000 frames of 4 bytes, well within the four blocks mixed.
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    ASSERT_EQ(test::Mix(system, 4), kResultOk);
    const std::vector<float> ended = test::TakeCapture(system);
    EXPECT_EQ(At(ended, 2999), ramp[2999]);
    EXPECT_EQ(At(ended, 3000), 0.0f);
    EXPECT_EQ(channel.isPlaying(&playing), kResultInvalidHandle);
    const int closes = file.closes;
    ASSERT_EQ(sound.release(), kResultOk);
    EXPECT_EQ(file.closes, closes + 1);
    // Cleared only after the release, because FileClose still goes through the pointer.
    s_File = nullptr;
}

// The same wait as for the WAV stream, but with a decoder that holds decoded sound of its own, so
// the silence sets in later and only the last block is judged.
TEST_F(AudioKitSoundTests, AnMpegStreamFromTheCallbacksWaitsOutBytesNotYetThere)
{
    System* system = Started();
    // Two seconds are 88200 frames. The 36 blocks mixed in all take fewer than 37000, so the end
    // of the sound cannot be mistaken for missing bytes.
    const std::vector<float> tone = Sine(44100 * 2, 441, 44100, 0.5f);
    CallbackFile file;
    file.bytes = EncodeMp3(tone, 44100);
    s_File = &file;
    CreateSoundInfo info = CallbackInfo();
    info.suggestedsoundtype = kSoundTypeAudioQueue;
    Sound sound;
    ASSERT_EQ(system->createSound("download", kModeCreateStream | kModeMpegSearch, &info, &sound), kResultOk);
    Channel channel;
    ASSERT_EQ(system->playSound(-1, sound, false, &channel), kResultOk);
    auto lastBlockPeak = [&](int blocks) {
        EXPECT_EQ(test::Mix(system, blocks), kResultOk);
        const std::vector<float> capture = test::TakeCapture(system);
        float peak = 0;
        // The last 2048 values are the final block, 1024 frames on two sides.
        for (size_t i = capture.size() - 2048; i < capture.size(); ++i)
            peak = std::max(peak, std::fabs(capture[i]));
        return peak;
    };
    EXPECT_GT(lastBlockPeak(3), 0.3f);
    file.readNotReady = true;
    EXPECT_EQ(lastBlockPeak(30), 0.0f) << "what was decoded has played; silence while the bytes are missing";
    file.readNotReady = false;
    EXPECT_GT(lastBlockPeak(3), 0.3f);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kResultOk);
    ASSERT_EQ(sound.release(), kResultOk);
    s_File = nullptr;
}

namespace
{
// Record of the PCM callbacks: request sizes in bytes, the positions asked for, and whether all
// buffers arrived zeroed. The flag never goes back to true within one log.
struct PcmLog
{
    std::vector<unsigned> requests;
    bool allZero = true;
    std::vector<unsigned> positions;
    float value = 0.25f;
};
PcmLog* s_Pcm = nullptr;

Result PcmRead(Sound, void* data, unsigned bytes)
{
    s_Pcm->requests.push_back(bytes);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The buffer is checked before the loop below overwrites it; in the other order the test would
    // see its own values.
    s_Pcm->allZero = s_Pcm->allZero && std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; });
    float* f = static_cast<float*>(data);
    for (unsigned i = 0; i < bytes / 4; ++i)
        f[i] = s_Pcm->value;
    return kResultOk;
}
Result PcmSetPosition(Sound, int, unsigned position, unsigned)
{
    s_Pcm->positions.push_back(position);
    return kResultOk;
}
} // namespace

TEST_F(AudioKitSoundTests, PcmCallbacksGetZeroedCappedRequestsAndPositionChanges)
{
    System* system = Started();
    PcmLog log;
    s_Pcm = &log;
    // The cap applies to each single request, so the 6000 bytes of this sound have to arrive in at
    // least six of them.
    test::SetMaxPcmRequestBytes(1000);
    CreateSoundInfo info;
    info.cbsize = kCreateSoundInfoSize;
    info.format = kFormatPcmFloat;
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    info.length = 1500 * 4;
    info.pcmreadcallback = PcmRead;
    info.pcmsetposcallback = PcmSetPosition;
    Sound sample;
    ASSERT_EQ(system->createSound("script", kModeOpenUser, &info, &sample), kResultOk);
    unsigned total = 0;
    // A sample is filled while createSound runs, so the log is already complete here, and the
    // pieces must add up without a gap or an overlap.
    for (unsigned r : log.requests)
    {
        EXPECT_LE(r, 1000u);
        total += r;
    }
    EXPECT_EQ(total, 6000u);
    EXPECT_TRUE(log.allZero);

    log.requests.clear();
    Sound stream;
    ASSERT_EQ(system->createSound("script", kModeOpenUser | kModeCreateStream | kModeLoopNormal, &info, &stream), kResultOk);
    EXPECT_TRUE(log.requests.empty()) << "a stream reads while playing";
    Channel channel;
    ASSERT_EQ(system->playSound(-1, stream, false, &channel), kResultOk);
    // Dropped so that positions reported while creating or starting the stream do not count
    // towards the wrap.
    log.positions.clear();
    ASSERT_EQ(test::Mix(system, 2), kResultOk);
    EXPECT_EQ(log.positions, std::vector<unsigned>{0}) << "the loop wraps once in 2048 frames";
    // Frame 100 is valid and must reach the callback during the call itself, before anything more
    // is mixed. The length, 1500, is refused.
    ASSERT_EQ(channel.setPosition(100, kTimeUnitPcm), kResultOk);
    EXPECT_EQ(log.positions.back(), 100u);
    EXPECT_EQ(channel.setPosition(1500, kTimeUnitPcm), kResultInvalidParam);
    for (unsigned r : log.requests)
        EXPECT_LE(r, 1000u);
    EXPECT_TRUE(log.allZero);
    const std::vector<float> capture = test::TakeCapture(system);
    // Frame 1600 comes 100 frames after the wrap at 1500, so the callback's value there shows that
    // the loop goes on reading.
    EXPECT_EQ(At(capture, 1600), 0.25f);
    s_Pcm = nullptr;
}
